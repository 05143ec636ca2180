/*
 * Builds and runs the main frame's menus and toolbars. A CommandBarHost is a child of the frame
 * and owns the command registry, the router that sends each command along a route of targets, the
 * bars made from the registry, and the frame's and the application's command targets. Dialog and
 * render commands reach the program through hooks set in the constructor. forFrame finds the host
 * among the frame's direct children by object name or makes one. build localizes, makes bars and
 * shortcuts, restores their saved state and attaches the router, and the frame's settings signals
 * save that state back.
 */
#include "app/frame/command_bar_host.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

#include "app/commands/bar_state.h"
#include "app/commands/command_bars.h"
#include "app/commands/command_router.h"
#include "app/commands/customize_dialog.h"
#include "app/dialog_launch/sharing_wizard_launch.h"
#include "app/dialog_launch/startup_wizard_launch.h"
#include "app/frame/main_frame.h"
#include "dialogs/item_dialogs/email_signup_dialog.h"
#include "dialogs/preferences/preferences_dialog.h"
#include "dialogs/timeline_options/timeline_options_dialog.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/theme/view_style.h"

namespace {

// The application's commands: the recent layouts, About and Exit.
class AppCommands : public CommandTarget {
public:
    explicit AppCommands(MainFrame& frame) : m_frame(frame) {}

    // Returns true only for the three ids it runs, so the router passes any other id on; the
    // arguments are unused.
    bool onCommand(int id, const CommandArgs&) override {
        switch (id) {
            case ID_HELP_ABOUT:
                m_frame.showAboutDialog();
                return true;
            case ID_FILE_EXIT:
                m_frame.close();
                return true;
            case ID_FILE_CLEARMRU:
                m_frame.clearRecentLayouts();
                return true;
            default:
                return false;
        }
    }
    // About and Exit are claimed without changing update. Clearing the recent list and the recent
    // entries are enabled only while there is at least one entry.
    bool onUpdateCommand(CommandUpdate& update) override {
        switch (update.id) {
            case ID_HELP_ABOUT:
            case ID_FILE_EXIT:
                return true;
            case ID_FILE_CLEARMRU:
            case XTP_ID_FILE_MRU:
                update.enabled = !m_frame.recentFiles().entries().isEmpty();
                return true;
            default:
                return false;
        }
    }

private:
    MainFrame& m_frame;
};

}  // namespace

// The registry is made first because the router and the bars are built over it, and the bars also
// take the router.
CommandBarHost::CommandBarHost(MainFrame& frame)
    : QObject(&frame),
      m_frame(frame),
      m_registry(std::make_unique<CommandRegistry>(BuiltinCommandLayout())),
      m_router(std::make_unique<CommandRouter>(*m_registry)),
      m_bars(std::make_unique<CommandBars>(*m_registry, m_router.get())),
      m_appCommands(std::make_unique<AppCommands>(frame)) {
    setObjectName(QStringLiteral("CommandBarHost"));
    // The command that changed the mode may be running from a menu that the rebuild replaces.
    m_hooks.rebuildCommandBars = [this] {
        // The rebuild is queued, so it runs after the current command returns rather than inside
        // the menu it replaces.
        QMetaObject::invokeMethod(this, &CommandBarHost::build, Qt::QueuedConnection);
    };
    m_hooks.applyViewStyle = [this](int style) { applyViewStyle(style); };
    m_hooks.customize = [this] {
        CustomizeDialog dialog(*m_registry, *m_bars, &m_frame);
        dialog.exec();
    };
    m_hooks.preferences = [this] {
        AppSettings& settings = m_frame.settings();
        RunPreferencesDialog(&m_frame, &settings.onStartup, &settings.newLayout);
    };
    m_hooks.emailSignup = [this] { RunEmailSignupDialog(&m_frame, m_frame.settings()); };
    m_hooks.layoutWizard = [this] { RunStartupWizard(m_frame); };
    m_hooks.timelineOptions = [this] { RunTimelineOptionsDialog(&m_frame); };
    m_hooks.uploadWizard = [this] { RunUploadWizard(m_frame); };
    m_hooks.emailWizard = [this](bool sendLayout) { RunEmailWizard(m_frame, sendLayout); };
    m_hooks.render = [this](int command) {
        if (command == ID_FILE_RENDERFRAME)
            m_frame.onFileRenderFrame();
        else
            m_frame.onFileRender();
    };
    // FrameCommands is given m_hooks only after every hook above has been set.
    m_frameCommands = std::make_unique<FrameCommands>(frame, m_hooks);
    // The route is made anew on each call. The view's targets come first when a view route is set,
    // then the frame's commands, then the application's, so a view can take an id before the frame
    // does.
    m_router->setRoute([this] {
        std::vector<CommandTarget*> route;
        if (m_viewRoute) route = m_viewRoute();
        route.push_back(m_frameCommands.get());
        route.push_back(m_appCommands.get());
        return route;
    });
    m_bars->setCurrentToolProvider([this] { return m_frame.currentTool(); });
    // Each time the recent list is shown, one action per entry is made, owned by owner. The
    // captured index i opens whatever entry is at that index when the action fires.
    m_bars->setListProvider(XTP_ID_FILE_MRU, [this](QObject* owner) {
        QList<QAction*> entries;
        for (int i = 0; i < m_frame.recentFiles().entries().size(); ++i) {
            auto* entry = new QAction(m_frame.recentFiles().menuText(i), owner);
            connect(entry, &QAction::triggered, &m_frame,
                    [this, i] { m_frame.openRecentLayout(i); });
            entries << entry;
        }
        return entries;
    });
    m_bars->setListProvider(XTP_ID_WINDOWLIST,
                            [this](QObject* owner) { return m_frame.windowListEntries(owner); });
    // puttingSettings only stores the bar state. settingsWritten stores it again and then syncs
    // the store.
    connect(&frame, &MainFrame::puttingSettings, this, &CommandBarHost::putState);
    connect(&frame, &MainFrame::settingsWritten, this, &CommandBarHost::saveState);
}

