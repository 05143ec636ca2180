/*
 * Keeps the registry's command states in step with the route's answers. Each query walks the route
 * in order and takes the answer of the first target that claims the command. The update passes
 * write those answers into the registry, and execute asks again before it runs a command and
 * refreshes every command afterwards. The attached window is held through a QPointer, so a
 * destroyed window reads as null and the toolbar pass stops.
 */
#include "app/commands/command_router.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

#include "ui/commands/command_registry.h"

CommandRouter::CommandRouter(CommandRegistry& registry, QObject* parent)
    : QObject(parent), m_registry(registry) {
    // Registry requests go through execute, so a command that is disabled now never reaches a
    // target.
    connect(&registry, &CommandRegistry::commandRequested, this,
            [this](int id, const CommandArgs& args) { execute(id, args); });
    m_idleTimer.setInterval(IdleUpdateMs);
    connect(&m_idleTimer, &QTimer::timeout, this, &CommandRouter::updateVisibleToolbars);
}

void CommandRouter::attach(QWidget* window) {
    // Only one window is watched at a time, so the old filter comes off before the new one goes
    // on.
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    if (!window) {
        m_idleTimer.stop();
        return;
    }
    window->installEventFilter(this);
    m_idleTimer.start();
}

void CommandRouter::watchMenu(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { updateMenu(menu); });
}

bool CommandRouter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::WindowActivate) updateAll();
    // Returning false lets the activation event reach the window as usual.
    return false;
}

CommandUpdate CommandRouter::query(int id) const {
    CommandUpdate update;
    update.id = id;
    if (m_route) {
        for (CommandTarget* target : m_route())
            if (target && target->onUpdateCommand(update)) return update;
    }
    // The reset drops whatever a declining target wrote into the update, so an unclaimed command
    // is disabled with every other field at its default.
    update = CommandUpdate();
    update.id = id;
    update.enabled = false;
    return update;
}

void CommandRouter::update(int id) {
    m_registry.applyUpdate(query(id));
}

void CommandRouter::updateAll() {
    for (int id : m_registry.commands()) update(id);
}

void CommandRouter::updateMenu(QMenu* menu) {
    for (QAction* a : menu->actions()) {
        if (int id = m_registry.commandOf(a)) update(id);
    }
}

void CommandRouter::updateVisibleToolbars() {
    if (!m_window) return;
    for (QToolBar* bar : m_window->findChildren<QToolBar*>()) {
        if (!bar->isVisible()) continue;
        for (QAction* a : bar->actions())
            if (int id = m_registry.commandOf(a)) update(id);
    }
}

bool CommandRouter::execute(int id, const CommandArgs& args) {
    // A key binding or a control may fire after the state shown last was decided: ask again.
    const CommandUpdate state = query(id);
    m_registry.applyUpdate(state);
    if (!state.enabled) return false;
    bool handled = false;
    if (m_route) {
        for (CommandTarget* target : m_route()) {
            if (target && target->onCommand(id, args)) {
                handled = true;
                break;
            }
        }
    }
    // The route is asked anew, so a window that the command closed is no longer in it.
    updateAll();
    return handled;
}
