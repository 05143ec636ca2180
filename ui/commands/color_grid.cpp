/*
 * Draws the 40 entries of ItemGridColors as a grid of 8 by 5 cells, each Cell pixels wide, inside
 * a 2-pixel margin, and turns mouse and key input into colorPicked. m_selected is the colour set
 * from outside, and m_hover is the cell under the mouse or the keyboard cursor; both are painted
 * highlighted. Inside a QMenu the grid takes focus when its own entry is hovered and gives it back
 * otherwise. Up or Down past an edge is ignored, so the menu moves on to its next entry.
 */
#include "ui/commands/color_grid.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ui/commands/item_grid_colors.h"

ColorGrid::ColorGrid(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // 8 * 18 + 4 = 148 by 5 * 18 + 4 = 94 pixels: the cells plus the margin on each side.
    setFixedSize(8 * Cell + 4, 5 * Cell + 4);
    // In a popup the grid takes the keys while its entry is the highlighted one, and gives them
    // back to the popup when another entry is.
    if (auto* menu = qobject_cast<QMenu*>(parent)) {
        connect(menu, &QMenu::hovered, this, [this, menu](QAction* action) {
            // The grid's centre, in menu coordinates, lies on the action that hosts the grid.
            if (menu->actionAt(geometry().center()) == action)
                setFocus(Qt::TabFocusReason);
            else if (hasFocus())
                menu->setFocus();
        });
    }
}

void ColorGrid::setSelected(int rgb) {
    m_selected = rgb;
    update();
}

int ColorGrid::cellAt(QPoint p) const {
    const int col = (p.x() - 2) / Cell, row = (p.y() - 2) / Cell;
    // Division truncates toward zero, so x = 1 would also give column 0; the margin test rejects
    // that point. For example, (40, 25) gives column 2, row 1, cell 10.
    if (p.x() < 2 || p.y() < 2 || col >= 8 || row >= 5) return -1;
    return row * 8 + col;
}

int ColorGrid::selectedCell() const {
    const auto& colors = ItemGridColors();
    for (int i = 0; i < 40; ++i)
        if (colors[i] == m_selected) return i;
    return -1;
}

void ColorGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const auto& colors = ItemGridColors();
    for (int i = 0; i < 40; ++i) {
        QRect cell(2 + (i % 8) * Cell, 2 + (i / 8) * Cell, Cell, Cell);
        if (colors[i] == m_selected || i == m_hover) {
            painter.fillRect(cell, palette().color(QPalette::Highlight));
        }
        QRect swatch = cell.adjusted(3, 3, -3, -3);
        painter.fillRect(swatch, ColorFromRgbValue(colors[i]));
        painter.setPen(palette().color(QPalette::Mid));
        // The border is drawn one pixel smaller so that the pen's right and bottom edges stay
        // inside the 12-pixel swatch.
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    }
}

void ColorGrid::mouseMoveEvent(QMouseEvent* event) {
    const int cell = cellAt(event->position().toPoint());
    if (cell != m_hover) {
        m_hover = cell;
        update();
    }
}

void ColorGrid::leaveEvent(QEvent*) {
    m_hover = -1;
    update();
}

void ColorGrid::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The keys start from the selected colour, or from the first one.
    if (m_hover < 0) m_hover = std::max(selectedCell(), 0);
    update();
}

void ColorGrid::keyPressEvent(QKeyEvent* event) {
    // Without a hover, the cursor starts at the selected cell or at cell 0. For example, cell 10
    // is row 1, column 2, and Right moves it to 11.
    const int cell = m_hover >= 0 ? m_hover : std::max(selectedCell(), 0);
    int row = cell / 8;
    int column = cell % 8;
    switch (event->key()) {
        case Qt::Key_Left:
            column = std::max(column - 1, 0);
            break;
        case Qt::Key_Right:
            column = std::min(column + 1, 7);
            break;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const int next = row + (event->key() == Qt::Key_Up ? -1 : 1);
            // Beyond the top or bottom row the keys go on to the popup's other entries.
            if (next < 0 || next > 4) {
                m_hover = -1;
                update();
                event->ignore();
                return;
            }
            row = next;
            break;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            emit colorPicked(ItemGridColors()[static_cast<size_t>(cell)]);
            return;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    m_hover = row * 8 + column;
    update();
}

void ColorGrid::mouseReleaseEvent(QMouseEvent* event) {
    const int cell = cellAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || cell < 0) return;
    emit colorPicked(ItemGridColors()[cell]);
}
