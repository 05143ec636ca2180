// The main frame's windows: the central workspace with its tab modes, the picture windows and
// their placement, the timeline, preview, help and steps panes, and the command route.
#include <QApplication>
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QSettings>
#include <QToolBar>
#include <QWindow>
#include <algorithm>
#include <iterator>

#include "app/commands/command_router.h"
#include "app/frame/command_bar_host.h"
#include "app/frame/main_frame.h"
#include "app/frame/pane_sizes.h"
#include "app/frame/window_manager_dialog.h"
#include "app/panes/pane_content.h"
#include "app/panes/timeline_window.h"
#include "app/workspace/mdi_background.h"
#include "app/workspace/picture_workspace.h"
#include "app/workspace/window_rules.h"
#include "ui/bridge/engine_facade.h"
#include "ui/bridge/picture_window_rules.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_target.h"
#include "ui/services/ui_services.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

// Slot order for m_panes. paneSlot finds an id's index here, so this array and m_panes must have
// the same six entries.
constexpr int PaneIds[6] = {TimelinePaneId, PreviewPaneId, TutorialPaneId,
                            FaqPaneId,      HelpPaneId,    StepsPaneId};
// Extent given to a help or steps pane when no docked preview's extent is taken over.
constexpr int HelpPaneSize = 385;

// These names are also the keys under Panes in the settings store, so renaming one loses the saved
// places. Any id not listed maps to StepsPane.
QString PaneObjectName(int paneId) {
    switch (paneId) {
        case TimelinePaneId:
            return QStringLiteral("TimelinePane");
        case PreviewPaneId:
            return QStringLiteral("PreviewPane");
        case TutorialPaneId:
            return QStringLiteral("TutorialPane");
        case FaqPaneId:
            return QStringLiteral("FaqPane");
        case HelpPaneId:
            return QStringLiteral("HelpPane");
        default:
            return QStringLiteral("StepsPane");
    }
}

// The help panes tab together, follow a docked preview, and decide which side area takes each
// bottom corner.
constexpr int HelpPaneIds[3] = {TutorialPaneId, FaqPaneId, HelpPaneId};

// The panes whose place is kept from one layout, and one run, to the next.
bool KeepsPlace(int paneId) {
    return paneId == TimelinePaneId || paneId == PreviewPaneId || paneId == StepsPaneId;
}

bool IsShown(QDockWidget* pane) {
    return pane != nullptr && !pane->isHidden();
}

// A failed engine query gives -1 instead of a type.
int MorphTypeOf(int morph) {
    int type = -1;
    if (TheEngine().GetMorphType(morph, &type) != 0) return -1;
    return type;
}

// An empty string when the engine text cannot be read.
QString LongTitle(const PictureRef& ref) {
    std::string text;
    if (!QueryEngineText(
            [&ref](char* buffer, int* size) {
                return TheEngine().GetPictureTitleLong(ref.morph, ref.side, ref.location, buffer,
                                                       size);
            },
            &text))
        return QString();
    return PictureTitleToAnsi(text);
}

// Null for widgets that take no commands; the route builder leaves those out.
CommandTarget* TargetOf(QWidget* widget) {
    return dynamic_cast<CommandTarget*>(widget);
}

// The frame's own window and layout commands.
class FrameWindowCommands : public CommandTarget {
public:
    // The frame owns this object through m_windowCommands, so the reference stays valid for the
    // object's whole life.
    explicit FrameWindowCommands(MainFrame& frame) : m_frame(frame) {}

    // Returns true for each id it handles and false to leave the command to other targets. The
    // command arguments are not used.
    bool onCommand(int id, const CommandArgs&) override {
        AppSettings& s = m_frame.settings();
        switch (id) {
            case ID_FILE_NEWLAYOUT:
                m_frame.onFileNew();
                return true;
            case ID_FILE_OPENLAYOUT:
                m_frame.onFileOpen();
                return true;
            case ID_FILE_CLOSELAYOUT:
                m_frame.closeLayout(true);
                return true;
            case ID_FILE_SAVELAYOUT:
                m_frame.onFileSave();
                return true;
            case ID_FILE_SAVELAYOUTAS:
                m_frame.saveLayoutAs();
                return true;
            case ID_FILE_REVERTLAYOUT:
                m_frame.onFileRevert();
                return true;
            case ID_VIEW_TIMELINE:
                // Beginner mode has no timeline: the user hears why, and the setting stays for
                // when the timeline comes back.
                if (TheEngine().GetBeginnerMode() != 0) {
                    ShowMessage(&m_frame, LookupText("VIEW_TIMELINE_BEGINNERMODE"),
                                MessageKind::Information);
                    return true;
                }
                // The setting is flipped and stored before the timeline is shown or hidden.
                s.showTimeline = s.showTimeline ? 0 : 1;
                m_frame.settingsChanged();
                if (s.showTimeline) {
                    m_frame.showTimeline();
                } else {
                    // hideWindow handles both forms: it hides a docked pane and closes a workspace
                    // window.
                    hideWindow(TimelinePaneId);
                }
                return true;
            case ID_VIEW_PREVIEW:
                s.showPreview = s.showPreview ? 0 : 1;
                m_frame.settingsChanged();
                if (s.showPreview) {
                    m_frame.showPreview();
                } else {
                    hideWindow(PreviewPaneId);
                }
                return true;
            case ID_VIEW_TIMELINEDOCKABLE:
                switchDocking(TimelinePaneId);
                return true;
            case ID_VIEW_PREVIEWDOCKABLE:
                switchDocking(PreviewPaneId);
                return true;
            // onViewTabs ignores a request for the mode already in use.
            case ID_VIEW_TABS_NONE:
            case ID_VIEW_TABS_REGULAR:
            case ID_VIEW_TABS_GROUPS:
                m_frame.onViewTabs(id);
                return true;
            case ID_WINDOW_CASCADE:
                m_frame.workspace()->cascade();
                return true;
            // The orientation passed is the opposite of the command's name: horizontal tiling
            // passes Qt::Vertical, and vertical tiling passes Qt::Horizontal.
            case ID_WINDOW_TILEHORZ:
                m_frame.workspace()->tile(Qt::Vertical);
                return true;
            case ID_WINDOW_TILEVERT:
                m_frame.workspace()->tile(Qt::Horizontal);
                return true;
            case ID_WINDOW_ARRANGEICONS:
                m_frame.arrangePictureFrames();
                return true;
            case ID_WINDOW_WINDOWMGR:
                m_frame.onWindowManager();
                return true;
            case ID_HELP_HELP:
            case ID_HELP_TUTORIAL:
            case ID_HELP_FAQ:
                m_frame.showHelpPane(id);
                return true;
            default:
                return false;
        }
    }

