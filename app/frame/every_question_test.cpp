// Every question the program asks, answered with Enter as a hurried user does: the default
// button is the safe answer, so nothing is lost, deleted, replaced or reverted.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "app/commands/command_bars.h"
#include "app/commands/command_router.h"
#include "app/commands/customize_dialog.h"
#include "app/core/main_app.h"
#include "app/frame/main_frame.h"
#include "app/render/render_target_test_support.h"
#include "app/render/render_thread.h"
#include "app/render/rendering_dialog.h"
#include "app/timeline/timeline_view.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/enum_int.h"
#include "engine/model/layout.h"
#include "engine/model/output_settings.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/whole_file.h"
#include "ui/bridge/engine_callback_bridge.h"
#include "ui/bridge/engine_facade.h"
#include "ui/bridge/render_progress.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_layout.h"
#include "ui/commands/command_registry.h"
#include "ui/services/file_dialog.h"
#include "ui/services/modal_test_support.h"
#include "ui/services/ui_services_test_support.h"
#include "ui/settings/password_store.h"
#include "ui/text/text_helpers.h"

namespace {

// The layout's output settings: a JPEG still sequence.
struct StillSequenceTarget : GifTargetSource {
    // The test passes this same output type to PlanRenderFiles, so the stills it pre-fills are the
    // files this target names.
    int outputType() override { return 7; }
};

// A render on the worker that reports until the test lets it finish; Cancelled when told to
// stop.
int ReportUntil(const std::atomic<bool>& finish) {
    // Loops until the test sets finish, reporting about every 2 ms; the Ok at the end is reached
    // only if no report came back 0.
    while (!finish) {
        if (RenderProgress().report(100, "Frame") == 0) return EngineResult::Cancelled;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return EngineResult::Ok;
}

class EveryQuestionTest : public ::testing::Test {
protected:
    // The language table is loaded before the test body looks up question texts with LookupText;
    // the scripted dialogs become the file-dialog service, and the other two services stay null.
    EveryQuestionTest() : m_services(nullptr, &files, nullptr) { MainApp::loadLanguage(QString()); }

    // Declared first, so the engine session is set up before the services and outlives them.
    EngineSession m_engine;
    // Must be declared before m_services, which is built with its address, because members are
    // constructed in declaration order; the test sets its answers and reads its opened count.
    ScriptedFileDialogs files;
    ScopedUiServices m_services;
};

// Each table entry below raises one message box, which EnterOnEveryBox answers with Enter; the
// test then checks the button hit and that what the question guards is untouched.
TEST_F(EveryQuestionTest, EnterGivesTheSafeAnswer) {
    // Working on copies in a temporary directory lets the test edit, save and overwrite without
    // touching the samples.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QDir samples(QCoreApplication::applicationDirPath() + "/data/Samples");
    for (const char* name : {"astronaut-to-cat.tvl", "astronaut.jpg", "cat.jpg"})
        ASSERT_TRUE(QFile::copy(samples.filePath(name), scratch.filePath(name))) << name;
    const QString layoutFile = scratch.filePath("astronaut-to-cat.tvl");
    // The bytes on disk before any edit; the save-related checks compare the file against them.
    const QByteArray savedLayout = ReadAll(layoutFile);
    // Same text with one tag's case changed, so after the changed-by-another-program question the
    // file can be told apart from savedLayout.
    const QByteArray theirLayout = QByteArray(savedLayout).replace("<options>", "<OPTIONS>");
    // A render target that already holds text, so render questions have a file to replace, and
    // that text proves nothing was written.
    const QString olderGif = scratch.filePath("older.gif");
    ASSERT_TRUE(WriteAll(olderGif, "an older animation"));
    // A real file whose name holds double quotes, so the save dialog has an existing file to ask
    // about.
    const QString quotedName = QStringLiteral("say \"cheese\".gif");
    ASSERT_TRUE(WriteAll(scratch.filePath(quotedName), "a picture"));

    EngineApi& engine = TheEngine();
    MainFrame frame(nullptr, nullptr);
    ASSERT_TRUE(frame.acquireLayout());
    frame.openLayoutFile(layoutFile);
    ASSERT_TRUE(engine.IsLayoutOpen());
    ASSERT_EQ(engine.GetMorphCount(), 1);
    // An edit that a revert or an unsaved close would lose.
    constexpr int kKeyLocation = 5000;
    // CreateKeyFrame is given the location as 50.0, while KeyFrameExists and the timeline columns
    // are matched against 5000, a factor of 100; a return of 0 is asserted as success.
    ASSERT_EQ(engine.CreateKeyFrame(0, -1, kKeyLocation / 100.0f), 0);
    engine.EndEdit();
    // The layout now has unsaved changes, which the revert, close and save-as checks require to
    // survive.
    ASSERT_FALSE(engine.IsLayoutUnchanged());
    auto keyFrameKept = [&] { return engine.KeyFrameExists(0, -1, kKeyLocation) != 0; };

    // The layout's output settings: an animated GIF into a file that already holds something.
    GifTargetSource target;
    target.file = olderGif.toStdString();
    int renders = 0;
    // renderLayout only counts and returns 0 without writing, so renders == 0 shows no render ran
    // and the GIF's old text shows nothing was replaced.
    frame.renderHooks().source = &target;
    frame.renderHooks().renderLayout = [&](const RenderTarget&) {
        ++renders;
        return 0;
    };

    // A JPEG sequence named by the layout, where the user's pictures of its stills' names are.
    StillSequenceTarget sequence;
    sequence.file = scratch.filePath("photo.jpg").toStdString();
    QStringList stills;
    // Each file the sequence would produce gets known text, so stillsKept can tell whether any was
    // overwritten; more than one is asserted so the question carries a count of several files.
    for (const PlannedFile& still : engine.PlanRenderFiles(7, sequence.file.c_str(), true)) {
        stills << QString::fromStdString(still.path);
        ASSERT_TRUE(WriteAll(stills.back(), "a picture"));
    }
    ASSERT_GT(stills.size(), 1);
    auto stillsKept = [&] {
        for (const QString& still : stills)
            if (ReadAll(still) != "a picture") return false;
        return true;
    };

    TimelineView timeline;
    // A visible, wide timeline lays out its column buttons; SetShowKeyFrames(1) before
    // layoutButtons makes key-frame columns appear among them.
    timeline.resize(1200, 200);
    timeline.show();
    engine.SetShowKeyFrames(1);
    timeline.layoutButtons(true);
    auto selectKeyFrameColumn = [&] {
        // Scans every column and selects the one whose location is the edited key frame's.
        for (int column = 0; column < engine.GetTimelineColumnCount(); ++column) {
            int morph = 0, picture = 0, location = 0, frameIndex = 0;
            engine.GetTimelineColumn(column, &morph, &picture, &location, &frameIndex);
            if (location == kKeyLocation)
                timeline.selectColumnButton(timeline.columnButton(column));
        }
    };

    // The customize dialog works on this registry and these bars; the shortcut question compares
    // the registry against its layout's defaults.
    CommandRegistry registry(BuiltinCommandLayout());
    CommandRouter router(registry);
    CommandBars bars(registry, &router);
    QMainWindow barsWindow;
    CustomizeDialog customize(registry, bars, &barsWindow);

    QString chosenFile;
    auto chooseInSaveDialog = [&](const QString& name) {
        // Only a non-native dialog has Qt child widgets, so the name can be typed into its line
        // edit, found by object name; accept is invoked directly, and chosenFile stays empty if
        // the dialog ends rejected.
        ProgramFileDialog dialog(&frame, QString(), scratch.path(), QString());
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.show();
        dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
        QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
        chosenFile = dialog.result() == QDialog::Accepted ? dialog.chosenPath() : QString();
    };

    // finishRender releases ReportUntil; renderCancelled starts true and renderResult at -1, so
    // the first check fails unless both the modal handler and the render ran.
    std::atomic<bool> finishRender{false};
    bool renderCancelled = true;
    int renderResult = -1;
    // Inline layout text whose control section requires a version and asks for an automatic
    // render; after No there must be no open layout and no render.
    const QString newerLayout = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><ilos_tavrolin_layout "
        "xmlns:ilos_tavrolin_layout=\"https://www.ilos-tavrolin.example/\"><options><version "
        "value=\"3.16\"/><size width=\"64\" height=\"48\"/></options><control>"
        "<require_version value=\"9.5\"/><automatic_render value=\"1\"/></control>"
        "</ilos_tavrolin_layout>");

    // In order: each step leaves the layout as the next one needs it.
    struct Question {
        // Reported with every failure of the entry.
        const char* name;
        // Compared with startsWith, so any text the program adds after it is not checked.
        QString startsWith;
        // The button Enter must hit: No for most entries, and Cancel for the close question, where
        // No would close without saving.
        QMessageBox::StandardButton safe;
        // Must raise exactly one box; the loop fails the entry otherwise.
        std::function<void()> ask;
        // Run after the answer; true when what the question guards is unchanged.
        std::function<bool()> nothingLost;
    };
    // The close-and-reopen entry goes last because it closes the edited layout; the sequence entry
    // swaps the render source and puts the GIF target back for the entries after it.
    const Question questions[] = {
        {"cancel rendering", LookupText("Q_RENDERING_CANCEL"), QMessageBox::No,
         [&] {
             // The handler runs once the rendering dialog is modal: the cancel click raises the
             // question, and No leaves the progress not cancelled; only then is the worker
             // released, so the render finishes with Ok.
             WhenModal<RenderingDialog>([&](RenderingDialog* dialog) {
                 dialog->cancelButton()->click();
                 renderCancelled = RenderProgress().read().cancelled;
                 finishRender = true;
             });
             renderResult =
                 RunRenderWithProgress(&frame, [&] { return ReportUntil(finishRender); });
         },
         [&] { return !renderCancelled && renderResult == EngineResult::Ok; }},
        {"take a key from another command", LookupText("DLGCUSTOMIZE_KEYTAKEN1"), QMessageBox::No,
         [&] {
             // Ctrl+S is asked for Open Layout while another command holds it by default;
             // declining leaves every shortcut at its default.
             customize.selectCommand(0, ID_FILE_OPENLAYOUT);
             customize.assignKeys(QKeySequence(Qt::CTRL | Qt::Key_S));
         },
         [&] { return registry.shortcuts() == DefaultShortcuts(registry.layout()); }},
        // The program asks itself, never Qt, whether the name holds a double quote or not.
        {"replace a file chosen by a name with quotes", LookupText("Q_RENDER_OVERWRITE1"),
         QMessageBox::No, [&] { chooseInSaveDialog(quotedName); },
         [&] { return chosenFile.isEmpty(); }},
        {"replace a file chosen by name", LookupText("Q_RENDER_OVERWRITE1"), QMessageBox::No,
         [&] { chooseInSaveDialog(QStringLiteral("older.gif")); },
         [&] { return chosenFile.isEmpty(); }},
        {"locate a picture that failed to load", LookupText("ERR_PICTURE_LOADFAIL_FILENAME1"),
         QMessageBox::No,
         [&] {
             // A load failure with FileOpenFailed offers to locate the picture; declining must
             // open no file dialog, which the scripted dialogs count.
             EngineCallbackBridge bridge(&frame);
             bridge.reportPictureLoadFailure(0, 0, EngineResult::FileOpenFailed, "/gone/cat.jpg",
                                             "");
         },
         [&] { return files.opened == 0; }},
        {"render the file a layout asks for", LookupText("Q_RENDER_AUTOMATIC1"), QMessageBox::No,
         [&] { frame.runAutomaticRender(); },
         [&] { return renders == 0 && ReadAll(olderGif) == "an older animation"; }},
        {"replace the file the layout names", LookupText("Q_RENDER_OVERWRITE1"), QMessageBox::No,
         [&] { frame.onFileRender(); },
         [&] { return renders == 0 && ReadAll(olderGif) == "an older animation"; }},
        {"replace the user's pictures with a sequence's stills",
         LookupText("Q_RENDER_REPLACEFILES1").arg(stills.size()), QMessageBox::No,
         [&] {
             // The sequence target serves this question only, and the GIF target is restored
             // because later entries check the GIF file.
             frame.renderHooks().source = &sequence;
             frame.onFileRender();
             frame.renderHooks().source = &target;
         },
         [&] { return renders == 0 && stillsKept(); }},
        {"render with a picture that is not loaded", LookupText("Q_RENDER_UNLOADED1"),
         QMessageBox::No,
         [&] {
             // Picture 2 as a layout keeps a photo that memory refused: its place, no pixels.
             PictureBitmap& pixels = Engine().CurrentLayout->morphs[0]->Pictures[1].Bitmap;
             // The pixels are moved out only around the render command and moved back afterwards,
             // so later entries see the picture loaded.
             PictureBitmap kept = std::move(pixels);
             frame.onFileRender();
             pixels = std::move(kept);
         },
         [&] { return renders == 0 && ReadAll(olderGif) == "an older animation"; }},
        {"delete a morph", LookupText("Q_TIMELINE_MORPH_DELETE1"), QMessageBox::No,
         [&] {
             // Morph 0 is the layout's only morph, as asserted after opening, so the check
             // compares against a count of one.
             timeline.selectMorphButton(timeline.morphButton(0));
             timeline.handleCommand(ID_TIMELINE_MORPH_DELETE, {});
         },
         [&] { return engine.GetMorphCount() == 1; }},
        {"delete a key frame", LookupText("Q_TIMELINE_MORPH_DELETE1"), QMessageBox::No,
         [&] {
             // The edited key frame's column is selected first, and the delete command relies on
             // that selection.
             selectKeyFrameColumn();
             timeline.handleCommand(ID_TIMELINE_KEYFRAME_DELETE, {});
         },
         keyFrameKept},
        {"revert the layout", LookupText("Q_LAYOUT_REVERT"), QMessageBox::No,
         [&] { frame.onFileRevert(); },
         [&] { return keyFrameKept() && !engine.IsLayoutUnchanged(); }},
        {"save the layout before closing", LookupText("Q_LAYOUT_NOTSAVED"), QMessageBox::Cancel,
         [&] { frame.closeLayout(true); },
         [&] {
             // The file must also still hold the saved bytes, since Cancel neither closes nor
             // saves.
             return engine.IsLayoutOpen() && keyFrameKept() && ReadAll(layoutFile) == savedLayout;
         }},
        {"replace a layout by a name typed without its extension",
         LookupText("Q_RENDER_OVERWRITE1"), QMessageBox::No,
         [&] {
             // The scripted dialog returns the layout's name without its extension; the overwrite
             // question is expected because the program completes the name to the existing layout
             // file.
             files.answers = {scratch.filePath("astronaut-to-cat")};
             frame.saveLayoutAs();
         },
         [&] {
             return ReadAll(layoutFile) == savedLayout && keyFrameKept() &&
                    !engine.IsLayoutUnchanged();
         }},
        {"replace a layout another program changed", LookupText("Q_LAYOUT_CHANGED1"),
         QMessageBox::No,
         [&] {
             // Another program's text is written first, so the save finds the file changed; a
             // failing ASSERT here only returns from the lambda.
             ASSERT_TRUE(WriteAll(layoutFile, theirLayout));
             frame.saveLayout();
         },
         [&] { return ReadAll(layoutFile) == theirLayout && keyFrameKept(); }},
        {"keep a layout made for a newer version", LookupText("Q_NEWER_REQUESTED"), QMessageBox::No,
         [&] {
             // Closes without saving, then opens the newer layout from text; processEvents lets
             // anything the opening queued run before the check.
             frame.closeLayout(false);
             engine.CloseLayout();
             ASSERT_TRUE(frame.acquireLayout());
             frame.openLayoutText(newerLayout);
             QApplication::processEvents();
         },
         [&] { return !engine.IsLayoutOpen() && renders == 0; }},
    };

    // Answers every message box by pressing Enter and records its text and the button pressed;
    // answers is cleared for each entry so each is counted alone.
    EnterOnEveryBox presser(QStringLiteral("every_question"));
    for (const Question& question : questions) {
        presser.answers.clear();
        question.ask();
        // Anything but one box fails the entry and skips the checks, which would otherwise read
        // front() of an empty list.
        if (presser.answers.size() != 1) {
            ADD_FAILURE() << question.name << ": " << presser.answers.size() << " questions";
            continue;
        }
        const EnterOnEveryBox::Answer& answer = presser.answers.front();
        EXPECT_TRUE(answer.text.startsWith(question.startsWith))
            << question.name << ": " << answer.text.toStdString();
        EXPECT_EQ(answer.button, question.safe) << question.name;
        EXPECT_TRUE(question.nothingLost()) << question.name;
    }
}

}  // namespace
