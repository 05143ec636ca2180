#include "app/workspace/picture_workspace.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>

#include "app/bridge/engine_facade.h"
#include "app/workspace/mdi_background.h"
#include "app/workspace/window_rules.h"

namespace {

QString ShortTitle(CChildFrame* frame) {
    if (frame->kind() != CChildFrame::Kind::Picture) return frame->windowTitle();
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

// --- CPictureTabClient ---------------------------------------------------------------------

CPictureTabClient::CPictureTabClient(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setObjectName(QStringLiteral("PictureTabClient"));
    setChildrenCollapsible(false);
    setHandleWidth(4);
}

void CPictureTabClient::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    PaintWorkspaceBackground(painter, rect());
    QSplitter::paintEvent(event);
}

int CPictureTabClient::groupCount() const {
    return count();
}

QTabWidget* CPictureTabClient::group(int index) const {
    return qobject_cast<QTabWidget*>(widget(index));
}

QTabWidget* CPictureTabClient::AddGroup() {
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("TabGroup"));
    tabs->setDocumentMode(true);
    tabs->setMovable(true);
    tabs->setTabsClosable(m_closable);
    tabs->tabBar()->setUsesScrollButtons(false);
    tabs->setElideMode(Qt::ElideRight);
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int index) {
        if (auto* frame = qobject_cast<CChildFrame*>(tabs->widget(index))) {
            m_active = frame;
            emit frameActivated(frame);
        }
    });
    // A click on the tab that is already current in its group changes no tab, but it still
    // makes that group's window the one the commands act on.
    connect(tabs, &QTabWidget::tabBarClicked, this, [this, tabs](int index) {
        if (auto* frame = qobject_cast<CChildFrame*>(tabs->widget(index)); frame != m_active)
            SelectTab(frame);
    });
    connect(tabs, &QTabWidget::tabCloseRequested, this, [tabs](int index) {
        if (QWidget* page = tabs->widget(index)) page->close();
    });
    addWidget(tabs);
    return tabs;
}

int CPictureTabClient::GetTabGroupIndex(CChildFrame* frame) const {
    if (frame == nullptr) return -1;
    for (int i = 0; i < groupCount(); ++i) {
        if (group(i)->indexOf(frame) >= 0) return i;
    }
    return -1;
}

int CPictureTabClient::GetActiveTabGroupIndex() const {
    return GetTabGroupIndex(m_active.data());
}

CChildFrame* CPictureTabClient::activeFrame() const {
    return m_active.data();
}

void CPictureTabClient::MoveToTabGroup(CChildFrame* frame, int index) {
    if (frame == nullptr) return;
    const int current = GetTabGroupIndex(frame);
    if (current >= 0 && current == index) return;
    QTabWidget* target = nullptr;
    if (index >= 0 && index < groupCount()) {
        target = group(index);
    } else {
        const QList<int> before = sizes();
        target = AddGroup();
        // The new group and the last one share the last one's former width.
        if (before.size() > 0 && before.last() > 0) {
            QList<int> after = before;
            const int half = before.last() / 2;
            after.last() = before.last() - half;
            after << half;
            setSizes(after);
        }
    }
    if (current >= 0) group(current)->removeTab(group(current)->indexOf(frame));
    const int tab = target->addTab(frame, frame->windowIcon(), ShortTitle(frame));
    target->setTabToolTip(tab, frame->windowTitle());
    frame->show();
    DropEmptyGroups();
}

void CPictureTabClient::SelectTab(CChildFrame* frame) {
    const int index = GetTabGroupIndex(frame);
    if (index < 0) return;
    group(index)->setCurrentWidget(frame);
    m_active = frame;
    frame->setFocus();
    emit frameActivated(frame);
}

void CPictureTabClient::TakeFrame(CChildFrame* frame) {
    const int index = GetTabGroupIndex(frame);
    if (index < 0) return;
    group(index)->removeTab(group(index)->indexOf(frame));
    frame->setParent(nullptr);
    if (m_active == frame) m_active = nullptr;
    DropEmptyGroups();
}

void CPictureTabClient::DropEmptyGroups() {
    for (int i = groupCount() - 1; i >= 0; --i) {
        if (group(i)->count() == 0) delete group(i);
    }
}

void CPictureTabClient::TileGroups(Qt::Orientation orientation) {
    setOrientation(orientation);
    QList<int> even;
    const int total = orientation == Qt::Horizontal ? width() : height();
    for (int i = 0; i < groupCount(); ++i) even << total / std::max(1, groupCount());
    setSizes(even);
}

