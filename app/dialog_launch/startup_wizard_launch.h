#pragma once

#include <memory>

class MainFrame;
class StartupWizardHost;

// The startup wizard's host over the main frame.
std::unique_ptr<StartupWizardHost> MakeMainFrameStartupHost(MainFrame& frame);

// Runs the wizard modally over the main frame (the layout-wizard command).
void RunStartupWizard(MainFrame& frame);
