/*
 * Holds the command-bound controls of the toolbars and popups, together with the item colour table
 * and the RGB conversions. Each QWidgetAction here listens to CommandRegistry::commandUpdated for
 * its own id. It keeps the last value so that widgets made later by createWidget, one per
 * container showing the action, start in the same state, and it pushes the value into the widgets
 * already made. User input goes back through the registry's Execute with a CommandArgs. The colour
 * controls share the table and the int RGB form, in which negative values carry special meanings.
 */
#include "ui/commands/command_controls.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QToolBar>
#include <QWidgetAction>
#include <algorithm>

#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"

// The table is built once, on the first call; the index row * 8 + column matches the grid's cells.
const std::array<int, 40>& ItemGridColors() {
    // Five rows of eight, the item colours the picture windows' colour popup offers.
    static const std::array<int, 40> colors = {
        0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399, 0x333333,
        0x800000, 0xFF6600, 0x808000, 0x008000, 0x008080, 0x0000FF, 0x666699, 0x808080,
        0xFF0000, 0xFF9900, 0x99CC00, 0x339966, 0x33CCCC, 0x3366FF, 0x800080, 0x999999,
        0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x00CCFF, 0x993366, 0xC0C0C0,
        0xFF99CC, 0xFFCC99, 0xFFFF99, 0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF};
    return colors;
}

QColor ColorFromRgbValue(int rgb) {
    // Bits 16-23 are red, 8-15 green and 0-7 blue: 0x123456 gives red 0x12, green 0x34 and blue
    // 0x56.
    return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

int RgbValueFromColor(const QColor& color) {
    // The inverse of ColorFromRgbValue; alpha is dropped.
    return (color.red() << 16) | (color.green() << 8) | color.blue();
}

namespace {

int ScaledWidth(QWidget* w, int width96) {
    const qreal dpi = w->screen() ? w->screen()->logicalDotsPerInchX() : 96.0;
    // Widths are given for 96 dots per inch: 100 at 144 dpi becomes 150. Without a screen the
    // width stays as given.
    return int(width96 * dpi / 96.0);
}

// The box is its width at 96 dots per inch, or wider where its longest entry needs it.
void FitZoomBox(QComboBox* box, int width96) {
    int text = 0;
    for (int i = 0; i < box->count(); ++i)
        text = std::max(text, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    const QSize needed = box->style()->sizeFromContents(
        QStyle::CT_ComboBox, &option, QSize(text, box->fontMetrics().height()), box);
    const int width = std::max(ScaledWidth(box, width96), needed.width());
    box->setFixedWidth(width);
    // The drop-down list gets at least the box's width, so it never opens narrower than the box.
    box->view()->setMinimumWidth(width);
}

}  // namespace

// ---- zoom box

ZoomBox::ZoomBox(QWidget* parent) : QComboBox(parent) {
    // A pick from the list confirms its text; while Enter is being handled, the flag holds this
    // back.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] {
        if (!m_confirming) emit confirmed(currentText());
    });
}

void ZoomBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QComboBox::keyPressEvent(event);
        return;
    }
    // Enter may also make the box report an activation; the text is confirmed once.
    m_confirming = true;
    QComboBox::keyPressEvent(event);
    m_confirming = false;
    event->accept();
    emit confirmed(currentText());
}

ZoomBoxAction::ZoomBoxAction(CommandRegistry& registry, int id, QObject* parent)
    : QWidgetAction(parent), m_registry(registry), m_id(id) {
    connect(&registry, &CommandRegistry::commandUpdated, this, &ZoomBoxAction::OnUpdate);
}

// Items and width are stored for boxes made later and applied to the boxes already made.
void ZoomBoxAction::SetItems(const QStringList& texts, int width96) {
    m_items = texts;
    m_width96 = width96;
    for (QWidget* w : createdWidgets()) {
        auto* box = static_cast<QComboBox*>(w);
        // The shown text is saved first and put back after the list is refilled.
        const QString text = box->currentText();
        box->clear();
        box->addItems(m_items);
        box->setEditText(text);
        FitZoomBox(box, m_width96);
    }
}

QWidget* ZoomBoxAction::createWidget(QWidget* parent) {
    auto* box = new ZoomBox(parent);
    box->setObjectName(QStringLiteral("zoomBox"));
    box->setEditable(true);
    // NoInsert keeps typed zoom values out of the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    // Not a stop of the keyboard focus: the tool keys must reach the window at start.
    box->setFocusPolicy(Qt::ClickFocus);
    box->addItems(m_items);
    // m_text is the last text from an update, so a new box shows the current zoom.
    box->setEditText(m_text);
    box->setToolTip(toolTip());
    box->setStatusTip(statusTip());
    FitZoomBox(box, m_width96);
    connect(box, &ZoomBox::confirmed, this, [this](const QString& text) {
        // The typed or picked text goes to the command as the third CommandArgs value, with -1 in
        // the second.
        m_registry.Execute(m_id, CommandArgs{0, -1, text});
    });
    return box;
}