    // Sets enabled and checked for the ids handled above. For new, open and the help commands it
    // returns true without touching u, so whatever the update already holds stays.
    bool onUpdateCommand(CommandUpdate& u) override {
        const AppSettings& s = m_frame.settingsView();
        EngineApi& engine = TheEngine();
        const bool open = engine.IsLayoutOpen() != 0;
        switch (u.id) {
            case ID_FILE_NEWLAYOUT:
            case ID_FILE_OPENLAYOUT:
            case ID_HELP_HELP:
            case ID_HELP_TUTORIAL:
            case ID_HELP_FAQ:
                return true;
            case ID_FILE_CLOSELAYOUT:
            case ID_FILE_SAVELAYOUT:
            case ID_FILE_SAVELAYOUTAS:
                u.enabled = open;
                return true;
            case ID_FILE_REVERTLAYOUT:
                // Revert needs a layout that has a path to read back from.
                u.enabled = open && !engine.GetLayoutPath().empty();
                return true;
            case ID_VIEW_TIMELINE:
                u.enabled = open;
                // Beginner mode shows the item unchecked, matching onCommand, which refuses to
                // toggle it there.
                u.checked = s.showTimeline != 0 && engine.GetBeginnerMode() == 0;
                return true;
            case ID_VIEW_TIMELINEDOCKABLE:
                u.enabled = open;
                u.checked = s.dockTimeline != 0;
                return true;
            case ID_VIEW_PREVIEW:
                u.enabled = open;
                u.checked = s.showPreview != 0;
                return true;
            case ID_VIEW_PREVIEWDOCKABLE:
                u.enabled = open;
                u.checked = s.dockPreview != 0;
                return true;
            case ID_VIEW_TABS_NONE:
            case ID_VIEW_TABS_REGULAR:
            case ID_VIEW_TABS_GROUPS:
                // The three tab modes act as a radio group: only the one equal to viewTabs is
                // checked.
                u.checked = s.viewTabs == u.id;
                return true;
            case ID_WINDOW_CASCADE:
            case ID_WINDOW_TILEHORZ:
            case ID_WINDOW_TILEVERT:
                u.enabled = !m_frame.workspace()->frames().isEmpty();
                return true;
            case ID_WINDOW_ARRANGEICONS:
                // Arranging is off in tab-group mode and when no window is active.
                u.enabled = s.viewTabs != ID_VIEW_TABS_GROUPS &&
                            m_frame.workspace()->activeFrame() != nullptr;
                return true;
            case ID_WINDOW_WINDOWMGR:
                // The list works on tabs and tab groups as well as on windows.
                u.enabled = !m_frame.workspace()->frames().isEmpty();
                return true;
            default:
                return false;
        }
    }

private:
    // The docked pane is only hidden and stays registered. A workspace window is closed, and its
    // place is recorded first.
    void hideWindow(int paneId) {
        if (QDockWidget* dock = m_frame.pane(paneId)) dock->hide();
        m_frame.closeUndockedWindow(paneId);
    }

    // Moves the timeline or preview between a docked pane and a workspace window. Leaving the dock
    // hides the pane. Entering the dock closes the workspace window and sets the show flag, so the
    // docked pane appears. The dock flag is then flipped and stored, and showTimeline or
    // showPreview builds whichever form the new flag asks for.
    void switchDocking(int paneId) {
        AppSettings& s = m_frame.settings();
        const bool timeline = paneId == TimelinePaneId;
        int& dock = timeline ? s.dockTimeline : s.dockPreview;
        int& show = timeline ? s.showTimeline : s.showPreview;
        if (dock) {
            if (QDockWidget* pane = m_frame.pane(paneId)) pane->hide();
        } else {
            m_frame.closeUndockedWindow(paneId);
            show = 1;
        }
        dock = dock ? 0 : 1;
        m_frame.settingsChanged();
        if (timeline) {
            m_frame.showTimeline();
        } else {
            m_frame.showPreview();
        }
    }

    MainFrame& m_frame;
};

}  // namespace

// Builds the central workspace and connects the frame to it, then applies the stored tab mode.
// Finally it filters all application events for the observers in eventFilter.
void MainFrame::setUpWorkspace() {
    m_workspace = new PictureWorkspace(this);
    setCentralWidget(m_workspace);
    setAcceptDrops(true);
    // The timeline runs under the preview along the whole width, unless a help pane stands at a
    // side.
    fitCornersToHelpPanes();
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks |
                   QMainWindow::AllowNestedDocks);
    m_windowCommands = std::make_unique<FrameWindowCommands>(*this);
    m_paneSizes = new PaneSizeKeeper(this);
    connect(m_workspace, &PictureWorkspace::frameActivated, this, &MainFrame::onActiveFrameChanged);
    m_startupHooks.emailSignup = [this] { sendCommand(ID_SHARE_KEEPINFORMED); };
    // Out-of-range values from the settings fall back to the defaults.
    if (m_settings.viewTabs < ID_VIEW_TABS_NONE || m_settings.viewTabs > ID_VIEW_TABS_GROUPS)
        m_settings.viewTabs = ID_VIEW_TABS_GROUPS;
    const int mode = m_settings.viewTabs;
    // Zeroed so that onViewTabs sees a change and sets up the workspace mode. With 0 as the old
    // mode it also skips pausing the redraw.
    m_settings.viewTabs = 0;
    onViewTabs(mode);
    QApplication::instance()->installEventFilter(this);
}

