/*
 * Holds the picture windows in one of two pages of a stack. One page is an MDI area, for free
 * windows or its own tabs; the other is PictureTabClient, a splitter of tab groups.
 * PictureWorkspace keeps the frame list and listens to each frame's closing, caption and
 * activation signals. A mode change takes every frame out of its window or tab, puts it into the
 * new form, and reactivates the frame that was active. Geometry calls go through the frame's MDI
 * subwindow and do nothing in tab groups, and an application-wide event filter activates the frame
 * that gets a click or the focus.
 */
#include "app/workspace/picture_workspace.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>

#include "app/workspace/mdi_background.h"
#include "app/workspace/window_rules.h"
#include "ui/bridge/engine_facade.h"
#include "ui/text/shown_file_name.h"

namespace {

// A non-picture window uses its full title. A picture asks the engine for its short title and
// falls back to the window title when the query fails.
QString ShortTitle(ChildFrame* frame) {
    if (frame->kind() != ChildFrame::Kind::Picture) return frame->windowTitle();
    const PictureRef ref = frame->pictureRef();
    std::string text;
    if (QueryEngineText(
            [&ref](char* buffer, int* size) {
                return TheEngine().GetPictureTitleShort(ref.morph, ref.side, ref.location, buffer,
                                                        size);
            },
            &text))
        return QString::fromUtf8(text);
    return frame->windowTitle();
}

}  // namespace

// --- PictureTabClient ---------------------------------------------------------------------

PictureTabClient::PictureTabClient(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setObjectName(QStringLiteral("PictureTabClient"));
    // Groups cannot be dragged down to nothing.
    setChildrenCollapsible(false);
    setHandleWidth(4);
}

void PictureTabClient::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The background is painted first, so it shows behind the handles and any room the groups
    // leave.
    PaintWorkspaceBackground(painter, rect());
    QSplitter::paintEvent(event);
}

int PictureTabClient::groupCount() const {
    return count();
}

QTabWidget* PictureTabClient::group(int index) const {
    // Null if the widget at index is not a QTabWidget; addGroup is the only place here that adds
    // widgets.
    return qobject_cast<QTabWidget*>(widget(index));
}

QTabWidget* PictureTabClient::addGroup() {
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("TabGroup"));
    tabs->setDocumentMode(true);
    tabs->setMovable(true);
    // Close buttons follow m_closable, which refreshTabs applies again to every group.
    tabs->setTabsClosable(m_closable);
    // Captions stay whole; when a group's tabs outgrow it, its bar scrolls.
    tabs->tabBar()->setUsesScrollButtons(true);
    tabs->setElideMode(Qt::ElideNone);
    // Removing the last tab gives index -1 and a null widget, which activates nothing.
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int index) {
        if (auto* frame = qobject_cast<ChildFrame*>(tabs->widget(index))) {
            m_active = frame;
            emit frameActivated(frame);
        }
    });
    // A click on the tab that is already current in its group changes no tab, but it still
    // makes that group's window the one the commands act on.
    connect(tabs, &QTabWidget::tabBarClicked, this, [this, tabs](int index) {
        // A click beside the tabs gives index -1 and a null frame; selectTab then finds no group
        // and returns.
        if (auto* frame = qobject_cast<ChildFrame*>(tabs->widget(index)); frame != m_active)
            selectTab(frame);
    });
    connect(tabs, &QTabWidget::tabCloseRequested, this, [tabs](int index) {
        // The close goes through ChildFrame::closeEvent, so a picture stays open in beginner mode.
        if (QWidget* page = tabs->widget(index)) page->close();
    });
    addWidget(tabs);
    return tabs;
}

int PictureTabClient::tabGroupIndex(ChildFrame* frame) const {
    // Returns -1 for null or for a frame found in no group.
    if (frame == nullptr) return -1;
    for (int i = 0; i < groupCount(); ++i) {
        if (group(i)->indexOf(frame) >= 0) return i;
    }
    return -1;
}

int PictureTabClient::activeTabGroupIndex() const {
    return tabGroupIndex(m_active.data());
}

ChildFrame* PictureTabClient::activeFrame() const {
    return m_active.data();
}

