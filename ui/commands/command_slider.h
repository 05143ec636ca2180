#pragma once

#include <QSlider>

#include "ui/commands/command_target.h"

// The slider inside a command bar (input-movie frames, preview frames).
class CommandSlider : public QSlider {
    Q_OBJECT

public:
    explicit CommandSlider(QWidget* parent = nullptr);
    // Passes a tick frequency on only when it differs from the one passed last, so an update
    // pass that repeats it causes no redraw.
    void setTickFrequency(int frequency);
    int tickChangesSent() const { return m_tickChangesSent; }
    // Sets range and position without running the command.
    void setState(const SliderState& state);
    bool settingState() const { return m_settingState; }

private:
    int m_cachedTickFrequency = 0;
    int m_tickChangesSent = 0;
    bool m_settingState = false;
};
