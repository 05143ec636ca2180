/*
 * Tests the start-up wizard against a host that records each call, with scripted message boxes and
 * file dialogs installed as the UI services. This way no real dialog opens, and every message and
 * file choice can be checked. Each test gets an English engine session, a scratch folder for the
 * pictures it writes, beginner mode off, and a wizard built on the host. Tests press Next through
 * nextButton, then check the current step, the pages and what the host received.
 */
#include "dialogs/startup_wizard/startup_wizard_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <filesystem>
#include <functional>

#include "dialogs/wizard/wizard_test_support.h"
#include "tests/support/picture_files.h"
#include "ui/bridge/engine_facade.h"
#include "ui/services/ui_services_test_support.h"

namespace {

// Logs each host call as a short string in calls, keeps the last layout text and warned list, and
// answers acquireLayout with acquire. action starts at 2, so a new wizard opens with its
// show-wizard box ticked. Both folders are the system temp folder.
struct RecordingHost : StartupWizardHost {
    bool acquire = true;
    int action = 2;
    QStringList calls;
    QString xml;
    QStringList warned;
    bool acquireLayout(QWidget*) override {
        calls << QStringLiteral("acquire");
        return acquire;
    }
    void openLayoutFile(const QString& path) override { calls << "file " + path; }
    void openLayoutText(const QString& text, const QStringList& warnedPictures) override {
        calls << QStringLiteral("text");
        xml = text;
        warned = warnedPictures;
    }
    // Only the caption and the first ten characters of the text are logged, which is enough to
    // tell which instructions were shown.
    void showStepsPane(const QString& text, const QString& caption, const QString&) override {
        calls << "steps " + caption + " " + text.left(10);
    }
    void newLayout() override { calls << QStringLiteral("new"); }
    int startupAction() const override { return action; }
    void setStartupAction(int value) override { action = value; }
    QString documentsFolder() const override { return QDir::tempPath(); }
    QString samplesFolder() const override { return QDir::tempPath(); }
    void repaintNow() override {}
};

class StartupWizardTest : public ::testing::Test {
protected:
    // Beginner mode is turned off before the wizard is built, because the constructor copies it
    // into the beginner box. Members are built in declaration order, so the engine session, the
    // scratch folder, and the scripted boxes and dialogs all exist before the services that point
    // at them, and before the wizard.
    StartupWizardTest() : m_services(&boxes, &dialogs, nullptr) {
        TheEngine().SetBeginnerMode(0);
        wizard = std::make_unique<StartupWizardDialog>(host);
    }
    void choose(int id) { wizard->startPage().choiceButton(id)->click(); }
    // Writes a 64 by 48 PNG of one colour into the scratch folder and returns its path.
    QString picture(const std::string& name, unsigned color) {
        return QString::fromStdString(WriteTestPng(folder / name, 64, 48, color));
    }