void PictureTabClient::moveToTabGroup(ChildFrame* frame, int index) {
    if (frame == nullptr) return;
    const int current = tabGroupIndex(frame);
    // Moving a frame into its own group does nothing. An out-of-range index such as -1 makes a new
    // group, even for a frame that already has one.
    if (current >= 0 && current == index) return;
    QTabWidget* target = nullptr;
    if (index >= 0 && index < groupCount()) {
        target = group(index);
    } else {
        const QList<int> before = sizes();
        target = addGroup();
        // The new group and the last one share the last one's former width.
        if (before.size() > 0 && before.last() > 0) {
            QList<int> after = before;
            // For a last width of 301, the old group keeps 151 and the new one gets 150.
            const int half = before.last() / 2;
            after.last() = before.last() - half;
            after << half;
            setSizes(after);
        }
    }
    // The frame leaves its old group before joining the new one, and only then are empty groups
    // dropped, which may shift group indices.
    if (current >= 0) group(current)->removeTab(group(current)->indexOf(frame));
    const int tab = target->addTab(frame, frame->windowIcon(), ShortTitle(frame));
    target->setTabToolTip(tab, ToolTipText(frame->windowTitle()));
    // A frame given a null parent by takeFrame is hidden by Qt, so it is shown again.
    frame->show();
    dropEmptyGroups();
}

void PictureTabClient::selectTab(ChildFrame* frame) {
    const int index = tabGroupIndex(frame);
    if (index < 0) return;
    group(index)->setCurrentWidget(frame);
    m_active = frame;
    frame->setFocus();
    // Emitted even when the frame was already active.
    emit frameActivated(frame);
}

void PictureTabClient::takeFrame(ChildFrame* frame) {
    const int index = tabGroupIndex(frame);
    if (index < 0) return;
    group(index)->removeTab(group(index)->indexOf(frame));
    // The frame leaves the tab widget's ownership, so deleting a group later does not take the
    // frame with it.
    frame->setParent(nullptr);
    if (m_active == frame) m_active = nullptr;
    dropEmptyGroups();
}

void PictureTabClient::dropEmptyGroups() {
    // Runs backwards so that deleting a group does not shift the ones still to check; a deleted
    // widget also leaves the splitter.
    for (int i = groupCount() - 1; i >= 0; --i) {
        if (group(i)->count() == 0) delete group(i);
    }
}

void PictureTabClient::tileGroups(Qt::Orientation orientation) {
    setOrientation(orientation);
    QList<int> even;
    const int total = orientation == Qt::Horizontal ? width() : height();
    // Each group gets total / count: three groups in 901 pixels get 300 each.
    for (int i = 0; i < groupCount(); ++i) even << total / std::max(1, groupCount());
    setSizes(even);
}

void PictureTabClient::refreshTabs() {
    for (int i = 0; i < groupCount(); ++i) {
        QTabWidget* tabs = group(i);
        tabs->setTabsClosable(m_closable);
        for (int t = 0; t < tabs->count(); ++t) {
            if (auto* frame = qobject_cast<ChildFrame*>(tabs->widget(t))) {
                // Tab texts and tooltips are read again from the frames.
                tabs->setTabText(t, ShortTitle(frame));
                tabs->setTabToolTip(t, ToolTipText(frame->windowTitle()));
            }
        }
    }
}

void PictureTabClient::setClosable(bool closable) {
    m_closable = closable;
    refreshTabs();
}

// --- PictureWorkspace ---------------------------------------------------------------------

PictureWorkspace::PictureWorkspace(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("PictureWorkspace"));
    m_mdi = new MdiBackground(this);
    m_tabs = new PictureTabClient(this);
    addWidget(m_mdi);
    addWidget(m_tabs);
    // Deactivating the whole area reports a null window, which is ignored.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        if (window == nullptr) return;
        if (auto* frame = qobject_cast<ChildFrame*>(window->widget())) emit frameActivated(frame);
    });
    connect(m_tabs, &PictureTabClient::frameActivated, this, &PictureWorkspace::frameActivated);
    // A click or the keyboard focus in any window makes it the active one: the MDI area does
    // this for its own windows, but the tab groups have no notion of an active group.
    qApp->installEventFilter(this);
}

bool PictureWorkspace::eventFilter(QObject* watched, QEvent* event) {
    // Only presses and focus-in count, and only for widgets inside this workspace.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::FocusIn) return false;
    if (!watched->isWidgetType() || !isAncestorOf(static_cast<QWidget*>(watched))) return false;
    for (QWidget* w = static_cast<QWidget*>(watched); w != nullptr && w != this;
         w = w->parentWidget()) {
        auto* frame = qobject_cast<ChildFrame*>(w);
        // Walks up from the widget to the nearest frame this workspace lists, passing over frames
        // it does not list.
        if (frame == nullptr || !m_frames.contains(frame)) continue;
        if (frame != activeFrame()) activate(frame);
        break;
    }
    // Always false, so the event still reaches its widget.
    return false;
}

PictureWorkspace::~PictureWorkspace() {
    qApp->removeEventFilter(this);
    // The frames die with their windows below; they must not call back into a dying workspace.
    for (ChildFrame* frame : frames()) disconnect(frame, nullptr, this, nullptr);
}