void ZoomBoxAction::OnUpdate(const CommandUpdate& update) {
    if (update.id != m_id || !update.text) return;
    m_text = *update.text;
    for (QWidget* w : createdWidgets()) {
        auto* box = static_cast<QComboBox*>(w);
        // A box whose field has focus is being typed in, and an update would overwrite the entry.
        if (box->lineEdit()->hasFocus()) continue;
        if (box->currentText() != m_text) box->setEditText(m_text);
    }
}

// ---- slider

CommandSlider::CommandSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setTickPosition(QSlider::TicksBelow);
    // The range is empty until the first SetState.
    setRange(0, 0);
}

void CommandSlider::SetTickFrequency(int frequency) {
    // m_cachedTickFrequency skips repeated values; m_tickChangesSent counts each real change.
    if (frequency == m_cachedTickFrequency) return;
    m_cachedTickFrequency = frequency;
    ++m_tickChangesSent;
    setTickInterval(frequency);
}

void CommandSlider::SetState(const SliderState& state) {
    // setRange and setValue can emit valueChanged. The flag marks those signals as coming from an
    // update rather than the user, so ToolbarSlider does not send them back as commands.
    m_settingState = true;
    setRange(state.minimum, state.maximum);
    setValue(state.position);
    SetTickFrequency(state.tickFrequency);
    m_settingState = false;
}

QSize ToolbarSlider::ControlSize(Qt::Orientation orientation, Qt::ToolButtonStyle style) {
    // The length depends on the toolbar style: 300 for text only, 200 for text with an icon, 400
    // otherwise. For example, a vertical bar with text under icons gives 34 by 200.
    int length = 400;
    if (style == Qt::ToolButtonTextOnly)
        length = 300;
    else if (style == Qt::ToolButtonTextBesideIcon || style == Qt::ToolButtonTextUnderIcon)
        length = 200;
    return orientation == Qt::Horizontal ? QSize(length, 30) : QSize(34, length);
}

ToolbarSlider::ToolbarSlider(CommandRegistry& registry, int id, QObject* parent)
    : QWidgetAction(parent), m_registry(registry), m_id(id) {}

QWidget* ToolbarSlider::createWidget(QWidget* parent) {
    auto* slider = new CommandSlider(parent);
    slider->setObjectName(QStringLiteral("commandSlider"));
    slider->setToolTip(toolTip());
    slider->setStatusTip(statusTip());
    // Lays the slider out again for a toolbar's orientation and style; the ticks go below a
    // horizontal slider and to the left of a vertical one.
    auto layoutFor = [slider](Qt::Orientation orientation, Qt::ToolButtonStyle style) {
        slider->setOrientation(orientation);
        slider->setTickPosition(orientation == Qt::Horizontal ? QSlider::TicksBelow
                                                              : QSlider::TicksLeft);
        slider->setFixedSize(ControlSize(orientation, style));
    };
    if (auto* bar = qobject_cast<QToolBar*>(parent)) {
        layoutFor(bar->orientation(), bar->toolButtonStyle());
        // The slider is the context, so these connections end when the slider is destroyed; the
        // toolbar's style and orientation are read again on each change.
        connect(bar, &QToolBar::orientationChanged, slider,
                [bar, layoutFor](Qt::Orientation o) { layoutFor(o, bar->toolButtonStyle()); });
        connect(bar, &QToolBar::toolButtonStyleChanged, slider,
                [bar, layoutFor](Qt::ToolButtonStyle s) { layoutFor(bar->orientation(), s); });
    } else {
        // Outside a toolbar the slider is horizontal with the icon-only size, 400 by 30.
        layoutFor(Qt::Horizontal, Qt::ToolButtonIconOnly);
    }
    connect(slider, &QSlider::valueChanged, this, [this, slider](int value) {
        // The moved position goes to the command as the first CommandArgs value.
        if (!slider->settingState()) m_registry.Execute(m_id, CommandArgs{value, -1, {}});
    });
    // Each slider gets its own connection, so only a live slider receives the update's range,
    // position and ticks.
    connect(&m_registry, &CommandRegistry::commandUpdated, slider,
            [this, slider](const CommandUpdate& update) {
                if (update.id == m_id && update.slider) slider->SetState(*update.slider);
            });
    return slider;
}

// ---- label