// Without a command bar host there is no route to install. The frame's own commands are appended
// after the route that is built each time it is asked for.
void MainFrame::installCommandRoute() {
    auto* host =
        findChild<CommandBarHost*>(QStringLiteral("CommandBarHost"), Qt::FindDirectChildrenOnly);
    if (host == nullptr) return;
    host->setViewRoute([this] {
        std::vector<CommandTarget*> route = commandRoute();
        route.push_back(m_windowCommands.get());
        return route;
    });
}

// The targets come in this order: the active picture window's view, then the timeline (docked
// pane, then workspace window), then the preview in the same order. Widgets that take no commands
// are left out.
std::vector<CommandTarget*> MainFrame::commandRoute() {
    std::vector<CommandTarget*> route;
    auto add = [&route](QWidget* widget) {
        if (CommandTarget* target = TargetOf(widget)) route.push_back(target);
    };
    if (ChildFrame* active = m_workspace->activeFrame();
        active != nullptr && active->kind() == ChildFrame::Kind::Picture)
        add(active->view());
    if (IsShown(pane(TimelinePaneId))) add(pane(TimelinePaneId)->widget());
    if (m_undockedTimeline) add(m_undockedTimeline->view());
    if (IsShown(pane(PreviewPaneId))) add(pane(PreviewPaneId)->widget());
    if (m_undockedPreview) add(m_undockedPreview->view());
    return route;
}

// A linear search; an id not in PaneIds gives -1.
int MainFrame::paneSlot(int paneId) const {
    for (int i = 0; i < 6; ++i) {
        if (PaneIds[i] == paneId) return i;
    }
    return -1;
}

QDockWidget* MainFrame::pane(int paneId) const {
    const int slot = paneSlot(paneId);
    // Null for an unknown id or a pane not made.
    return slot >= 0 ? m_panes[slot].data() : nullptr;
}

// Creates and registers a pane, then lets any saved place override the given area and size. The
// pane must be in m_panes before restorePaneState runs, because that looks it up through pane().
QDockWidget* MainFrame::createPane(int paneId, const QString& title, Qt::DockWidgetArea area,
                                   int size) {
    auto* dock = new QDockWidget(title, this);
    dock->setObjectName(PaneObjectName(paneId));
    // Closing only hides the pane, so a closed pane keeps its widget and can be shown again.
    dock->setAttribute(Qt::WA_DeleteOnClose, false);
    if (paneId == StepsPaneId) {
        auto* edit = new QPlainTextEdit(dock);
        edit->setObjectName(QStringLiteral("StepsEdit"));
        edit->setReadOnly(true);
        edit->setPlainText(m_stepsText);
        // m_stepsText only carries the text from showStepsPane to here, and it is emptied once
        // used.
        m_stepsText.clear();
        dock->setWidget(edit);
    } else {
        dock->setWidget(MakePaneContent(paneId, dock));
    }
    if (std::find(std::begin(HelpPaneIds), std::end(HelpPaneIds), paneId) !=
        std::end(HelpPaneIds)) {
        // Every tab of a group is a visible widget; only the picked one is told it shows.
        connect(dock, &QDockWidget::visibilityChanged, this, [this, paneId](bool visible) {
            // The pane last shown in front is remembered for placeHelpPanesAfter. The corners are
            // refit after Qt has finished moving the docks.
            if (visible) m_frontHelpPane = paneId;
            QMetaObject::invokeMethod(this, &MainFrame::fitCornersToHelpPanes,
                                      Qt::QueuedConnection);
        });
        connect(dock, &QDockWidget::dockLocationChanged, this, &MainFrame::fitCornersToHelpPanes,
                Qt::QueuedConnection);
        connect(dock, &QDockWidget::topLevelChanged, this, &MainFrame::fitCornersToHelpPanes,
                Qt::QueuedConnection);
    }
    addDockWidget(area, dock);
    // A pane made after the frame is shown stays hidden until asked.
    dock->show();
    // The first size is set before the restore, which may replace it with a saved extent.
    m_paneSizes->resize(dock, size);
    m_panes[paneSlot(paneId)] = dock;
    restorePaneState(paneId);
    return dock;
}

// Returns false when no such pane exists. Focus leaves the pane before it is deleted, and its
// place is saved while pane() can still find it. Signals are blocked so that removing the pane
// sends nothing to the help-pane handlers.
bool MainFrame::closePane(int paneId) {
    const int slot = paneSlot(paneId);
    if (slot < 0 || !m_panes[slot]) return false;
    QDockWidget* dock = m_panes[slot];
    if (dock->isAncestorOf(QApplication::focusWidget())) setFocus();
    savePaneState(paneId);
    m_panes[slot] = nullptr;
    dock->blockSignals(true);
    removeDockWidget(dock);
    delete dock;
    return true;
}

// Panes still waiting to float are skipped instead of passed on, because savePaneState would
// remove them from the waiting list.
void MainFrame::putPanePlaces() {
    for (int paneId : PaneIds) {
        if (!m_floatWhenShown.contains(paneId)) savePaneState(paneId);
    }
}

