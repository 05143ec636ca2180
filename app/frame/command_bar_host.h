#pragma once

#include <QObject>
#include <QPoint>
#include <functional>
#include <memory>
#include <vector>

#include "app/frame/frame_commands.h"

class MainFrame;
class CommandBars;
class CommandRegistry;
class CommandRouter;
class CommandTarget;

// The main frame's command bars: the registry of actions, the router and the built bars, made
// once per frame. Commands go first to the windows that `setViewRoute` names (the active picture
// view, then the timeline and the preview), then to the frame's own commands, then to the
// application's.
class CommandBarHost : public QObject {
    Q_OBJECT

public:
    explicit CommandBarHost(MainFrame& frame);
    ~CommandBarHost() override;

    // Makes every main frame build its bars through its host.
    static void install();
    // The frame's host, made on first use.
    static CommandBarHost& forFrame(MainFrame& frame);

    // Builds (or rebuilds) the bars: localised, beginner-filtered, the saved state loaded when its
    // gate allows, the visual style applied.
    void build();
    // Puts the bar state and the shortcuts into the settings store (a moment after the frame's
    // arrangement changed); saveState also writes the store out (at close).
    void putState();
    void saveState();

    void setViewRoute(std::function<std::vector<CommandTarget*>()> route);
    FrameCommands::Hooks& hooks() { return m_hooks; }

    CommandRegistry& registry() { return *m_registry; }
    CommandRouter& router() { return *m_router; }
    CommandBars& bars() { return *m_bars; }

    // Applies a visual style to the application and the frame.
    void applyViewStyle(int style);

private:
    MainFrame& m_frame;
    std::unique_ptr<CommandRegistry> m_registry;
    std::unique_ptr<CommandRouter> m_router;
    std::unique_ptr<CommandBars> m_bars;
    std::unique_ptr<FrameCommands> m_frameCommands;
    std::unique_ptr<CommandTarget> m_appCommands;
    FrameCommands::Hooks m_hooks;
    std::function<std::vector<CommandTarget*>()> m_viewRoute;
};

// Shows a context menu of the command bars at a screen position (a negative coordinate: the
// window's top-left corner). With returnCommand the chosen command is returned and not run,
// every item enabled; otherwise the chosen command runs through the command route.
int ShowContextMenu(QWidget* window, int menuId, QPoint position, bool returnCommand);