QMdiSubWindow* PictureWorkspace::subWindowOf(ChildFrame* frame) const {
    if (frame == nullptr) return nullptr;
    // A frame's parent is a subwindow only in the MDI forms; in tab groups this returns null, and
    // the geometry methods below do nothing.
    return qobject_cast<QMdiSubWindow*>(frame->parentWidget());
}

void PictureWorkspace::putIntoMdi(ChildFrame* frame) {
    QMdiSubWindow* window = m_mdi->addSubWindow(frame);
    window->setWindowIcon(frame->windowIcon());
    window->setWindowTitle(WindowTitleText(frame->windowTitle()));
    // Closing the subwindow does not delete it: the frame's own close decides, and forget removes
    // the window.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!frame->canClose()) {
        // A frame that cannot close gets no close button.
        window->setWindowFlags(window->windowFlags() & ~Qt::WindowCloseButtonHint);
    }
    frame->show();
}

void PictureWorkspace::addFrame(ChildFrame* frame) {
    // Kept as QPointer, so a frame destroyed elsewhere reads null and frames() skips it.
    m_frames << frame;
    connect(frame, &ChildFrame::closing, this, &PictureWorkspace::forget);
    connect(frame, &ChildFrame::captionChanged, this, [this](ChildFrame* f) {
        if (QMdiSubWindow* window = subWindowOf(f))
            window->setWindowTitle(WindowTitleText(f->windowTitle()));
        if (m_mode == TabGroups) m_tabs->refreshTabs();
    });
    connect(frame, &ChildFrame::activationRequested, this, &PictureWorkspace::activate);
    if (m_mode == TabGroups) {
        // A new frame joins the active group, or group 0 when none is active; with no groups yet,
        // index 0 is out of range and a first group is made.
        m_tabs->moveToTabGroup(frame, std::max(0, m_tabs->activeTabGroupIndex()));
    } else {
        putIntoMdi(frame);
    }
}

void PictureWorkspace::forget(ChildFrame* frame) {
    m_frames.removeAll(frame);
    // Also drops entries whose frames are already destroyed.
    m_frames.removeAll(nullptr);
    if (QMdiSubWindow* window = subWindowOf(frame)) {
        m_mdi->removeSubWindow(window);
        // Deleted later because forget runs from the frame's own closing signal.
        window->deleteLater();
    }
    // Does nothing if the frame is in no tab group.
    m_tabs->takeFrame(frame);
    // With the last window gone no other one takes its place, yet the title must stop naming it.
    if (activeFrame() == nullptr) emit frameActivated(nullptr);
}

QList<ChildFrame*> PictureWorkspace::frames() const {
    QList<ChildFrame*> list;
    for (const auto& frame : m_frames) {
        if (frame) list << frame.data();
    }
    return list;
}

ChildFrame* PictureWorkspace::activeFrame() const {
    if (m_mode == TabGroups) return m_tabs->activeFrame();
    QMdiSubWindow* window = m_mdi->activeSubWindow();
    return window != nullptr ? qobject_cast<ChildFrame*>(window->widget()) : nullptr;
}

void PictureWorkspace::activate(ChildFrame* frame) {
    if (frame == nullptr) return;
    if (m_mode == TabGroups) {
        m_tabs->selectTab(frame);
    } else if (QMdiSubWindow* window = subWindowOf(frame)) {
        window->show();
        m_mdi->setActiveSubWindow(window);
    }
}

void PictureWorkspace::maximize(ChildFrame* frame) {
    if (QMdiSubWindow* window = subWindowOf(frame)) window->showMaximized();
}

bool PictureWorkspace::isMaximized(ChildFrame* frame) const {
    QMdiSubWindow* window = subWindowOf(frame);
    return window != nullptr && window->isMaximized();
}

void PictureWorkspace::minimize(ChildFrame* frame) {
    // Minimizing applies only in the NoTabs mode.
    if (m_mode != NoTabs) return;
    if (QMdiSubWindow* window = subWindowOf(frame)) window->showMinimized();
}

void PictureWorkspace::restore(ChildFrame* frame) {
    if (QMdiSubWindow* window = subWindowOf(frame)) window->showNormal();
}

void PictureWorkspace::setFrameGeometry(ChildFrame* frame, const QRect& rect) {
    if (QMdiSubWindow* window = subWindowOf(frame)) window->setGeometry(rect);
}

QRect PictureWorkspace::frameGeometry(ChildFrame* frame) const {
    QMdiSubWindow* window = subWindowOf(frame);
    return window != nullptr ? window->geometry() : QRect();
}