// Marks the settings changed when the frame, or one of its own dock panes or toolbars, is moved,
// resized, shown or hidden. All other events are ignored.
void MainFrame::noteArrangementChanged(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            break;
        default:
            return;
    }
    // A floating pane or toolbar is a window of its own that the window manager moves and sizes
    // without any input reaching the program; it stays the frame's child.
    if (watched == this || ((qobject_cast<QDockWidget*>(watched) != nullptr ||
                             qobject_cast<QToolBar*>(watched) != nullptr) &&
                            static_cast<QWidget*>(watched)->parentWidget() == this))
        settingsChanged();
}

// A floating pane stores its window geometry, and a docked one stores its area and rectangle. Only
// panes that keep their place are written.
void MainFrame::savePaneState(int paneId) {
    QDockWidget* dock = pane(paneId);
    // A pane still waiting for the frame keeps the place it had.
    if (m_floatWhenShown.removeAll(paneId) > 0) return;
    if (!m_store || dock == nullptr || !KeepsPlace(paneId)) return;
    m_store->beginGroup(QStringLiteral("Panes"));
    const QString key = PaneObjectName(paneId) + QLatin1Char('/');
    m_store->setValue(key + QStringLiteral("floating"), dock->isFloating());
    if (dock->isFloating()) {
        m_store->setValue(key + QStringLiteral("window"), dock->saveGeometry());
    } else {
        const Qt::DockWidgetArea area = dockWidgetArea(dock);
        // The size chosen for the pane, not the one a small window may have squeezed it to.
        QRect place = dock->geometry();
        if (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea) {
            // For example, a bottom pane chosen at 200 but squeezed to 120 is stored with height
            // 200.
            place.setHeight(m_paneSizes->chosenExtent(dock));
        } else {
            place.setWidth(m_paneSizes->chosenExtent(dock));
        }
        m_store->setValue(key + QStringLiteral("area"), static_cast<int>(area));
        m_store->setValue(key + QStringLiteral("geometry"), place);
    }
    m_store->endGroup();
}

// The floating key is written for every saved pane, so its presence means that a saved place
// exists.
bool MainFrame::hasPaneState(int paneId) const {
    return m_store && KeepsPlace(paneId) &&
           m_store->contains(QStringLiteral("Panes/") + PaneObjectName(paneId) +
                             QStringLiteral("/floating"));
}

// Acts only on an Expose of the frame's own window while it is exposed. The work is queued so that
// it runs after the exposure is handled.
void MainFrame::floatWaitingPanes(QObject* watched, QEvent* event) {
    if (m_floatWhenShown.isEmpty() || event->type() != QEvent::Expose ||
        watched != windowHandle() || !windowHandle()->isExposed())
        return;
    // Once the frame's window is on the screen, so that the panes' windows stay in front of it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The list is copied and cleared first, so it cannot change under the loop.
            const QList<int> waiting = m_floatWhenShown;
            m_floatWhenShown.clear();
            for (int paneId : waiting) {
                // A pane closed while it waited is skipped.
                if (pane(paneId) == nullptr) continue;
                restorePaneState(paneId);
                pane(paneId)->show();
                pane(paneId)->raise();
            }
        },
        Qt::QueuedConnection);
}

void MainFrame::notePaneClosed(QObject* watched, QEvent* event) {
    // Only the close box hides a pane for good; floating, docking and tabbing hide it a moment.
    if (event->type() != QEvent::Close || !TheEngine().IsLayoutOpen()) return;
    // Only a docked pane's close clears its show setting. Any close event while a layout is open
    // still marks the settings changed.
    if (watched == pane(TimelinePaneId) && m_settings.dockTimeline) m_settings.showTimeline = 0;
    if (watched == pane(PreviewPaneId) && m_settings.dockPreview) m_settings.showPreview = 0;
    settingsChanged();
}

// Returns false when no place is stored or the pane does not keep one, and true when a stored
// place was applied or deferred.
bool MainFrame::restorePaneState(int paneId) {
    QDockWidget* dock = pane(paneId);
    if (!m_store || dock == nullptr || !KeepsPlace(paneId)) return false;
    m_store->beginGroup(QStringLiteral("Panes"));
    const QString key = PaneObjectName(paneId) + QLatin1Char('/');
    const bool floating = m_store->value(key + QStringLiteral("floating")).toBool();
    const QByteArray window = m_store->value(key + QStringLiteral("window")).toByteArray();
    // The default 0 is Qt::NoDockWidgetArea, which leaves the pane in the area it was created in.
    const int areaValue = m_store->value(key + QStringLiteral("area"), 0).toInt();
    const QRect geometry = m_store->value(key + QStringLiteral("geometry")).toRect();
    const bool known = m_store->contains(key + QStringLiteral("floating"));
    m_store->endGroup();
    if (!known) return false;
    if (floating && !isVisible()) {
        // A floating pane made before the frame has its own window would not be kept in front
        // of it: it waits, hidden, until the frame is shown.
        dock->hide();
        m_floatWhenShown << paneId;
        return true;
    }
    if (floating) {
        dock->setFloating(true);
        if (!window.isEmpty()) dock->restoreGeometry(window);
        return true;
    }
    const auto area = static_cast<Qt::DockWidgetArea>(areaValue);
    // The pane is re-added only when the stored area differs from its current one.
    if (area != Qt::NoDockWidgetArea && area != dockWidgetArea(dock)) addDockWidget(area, dock);
    const bool across = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
    const int extent = across ? geometry.height() : geometry.width();
    // A size too small for the pane to be of use, as a small window once squeezed it to, gives
    // way to the pane's first size.
    if (geometry.isValid() && extent >= m_paneSizes->usableExtent(dock))
        m_paneSizes->resize(dock, extent);
    return true;
}

