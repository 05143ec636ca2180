/*
 * Drives the start-up wizard: a start page picks a choice, a picture step loads one or two
 * pictures or a series, and a finish step shows instructions and hands the built layout text to
 * the host. onOk moves between steps. updatePage keeps the Next caption and the series thumbnail
 * in step with the pages. finish, or the layout-file path, ends the dialog once the host has given
 * up its open layout. The series list owns the loaded series bitmaps, while the series page's
 * thumbnail only points at one of them, so the thumbnail is cleared before that bitmap is freed.
 * The start-up action and beginner mode are written once, when the dialog is destroyed.
 */
#include "dialogs/startup_wizard/startup_wizard_dialog.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>

#include "engine/core/fd_handle.h"
#include "engine/core/open_by_name.h"
#include "ui/bridge/engine_facade.h"
#include "ui/services/ui_services.h"
#include "ui/settings/app_settings.h"
#include "ui/text/text_helpers.h"

namespace {

// Text keys for a finish step's heading, subheading and instructions, which are turned into text
// later by LookupText.
struct FinishTexts {
    const char* heading;
    const char* subheading;
    const char* text;
};

// StepMorphFinish and any other step fall through to the morph texts. finish() reuses the
// instructions key for the steps pane.
FinishTexts FinishTextsOf(int step) {
    switch (step) {
        case StartupWizardDialog::StepSeriesFinish:
            return {"DLGSTARTUPWIZARD_MORPHFINISH3_HEADING",
                    "DLGSTARTUPWIZARD_MORPHFINISH3_SUBHEADING",
                    "DLGSTARTUPWIZARD_MORPHFINISH3_TEXT"};
        case StartupWizardDialog::StepWarpFinish:
            return {"DLGSTARTUPWIZARD_WARPFINISH_HEADING", "DLGSTARTUPWIZARD_WARPFINISH_SUBHEADING",
                    "DLGSTARTUPWIZARD_WARPFINISH_TEXT"};
        case StartupWizardDialog::StepCompositeFinish:
            return {"DLGSTARTUPWIZARD_COMPOSITEFINISH_HEADING",
                    "DLGSTARTUPWIZARD_COMPOSITEFINISH_SUBHEADING",
                    "DLGSTARTUPWIZARD_COMPOSITEFINISH_TEXT"};
        default:
            return {"DLGSTARTUPWIZARD_MORPHFINISH_HEADING",
                    "DLGSTARTUPWIZARD_MORPHFINISH_SUBHEADING", "DLGSTARTUPWIZARD_MORPHFINISH_TEXT"};
    }
}

// Turns a path into the bytes the file system uses, through QFile::encodeName, so that the layout
// names each file as it is stored on disk.
std::string FileNameBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

// Pages are added in a fixed order, each with the part of the dialog it fills: two half pages
// share each picture step, and the last page shows the finish texts.
StartupWizardDialog::StartupWizardDialog(StartupWizardHost& host, QWidget* parent)
    : WizardDialog(parent),
      m_host(host),
      m_start(*this),
      m_first(*this),
      m_second(*this, "DLGSTARTUPWIZARD_LOADPIC_LOADSECOND"),
      m_seriesPicture(*this),
      m_list(*this) {
    setWindowTitle(LookupText("DLGSTARTUPWIZARD"));
    addPage(&m_start, WholePage);
    addPage(&m_first, LeftHalfPage);
    addPage(&m_second, RightHalfPage);
    addPage(&m_seriesPicture, LeftHalfPage);
    addPage(&m_list, RightHalfPage);
    addPage(&m_text, WholePage);
    // The series picture page hands each picture to the list, which owns it from then on.
    m_list.beforeFree = [this](FIBITMAP* bitmap) {
        if (m_seriesPicture.thumbnail()->shownBitmap() == bitmap)
            m_seriesPicture.thumbnail()->showBitmap(nullptr);
    };

    // The wizard always opens on the morph choice. The show-wizard box is ticked only when the
    // host's start-up action is this wizard, and the beginner box mirrors the engine.
    // applyBeginnerRule then shuts out the choices that beginner mode excludes, before start()
    // shows the first page.
    m_start.choiceButton(StartupChoiceMorph)->setChecked(true);
    m_start.showWizardBox()->setChecked(m_host.startupAction() == StartupLayoutWizard);
    m_start.beginnerBox()->setChecked(TheEngine().GetBeginnerMode() != 0);
    m_start.applyBeginnerRule();
    start();
}

// Settings are saved first, while every page still exists. The thumbnail is then cleared and the
// list's hook dropped, so that freeing the list's bitmaps as the members are destroyed does not go
// through the hook.
StartupWizardDialog::~StartupWizardDialog() {
    saveSettings();
    m_seriesPicture.thumbnail()->showBitmap(nullptr);
    m_list.beforeFree = nullptr;
}

// Sets the step's headings and shows its pages. The start page also runs updatePage, so that
// Next's caption fits the current choice at once. Every finish step turns Next into Finish.
void StartupWizardDialog::showPage(int step) {
    switch (step) {
        case StepStart:
            setHeadings("DLGSTARTUPWIZARD_START_HEADING", "DLGSTARTUPWIZARD_START_SUBHEADING");
            m_start.show();
            updatePage(StepStart);
            break;
        case StepMorphPictures:
            setHeadings("DLGSTARTUPWIZARD_MORPHPICS_HEADING",
                        "DLGSTARTUPWIZARD_MORPHPICS_SUBHEADING");
            m_first.show();
            m_second.show();
            break;
        case StepSeriesPictures:
            setHeadings("DLGSTARTUPWIZARD_MORPHPICS3_HEADING",
                        "DLGSTARTUPWIZARD_MORPHPICS3_SUBHEADING");
            m_seriesPicture.show();
            m_list.show();
            break;
        case StepWarpPicture:
            setHeadings("DLGSTARTUPWIZARD_WARPPICS_HEADING",
                        "DLGSTARTUPWIZARD_WARPPICS_SUBHEADING");
            m_first.show();
            break;
        case StepCompositePictures:
            setHeadings("DLGSTARTUPWIZARD_COMPOSITEPICS_HEADING",
                        "DLGSTARTUPWIZARD_COMPOSITEPICS_SUBHEADING");
            m_first.show();
            m_second.show();
            break;
        case StepMorphFinish:
        case StepSeriesFinish:
        case StepWarpFinish:
        case StepCompositeFinish: {
            const FinishTexts texts = FinishTextsOf(step);
            setHeadings(texts.heading, texts.subheading);
            m_text.setText(LookupText(texts.text));
            m_text.show();
            setNextFinish(true);
            break;
        }
        default:
            break;
    }
}

// On the start page, Next becomes Finish for the two choices that end the wizard at once, and the
// beginner rule is applied again after each change. On the series step, a newly loaded picture
// moves from the loader page to the end of the list, which takes over its bitmap. The thumbnail
// then shows the selected row's bitmap, or nothing when no row is selected (-1).
void StartupWizardDialog::updatePage(int step) {
    if (step == StepStart) {
        const int choice = m_start.choice();
        setNextFinish(choice == StartupChoiceNewLayout || choice == StartupChoiceNothing);
        m_start.applyBeginnerRule();
    } else if (step == StepSeriesPictures) {
        // The flag is cleared first, so a later updatePage does not append the same picture again.
        if (m_seriesPicture.newPicture()) {
            m_seriesPicture.clearNewPicture();
            m_list.append(m_seriesPicture.path(), m_seriesPicture.takeBitmap());
        }
        const int row = m_list.selected();
        m_seriesPicture.thumbnail()->showBitmap(row >= 0 ? m_list.entry(row).bitmap.get()
                                                         : nullptr);
    }
}

// Next on the start page either goes to the picture step of the choice or acts at once. On a
// picture step it goes to the matching finish step, and on a finish step it builds and opens the
// layout.
void StartupWizardDialog::onOk() {
    switch (currentStep()) {
        case StepStart:
            switch (m_start.choice()) {
                case StartupChoiceMorph:
                    goToPage(StepMorphPictures);
                    break;
                case StartupChoiceSeries:
                    goToPage(StepSeriesPictures);
                    break;
                case StartupChoiceWarp:
                    goToPage(StepWarpPicture);
                    break;
                case StartupChoiceComposite:
                    goToPage(StepCompositePictures);
                    break;
                case StartupChoiceLoadLayout:
                    openLayoutFromFile(false);
                    break;
                case StartupChoiceLoadSample:
                    openLayoutFromFile(true);
                    break;
                case StartupChoiceNewLayout:
                    // The wizard is gone before the new layout's windows open.
                    done(Accepted);
                    m_host.newLayout();
                    break;
                case StartupChoiceNothing:
                    done(Accepted);
                    break;
                default:
                    break;
            }
            break;
        case StepMorphPictures:
        case StepSeriesPictures:
        case StepWarpPicture:
        case StepCompositePictures:
            // Picture steps 1 to 4 and finish steps 5 to 8 come in the same order, so adding 4
            // maps each picture step to its finish step: StepSeriesPictures (2) goes to
            // StepSeriesFinish (6).
            goToPage(currentStep() + 4);
            break;
        case StepMorphFinish:
        case StepSeriesFinish:
        case StepWarpFinish:
        case StepCompositeFinish:
            finish();
            break;
        default:
            break;
    }
}

// The kind follows the finish step, and is Morph for StepMorphFinish or any other value. All three
// sources are passed every time, and the builder ignores the ones its kind does not read.
std::string StartupWizardDialog::buildLayoutXml(int finishStep) const {
    StartupLayoutKind kind = StartupLayoutKind::Morph;
    if (finishStep == StepSeriesFinish) kind = StartupLayoutKind::Series;
    if (finishStep == StepWarpFinish) kind = StartupLayoutKind::Warp;
    if (finishStep == StepCompositeFinish) kind = StartupLayoutKind::Composite;
    std::vector<std::string> series;
    for (const QString& path : m_list.paths()) series.push_back(FileNameBytes(path));
    return BuildStartupLayoutXml(kind, FileNameBytes(m_first.path()),
                                 FileNameBytes(m_second.path()), series);
}

void StartupWizardDialog::openLayoutFromFile(bool sample) {
    const QString folder = sample ? m_host.samplesFolder() : m_host.documentsFolder();
    // Dialogs after a cancel start where they did before, never in the program's samples. The
    // folder is held open: its name may not come back from text as the same bytes.
    const FdHandle previous(OpenToRead(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // An empty folder leaves the current directory as it is.
    if (!folder.isEmpty()) QDir::setCurrent(folder);
    // A modal dialog cannot hide without ending; the file dialog opens over it instead.
    m_host.repaintNow();
    FileDialogRequest request;
    // The caption drops '&' so that a mnemonic marker does not show in the title. The filter lists
    // layout files first and then all files, in the pipe-separated form the file-dialog request
    // takes.
    request.caption = LookupText("FILE_OPENLAYOUT").remove(QLatin1Char('&'));
    request.filter = LookupText("OPEN_LAYOUT_FILES") + QStringLiteral(" (*.tvl)|*.tvl|") +
                     LookupText("OPEN_ALL_FILES") + QStringLiteral(" (*.*)|*.*||");
    // An empty path means the dialog was cancelled. acquireLayout is asked only after a path has
    // been chosen, so cancelling never closes the open layout.
    const FileDialogChoice chosen = TheFileDialogs().choose(this, request);
    if (chosen.path.isEmpty() || !m_host.acquireLayout(this)) {
        // Only a cancel or a refused layout restores the previous folder, and only when the handle
        // opened; after a successful open the folder is not restored.
        if (previous && ::fchdir(previous.get()) != 0) {
            // Removed meanwhile: later dialogs start wherever the current folder is now.
        }
        return;
    }
    m_host.openLayoutFile(chosen.path);
    done(Accepted);
}

// The layout text is built before acquireLayout; if the host refuses, nothing else happens and the
// wizard stays on the finish step. Files that any of the three loader pages already warned of are
// passed along, so the host does not warn again. The steps pane repeats the finish step's
// instructions.
void StartupWizardDialog::finish() {
    const int step = currentStep();
    const std::string xml = buildLayoutXml(step);
    if (!m_host.acquireLayout(this)) return;
    QStringList warned;
    for (const StartupWizardLoadPicturePage* page : {&m_first, &m_second, &m_seriesPicture})
        warned += page->warnedFiles();
    m_host.openLayoutText(QString::fromUtf8(xml), warned);
    m_host.showStepsPane(LookupText(FinishTextsOf(step).text), LookupText("CAPTION_STEPS"),
                         LookupText("CAPTION_STEPS_LONG"));
    done(Accepted);
}

// The guard makes this write only once. A ticked box makes the wizard the start-up action. An
// unticked box turns the action from wizard (2) into new layout (1), but leaves nothing (0) or new
// layout as it was. Beginner mode is written from its box as 1 or 0 in every case.
void StartupWizardDialog::saveSettings() {
    if (m_settingsSaved) return;
    m_settingsSaved = true;
    if (m_start.showWizardBox()->isChecked()) {
        m_host.setStartupAction(StartupLayoutWizard);
    } else if (m_host.startupAction() == StartupLayoutWizard) {
        m_host.setStartupAction(StartupNewLayout);
    }
    TheEngine().SetBeginnerMode(m_start.beginnerBox()->isChecked() ? 1 : 0);
}