CommandLabelAction::CommandLabelAction(CommandRegistry& registry, int id, QObject* parent)
    : QWidgetAction(parent) {
    // The text is kept so that labels made later start with it, and it is set on every label
    // already made.
    connect(&registry, &CommandRegistry::commandUpdated, this, [this, id](const CommandUpdate& u) {
        if (u.id != id || !u.text) return;
        m_text = *u.text;
        for (QWidget* w : createdWidgets()) static_cast<QLabel*>(w)->setText(m_text);
    });
}

QWidget* CommandLabelAction::createWidget(QWidget* parent) {
    auto* label = new QLabel(m_text, parent);
    label->setObjectName(QStringLiteral("commandLabel"));
    // Plain text, so any markup in the command text is shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(4, 0, 4, 0);
    return label;
}

// ---- colour grid

ColorGrid::ColorGrid(QWidget* parent) : QWidget(parent) {
    // A fixed size of 148 by 94 pixels: eight by five cells of Cell pixels plus 2 pixels on each
    // side.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(8 * Cell + 4, 5 * Cell + 4);
    // In a popup the grid takes the keys while its entry is the highlighted one, and gives them
    // back to the popup when another entry is.
    if (auto* menu = qobject_cast<QMenu*>(parent)) {
        connect(menu, &QMenu::hovered, this, [this, menu](QAction* action) {
            // actionAt, taken at the grid's centre in menu coordinates, finds the entry that hosts
            // the grid.
            if (menu->actionAt(geometry().center()) == action)
                setFocus(Qt::TabFocusReason);
            else if (hasFocus())
                menu->setFocus();
        });
    }
}

void ColorGrid::SetSelected(int rgb) {
    m_selected = rgb;
    update();
}

int ColorGrid::CellAt(QPoint p) const {
    const int col = (p.x() - 2) / Cell, row = (p.y() - 2) / Cell;
    // The margin check is needed because integer division truncates toward zero, so x = 1 would
    // give column 0.
    if (p.x() < 2 || p.y() < 2 || col >= 8 || row >= 5) return -1;
    return row * 8 + col;
}

int ColorGrid::SelectedCell() const {
    const auto& colors = ItemGridColors();
    for (int i = 0; i < 40; ++i)
        if (colors[i] == m_selected) return i;
    // Returns -1 for the automatic or mixed value, or for any colour not in the table.
    return -1;
}

void ColorGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const auto& colors = ItemGridColors();
    for (int i = 0; i < 40; ++i) {
        QRect cell(2 + (i % 8) * Cell, 2 + (i / 8) * Cell, Cell, Cell);
        // Selected and hovered cells share the highlight fill; the 3-pixel inset leaves it showing
        // as a frame around the swatch.
        if (colors[i] == m_selected || i == m_hover) {
            painter.fillRect(cell, palette().color(QPalette::Highlight));
        }
        QRect swatch = cell.adjusted(3, 3, -3, -3);
        painter.fillRect(swatch, ColorFromRgbValue(colors[i]));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    }
}

void ColorGrid::mouseMoveEvent(QMouseEvent* event) {
    const int cell = CellAt(event->position().toPoint());
    // Repaints only when the cell under the pointer changes.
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
    if (m_hover < 0) m_hover = std::max(SelectedCell(), 0);
    update();
}

void ColorGrid::keyPressEvent(QKeyEvent* event) {
    // For example, a hover on cell 13 is row 1, column 5: Left gives 12, Up gives 5 and Down gives
    // 21. Up from row 0 or Down from row 4 leaves the grid.
    const int cell = m_hover >= 0 ? m_hover : std::max(SelectedCell(), 0);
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
            // Picks the highlighted cell, or the selected one when nothing is highlighted.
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
    const int cell = CellAt(event->position().toPoint());
    // Only a left-button release over a cell picks a colour; a release in the margin does nothing.
    if (event->button() != Qt::LeftButton || cell < 0) return;
    emit colorPicked(ItemGridColors()[cell]);
}

ColorGridAction::ColorGridAction(CommandRegistry& registry, int id, QObject* parent)
    : QWidgetAction(parent), m_registry(registry), m_id(id) {
    // Only updates for this id that carry a colour change the grids.
    connect(&registry, &CommandRegistry::commandUpdated, this, [this](const CommandUpdate& u) {
        if (u.id != m_id || !u.color) return;
        m_selected = *u.color;
        // m_selected is also applied in createWidget, so a grid made after the update shows the
        // colour too.
        for (QWidget* w : createdWidgets()) static_cast<ColorGrid*>(w)->SetSelected(m_selected);
    });
}