// Does nothing when no workspace window exists for the pane.
void MainFrame::closeUndockedWindow(int paneId) {
    const bool timeline = paneId == TimelinePaneId;
    ChildFrame* frame = timeline ? m_undockedTimeline.data() : m_undockedPreview.data();
    if (frame == nullptr) return;
    // The window comes back where it was; a maximised or tabbed one keeps the last free place.
    if (m_workspace->mode() != PictureWorkspace::TabGroups && !m_workspace->isMaximized(frame)) {
        const QRect place = m_workspace->frameGeometry(frame);
        if (place.isValid()) (timeline ? m_settings.rectTimeline : m_settings.rectPreview) = place;
    }
    frame->destroyWindow();
    settingsChanged();
}

// Removes the docked steps, timeline and preview panes; each one's place is saved. Workspace
// windows are closed and their show flags set back to 1, so the next layout shows them again. Help
// panes stay open.
void MainFrame::closeLayoutPanes() {
    closePane(StepsPaneId);
    closePane(TimelinePaneId);
    closePane(PreviewPaneId);
    if (m_undockedTimeline) {
        closeUndockedWindow(TimelinePaneId);
        m_settings.showTimeline = 1;
    }
    if (m_undockedPreview) {
        closeUndockedWindow(PreviewPaneId);
        m_settings.showPreview = 1;
    }
}

void MainFrame::destroyPictureFrames() {
    // Cleared before the windows close, so takePendingSplit never acts on closed windows.
    m_pendingSplit[0] = nullptr;
    m_pendingSplit[1] = nullptr;
    m_workspace->closeAll();
}

// Does nothing without a layout, when View Timeline is off, or in beginner mode. A docked pane is
// reused or made at the bottom, 200 high. A workspace window is made once and is then activated
// and reset on every call.
void MainFrame::showTimeline() {
    if (!TheEngine().IsLayoutOpen() || !m_settings.showTimeline || TheEngine().GetBeginnerMode())
        return;
    if (m_settings.dockTimeline) {
        if (QDockWidget* dock = pane(TimelinePaneId)) {
            dock->show();
            dock->raise();
            if (auto* timeline = dynamic_cast<TimelineWindow*>(dock->widget()))
                timeline->resetTimeline();
        } else {
            createPane(TimelinePaneId, LookupText("CAPTION_TIMELINE"), Qt::BottomDockWidgetArea,
                       200);
        }
        return;
    }
    if (!m_undockedTimeline) {
        auto* frame = new ChildFrame(ChildFrame::Kind::Timeline, PictureRef{-1, -1, -1});
        frame->setView(MakePaneContent(TimelinePaneId, frame));
        frame->setCaption(LookupText("CAPTION_TIMELINE"));
        m_undockedTimeline = frame;
        m_workspace->addFrame(frame);
        // In tab-group mode the stored rectangle is not applied.
        if (m_settings.viewTabs != ID_VIEW_TABS_GROUPS)
            m_workspace->setFrameGeometry(frame, m_settings.rectTimeline);
    }
    m_workspace->activate(m_undockedTimeline);
    if (auto* timeline = dynamic_cast<TimelineWindow*>(m_undockedTimeline->view()))
        timeline->resetTimeline();
}

void MainFrame::followBeginnerMode() {
    const bool beginner = TheEngine().GetBeginnerMode() != 0;
    m_workspace->setBeginnerMode(beginner);
    if (!beginner) {
        showTimeline();
        return;
    }
    // View Timeline's setting stays, so that the timeline comes back with beginner mode off.
    closePane(TimelinePaneId);
    closeUndockedWindow(TimelinePaneId);
}

// A new docked preview goes to the right at 415, and any visible help panes in its area are split
// after it.
void MainFrame::showPreview() {
    if (!TheEngine().IsLayoutOpen() || !m_settings.showPreview) return;
    if (m_settings.dockPreview) {
        if (QDockWidget* dock = pane(PreviewPaneId)) {
            dock->show();
            dock->raise();
        } else {
            placeHelpPanesAfter(createPane(PreviewPaneId, LookupText("CAPTION_PREVIEW"),
                                           Qt::RightDockWidgetArea, 415));
        }
        return;
    }
    if (!m_undockedPreview) {
        auto* frame = new ChildFrame(ChildFrame::Kind::Preview, PictureRef{-1, -1, -1});
        frame->setView(MakePaneContent(PreviewPaneId, frame));
        frame->setCaption(LookupText("CAPTION_PREVIEW"));
        m_undockedPreview = frame;
        m_workspace->addFrame(frame);
        if (m_settings.viewTabs != ID_VIEW_TABS_GROUPS)
            m_workspace->setFrameGeometry(frame, m_settings.rectPreview);
    }
    m_workspace->activate(m_undockedPreview);
}

// Looks for a visible docked preview first, then the workspace window. With the show setting off
// it finds nothing, even if a window exists.
PreviewViewer* MainFrame::previewViewer(bool create) {
    auto find = [this]() -> PreviewViewer* {
        if (!m_settings.showPreview) return nullptr;
        if (QDockWidget* dock = pane(PreviewPaneId); dock != nullptr && !dock->isHidden())
            return dynamic_cast<PreviewViewer*>(dock->widget());
        if (m_undockedPreview) return dynamic_cast<PreviewViewer*>(m_undockedPreview->view());
        return nullptr;
    };
    PreviewViewer* viewer = find();
    // With create, the setting is turned on and the preview shown before looking again. Without an
    // open layout showPreview makes nothing, so the result can still be null.
    if (viewer == nullptr && create) {
        m_settings.showPreview = 1;
        settingsChanged();
        showPreview();
        viewer = find();
    }
    return viewer;
}