CommandBarHost::~CommandBarHost() {
    // The bars hold actions of the registry; they go first.
    m_bars.reset();
}

void CommandBarHost::install() {
    // Every build the frame asks for goes to that frame's own host, made on first use.
    MainFrame::setCommandBarBuilder([](MainFrame& frame) { forFrame(frame).build(); });
}

CommandBarHost& CommandBarHost::forFrame(MainFrame& frame) {
    if (auto* host = frame.findChild<CommandBarHost*>(QStringLiteral("CommandBarHost"),
                                                      Qt::FindDirectChildrenOnly))
        return *host;
    // The new host is a child of frame and names itself in its constructor, so the next lookup
    // finds it and the frame deletes it.
    return *new CommandBarHost(frame);
}

void CommandBarHost::setViewRoute(std::function<std::vector<CommandTarget*>()> route) {
    m_viewRoute = std::move(route);
}

void CommandBarHost::build() {
    const bool beginner = TheEngine().GetBeginnerMode() != 0;
    // Texts are localized before the bars are built, so the bars take the current language. Saved
    // state is loaded after building, only when the frame has a settings store, with the beginner
    // mode passed along.
    m_registry->localize();
    m_bars->build(&m_frame, beginner);
    m_registry->installShortcuts(&m_frame);
    if (QSettings* store = m_frame.settingsStore())
        LoadCommandBarState(*store, m_frame, *m_registry, beginner);
    m_router->attach(&m_frame);
    // A stored style that is not valid is replaced in the settings before it is applied. Every
    // command's state is then refreshed.
    m_frame.settings().viewStyle = ValidViewStyle(m_frame.settingsView().viewStyle);
    applyViewStyle(m_frame.settingsView().viewStyle);
    m_router->updateAll();
}

void CommandBarHost::putState() {
    if (QSettings* store = m_frame.settingsStore())
        SaveCommandBarState(*store, m_frame, *m_registry, TheEngine().GetBeginnerMode() != 0);
}

void CommandBarHost::saveState() {
    putState();
    // Syncs only when the frame has a store; without one, putState has also done nothing.
    if (QSettings* store = m_frame.settingsStore()) store->sync();
}

void CommandBarHost::applyViewStyle(int style) {
    ::ApplyViewStyle(ValidViewStyle(style));
    m_frame.statusBar()->setFont(ThemeFont(false));
    m_frame.update();
}

// Returns 0 when no main frame is running. A negative x or y means no position was given: the menu
// opens at the window's top-left on screen, or at the screen origin when there is no window. The
// result is whatever the bars' menu returns for returnCommand.
int ShowContextMenu(QWidget* window, int menuId, QPoint position, bool returnCommand) {
    MainFrame* frame = RunningMainFrame();
    if (!frame) return 0;
    if (position.x() < 0 || position.y() < 0)
        position = window ? window->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    return CommandBarHost::forFrame(*frame).bars().showContextMenu(menuId, position, returnCommand);
}