QWidget* ColorGridAction::createWidget(QWidget* parent) {
    auto* grid = new ColorGrid(parent);
    grid->SetSelected(m_selected);
    connect(grid, &ColorGrid::colorPicked, this, [this, grid](int rgb) {
        // The popup closes first: the command may open a window of its own.
        for (QWidget* w = grid->parentWidget(); w; w = w->parentWidget())
            if (auto* menu = qobject_cast<QMenu*>(w)) menu->close();
        // The colour goes to the command as the second CommandArgs value.
        m_registry.Execute(m_id, CommandArgs{0, rgb, {}});
    });
    return grid;
}

// ---- item colour button

ColorPopupButton::ColorPopupButton(CommandRegistry& registry, int id, QObject* parent)
    : QObject(parent), m_registry(registry), m_id(id), m_base(registry.action(id)->icon()) {
    // m_base, taken from the action's icon in the initializer, is the picture each swatch is drawn
    // on.
    connect(&registry, &CommandRegistry::commandUpdated, this, &ColorPopupButton::OnUpdate);
}

void ColorPopupButton::OnUpdate(const CommandUpdate& update) {
    if (update.id != m_id) return;
    // An update with no colour counts as 0. m_color starts at -3, so the first update with any
    // other value is drawn.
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
        // The icon fills the top 13 rows, and the colour bar takes rows 13 to 15.
        m_base.paint(&painter, QRect(0, 0, 16, 13));
        painter.fillRect(QRect(0, 13, 16, 3), ColorFromRgbValue(color));
        painter.end();
        icon = QIcon(pixmap);
    }
    // Sets the icon on the command's action, so every button showing that action changes with it.
    m_registry.action(m_id)->setIcon(icon);
}

// ---- colour picker button

ColorPickerButton::ColorPickerButton(QWidget* parent) : QToolButton(parent) {
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(40, 14));
    setMinimumWidth(56);
    // The popup is built at each press, so each popup starts from the colour current at that
    // moment.
    connect(this, &QToolButton::pressed, this, &ColorPickerButton::ShowPopup);
    Repaint();
}

void ColorPickerButton::SetColor(int rgb) {
    m_color = rgb;
    Repaint();
}

void ColorPickerButton::SetShowAutomatic(bool show, const QString& automaticText) {
    m_showAutomatic = show;
    m_automaticText = automaticText;
}

void ColorPickerButton::Repaint() {
    QPixmap pixmap(iconSize());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The rectangle is one pixel short on each side so that the outline drawn by drawRect stays
    // inside the pixmap.
    const QRect r(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    if (m_color >= 0) {
        painter.fillRect(r, ColorFromRgbValue(m_color));
    } else if (m_color < -1) {
        // No colour to show (items of different colours).
        painter.fillRect(r, Qt::white);
    } else {
        painter.fillRect(r, Qt::white);
        // -1, the automatic colour, is drawn as a white box with a letter in it.
        painter.drawText(r, Qt::AlignCenter, QStringLiteral("A"));
    }
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(r);
    painter.end();
    setIcon(QIcon(pixmap));
}

void ColorPickerButton::Choose(int rgb) {
    if (m_popup) m_popup->close();
    SetColor(rgb);
    emit colorChanged(rgb);
}

QMenu* ColorPickerButton::BuildPopup() {
    // A new popup every time: colours chosen earlier are not carried into it.
    if (m_popup) m_popup->deleteLater();
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("colorPickerPopup"));
    if (m_showAutomatic) {
        QAction* automatic = m_popup->addAction(m_automaticText);
        automatic->setCheckable(true);
        // The entry is checked only while the automatic colour is the current one.
        automatic->setChecked(m_color == -1);
        connect(automatic, &QAction::triggered, this, [this] { Choose(-1); });
    }
    auto* gridAction = new QWidgetAction(m_popup);
    auto* grid = new ColorGrid(m_popup);
    grid->SetSelected(m_color);
    connect(grid, &ColorGrid::colorPicked, this, &ColorPickerButton::Choose);
    gridAction->setDefaultWidget(grid);
    m_popup->addAction(gridAction);
    return m_popup;
}

void ColorPickerButton::ShowPopup() {
    QMenu* popup = BuildPopup();
    setDown(false);
    popup->popup(mapToGlobal(QPoint(0, height())));
    popup->setFocus();
    // The keys start on the entry of the colour chosen: the automatic one, or the grid.
    const bool automatic = m_showAutomatic && m_color == -1;
    for (QAction* action : popup->actions()) {
        // The first checkable entry is the automatic one, and the first QWidgetAction is the grid.
        if (automatic ? action->isCheckable() : qobject_cast<QWidgetAction*>(action) != nullptr) {
            popup->setActiveAction(action);
            break;
        }
    }
}