    EnglishEngineSession m_engine;
    ScratchFolder folder{"startup_wizard"};
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    ScopedUiServices m_services;
    RecordingHost host;
    std::unique_ptr<StartupWizardDialog> wizard;
};

// The Next caption follows the choice as soon as a radio button is clicked. The last case picks
// series, so turning beginner mode on must move the choice away from it. Turning beginner mode off
// again enables series, but the choice stays on morph.
TEST_F(StartupWizardTest, StartPageCaptionsNextByChoiceAndKeepsSeriesOutOfBeginnerMode) {
    EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Layout Wizard"));
    EXPECT_EQ(wizard->startPage().choice(), StartupChoiceMorph);
    EXPECT_TRUE(wizard->startPage().showWizardBox()->isChecked());
    EXPECT_FALSE(wizard->startPage().beginnerBox()->isChecked());
    const struct {
        int choice;
        const char* caption;
    } cases[] = {{StartupChoiceNewLayout, "&Finish"},
                 {StartupChoiceWarp, "&Next >"},
                 {StartupChoiceNothing, "&Finish"},
                 {StartupChoiceLoadSample, "&Next >"},
                 {StartupChoiceSeries, "&Next >"}};
    for (const auto& c : cases) {
        choose(c.choice);
        EXPECT_EQ(wizard->nextButton()->text(), QString::fromLatin1(c.caption)) << c.choice;
    }
    // Beginner mode takes the series choice away and falls back to the morph above it.
    wizard->startPage().beginnerBox()->click();
    QRadioButton* series = wizard->startPage().choiceButton(StartupChoiceSeries);
    EXPECT_FALSE(series->isEnabled());
    EXPECT_EQ(wizard->startPage().choice(), StartupChoiceMorph);
    wizard->startPage().beginnerBox()->click();
    EXPECT_TRUE(series->isEnabled());
    EXPECT_EQ(wizard->startPage().choice(), StartupChoiceMorph);
}

// With the default morph choice, two presses of Next reach the finish step without any picture
// loaded. The host refuses the first Finish, so only acquire is logged and the step stays. The
// second Finish opens a layout with empty pic1 and pic2. The four logged calls are then acquire,
// acquire, text and steps; the last holds the caption and the start of the morph instructions.
TEST_F(StartupWizardTest, MorphWithoutPicturesStillFinishesWithEmptyPaths) {
    wizard->nextButton()->click();
    EXPECT_EQ(wizard->currentStep(), StartupWizardDialog::StepMorphPictures);
    EXPECT_FALSE(wizard->firstPicturePage().isHidden());
    EXPECT_FALSE(wizard->secondPicturePage().isHidden());
    wizard->nextButton()->click();
    EXPECT_EQ(wizard->currentStep(), StartupWizardDialog::StepMorphFinish);
    EXPECT_EQ(wizard->nextButton()->text(), QStringLiteral("&Finish"));
    EXPECT_TRUE(wizard->textPage().edit()->toPlainText().startsWith(QStringLiteral("1. Add dots")));

    host.acquire = false;  // the user kept the open layout
    wizard->nextButton()->click();
    EXPECT_EQ(wizard->currentStep(), StartupWizardDialog::StepMorphFinish);
    EXPECT_EQ(host.calls, QStringList{"acquire"});

    host.acquire = true;
    wizard->nextButton()->click();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_EQ(host.xml, QStringLiteral("<?xml version=\"1.0\"?><ilos_tavrolin_layout><morphs>"
                                       "<morph pic1=\"\" pic2=\"\"/></morphs>"
                                       "</ilos_tavrolin_layout>"));
    ASSERT_EQ(host.calls.size(), 4);
    EXPECT_EQ(host.calls[3], QStringLiteral("steps Steps 1. Add dot"));
}

// The first picture comes through the scripted file dialog and the load button, the second through
// loadPicture directly. Three failing loads (bytes that are no PNG, a folder, an empty file) each
// show exactly one message and leave the second page on its earlier picture. The first file's name
// holds '&', so the expected layout has that byte escaped as &amp; within the path's encoded
// bytes.
TEST_F(StartupWizardTest, PicturesLoadIntoTheirPagesAndAFailureKeepsThePreviousOne) {
    const QString first = picture("first & one.png", 0xFF0000);
    const QString second = picture("second.png", 0x0000FF);
    choose(StartupChoiceComposite);
    wizard->nextButton()->click();
    dialogs.answers = {first};
    wizard->firstPicturePage().loadButton()->click();
    EXPECT_EQ(wizard->firstPicturePage().path(), first);
    EXPECT_NE(wizard->firstPicturePage().thumbnail()->shownBitmap(), nullptr);
    ASSERT_TRUE(wizard->secondPicturePage().loadPicture(second));
    // A file that is no picture: the message names it, the page keeps its picture.
    const std::string junk = (folder / "junk.png").string();
    FILE* out = std::fopen(junk.c_str(), "wb");
    std::fputs("not a picture", out);
    std::fclose(out);
    EXPECT_FALSE(wizard->secondPicturePage().loadPicture(QString::fromStdString(junk)));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].toStdString(), "Failed to load the picture: " + junk +
                                                "\r\n\r\nReason: File is not a valid PNG file.");
    // A file that cannot be opened at all: the system's reason follows.
    const std::string inFolder = (folder / "folder.png").string();
    std::filesystem::create_directory(inFolder);
    EXPECT_FALSE(wizard->secondPicturePage().loadPicture(QString::fromStdString(inFolder)));
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[1].toStdString(),
              "Failed to load the picture: " + inFolder +
                  "\r\n\r\nUnable to open the file.\n\nReason: " + std::strerror(EISDIR));
    // A file of no bytes, as a copy still under way leaves it: it is empty, so far.
    const std::string empty = (folder / "arriving.png").string();
    std::fclose(std::fopen(empty.c_str(), "wb"));
    EXPECT_FALSE(wizard->secondPicturePage().loadPicture(QString::fromStdString(empty)));
    ASSERT_EQ(boxes.shown.size(), 3);
    EXPECT_EQ(boxes.shown[2].toStdString(),
              "Failed to load the picture: " + empty +
                  "\r\n\r\nUnable to read the file.\n\nReason: The file is empty: it may still be "
                  "on its way, being copied or downloaded.");
    EXPECT_EQ(wizard->secondPicturePage().path(), second);
    wizard->show();
    KeepScreenshot(wizard.get(), QStringLiteral("startup_2_composite_pictures"));

    // One Next reaches the finish step and the next one finishes; acquire is true by default, so
    // the layout opens.
    wizard->nextButton()->click();
    wizard->nextButton()->click();
    EXPECT_EQ(host.xml.toStdString(),
              "<?xml version=\"1.0\"?><ilos_tavrolin_layout><morphs><morph pic1=\"" +
                  QFile::encodeName(first).toStdString().replace(
                      QFile::encodeName(first).toStdString().find('&'), 1, "&amp;") +
                  "\" pic2=\"" + second.toStdString() +
                  "\" type=\"composite\"/></morphs></ilos_tavrolin_layout>");
}

