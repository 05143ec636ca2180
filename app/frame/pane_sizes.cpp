#include "app/frame/pane_sizes.h"

#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>
#include <QResizeEvent>
#include <QWidgetItem>
#include <algorithm>

#include "app/panes/pane_content.h"

namespace {

int Along(Qt::Orientation side, QSize size) {
    return side == Qt::Vertical ? size.height() : size.width();
}

// The least size a layout gives the widget: its minimum size, else its minimum size hint.
QSize LeastSize(QWidget* widget) {
    return QWidgetItem(widget).minimumSize();
}

}  // namespace

PaneSizeKeeper::PaneSizeKeeper(QMainWindow* frame) : QObject(frame), m_frame(frame) {
    frame->installEventFilter(this);
}

void PaneSizeKeeper::resize(QDockWidget* pane, int extent) {
    watch(pane);
    m_chosen[pane] = extent;
    if (!isDocked(pane)) return;
    m_resizing = true;
    m_frame->resizeDocks({pane}, {extent}, sideOf(pane));
    layOutNow();
    m_resizing = false;
}

int PaneSizeKeeper::chosenExtent(QDockWidget* pane) const {
    return m_chosen.value(pane, extentOf(pane));
}

int PaneSizeKeeper::usableExtent(QDockWidget* pane) const {
    const Qt::Orientation side = sideOf(pane);
    const int least = Along(side, LeastSize(pane));
    QWidget* content = pane->widget();
    const auto* usable = dynamic_cast<const PaneUsableSize*>(content);
    if (usable == nullptr) return least;
    // The pane's title and frame come on top of its window.
    const int around = least - Along(side, LeastSize(content));
    return std::max(least, around + Along(side, usable->usableSize()));
}

bool PaneSizeKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Resize) return false;
    const auto* resize = static_cast<QResizeEvent*>(event);
    if (watched == m_frame) {
        // The frame's layout has fitted the panes to the new size by now, unless it was waiting
        // for its turn; either way those sizes are the frame's doing.
        m_resizing = true;
        layOutNow();
        m_resizing = false;
        // Not the event's old size: under a window manager that is the size the window last had
        // on screen, which misses a size the program gave it since (made small, then maximised
        // before the window system heard of the small size).
        const QSize before = m_laidOut;
        m_laidOut = resize->size();
        if (before.isValid()) growSqueezedPanes(before);
    } else if (auto* pane = qobject_cast<QDockWidget*>(watched)) {
        noteChosen(pane, resize->oldSize());
    }
    return false;
}

Qt::Orientation PaneSizeKeeper::sideOf(QDockWidget* pane) const {
    const Qt::DockWidgetArea area = m_frame->dockWidgetArea(pane);
    return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea ? Qt::Vertical
                                                                             : Qt::Horizontal;
}

int PaneSizeKeeper::extentOf(QDockWidget* pane) const {
    return Along(sideOf(pane), pane->size());
}

bool PaneSizeKeeper::isDocked(QDockWidget* pane) const {
    return !pane->isFloating() && m_frame->dockWidgetArea(pane) != Qt::NoDockWidgetArea;
}

void PaneSizeKeeper::watch(QDockWidget* pane) {
    if (m_chosen.contains(pane)) return;
    pane->installEventFilter(this);
    connect(pane, &QObject::destroyed, this, [this, pane] { m_chosen.remove(pane); });
}

void PaneSizeKeeper::noteChosen(QDockWidget* pane, QSize oldSize) {
    // A pane's first size when it is shown, and the sizes the frame gives, are nobody's choice.
    if (m_resizing || !oldSize.isValid() || m_frame->size() != m_laidOut) return;
    if (!isDocked(pane) || pane->isHidden()) return;
    m_chosen[pane] = extentOf(pane);
}

void PaneSizeKeeper::growSqueezedPanes(QSize oldFrameSize) {
    const QSize now = m_frame->size();
    for (Qt::Orientation side : {Qt::Vertical, Qt::Horizontal}) {
        if (Along(side, now) <= Along(side, oldFrameSize)) continue;
        QList<QDockWidget*> panes;
        QList<int> extents;
        for (auto it = m_chosen.cbegin(); it != m_chosen.cend(); ++it) {
            QDockWidget* pane = it.key();
            if (!isDocked(pane) || pane->isHidden() || sideOf(pane) != side) continue;
            if (extentOf(pane) >= it.value()) continue;
            panes << pane;
            extents << it.value();
        }
        if (panes.isEmpty()) continue;
        m_resizing = true;
        m_frame->resizeDocks(panes, extents, side);
        layOutNow();
        m_resizing = false;
    }
}

void PaneSizeKeeper::layOutNow() {
    if (QLayout* layout = m_frame->layout()) layout->activate();
}
