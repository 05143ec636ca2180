#include "app/commands/command_router.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

#include "ui/commands/command_registry.h"

CommandRouter::CommandRouter(CommandRegistry& registry, QObject* parent)
    : QObject(parent), m_registry(registry) {
    connect(&registry, &CommandRegistry::commandRequested, this,
            [this](int id, const CommandArgs& args) { Execute(id, args); });
    m_idleTimer.setInterval(IdleUpdateMs);
    connect(&m_idleTimer, &QTimer::timeout, this, &CommandRouter::UpdateVisibleToolbars);
}

void CommandRouter::Attach(QWidget* window) {
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    if (!window) {
        m_idleTimer.stop();
        return;
    }
    window->installEventFilter(this);
    m_idleTimer.start();
}

void CommandRouter::WatchMenu(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
}

bool CommandRouter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::WindowActivate) UpdateAll();
    return false;
}

CommandUpdate CommandRouter::Query(int id) const {
    CommandUpdate update;
    update.id = id;
    if (m_route) {
        for (CommandTarget* target : m_route())
            if (target && target->OnUpdateCommand(update)) return update;
    }
    update = CommandUpdate();
    update.id = id;
    update.enabled = false;
    return update;
}

void CommandRouter::Update(int id) {
    m_registry.ApplyUpdate(Query(id));
}

void CommandRouter::UpdateAll() {
    for (int id : m_registry.commands()) Update(id);
}

void CommandRouter::UpdateMenu(QMenu* menu) {
    for (QAction* a : menu->actions()) {
        if (int id = m_registry.commandOf(a)) Update(id);
    }
}

void CommandRouter::UpdateVisibleToolbars() {
    if (!m_window) return;
    for (QToolBar* bar : m_window->findChildren<QToolBar*>()) {
        if (!bar->isVisible()) continue;
        for (QAction* a : bar->actions())
            if (int id = m_registry.commandOf(a)) Update(id);
    }
}

bool CommandRouter::Execute(int id, const CommandArgs& args) {
    // A key binding or a control may fire after the state shown last was decided: ask again.
    const CommandUpdate state = Query(id);
    m_registry.ApplyUpdate(state);
    if (!state.enabled) return false;
    bool handled = false;
    if (m_route) {
        for (CommandTarget* target : m_route()) {
            if (target && target->OnCommand(id, args)) {
                handled = true;
                break;
            }
        }
    }
    // The route is asked anew, so a window that the command closed is no longer in it.
    UpdateAll();
    return handled;
}
