#pragma once

#include <QString>
#include <QStringList>

#include "dialogs/startup_wizard/startup_layout_xml.h"
#include "dialogs/startup_wizard/startup_wizard_pages.h"
#include "dialogs/wizard/wizard_dialog.h"

// What the start-up wizard needs of the main window.
class StartupWizardHost {
public:
    virtual ~StartupWizardHost() = default;
    // Takes the layout for the wizard (closing the open one, asking to save it); false when the
    // main window is busy or the user kept the open layout.
    virtual bool acquireLayout(QWidget* caller) = 0;
    virtual void openLayoutFile(const QString& path) = 0;
    // `warnedPictures`: the damaged pictures the wizard has warned of, not to be told again.
    virtual void openLayoutText(const QString& xml, const QStringList& warnedPictures) = 0;
    virtual void showStepsPane(const QString& text, const QString& caption,
                               const QString& longCaption) = 0;
    // Runs the new-layout command.
    virtual void newLayout() = 0;
    // The start-up action setting: 0 nothing, 1 new layout, 2 this wizard.
    virtual int startupAction() const = 0;
    virtual void setStartupAction(int action) = 0;
    virtual QString documentsFolder() const = 0;
    virtual QString samplesFolder() const = 0;
    // Repaints the main window at once (while the wizard is hidden behind a file dialog).
    virtual void repaintNow() = 0;
};

// The layout wizard: a morph, a series of morphs, a warp or a photo mix from pictures the user
// picks, a saved or sample layout, a blank layout, or nothing; it also carries the start-up and
// beginner-mode settings, which it writes back whichever way it closes.
class StartupWizardDialog : public WizardDialog {
    Q_OBJECT

public:
    enum Step {
        StepStart = 0,
        StepMorphPictures = 1,
        StepSeriesPictures = 2,
        StepWarpPicture = 3,
        StepCompositePictures = 4,
        StepMorphFinish = 5,
        StepSeriesFinish = 6,
        StepWarpFinish = 7,
        StepCompositeFinish = 8,
    };

    explicit StartupWizardDialog(StartupWizardHost& host, QWidget* parent = nullptr);
    ~StartupWizardDialog() override;

    StartupWizardStartPage& startPage() { return m_start; }
    StartupWizardLoadPicturePage& firstPicturePage() { return m_first; }
    StartupWizardLoadPicturePage& secondPicturePage() { return m_second; }
    StartupWizardLoadPicturePage& seriesPicturePage() { return m_seriesPicture; }
    StartupWizardPictureListPage& pictureListPage() { return m_list; }
    WizardTextPage& textPage() { return m_text; }

    // The layout text the finishing step opens.
    std::string buildLayoutXml(int finishStep) const;

    void onOk() override;

protected:
    void showPage(int step) override;
    void updatePage(int step) override;

private:
    void openLayoutFromFile(bool sample);
    void finish();
    void saveSettings();

    StartupWizardHost& m_host;
    StartupWizardStartPage m_start;
    StartupWizardLoadPicturePage m_first;
    StartupWizardLoadPicturePage m_second;
    StartupWizardLoadPicturePage m_seriesPicture;
    StartupWizardPictureListPage m_list;
    WizardTextPage m_text;
    bool m_settingsSaved = false;
};