// Each picture box shows whole: a frame on every side that stands out from the white inside and
// from the dialog around it, the whole box inside the wizard.
TEST_F(StartupWizardTest, ThePictureBoxesShowTheirFrameOnEverySide) {
    // Grabs the shown wizard and samples the middle of each edge of both picture boxes. Each
    // sampled pixel must differ from the box's Base colour and from the dialog's Window colour, so
    // an edge drawn in either shade fails the test.
    choose(StartupChoiceMorph);
    wizard->nextButton()->click();
    wizard->show();
    const QImage shown = wizard->grab().toImage();
    for (StartupWizardLoadPicturePage* page :
         {&wizard->firstPicturePage(), &wizard->secondPicturePage()}) {
        PictureThumbnail* box = page->thumbnail();
        const QRect place(box->mapTo(wizard.get(), QPoint(0, 0)), box->size());
        ASSERT_TRUE(wizard->rect().contains(place));
        const QColor inside = box->palette().color(QPalette::Base);
        const QColor around = wizard->palette().color(QPalette::Window);
        const QPoint middle = place.center();
        const struct {
            const char* side;
            QPoint at;
        } edges[] = {{"left", {place.left(), middle.y()}},
                     {"right", {place.right(), middle.y()}},
                     {"top", {middle.x(), place.top()}},
                     {"bottom", {middle.x(), place.bottom()}}};
        for (const auto& edge : edges) {
            const std::string frame = shown.pixelColor(edge.at).name().toStdString();
            EXPECT_NE(frame, inside.name().toStdString()) << edge.side;
            EXPECT_NE(frame, around.name().toStdString()) << edge.side;
        }
    }
}

// The damaged picture still loads and replaces the whole one, with a single warning-kind box that
// carries the decoder's reason. Once a second picture is loaded the layout is finished, and only
// the damaged file reaches the host's warned list, not the whole picture.
TEST_F(StartupWizardTest, APictureCutShortLoadsWithTheWarningPictureLoadGives) {
    // A JPEG cut in half: its first rows decode, the rest shows grey.
    const QString whole = picture("whole.png", 0x336699);
    const QString cut = QString::fromStdString(WriteCutJpeg(folder / "cut.jpg"));

    choose(StartupChoiceMorph);
    wizard->nextButton()->click();
    StartupWizardLoadPicturePage& page = wizard->firstPicturePage();
    ASSERT_TRUE(page.loadPicture(whole));
    EXPECT_TRUE(boxes.shown.isEmpty());
    ASSERT_TRUE(page.loadPicture(cut));
    EXPECT_EQ(page.path(), cut);
    EXPECT_NE(page.thumbnail()->shownBitmap(), nullptr);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0], QStringLiteral("The picture ") + cut +
                                  QStringLiteral(" is damaged: only part of it could be read, and "
                                                 "the rest shows grey or blank.\r\n\r\nReason: "
                                                 "Premature end of JPEG file"));
    EXPECT_EQ(boxes.kinds[0], MessageKind::Warning);

    // The layout's load is told the file was warned of, so that it does not warn again.
    ASSERT_TRUE(wizard->secondPicturePage().loadPicture(whole));
    wizard->nextButton()->click();
    wizard->nextButton()->click();
    EXPECT_EQ(host.warned, QStringList{cut});
}

