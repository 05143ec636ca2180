#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

#include "ui/commands/command_target.h"

class CommandRegistry;
class QMenu;
class QWidget;

// Sends each command to the first window of the route that handles it, and decides every
// command's state by asking the same route: a command that nobody handles is disabled.
// Update passes run when a menu is about to show, after each command, when the window is
// activated, and every few tenths of a second for the visible toolbars.
class CommandRouter : public QObject {
    Q_OBJECT

public:
    using Route = std::function<std::vector<CommandTarget*>()>;

    CommandRouter(CommandRegistry& registry, QObject* parent = nullptr);

    // The route, asked anew for every command: the active picture view, the timeline, the
    // preview, the main frame, the application (absent windows left out).
    void setRoute(Route route) { m_route = std::move(route); }

    // Watches a window: its activation and its menus and toolbars trigger update passes.
    void attach(QWidget* window);
    void watchMenu(QMenu* menu);

    // Runs a command that is enabled now; false when it is disabled or nobody handles it.
    bool execute(int id, const CommandArgs& args = {});
    // The state of one command as the route decides it, without applying it.
    CommandUpdate query(int id) const;
    void update(int id);
    void updateAll();
    void updateMenu(QMenu* menu);
    void updateVisibleToolbars();

    static constexpr int IdleUpdateMs = 250;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CommandRegistry& m_registry;
    Route m_route;
    QPointer<QWidget> m_window;
    QTimer m_idleTimer;
};