// Any command other than the tutorial or the FAQ opens the help pane. An existing pane is only
// shown and raised. Otherwise the new pane is tabbed with the first shown neighbour, or placed
// after a docked preview with that preview's extent, or put on the right at 385.
void MainFrame::showHelpPane(int command) {
    const int paneId = command == ID_HELP_TUTORIAL ? TutorialPaneId
                       : command == ID_HELP_FAQ    ? FaqPaneId
                                                   : HelpPaneId;
    if (QDockWidget* dock = pane(paneId)) {
        dock->show();
        dock->raise();
        return;
    }
    QDockWidget* neighbour = nullptr;
    for (int id : HelpPaneNeighbours(paneId)) {
        if (IsShown(pane(id))) {
            neighbour = pane(id);
            break;
        }
    }
    // Without one, the pane takes a place of its own after a docked preview: both can be seen
    // at once, and the preview keeps its width.
    QDockWidget* preview = pane(PreviewPaneId);
    // The preview is followed only when there is no neighbour and it is shown and docked.
    if (neighbour != nullptr || !IsShown(preview) || preview->isFloating()) preview = nullptr;
    const Qt::DockWidgetArea area =
        preview != nullptr ? dockWidgetArea(preview) : Qt::RightDockWidgetArea;
    const int size = preview != nullptr ? m_paneSizes->chosenExtent(preview) : HelpPaneSize;
    QString title;
    if (paneId == HelpPaneId) {
        title = LookupText("CAPTION_HELP");
    } else if (paneId == TutorialPaneId) {
        title = LookupText("CAPTION_TUTORIAL");
    } else {
        title = LookupText("CAPTION_FAQ");
    }
    QDockWidget* dock = createPane(paneId, title, area, size);
    if (paneId == FaqPaneId) dock->setToolTip(LookupText("CAPTION_FAQ_LONG"));
    if (neighbour != nullptr) tabifyDockWidget(neighbour, dock);
    if (preview != nullptr) placeHelpPanesAfter(preview);
    dock->show();
    dock->raise();
    fitCornersToHelpPanes();
}

// Each bottom corner goes to the bottom area, so the timeline runs the full width, unless a
// visible docked help pane is on that side. For example, help docked on the right gives the
// bottom-right corner to the right area, so the timeline stops at the help pane.
void MainFrame::fitCornersToHelpPanes() {
    bool left = false;
    bool right = false;
    for (int id : HelpPaneIds) {
        QDockWidget* dock = pane(id);
        if (dock == nullptr || dock->isHidden() || dock->isFloating()) continue;
        left = left || dockWidgetArea(dock) == Qt::LeftDockWidgetArea;
        right = right || dockWidgetArea(dock) == Qt::RightDockWidgetArea;
    }
    setCorner(Qt::BottomLeftCorner, left ? Qt::LeftDockWidgetArea : Qt::BottomDockWidgetArea);
    setCorner(Qt::BottomRightCorner, right ? Qt::RightDockWidgetArea : Qt::BottomDockWidgetArea);
}

// Splits the first visible docked help pane in the preview's area after the preview, and tabs the
// rest onto it. The pane last in front is raised, and the room is shared equally.
void MainFrame::placeHelpPanesAfter(QDockWidget* preview) {
    const Qt::DockWidgetArea area = dockWidgetArea(preview);
    if (preview->isFloating() || area == Qt::NoDockWidgetArea) return;
    QList<QDockWidget*> group;
    for (int id : HelpPaneIds) {
        QDockWidget* dock = pane(id);
        if (dock != nullptr && !dock->isHidden() && !dock->isFloating() &&
            dockWidgetArea(dock) == area)
            group << dock;
    }
    if (group.isEmpty()) return;
    QDockWidget* front = pane(m_frontHelpPane);
    const Qt::Orientation along = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea
                                      ? Qt::Vertical
                                      : Qt::Horizontal;
    splitDockWidget(preview, group.first(), along);
    for (qsizetype i = 1; i < group.size(); ++i) tabifyDockWidget(group.first(), group[i]);
    (group.contains(front) ? front : group.first())->raise();
    // Both extents are summed, but only the one along the split is used. For example, on the right
    // a preview 400 high and help 300 high each get 350.
    const QSize room = preview->size() + group.first()->size();
    const int half = (along == Qt::Vertical ? room.height() : room.width()) / 2;
    resizeDocks({preview, group.first()}, {half, half}, along);
}

// An existing steps pane is reused and its text, title and tooltip are replaced. A new pane takes
// its text through m_stepsText.
void MainFrame::showStepsPane(const QString& text, const QString& caption,
                              const QString& longCaption) {
    if (QDockWidget* dock = pane(StepsPaneId)) {
        dock->show();
        dock->setWindowTitle(caption);
        dock->setToolTip(longCaption);
        if (auto* edit = qobject_cast<QPlainTextEdit*>(dock->widget())) edit->setPlainText(text);
        return;
    }
    m_stepsText = text;
    QDockWidget* neighbour = nullptr;
    for (int id : StepsPaneNeighbours()) {
        if (IsShown(pane(id))) {
            neighbour = pane(id);
            break;
        }
    }
    QDockWidget* dock = createPane(StepsPaneId, caption, Qt::RightDockWidgetArea, HelpPaneSize);
    dock->setToolTip(longCaption);
    // A saved place, already applied by createPane, wins over splitting under the neighbour.
    if (neighbour != nullptr && !hasPaneState(StepsPaneId))
        splitDockWidget(neighbour, dock, Qt::Vertical);
}

// The two lists run in parallel, so the index FindPictureWindow returns maps back to its window.
// Only picture windows take part.
ChildFrame* MainFrame::findPictureFrame(int morph, int side, int key, bool followLink) {
    std::vector<PictureRef> refs;
    std::vector<ChildFrame*> frames;
    for (ChildFrame* frame : m_workspace->frames()) {
        if (frame->kind() != ChildFrame::Kind::Picture) continue;
        refs.push_back(frame->pictureRef());
        frames.push_back(frame);
    }
    const int index =
        FindPictureWindow(refs, PictureRef{morph, side, key}, followLink, MorphTypeOf);
    return index >= 0 ? frames[static_cast<size_t>(index)] : nullptr;
}

