#pragma once

#include <QPoint>
#include <QRect>
#include <vector>

#include "engine/editing/editing_state.h"

QRect SpanRect(QPoint a, QPoint b);

// The mouse logic of a picture window's editing tools, apart from the widget so that tests
// drive it against a fake engine. The widget forwards presses, moves and the capture loss with
// client points and the content's origin, and carries out what the answers ask for.
class PictureDrag {
public:
    enum Mode { None = 0, Pan = 1134, MoveDots = 1136, DotBand = 1137, AddDots = 1138 };
    enum Keys { Alt = 1, Ctrl = 2, Shift = 4, FollowOn = 0x1000 };

    // What the widget has to do after an event.
    struct Reply {
        bool capture = false;     // take the mouse
        bool hideCursor = false;  // while dots move under it
        bool repaint = false;     // the whole view
        QRect update;             // a client rectangle to repaint at once (a band)
        QPoint scrollBy;          // panning
        double zoomFactor = 0;    // a zoom-tool click: zoom by this about the press point
    };

    explicit PictureDrag(const PictureRef& ref) : m_ref(ref) {}
    void setPictureRef(const PictureRef& ref) { m_ref = ref; }

    Reply Press(QPoint p, QPoint origin, const QRect& visible, int tool, int keys);
    Reply Move(QPoint p, QPoint origin);
    // The end of every drag: button up, deactivation, another window taking the mouse.
    Reply CaptureLost(QPoint origin);

    int mode() const { return m_mode; }
    int flags() const { return m_flags; }
    bool dragging() const { return m_mode != None; }
    // The normalised band from the press to the current point (right and bottom plus 1).
    QRect band() const;

private:
    Reply StartGroupMove(QPointF v);
    bool SelectionStillMatches();
    QPointF ViewPoint(QPoint p, QPoint origin) const { return QPointF(p - origin); }

    PictureRef m_ref;
    int m_mode = None;
    int m_flags = 0;
    QPoint m_start, m_last, m_current;
    // The picture and dots a move drags, taken at the press; a change underneath ends it.
    PictureRef m_focus;
    std::vector<int> m_dots;
    std::vector<float> m_dx, m_dy;
};
