/*
 * Places a command's slider in toolbars as a QWidgetAction: createWidget makes one CommandSlider
 * per container, sizes it for the bar's orientation and button style and resizes it when either
 * changes. A user move runs the command through the registry with the new position, while the
 * registry's commandUpdated signal carries slider state into each widget through setState, whose
 * settingState flag keeps that change from running the command again.
 */
#include "ui/commands/toolbar_slider.h"

#include <QToolBar>

#include "ui/commands/command_registry.h"
#include "ui/commands/command_slider.h"

QSize ToolbarSlider::controlSize(Qt::Orientation orientation, Qt::ToolButtonStyle style) {
    // Length shrinks as buttons show text: 400 icon-only, 300 text-only, 200 text with icon; e.g.
    // a vertical bar with text beside icons gives 34×200.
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
    auto layoutFor = [slider](Qt::Orientation orientation, Qt::ToolButtonStyle style) {
        slider->setOrientation(orientation);
        slider->setTickPosition(orientation == Qt::Horizontal ? QSlider::TicksBelow
                                                              : QSlider::TicksLeft);
        slider->setFixedSize(controlSize(orientation, style));
    };
    // A container that is not a toolbar gets the horizontal icon-only size once, with no later
    // resizing.
    if (auto* bar = qobject_cast<QToolBar*>(parent)) {
        layoutFor(bar->orientation(), bar->toolButtonStyle());
        // The slider is the connection context, so these connections end when the slider is
        // destroyed.
        connect(bar, &QToolBar::orientationChanged, slider,
                [bar, layoutFor](Qt::Orientation o) { layoutFor(o, bar->toolButtonStyle()); });
        connect(bar, &QToolBar::toolButtonStyleChanged, slider,
                [bar, layoutFor](Qt::ToolButtonStyle s) { layoutFor(bar->orientation(), s); });
    } else {
        layoutFor(Qt::Horizontal, Qt::ToolButtonIconOnly);
    }
    connect(slider, &QSlider::valueChanged, this, [this, slider](int value) {
        // The colour in CommandArgs stays at -1, its default, since a slider carries only a
        // position.
        if (!slider->settingState()) m_registry.execute(m_id, CommandArgs{value, -1, {}});
    });
    connect(&m_registry, &CommandRegistry::commandUpdated, slider,
            [this, slider](const CommandUpdate& update) {
                if (update.id == m_id && update.slider) slider->setState(*update.slider);
            });
    return slider;
}