// Reuses a matching window. Otherwise it opens a new one for the linked picture when followLink is
// set.
ChildFrame* MainFrame::openChildFrame(int morph, int side, int key, bool followLink) {
    if (ChildFrame* found = findPictureFrame(morph, side, key, followLink)) return found;
    PictureRef ref{morph, side, key};
    if (followLink) ref = MapLinkedPicture(ref, MorphTypeOf);
    EngineApi& engine = TheEngine();
    if (ref.side >= 0 && engine.IsInputMovie(ref.morph, ref.side)) {
        // An input movie's window shows the key frame nearest to the movie's current frame.
        int frame = 0;
        int location = -1;
        // If either movie query fails, the location stays as it was given.
        if (engine.GetInputMovieFrame(ref.morph, ref.side, &frame) == 0 &&
            engine.FindNearestMovieKeyFrame(ref.morph, ref.side, frame, &location) == 0)
            ref.location = location;
    }
    auto* frame = new ChildFrame(ChildFrame::Kind::Picture, ref);
    frame->setCaption(LongTitle(ref));
    // A caption change updates the frame title only while that window is active.
    connect(frame, &ChildFrame::captionChanged, this, [this](ChildFrame* retitled) {
        if (retitled == m_workspace->activeFrame()) updateFrameTitle();
    });
    m_workspace->addFrame(frame);
    return frame;
}

// Drawing is paused while the window is placed. In tab-group mode an active group index below 0
// becomes group 0. The window is then activated, maximised and fitted.
void MainFrame::showPictureFrame(int morph, int side, int key) {
    setRedraw(false);
    ChildFrame* frame = openChildFrame(morph, side, key, true);
    arrangePictureFrames();
    if (m_workspace->mode() == PictureWorkspace::TabGroups) {
        PictureTabClient* tabs = m_workspace->tabClient();
        tabs->moveToTabGroup(frame, std::max(0, tabs->activeTabGroupIndex()));
    }
    m_workspace->activate(frame);
    m_workspace->maximize(frame);
    refreshTabs();
    frame->fitToWindow();
    setRedraw(true);
    redrawAll();
}

void MainFrame::openMorphPictures(int morph) {
    setRedraw(false);
    // The second side is opened and activated before the first, so the first ends up active.
    ChildFrame* second = openChildFrame(morph, 1, -1, true);
    ChildFrame* first = openChildFrame(morph, 0, -1, true);
    if (m_workspace->mode() == PictureWorkspace::TabGroups) {
        PictureTabClient* tabs = m_workspace->tabClient();
        const auto [group1, group2] = MorphPictureGroups(
            tabs->activeTabGroupIndex(), tabs->tabGroupIndex(first), tabs->tabGroupIndex(second));
        tabs->moveToTabGroup(first, group1);
        // The first move may have emptied a group; look the target up again.
        tabs->moveToTabGroup(second, std::min(group2, std::max(1, tabs->groupCount())));
        tabs->selectTab(second);
        tabs->selectTab(first);
    } else {
        // A maximised active window is restored, so that the side-by-side geometry takes effect.
        if (ChildFrame* active = m_workspace->activeFrame(); m_workspace->isMaximized(active))
            m_workspace->restore(active);
        arrangePictureFrames();
        splitSideBySide(first, second);
        m_workspace->activate(second);
        m_workspace->activate(first);
        // A layout opened at start-up arrives before the frame has its size: the halves are
        // taken again once the area has been laid out, until the user starts working.
        m_pendingSplit[0] = m_workspace->isVisible() ? nullptr : first;
        m_pendingSplit[1] = m_workspace->isVisible() ? nullptr : second;
    }
    refreshTabs();
    second->fitToWindow();
    first->fitToWindow();
    setRedraw(true);
    redrawAll();
}

// Both windows are un-maximised before they get their halves of the workspace's client area.
void MainFrame::splitSideBySide(ChildFrame* first, ChildFrame* second) {
    const auto [left, right] = SideBySideRects(m_workspace->clientRect());
    m_workspace->restore(first);
    m_workspace->restore(second);
    m_workspace->setFrameGeometry(second, right);
    m_workspace->setFrameGeometry(first, left);
}

// Any mouse press or key press drops the pending pair. A resize of the area's viewport while
// visible and without tabs splits the pair again; in the other tab modes the pair is kept but not
// split.
void MainFrame::takePendingSplit(QObject* watched, QEvent* event) {
    if (!m_pendingSplit[0] || !m_pendingSplit[1]) return;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            m_pendingSplit[0] = nullptr;
            m_pendingSplit[1] = nullptr;
            break;
        case QEvent::Resize:
            if (watched == m_workspace->mdiArea()->viewport() && m_workspace->isVisible() &&
                m_workspace->mode() == PictureWorkspace::NoTabs)
                splitSideBySide(m_pendingSplit[0], m_pendingSplit[1]);
            break;
        default:
            break;
    }
}

void MainFrame::arrangePictureFrames() {
    m_workspace->arrangeInside();
}

