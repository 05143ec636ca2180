/*
 * Widgets that take their colours from the current visual style through ThemeColor. The edit
 * recolours itself whenever its enabled or read-only state changes, and the label sets its colours
 * once when it is built. The slider paints in three passes: its groove, then an optional selection
 * bar, then its handle.
 */
#include "ui/widgets/themed_controls.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <cmath>

#include "ui/widgets/theme_colors.h"

ThemedEdit::ThemedEdit(QWidget* parent) : QLineEdit(parent) {
    applyColors();
}

void ThemedEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ReadOnlyChange)
        applyColors();
}

void ThemedEdit::applyColors() {
    QPalette colors = palette();
    // The style is read on each call, so a style change shows at the next state change. A default
    // QPalette supplies the normal base colour, undoing an earlier face colour. Both the active
    // and the disabled groups get the colour, so a disabled edit shows the face colour.
    const bool editable = isEnabled() && !isReadOnly();
    const QColor background =
        editable ? QPalette().color(QPalette::Base) : ThemeColor(CurrentVisualStyle(), Theme3DFace);
    colors.setColor(QPalette::Base, background);
    colors.setColor(QPalette::Disabled, QPalette::Base, background);
    setPalette(colors);
}

ThemedLabel::ThemedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    const int style = CurrentVisualStyle();
    QPalette colors = palette();
    colors.setColor(QPalette::Window, ThemeColor(style, Theme3DFace));
    colors.setColor(QPalette::WindowText, ThemeColor(style, ThemeStaticText));
    setPalette(colors);
    setAutoFillBackground(true);
}

SelectionSlider::SelectionSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {}

void SelectionSlider::setSelection(int start, int end) {
    m_hasSelection = true;
    // The ends are stored in order, so setSelection(9, 3) keeps 3..9.
    m_start = std::min(start, end);
    m_end = std::max(start, end);
    update();
}

void SelectionSlider::clearSelection() {
    m_hasSelection = false;
    update();
}

QRect SelectionSlider::selectionBar(const QRect& channel, int minimum, int maximum, int start,
                                    int end) {
    // Example: channel (0,0,112,10) insets to x 6..105 and y 3..6, and range 0..200 with selection
    // 50..150 gives x 31 to 80. Values outside the range stick to the ends, and start equal to end
    // gives an invalid rect, which paintEvent skips.
    if (maximum <= minimum) return QRect();
    const QRect inset = channel.adjusted(6, 3, -6, -3);
    if (inset.width() <= 0 || inset.height() <= 0) return QRect();
    const double span = double(maximum) - double(minimum);
    auto at = [&](int value) {
        const double fraction = std::clamp((double(value) - minimum) / span, 0.0, 1.0);
        return inset.left() + int(std::floor(fraction * inset.width() + 0.5));
    };
    // The right edge is at(end) - 1 because QRect's right edge is inclusive.
    return QRect(QPoint(at(start), inset.top()), QPoint(at(end) - 1, inset.bottom()));
}

void SelectionSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Channel first, then the bar, then the handle on top of both.
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderTickmarks;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    if (m_hasSelection && orientation() == Qt::Horizontal) {
        const QRect channel =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const QRect bar = selectionBar(channel, minimum(), maximum(), m_start, m_end);
        if (bar.isValid()) painter.fillRect(bar, ThemeColor(CurrentVisualStyle(), ThemeHighlight));
    }
    option.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}