void CPictureTabClient::RefreshTabs() {
    for (int i = 0; i < groupCount(); ++i) {
        QTabWidget* tabs = group(i);
        tabs->setTabsClosable(m_closable);
        for (int t = 0; t < tabs->count(); ++t) {
            if (auto* frame = qobject_cast<CChildFrame*>(tabs->widget(t))) {
                tabs->setTabText(t, ShortTitle(frame));
                tabs->setTabToolTip(t, frame->windowTitle());
            }
        }
    }
}

void CPictureTabClient::setClosable(bool closable) {
    m_closable = closable;
    RefreshTabs();
}

// --- CPictureWorkspace ---------------------------------------------------------------------

CPictureWorkspace::CPictureWorkspace(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("PictureWorkspace"));
    m_mdi = new CMdiBackgroundWnd(this);
    m_tabs = new CPictureTabClient(this);
    addWidget(m_mdi);
    addWidget(m_tabs);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        if (window == nullptr) return;
        if (auto* frame = qobject_cast<CChildFrame*>(window->widget())) emit frameActivated(frame);
    });
    connect(m_tabs, &CPictureTabClient::frameActivated, this, &CPictureWorkspace::frameActivated);
    // A click or the keyboard focus in any window makes it the active one: the MDI area does
    // this for its own windows, but the tab groups have no notion of an active group.
    qApp->installEventFilter(this);
}

bool CPictureWorkspace::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::FocusIn) return false;
    if (!watched->isWidgetType() || !isAncestorOf(static_cast<QWidget*>(watched))) return false;
    for (QWidget* w = static_cast<QWidget*>(watched); w != nullptr && w != this;
         w = w->parentWidget()) {
        auto* frame = qobject_cast<CChildFrame*>(w);
        if (frame == nullptr || !m_frames.contains(frame)) continue;
        if (frame != activeFrame()) activate(frame);
        break;
    }
    return false;
}

CPictureWorkspace::~CPictureWorkspace() {
    qApp->removeEventFilter(this);
    // The frames die with their windows below; they must not call back into a dying workspace.
    for (CChildFrame* frame : frames()) disconnect(frame, nullptr, this, nullptr);
}

QMdiSubWindow* CPictureWorkspace::subWindowOf(CChildFrame* frame) const {
    if (frame == nullptr) return nullptr;
    return qobject_cast<QMdiSubWindow*>(frame->parentWidget());
}

void CPictureWorkspace::PutIntoMdi(CChildFrame* frame) {
    QMdiSubWindow* window = m_mdi->addSubWindow(frame);
    window->setWindowIcon(frame->windowIcon());
    window->setWindowTitle(frame->windowTitle());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!frame->canClose()) {
        window->setWindowFlags(window->windowFlags() & ~Qt::WindowCloseButtonHint);
    }
    frame->show();
}

void CPictureWorkspace::addFrame(CChildFrame* frame) {
    m_frames << frame;
    connect(frame, &CChildFrame::closing, this, &CPictureWorkspace::Forget);
    connect(frame, &CChildFrame::captionChanged, this, [this](CChildFrame* f) {
        if (QMdiSubWindow* window = subWindowOf(f)) window->setWindowTitle(f->windowTitle());
        if (m_mode == TabGroups) m_tabs->RefreshTabs();
    });
    connect(frame, &CChildFrame::activationRequested, this, &CPictureWorkspace::activate);
    if (m_mode == TabGroups) {
        m_tabs->MoveToTabGroup(frame, std::max(0, m_tabs->GetActiveTabGroupIndex()));
    } else {
        PutIntoMdi(frame);
    }
}

void CPictureWorkspace::Forget(CChildFrame* frame) {
    m_frames.removeAll(frame);
    m_frames.removeAll(nullptr);
    if (QMdiSubWindow* window = subWindowOf(frame)) {
        m_mdi->removeSubWindow(window);
        window->deleteLater();
    }
    m_tabs->TakeFrame(frame);
}

QList<CChildFrame*> CPictureWorkspace::frames() const {
    QList<CChildFrame*> list;
    for (const auto& frame : m_frames) {
        if (frame) list << frame.data();
    }
    return list;
}

CChildFrame* CPictureWorkspace::activeFrame() const {
    if (m_mode == TabGroups) return m_tabs->activeFrame();
    QMdiSubWindow* window = m_mdi->activeSubWindow();
    return window != nullptr ? qobject_cast<CChildFrame*>(window->widget()) : nullptr;
}

