/*
 * Keeps a command's toolbar icon in step with the item colour the registry reports. -1 borrows the
 * automatic command's icon and -2 the more-colours icon; any other value paints a swatch bar under
 * the original icon.
 */
#include "ui/commands/color_popup_button.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>

#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/commands/item_grid_colors.h"

ColorPopupButton::ColorPopupButton(CommandRegistry& registry, int id, QObject* parent)
    : QObject(parent), m_registry(registry), m_id(id), m_base(registry.action(id)->icon()) {
    connect(&registry, &CommandRegistry::commandUpdated, this, &ColorPopupButton::onUpdate);
}

void ColorPopupButton::onUpdate(const CommandUpdate& update) {
    if (update.id != m_id) return;
    // An update without a colour counts as 0. m_color starts at -3, so the first update with any
    // other value redraws.
    const int color = update.color.value_or(0);
    if (color == m_color) return;
    m_color = color;
    QIcon icon;
    if (color == -1) {
        icon = m_registry.action(ID_EDIT_ITEMCOLOR_AUTO)->icon();
    } else if (color == -2) {
        icon = m_registry.action(ID_EDIT_ITEMCOLOR_MORE)->icon();
    } else {
        // The plain picture with the colour as a bar along its foot.
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // m_base is the icon taken at construction, so each redraw starts from it and not from the
        // last swatch.
        m_base.paint(&painter, QRect(0, 0, 16, 13));
        painter.fillRect(QRect(0, 13, 16, 3), ColorFromRgbValue(color));
        painter.end();
        icon = QIcon(pixmap);
    }
    m_registry.action(m_id)->setIcon(icon);
}
