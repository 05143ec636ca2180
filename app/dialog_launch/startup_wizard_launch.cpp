/*
 * Adapts the main frame to the startup wizard's host and runs the wizard modally over the frame.
 * The host holds only a reference to the frame. It forwards layout opening, the steps pane, the
 * startup choice and the documents folder to the frame. RunStartupWizard hands the wizard to the
 * frame's setDialogClosedByHandOver before exec starts.
 */
#include "app/dialog_launch/startup_wizard_launch.h"

#include "app/frame/main_frame.h"
#include "app/help/help_view.h"
#include "dialogs/startup_wizard/startup_wizard_dialog.h"
#include "ui/commands/command_ids.h"

namespace {

class MainFrameStartupHost final : public StartupWizardHost {
public:
    explicit MainFrameStartupHost(MainFrame& frame) : m_frame(frame) {}
    bool acquireLayout(QWidget* caller) override { return m_frame.acquireLayout(caller); }
    void openLayoutFile(const QString& path) override { m_frame.openLayoutFile(path); }
    void openLayoutText(const QString& xml, const QStringList& warnedPictures) override {
        m_frame.openLayoutText(xml, warnedPictures);
    }
    void showStepsPane(const QString& text, const QString& caption,
                       const QString& longCaption) override {
        m_frame.showStepsPane(text, caption, longCaption);
    }
    void newLayout() override {
        // Tries the command system first, so a new layout goes the same way as the menu command.
        // onFileNew is called directly only when sendCommand returns false.
        if (!m_frame.sendCommand(ID_FILE_NEWLAYOUT)) m_frame.onFileNew();
    }
    // Reads the choice through settingsView but writes it through settings, so the change lands in
    // the frame's settings.
    int startupAction() const override { return m_frame.settingsView().onStartup; }
    void setStartupAction(int action) override { m_frame.settings().onStartup = action; }
    QString documentsFolder() const override { return m_frame.folders().documents; }
    QString samplesFolder() const override { return SamplesFolder(); }
    void repaintNow() override { m_frame.repaint(); }

private:
    MainFrame& m_frame;
};

}  // namespace

std::unique_ptr<StartupWizardHost> MakeMainFrameStartupHost(MainFrame& frame) {
    return std::make_unique<MainFrameStartupHost>(frame);
}

void RunStartupWizard(MainFrame& frame) {
    const std::unique_ptr<StartupWizardHost> host = MakeMainFrameStartupHost(frame);
    StartupWizardDialog wizard(*host, &frame);
    frame.setDialogClosedByHandOver(&wizard);
    wizard.exec();
}
