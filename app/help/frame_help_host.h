#pragma once

#include "app/help/help_view.h"

class MainFrame;

// The main frame as the help views see it.
class FrameHelpHost : public HelpViewHost {
public:
    explicit FrameHelpHost(MainFrame& frame) : m_frame(frame) {}
    void sendHelpCommand(int id) override;
    bool openSampleLayout(const QString& path) override;
    bool showTutorialAtStart() const override;
    void setShowTutorialAtStart(bool show) override;

private:
    MainFrame& m_frame;
};

// Makes the tutorial, FAQ and help panes (133, 134, 135) of main frames hold help views.
void InstallHelpPanes();
