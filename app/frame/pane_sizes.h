#pragma once

#include <QHash>
#include <QObject>
#include <QSize>

class QDockWidget;
class QMainWindow;

// Keeps each docked pane at the size last chosen for it along its docked side (its height at the
// top or bottom, its width at the left or right). A window made small squeezes its panes once the
// work area has reached its least size; Qt then gives all the room of a larger window to the work
// area, so a pane squeezed once stayed squashed. Here the panes get their chosen sizes back as
// the window grows. A size counts as chosen when the pane is given it (made, restored) or when
// it changes while the window keeps its size (the user drags a separator or docks the pane).
class PaneSizeKeeper : public QObject {
    Q_OBJECT

public:
    explicit PaneSizeKeeper(QMainWindow* frame);

    // Gives the docked pane `extent` along its side, as far as the window has room, and keeps it
    // as the pane's chosen size.
    void resize(QDockWidget* pane, int extent);
    // The pane's chosen size along its side; its present size when none is known.
    int chosenExtent(QDockWidget* pane) const;
    // The least size along the pane's side at which its window is of use: what the window asks
    // through PaneUsableSize, else the least size the pane can have.
    int usableExtent(QDockWidget* pane) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::Orientation sideOf(QDockWidget* pane) const;
    int extentOf(QDockWidget* pane) const;
    bool isDocked(QDockWidget* pane) const;
    void watch(QDockWidget* pane);
    void noteChosen(QDockWidget* pane, QSize oldSize);
    void growSqueezedPanes(QSize oldFrameSize);
    // Lays the frame out at once, so that the panes' resizes that follow are not taken as chosen.
    void layOutNow();

    QMainWindow* m_frame;
    QHash<QDockWidget*, int> m_chosen;
    // The frame's size when it was last laid out: a pane resized while the frame has another size
    // is resized by the frame, and the frame's next size grows or shrinks from it.
    QSize m_laidOut;
    bool m_resizing = false;
};
