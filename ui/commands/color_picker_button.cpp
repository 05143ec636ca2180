/*
 * A tool button whose icon shows m_color and whose press builds a fresh QMenu. The menu holds an
 * optional checkable automatic entry above a ColorGrid. Choosing either one closes the popup,
 * stores the colour, repaints the icon and emits colorChanged; the automatic entry sends -1.
 */
#include "ui/commands/color_picker_button.h"

#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

#include "ui/commands/color_grid.h"
#include "ui/commands/item_grid_colors.h"

ColorPickerButton::ColorPickerButton(QWidget* parent) : QToolButton(parent) {
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(40, 14));
    setMinimumWidth(56);
    // The popup is made on each press rather than set once, so the grid always starts from the
    // current colour.
    connect(this, &QToolButton::pressed, this, &ColorPickerButton::showPopup);
    updateIcon();
}

void ColorPickerButton::setColor(int rgb) {
    m_color = rgb;
    updateIcon();
}

void ColorPickerButton::setShowAutomatic(bool show, const QString& automaticText) {
    m_showAutomatic = show;
    m_automaticText = automaticText;
}

void ColorPickerButton::updateIcon() {
    QPixmap pixmap(iconSize());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The rectangle is one pixel short in each direction so that the outline drawn with drawRect
    // stays inside the pixmap.
    const QRect r(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    if (m_color >= 0) {
        painter.fillRect(r, ColorFromRgbValue(m_color));
    } else if (m_color < -1) {
        // No colour to show (items of different colours).
        painter.fillRect(r, Qt::white);
    } else {
        // -1 is the automatic colour, marked with a letter on white.
        painter.fillRect(r, Qt::white);
        painter.drawText(r, Qt::AlignCenter, QStringLiteral("A"));
    }
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(r);
    painter.end();
    setIcon(QIcon(pixmap));
}

void ColorPickerButton::choose(int rgb) {
    if (m_popup) m_popup->close();
    setColor(rgb);
    emit colorChanged(rgb);
}

QMenu* ColorPickerButton::buildPopup() {
    // A new popup every time: colours chosen earlier are not carried into it.
    if (m_popup) m_popup->deleteLater();
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("colorPickerPopup"));
    if (m_showAutomatic) {
        QAction* automatic = m_popup->addAction(m_automaticText);
        automatic->setCheckable(true);
        automatic->setChecked(m_color == -1);
        connect(automatic, &QAction::triggered, this, [this] { choose(-1); });
    }
    auto* gridAction = new QWidgetAction(m_popup);
    auto* grid = new ColorGrid(m_popup);
    grid->setSelected(m_color);
    connect(grid, &ColorGrid::colorPicked, this, &ColorPickerButton::choose);
    gridAction->setDefaultWidget(grid);
    m_popup->addAction(gridAction);
    return m_popup;
}

void ColorPickerButton::showPopup() {
    QMenu* popup = buildPopup();
    // Clears the button's down state before the popup opens.
    setDown(false);
    popup->popup(mapToGlobal(QPoint(0, height())));
    popup->setFocus();
    // The keys start on the entry of the colour chosen: the automatic one, or the grid.
    const bool automatic = m_showAutomatic && m_color == -1;
    for (QAction* action : popup->actions()) {
        if (automatic ? action->isCheckable() : qobject_cast<QWidgetAction*>(action) != nullptr) {
            popup->setActiveAction(action);
            break;
        }
    }
}