// Builds one checkable entry for each workspace window, with the active one checked. Only the
// first nine get mnemonics &1 to &9. The entries belong to owner, and a guarded pointer ignores a
// window closed before its entry is triggered.
QList<QAction*> MainFrame::windowListEntries(QObject* owner) {
    QList<QAction*> entries;
    ChildFrame* active = m_workspace->activeFrame();
    const QList<ChildFrame*> frames = m_workspace->frames();
    for (int i = 0; i < frames.size(); ++i) {
        ChildFrame* frame = frames[i];
        // The caption is a file name: an ampersand in it is not a mnemonic.
        QString caption = frame->windowTitle();
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        auto* entry =
            new QAction(i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(caption) : caption, owner);
        entry->setCheckable(true);
        entry->setChecked(frame == active);
        connect(entry, &QAction::triggered, this, [this, target = QPointer<ChildFrame>(frame)] {
            if (target) m_workspace->activate(target);
        });
        entries << entry;
    }
    return entries;
}

void MainFrame::onActiveFrameChanged() {
    updateFrameTitle();
    auto* host =
        findChild<CommandBarHost*>(QStringLiteral("CommandBarHost"), Qt::FindDirectChildrenOnly);
    // The command bar is asked to update all its items, since enabled states depend on the active
    // window.
    if (host != nullptr) host->router().updateAll();
}

void MainFrame::updateFrameTitle() {
    // Without tabs the MDI area names a maximised window in the title itself.
    if (m_workspace->mode() == PictureWorkspace::NoTabs) return;
    ChildFrame* active = m_workspace->activeFrame();
    const QString application = QApplication::applicationName();
    // For example, "App - [name]", or just the application name when there is no titled active
    // window.
    setWindowTitle(
        active != nullptr && !active->windowTitle().isEmpty()
            ? QStringLiteral("%1 - [%2]").arg(application, WindowTitleText(active->windowTitle()))
            : application);
}

void MainFrame::onWindowManager() {
    WindowManagerDialog dialog(m_workspace, this);
    dialog.exec();
}

// A request for the current mode does nothing. Drawing is paused only when a mode was already set.
// The title is reset before the mode switch and rebuilt after it.
void MainFrame::onViewTabs(int mode) {
    if (mode == m_settings.viewTabs) return;
    const bool had = m_settings.viewTabs != 0;
    if (had) setRedraw(false);
    m_settings.viewTabs = mode;
    settingsChanged();
    m_workspace->setBeginnerMode(TheEngine().GetBeginnerMode() != 0);
    setWindowTitle(QApplication::applicationName());
    m_workspace->setMode(mode);
    updateFrameTitle();
    if (had) {
        setRedraw(true);
        redrawAll();
    }
}

// Keeps the flag and the workspace's update state in step.
void MainFrame::setRedraw(bool enabled) {
    m_redrawEnabled = enabled;
    m_workspace->setUpdatesEnabled(enabled);
}

void MainFrame::redrawAll() {
    update();
    m_workspace->update();
}

void MainFrame::refreshTabs() {
    // Nothing to refresh when tabs are off.
    if (m_settings.viewTabs != ID_VIEW_TABS_NONE) m_workspace->refreshTabs();
}

// BridgeHost.

std::vector<PictureWindow*> MainFrame::pictureWindows() {
    // Only picture windows are listed; timeline and preview windows are left out.
    std::vector<PictureWindow*> list;
    for (ChildFrame* frame : m_workspace->frames()) {
        if (frame->kind() == ChildFrame::Kind::Picture) list.push_back(frame);
    }
    return list;
}

PictureWindow* MainFrame::openPictureFrame(int morph, int side, int location) {
    // Links are always followed for windows opened this way.
    return openChildFrame(morph, side, location, true);
}

// A timeline widget refreshes its contents; any other widget only repaints.
void MainFrame::refreshTimeline() {
    auto refresh = [](QWidget* widget) {
        if (widget == nullptr) return;
        if (auto* timeline = dynamic_cast<TimelineWindow*>(widget)) {
            timeline->refreshTimeline();
        } else {
            widget->update();
        }
    };
    if (QDockWidget* dock = pane(TimelinePaneId)) refresh(dock->widget());
    if (m_undockedTimeline) refresh(m_undockedTimeline->view());
}

void MainFrame::markPreviewChanged() {
    // Does nothing while no preview is shown; it never creates one.
    if (PreviewViewer* viewer = previewViewer(false)) viewer->markLayoutChanged();
}

void MainFrame::refreshWindowTabs() {
    refreshTabs();
}

void MainFrame::setFrameUpdatesEnabled(bool enabled) {
    // Turning drawing back on also repaints at once.
    setRedraw(enabled);
    if (enabled) redrawAll();
}

// Gives three text lines, for example "pictures: 2: a (group 0), b (group 1)", then the timeline's
// and the preview's dock area. A pane that is absent or hidden gives "none", and any other area
// gives "floating".
QStringList MainFrame::describeWindows() const {
    QStringList lines;
    QStringList pictures;
    for (ChildFrame* frame : m_workspace->frames()) {
        if (frame->kind() != ChildFrame::Kind::Picture) continue;
        const int group = m_workspace->tabClient()->tabGroupIndex(frame);
        pictures << QStringLiteral("%1 (group %2)").arg(frame->windowTitle()).arg(group);
    }
    lines << QStringLiteral("pictures: %1: %2").arg(pictures.size()).arg(pictures.join(", "));
    auto where = [this](int paneId) {
        QDockWidget* dock = pane(paneId);
        if (dock == nullptr || dock->isHidden()) return QStringLiteral("none");
        switch (dockWidgetArea(dock)) {
            case Qt::BottomDockWidgetArea:
                return QStringLiteral("bottom");
            case Qt::RightDockWidgetArea:
                return QStringLiteral("right");
            case Qt::LeftDockWidgetArea:
                return QStringLiteral("left");
            case Qt::TopDockWidgetArea:
                return QStringLiteral("top");
            default:
                return QStringLiteral("floating");
        }
    };
    lines << QStringLiteral("timeline: %1").arg(where(TimelinePaneId));
    lines << QStringLiteral("preview: %1").arg(where(PreviewPaneId));
    return lines;
}
