#pragma once

#include <memory>

class MainFrame;
class SharingWizardHost;

// The upload and e-mail wizards' host over the main frame.
std::unique_ptr<SharingWizardHost> MakeMainFrameSharingHost(MainFrame& frame);

// Runs the upload wizard modally over the main frame (the upload command).
void RunUploadWizard(MainFrame& frame);
// Runs the e-mail wizard modally over the main frame: e-mail mode, or send-layout mode.
void RunEmailWizard(MainFrame& frame, bool sendLayout);