// Three loads through the series loader land in the list, each appended at the end and selected.
// The loader's thumbnail shows the selected entry's bitmap, which the list owns. Moving up from
// row 2 three times brings c.png to the top, and the third move changes nothing. The entry's path
// moves with its list item.
TEST_F(StartupWizardTest, SeriesListOrdersRemovesAndClearsTheThumbnailFirst) {
    choose(StartupChoiceSeries);
    wizard->nextButton()->click();
    ASSERT_EQ(wizard->currentStep(), StartupWizardDialog::StepSeriesPictures);
    StartupWizardPictureListPage& list = wizard->pictureListPage();
    StartupWizardLoadPicturePage& loader = wizard->seriesPicturePage();
    for (const char* name : {"a.png", "b.png", "c.png"})
        ASSERT_TRUE(loader.loadPicture(picture(name, 0x336699)));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.selected(), 2);
    EXPECT_EQ(list.list()->item(2)->text(), QStringLiteral("c.png"));
    EXPECT_EQ(loader.thumbnail()->shownBitmap(), list.entry(2).bitmap.get());
    wizard->show();
    KeepScreenshot(wizard.get(), QStringLiteral("startup_3_series_pictures"));

    list.onMoveDown();  // already last
    EXPECT_EQ(list.selected(), 2);
    list.onMoveUp();
    list.onMoveUp();
    list.onMoveUp();  // already first
    EXPECT_EQ(list.selected(), 0);
    EXPECT_EQ(list.list()->item(0)->text(), QStringLiteral("c.png"));
    EXPECT_EQ(SeriesEntryName(list.entry(0).path), QStringLiteral("c.png"));

    // Selecting a row is enough to change the thumbnail. Removing the last row selects the new
    // last one. Removing every row leaves the selection at -1 and the thumbnail null, so the
    // thumbnail never keeps a freed bitmap.
    list.list()->setCurrentRow(2);
    EXPECT_EQ(loader.thumbnail()->shownBitmap(), list.entry(2).bitmap.get());
    list.onRemove();  // the last entry: the new last one is selected and shown
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.selected(), 1);
    EXPECT_EQ(loader.thumbnail()->shownBitmap(), list.entry(1).bitmap.get());
    list.onRemove();
    list.onRemove();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.selected(), -1);
    EXPECT_EQ(loader.thumbnail()->shownBitmap(), nullptr);

    // Back to the start page and forward again keeps the list.
    ASSERT_TRUE(loader.loadPicture(picture("d.png", 0x00FF00)));
    wizard->onBack();
    wizard->nextButton()->click();
    EXPECT_EQ(list.count(), 1);
    wizard->nextButton()->click();
    EXPECT_EQ(wizard->currentStep(), StartupWizardDialog::StepSeriesFinish);
}

// The series list names a picture by its file's whole name, as written: a backslash is part of a
// name, never a folder's end.
TEST(SeriesEntryName, IsTheWholeNameOfTheFileAsWritten) {
    // Everything up to the last '/' is dropped. A backslash in the name is doubled and a newline
    // becomes backslash-n, while < and > stay as they are.
    EXPECT_EQ(SeriesEntryName(QStringLiteral("/home/user/photo\\1.jpg")),
              QStringLiteral("photo\\\\1.jpg"));
    EXPECT_EQ(SeriesEntryName(QStringLiteral("a\n<b>.png")), QStringLiteral("a\\n<b>.png"));
}

