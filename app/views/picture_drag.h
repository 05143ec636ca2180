#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

#include "engine/editing/picture_ref.h"

QRect SpanRect(QPoint a, QPoint b);

// The mouse logic of a picture window's editing tools, apart from the widget so that tests
// drive it against a fake engine. The widget forwards presses, moves and the capture loss with
// client points and the content's origin, and carries out what the answers ask for.
class PictureDrag {
public:
    // What a drag does. Several tools start the same drag (move dots also comes from the
    // select-dots tool, pan from the move tools off a dot or line), so a drag is no tool number.
    enum Mode { None = 0, Pan, MoveDots, DotBand, MoveLines, LineBand, ConnectDots, DrawLine };
    // The keys held at the press; FollowOn marks a move of the whole selection (moves) or a line
    // that waits for its second click (connect dots, draw line).
    enum Keys { Alt = 1, Ctrl = 2, Shift = 4, FollowOn = 0x1000 };

    // What the widget has to do after an event.
    struct Reply {
        bool capture = false;     // take the mouse
        bool hideCursor = false;  // while dots move under it
        bool repaint = false;     // the whole view
        QRect update;             // a client rectangle to repaint at once (a band, a line)
        QPoint scrollBy;          // panning
        double zoomFactor = 0;    // a zoom-tool click: zoom by this about the press point
        QString refusal;          // why the engine refused a new dot, to tell the user
    };

    explicit PictureDrag(const PictureRef& ref) : m_ref(ref) {}
    void setPictureRef(const PictureRef& ref) { m_ref = ref; }

    Reply press(QPoint p, QPoint origin, const QRect& visible, int tool, int keys);
    Reply move(QPoint p, QPoint origin);
    // The end of every drag: button up, deactivation, another window taking the mouse. A line
    // released on its start stays waiting for a second click (dragging() stays true).
    Reply captureLost(QPoint origin);
    // The view scrolled by `delta` during the drag: the points taken earlier follow the content.
    void scrolledBy(QPoint delta);

    int mode() const { return m_mode; }
    int flags() const { return m_flags; }
    bool dragging() const { return m_mode != None; }
    bool waitingForSecondClick() const {
        return (m_mode == ConnectDots || m_mode == DrawLine) && (m_flags & FollowOn) != 0;
    }
    QPoint lastPoint() const { return m_last; }
    // The normalised band from the press to the current point (right and bottom plus 1).
    QRect band() const;
    // The line preview: from the start (a dot's place or the press) to the line's end.
    bool showsLinePreview() const;
    QPoint lineStart() const { return m_start; }
    QPoint lineEnd() const { return m_lineEnd; }
    int startDot() const { return m_startDot; }
    int endDot() const { return m_endDot; }

private:
    Reply startDotGroupMove(QPointF v);
    Reply startLineGroupMove(QPointF v);
    Reply startLineFromDot(QPoint origin, QPointF v, int mode);
    bool captureOffsets(const PictureRef& picture, QPointF v);
    bool dotSelectionStillMatches();
    bool lineSelectionStillMatches();
    bool singleLineStillMatches();
    QPoint axisLocked(QPoint p) const;
    QPoint dotClientPoint(int dot, QPoint origin, bool* found) const;
    QRect linePreviewRect() const;
    Reply finishLine(QPoint origin);
    // Adds a dot at a view point of the picture (for a line's free end in the line's undo
    // group); a refusal's text goes to the reply. Whether it was added.
    bool addDotAt(QPointF v, bool forLine, Reply& reply);
    QPointF viewPoint(QPoint p, QPoint origin) const { return QPointF(p - origin); }

    PictureRef m_ref;
    int m_mode = None;
    int m_flags = 0;
    QPoint m_start, m_lineEnd, m_last, m_current;
    int m_startDot = -1;
    int m_endDot = -1;
    // The picture, lines and dots a move drags, taken at the press; a change underneath ends it.
    PictureRef m_focus;
    std::vector<int> m_lines;
    std::vector<int> m_dots;
    std::vector<float> m_dx, m_dy;
};