QRect PictureWorkspace::clientRect() const {
    return m_mdi->viewport()->rect();
}

void PictureWorkspace::arrangeInside() {
    if (m_mode == TabGroups) return;
    const QRect client = clientRect();
    for (QMdiSubWindow* window : m_mdi->subWindowList()) {
        // Maximized and minimized windows keep their geometry. Each other window is pulled inside
        // the client rectangle by PullInside and moved only when that changes it.
        if (window->isMaximized() || window->isMinimized()) continue;
        const QRect inside = PullInside(window->geometry(), client);
        if (inside != window->geometry()) window->setGeometry(inside);
    }
    m_mdi->viewport()->update();
}

void PictureWorkspace::setMode(int mode) {
    if (mode == m_mode) return;
    // The active frame and the frame list are taken before anything moves, because taking frames
    // out of tabs clears the active frame.
    ChildFrame* active = activeFrame();
    const QList<ChildFrame*> all = frames();
    // Leave the current form: every frame comes out of its window or tab.
    if (m_mode == TabGroups) {
        for (ChildFrame* frame : all) m_tabs->takeFrame(frame);
    } else if (m_mode != 0) {
        for (ChildFrame* frame : all) {
            if (QMdiSubWindow* window = subWindowOf(frame)) {
                // The frame is detached, and the window is deleted at once, so deleting the window
                // does not take the frame with it.
                window->setWidget(nullptr);
                frame->setParent(nullptr);
                m_mdi->removeSubWindow(window);
                delete window;
            }
        }
    }
    const int previous = m_mode;
    m_mode = mode;
    if (mode == TabGroups) {
        setCurrentWidget(m_tabs);
        for (ChildFrame* frame : all)
            m_tabs->moveToTabGroup(frame, std::max(0, m_tabs->activeTabGroupIndex()));
        // Close buttons follow beginner mode.
        m_tabs->setClosable(!m_beginner);
    } else {
        setCurrentWidget(m_mdi);
        m_mdi->setViewMode(mode == RegularTabs ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
        m_mdi->setTabsClosable(!m_beginner);
        m_mdi->setTabsMovable(true);
        m_mdi->setDocumentMode(true);
        for (ChildFrame* frame : all) putIntoMdi(frame);
        // Out of the groups every window gets its caption back and the active one fills the area.
        if (previous == TabGroups && active != nullptr) maximize(active);
    }
    // A null active frame activates nothing.
    activate(active);
}

void PictureWorkspace::closeAll() {
    // Each destroyWindow emits closing, which runs forget for that frame.
    for (ChildFrame* frame : frames()) frame->destroyWindow();
    m_frames.clear();
    m_tabs->refreshTabs();
}

void PictureWorkspace::cascade() {
    if (m_mode == TabGroups) {
        const QList<ChildFrame*> all = frames();
        // Every frame goes to group 0. Frames already there stay put, the others are appended last
        // to first, and emptied groups are dropped.
        for (int i = static_cast<int>(all.size()) - 1; i >= 0; --i)
            m_tabs->moveToTabGroup(all[i], 0);
        return;
    }
    m_mdi->cascadeSubWindows();
}

void PictureWorkspace::tile(Qt::Orientation orientation) {
    if (m_mode == TabGroups) {
        m_tabs->tileGroups(orientation);
        return;
    }
    // The MDI area's own tiling makes a grid; here a horizontal tile stacks the windows in
    // rows and a vertical tile sets them side by side in columns.
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    if (windows.isEmpty()) return;
    const QRect client = clientRect();
    const int count = static_cast<int>(windows.size());
    for (int i = 0; i < count; ++i) {
        // Restored first, so maximized and minimized windows take the new geometry.
        windows[i]->showNormal();
        // Qt::Vertical stacks full-width rows; Qt::Horizontal sets full-height columns side by
        // side.
        if (orientation == Qt::Vertical) {
            // Integer division spreads the remainder: with a client height of 301 and 3 windows,
            // rows start at 0, 100 and 200, and the last one is 101 high.
            const int top = client.height() * i / count;
            const int bottom = client.height() * (i + 1) / count;
            windows[i]->setGeometry(0, top, client.width(), bottom - top);
        } else {
            const int left = client.width() * i / count;
            const int right = client.width() * (i + 1) / count;
            windows[i]->setGeometry(left, 0, right - left, client.height());
        }
    }
}

void PictureWorkspace::refreshTabs() {
    m_tabs->refreshTabs();
}

void PictureWorkspace::setBeginnerMode(bool beginner) {
    m_beginner = beginner;
    // Both forms are updated, so the setting holds after a mode change.
    m_tabs->setClosable(!beginner);
    m_mdi->setTabsClosable(!beginner);
}