// Both layout choices run with the current folder set first to a plain folder, then to one whose
// name is not UTF-8. Each cancelled file dialog must leave the current folder as it was, checked
// by identity with equivalent rather than by name. Next, a chosen file with acquire refused logs
// only acquire. Finally, a chosen sample with acquire granted opens that file and ends the wizard.
// Six dialogs open: four cancelled and two answered.
TEST_F(StartupWizardTest, LayoutChoicesOpenTheChosenFileOrStayOnTheStartPage) {
    const QString start = QDir::currentPath();
    // A folder whose name is not UTF-8 is the current one again as well.
    const std::filesystem::path latin1 = folder.path() / "caf\xe9";
    ASSERT_TRUE(std::filesystem::create_directory(latin1));
    for (const std::filesystem::path& before : {folder.path(), latin1}) {
        ASSERT_EQ(::chdir(before.c_str()), 0);
        for (const int choice : {StartupChoiceLoadLayout, StartupChoiceLoadSample}) {
            choose(choice);
            wizard->nextButton()->click();  // the file dialog cancelled
            EXPECT_EQ(wizard->currentStep(), StartupWizardDialog::StepStart);
            // Later dialogs start where they did, not in the samples.
            EXPECT_TRUE(std::filesystem::equivalent(".", before)) << choice << " " << before;
        }
    }
    // Returns to the folder the run started in; no host call was made while the dialogs were
    // cancelled.
    QDir::setCurrent(start);
    EXPECT_TRUE(host.calls.isEmpty());
    choose(StartupChoiceLoadLayout);
    dialogs.answers = {QStringLiteral("/tmp/x.tvl")};
    host.acquire = false;
    wizard->nextButton()->click();
    EXPECT_EQ(host.calls, QStringList{"acquire"});
    choose(StartupChoiceLoadSample);
    dialogs.answers = {QStringLiteral("/tmp/sample.tvl")};
    host.acquire = true;
    wizard->nextButton()->click();
    EXPECT_EQ(host.calls.last(), QStringLiteral("file /tmp/sample.tvl"));
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_EQ(dialogs.opened, 6);
}

// Back is hidden on the start page, so Alt and B are beginner mode's there; one page on they
// are Back's, which leads to the start page again.
TEST_F(StartupWizardTest, AltAndBTickBeginnerModeOnTheStartPageAndGoBackElsewhere) {
    wizard->show();
    wizard->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.get()));
    QCheckBox* beginner = wizard->startPage().beginnerBox();
    // A mnemonic clicks its button a moment after the key: each press waits for what it does.
    const auto altB = [this](const std::function<bool()>& done) {
        QTest::keyClick(wizard.get(), Qt::Key_B, Qt::AltModifier);
        return QTest::qWaitFor(done, 5000);
    };
    // On the start page Alt+B ticks beginner mode. On the morph picture step it presses Back, and
    // the box stays ticked. Back on the start page, it unticks the box.
    EXPECT_TRUE(altB([&] { return beginner->isChecked(); }));
    wizard->nextButton()->click();
    ASSERT_EQ(wizard->currentStep(), StartupWizardDialog::StepMorphPictures);
    EXPECT_TRUE(altB([&] { return wizard->currentStep() == StartupWizardDialog::StepStart; }));
    EXPECT_TRUE(beginner->isChecked());
    EXPECT_TRUE(altB([&] { return !beginner->isChecked(); }));
}

// Rejecting and then destroying the wizard writes the settings: the unticked show-wizard box turns
// action 2 into 1, and beginner mode reaches the engine. The next wizard reads both back. With
// action 0 and the box unticked, the new-layout choice runs the host's command, and destruction
// leaves the action at 0.
TEST_F(StartupWizardTest, ClosingWritesTheStartupActionAndBeginnerMode) {
    wizard->startPage().showWizardBox()->click();  // untick
    wizard->startPage().beginnerBox()->click();
    wizard->reject();
    wizard.reset();
    EXPECT_EQ(host.action, 1);
    EXPECT_EQ(TheEngine().GetBeginnerMode(), 1);

    host.action = 0;
    wizard = std::make_unique<StartupWizardDialog>(host);
    EXPECT_FALSE(wizard->startPage().showWizardBox()->isChecked());
    EXPECT_TRUE(wizard->startPage().beginnerBox()->isChecked());
    choose(StartupChoiceNewLayout);
    wizard->nextButton()->click();
    EXPECT_EQ(host.calls, QStringList{"new"});
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    wizard.reset();
    EXPECT_EQ(host.action, 0);
}

}  // namespace
