/*
 * A horizontal command-bar slider that drops repeated tick frequencies and raises settingState
 * while setState moves it, so listeners can ignore those value changes.
 */
#include "ui/commands/command_slider.h"

CommandSlider::CommandSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setTickPosition(QSlider::TicksBelow);
    // Empty range until the first update pass.
    setRange(0, 0);
}

void CommandSlider::setTickFrequency(int frequency) {
    if (frequency == m_cachedTickFrequency) return;
    m_cachedTickFrequency = frequency;
    ++m_tickChangesSent;
    setTickInterval(frequency);
}

void CommandSlider::setState(const SliderState& state) {
    m_settingState = true;
    setRange(state.minimum, state.maximum);
    setValue(state.position);
    setTickFrequency(state.tickFrequency);
    m_settingState = false;
}
