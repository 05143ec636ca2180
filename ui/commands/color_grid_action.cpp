/*
 * Puts a ColorGrid in menus for one command. Registry updates that carry a colour are kept in
 * m_selected and pushed to every grid created so far. A picked colour runs the command with that
 * colour as the second CommandArgs value.
 */
#include "ui/commands/color_grid_action.h"

#include <QMenu>

#include "ui/commands/color_grid.h"
#include "ui/commands/command_registry.h"

ColorGridAction::ColorGridAction(CommandRegistry& registry, int id, QObject* parent)
    : QWidgetAction(parent), m_registry(registry), m_id(id) {
    connect(&registry, &CommandRegistry::commandUpdated, this, [this](const CommandUpdate& u) {
        if (u.id != m_id || !u.color) return;
        m_selected = *u.color;
        // createdWidgets holds only the grids made by createWidget, so the cast matches.
        for (QWidget* w : createdWidgets()) static_cast<ColorGrid*>(w)->setSelected(m_selected);
    });
}

QWidget* ColorGridAction::createWidget(QWidget* parent) {
    auto* grid = new ColorGrid(parent);
    grid->setSelected(m_selected);
    connect(grid, &ColorGrid::colorPicked, this, [this, grid](int rgb) {
        // The popup closes first: the command may open a window of its own.
        for (QWidget* w = grid->parentWidget(); w; w = w->parentWidget())
            if (auto* menu = qobject_cast<QMenu*>(w)) menu->close();
        m_registry.execute(m_id, CommandArgs{0, rgb, {}});
    });
    return grid;
}