void CPictureWorkspace::activate(CChildFrame* frame) {
    if (frame == nullptr) return;
    if (m_mode == TabGroups) {
        m_tabs->SelectTab(frame);
    } else if (QMdiSubWindow* window = subWindowOf(frame)) {
        window->show();
        m_mdi->setActiveSubWindow(window);
    }
}

void CPictureWorkspace::maximize(CChildFrame* frame) {
    if (QMdiSubWindow* window = subWindowOf(frame)) window->showMaximized();
}

bool CPictureWorkspace::isMaximized(CChildFrame* frame) const {
    QMdiSubWindow* window = subWindowOf(frame);
    return window != nullptr && window->isMaximized();
}

void CPictureWorkspace::minimize(CChildFrame* frame) {
    if (m_mode != NoTabs) return;
    if (QMdiSubWindow* window = subWindowOf(frame)) window->showMinimized();
}

void CPictureWorkspace::restore(CChildFrame* frame) {
    if (QMdiSubWindow* window = subWindowOf(frame)) window->showNormal();
}

void CPictureWorkspace::setFrameGeometry(CChildFrame* frame, const QRect& rect) {
    if (QMdiSubWindow* window = subWindowOf(frame)) window->setGeometry(rect);
}

QRect CPictureWorkspace::frameGeometry(CChildFrame* frame) const {
    QMdiSubWindow* window = subWindowOf(frame);
    return window != nullptr ? window->geometry() : QRect();
}

QRect CPictureWorkspace::clientRect() const {
    return m_mdi->viewport()->rect();
}

void CPictureWorkspace::arrangeInside() {
    if (m_mode == TabGroups) return;
    const QRect client = clientRect();
    for (QMdiSubWindow* window : m_mdi->subWindowList()) {
        if (window->isMaximized() || window->isMinimized()) continue;
        const QRect inside = PullInside(window->geometry(), client);
        if (inside != window->geometry()) window->setGeometry(inside);
    }
    m_mdi->viewport()->update();
}

void CPictureWorkspace::setMode(int mode) {
    if (mode == m_mode) return;
    CChildFrame* active = activeFrame();
    const QList<CChildFrame*> all = frames();
    // Leave the current form: every frame comes out of its window or tab.
    if (m_mode == TabGroups) {
        for (CChildFrame* frame : all) m_tabs->TakeFrame(frame);
    } else if (m_mode != 0) {
        for (CChildFrame* frame : all) {
            if (QMdiSubWindow* window = subWindowOf(frame)) {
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
        for (CChildFrame* frame : all)
            m_tabs->MoveToTabGroup(frame, std::max(0, m_tabs->GetActiveTabGroupIndex()));
        m_tabs->setClosable(!m_beginner);
    } else {
        setCurrentWidget(m_mdi);
        m_mdi->setViewMode(mode == RegularTabs ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
        m_mdi->setTabsClosable(!m_beginner);
        m_mdi->setTabsMovable(true);
        m_mdi->setDocumentMode(true);
        for (CChildFrame* frame : all) PutIntoMdi(frame);
        // Out of the groups every window gets its caption back and the active one fills the area.
        if (previous == TabGroups && active != nullptr) maximize(active);
    }
    activate(active);
}

void CPictureWorkspace::closeAll() {
    for (CChildFrame* frame : frames()) frame->destroyWindow();
    m_frames.clear();
    m_tabs->RefreshTabs();
}

void CPictureWorkspace::cascade() {
    if (m_mode == TabGroups) {
        const QList<CChildFrame*> all = frames();
        for (int i = static_cast<int>(all.size()) - 1; i >= 0; --i)
            m_tabs->MoveToTabGroup(all[i], 0);
        return;
    }
    m_mdi->cascadeSubWindows();
}

void CPictureWorkspace::tile(Qt::Orientation orientation) {
    if (m_mode == TabGroups) {
        m_tabs->TileGroups(orientation);
        return;
    }
    // The MDI area's own tiling makes a grid; here a horizontal tile stacks the windows in
    // rows and a vertical tile sets them side by side in columns.
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    if (windows.isEmpty()) return;
    const QRect client = clientRect();
    const int count = static_cast<int>(windows.size());
    for (int i = 0; i < count; ++i) {
        windows[i]->showNormal();
        if (orientation == Qt::Vertical) {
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

void CPictureWorkspace::refreshTabs() {
    m_tabs->RefreshTabs();
}

void CPictureWorkspace::setBeginnerMode(bool beginner) {
    m_beginner = beginner;
    m_tabs->setClosable(!beginner);
    m_mdi->setTabsClosable(!beginner);
}
