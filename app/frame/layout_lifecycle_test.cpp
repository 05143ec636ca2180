#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <functional>

#include "app/core/app_folders.h"
#include "app/core/app_folders_test_support.h"
#include "app/core/command_line.h"
#include "app/core/hand_over_queue.h"
#include "app/dialog_launch/startup_wizard_launch.h"
#include "app/frame/frame_test_support.h"
#include "app/frame/main_frame.h"
#include "app/workspace/picture_workspace.h"
#include "dialogs/startup_wizard/startup_wizard_dialog.h"
#include "ui/commands/command_ids.h"
#include "ui/services/file_dialog_folders.h"
#include "ui/services/modal_test_support.h"
#include "ui/settings/password_store.h"

namespace {

// Whether a file dialog was given this folder to start in; an empty start names none.
bool StartsIn(const QString& start, const QString& folder) {
    return !start.isEmpty() && QDir(start).canonicalPath() == QDir(folder).canonicalPath();
}

class LayoutLifecycleTest : public ::testing::Test {
protected:
    LayoutLifecycleTest()
        : m_scope(engine), m_services(&boxes, &dialogs, nullptr), frame(nullptr, nullptr) {
        engine.beginnerMode = 0;
        engine.morphTypes = {0};
        engine.texts = {{"ERR_FILE_OPENFAIL", "Unable to open the file."},
                        {"WARN_NEWERVERSION", "Newer"},
                        {"Q_LAYOUT_NOTSAVED", "Save?"},
                        {"Q_NEWER_REQUESTED", "Needs newer"},
                        {"Q_LAYOUT_REVERT", "Revert?"},
                        {"ERR_PICTURE_LOADFAIL_FILENAME1", "Failed to load the picture: "},
                        {"ERR_PICTURE_LOADFAIL_FILENAME2", "\n\n"},
                        {"ERR_PICTURE_LOADFAIL_REASON", "Reason: "},
                        {"ERR_PICTURE_LOADFAIL_GENERIC", "Not an image."},
                        {"HANDOVER_WAIT_RENDER", "Opens when this render ends: %1"},
                        {"HANDOVER_WAIT_DIALOG", "Opens when this dialog closes: %1"},
                        {"HANDOVER_WAIT_BUSY", "Opens in a moment: %1"}};
    }

    int count(const std::string& call) const {
        return static_cast<int>(std::count(engine.calls.begin(), engine.calls.end(), call));
    }
    void openSample() {
        ASSERT_TRUE(frame.acquireLayout());
        frame.openLayoutFile(QStringLiteral("/tmp/sample.tvl"));
        ASSERT_TRUE(engine.layoutOpen);
        engine.calls.clear();
    }

    FrameFakeEngine engine;
    ScopedEngineApi m_scope;
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    ScopedUiServices m_services;
    RecordingSink sink;
    // Where the frame's handed-over layouts wait, once a test gives it to the frame.
    HandOverQueue handOvers;
    MainFrame frame;
};

TEST_F(LayoutLifecycleTest, ErrorTextTableCoversResultsWarningsAndUnknownCodes) {
    struct Case {
        int code;
        const char* key;
    } cases[] = {{0, "!"},
                 {1, "ERR_NOMEM"},
                 {8, "ERR_CODEC"},
                 {101, "ERR_FILE_OPENFAIL"},
                 {104, "ERR_FILE_WRITEFAIL"},
                 {201, "ERR_XML_UNKNOWN"},
                 {203, "ERR_XML_PARSEERROR"},
                 {-1, "WARN_NEWERVERSION"},
                 {-2, "WARN_CANCEL"},
                 {9, "ERR_DOTS_TOOMANY"},
                 {10, "?"},
                 {-3, "?"}};
    for (const Case& c : cases) EXPECT_EQ(ErrorTextKey(c.code), QString(c.key)) << c.code;
    EXPECT_EQ(ErrorText(101), QStringLiteral("Unable to open the file."));
    EXPECT_EQ(ErrorText(-1), QStringLiteral("Newer"));
}

TEST_F(LayoutLifecycleTest, OpenShowsBothPicturesAndReleasesTheGuard) {
    openSample();
    EXPECT_FALSE(frame.layoutBusy().isHeld());
    EXPECT_EQ(frame.pictureWindows().size(), 2u);
    EXPECT_NE(frame.pane(131), nullptr);
    EXPECT_NE(frame.pane(132), nullptr);
    EXPECT_EQ(frame.recentFiles().entries().value(0), "/tmp/sample.tvl");
}

TEST_F(LayoutLifecycleTest, RefusedOpenReportsErrorLeavesNoLayoutAndReleases) {
    engine.openResult = 103;
    ASSERT_TRUE(frame.acquireLayout());
    frame.openLayoutFile(QStringLiteral("/tmp/bad.tvl"));
    EXPECT_FALSE(engine.layoutOpen);
    EXPECT_FALSE(frame.layoutBusy().isHeld());
    ASSERT_EQ(boxes.kinds.size(), 1u);
    EXPECT_EQ(boxes.kinds[0], MessageKind::Error);
    EXPECT_TRUE(frame.pictureWindows().empty());
}

TEST_F(LayoutLifecycleTest, NewerFileWarnsAsInformationAndStaysOpen) {
    engine.openResult = -1;
    ASSERT_TRUE(frame.acquireLayout());
    frame.openLayoutFile(QStringLiteral("/tmp/newer.tvl"));
    EXPECT_TRUE(engine.layoutOpen);
    ASSERT_EQ(boxes.kinds.size(), 1u);
    EXPECT_EQ(boxes.kinds[0], MessageKind::Information);
    EXPECT_EQ(boxes.shown[0], QStringLiteral("Newer"));
}

TEST_F(LayoutLifecycleTest, RequiredNewerVersionRefusedClosesWithoutAtCloseMessages) {
    engine.requiredVersion = 3.5;
    engine.controlMessages = {{2, 1234, 74, 9}};
    boxes.answers = {MessageAnswer::No};
    ASSERT_TRUE(frame.acquireLayout());
    frame.openLayoutFile(QStringLiteral("/tmp/asks.tvl"));
    EXPECT_FALSE(engine.layoutOpen);
    EXPECT_TRUE(sink.skipped.empty());
    EXPECT_TRUE(frame.pictureWindows().empty());
    EXPECT_FALSE(frame.layoutBusy().isHeld());

    // 3.16 itself is fine, compared as the program's float.
    engine.requiredVersion = 3.16;
    boxes.shown.clear();
    ASSERT_TRUE(frame.acquireLayout());
    frame.openLayoutFile(QStringLiteral("/tmp/asks.tvl"));
    EXPECT_TRUE(engine.layoutOpen);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(LayoutLifecycleTest, SavePromptCancelKeepsLayoutAndYesWithCancelledSaveAsKeepsIt) {
    engine.layoutPath.clear();
    openSample();
    engine.unchanged = 0;
    engine.layoutPath.clear();  // untitled: Save falls through to Save As
    boxes.answers = {MessageAnswer::Cancel};
    EXPECT_FALSE(frame.acquireLayout());
    EXPECT_FALSE(frame.layoutBusy().isHeld());
    EXPECT_TRUE(engine.layoutOpen);

    boxes.answers = {MessageAnswer::Yes};
    dialogs.answers = {QString()};
    EXPECT_FALSE(frame.acquireLayout());
    EXPECT_TRUE(engine.layoutOpen);
    EXPECT_EQ(count("SaveLayout"), 1);
    EXPECT_EQ(frame.pictureWindows().size(), 2u);
}

TEST_F(LayoutLifecycleTest, OpenChoosesTheFileBeforeTheSavePrompt) {
    openSample();
    engine.unchanged = 0;
    dialogs.answers = {QStringLiteral("/tmp/other.tvl")};
    boxes.answers = {MessageAnswer::No};
    frame.onFileOpen();
    EXPECT_EQ(dialogs.opened, 1);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0], QStringLiteral("Save?"));
    EXPECT_EQ(engine.layoutPath, "/tmp/other.tvl");
}

TEST_F(LayoutLifecycleTest, FailedSaveSaysWhyThenFallsBackToSaveAs) {
    openSample();
    engine.saveResults = {104};
    dialogs.answers = {QStringLiteral("/tmp/copy")};
    EXPECT_TRUE(frame.saveLayout());
    // The failure comes first (the missing texts show as their keys), then Save As. The layout's
    // file is not there, so nothing is said to be kept.
    EXPECT_EQ(boxes.shown,
              QStringList{QStringLiteral("ERR_FILE_WRITEFAIL\n\nERR_LAYOUT_SAVEELSEWHERE_NEW")});
    EXPECT_EQ(dialogs.opened, 1);
    EXPECT_EQ(engine.layoutPath, "/tmp/copy.tvl");

    engine.saveAsResult = 104;
    dialogs.answers = {QStringLiteral("/tmp/readonly.tvl")};
    EXPECT_FALSE(frame.saveLayoutAs());
    ASSERT_EQ(boxes.kinds.size(), 2u);
    EXPECT_EQ(boxes.kinds[1], MessageKind::Error);
    // No file had that name: there was nothing to replace.
    EXPECT_EQ(boxes.shown[1], QStringLiteral("ERR_FILE_WRITEFAIL\n\nERR_LAYOUT_NOTSAVED_NEW"));

    // No name yet is no failure: straight on to Save As.
    engine.layoutPath.clear();
    engine.saveAsResult = 0;
    dialogs.answers = {QStringLiteral("/tmp/named")};
    EXPECT_TRUE(frame.saveLayout());
    EXPECT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(dialogs.opened, 3);
}

TEST_F(LayoutLifecycleTest, TheProgramsSamplesOpenAsUntitledCopiesAndDialogsStartAtTheUser) {
    const QString data = FindDataFolder();
    ASSERT_FALSE(data.isEmpty());
    const QString sample = data + QStringLiteral("Samples/astronaut-to-cat.tvl");
    ASSERT_TRUE(QFileInfo::exists(sample));
    QTemporaryDir own;
    const QString mine = own.filePath(QStringLiteral("mine.tvl"));
    QFile(mine).open(QIODevice::WriteOnly);
    struct Case {
        QString path;
        std::string call;
        QString folder;  // where file dialogs start afterwards
        bool recent;
    };
    const Case cases[] = {
        {sample, "OpenLayoutCopy ", QDir(frame.folders().documents).absolutePath(), false},
        {mine, "OpenLayout ", own.path(), true},
    };
    for (const Case& c : cases) {
        frame.recentFiles().clear();
        ASSERT_TRUE(frame.acquireLayout());
        frame.openLayoutFile(c.path);
        EXPECT_EQ(count(c.call + QFile::encodeName(c.path).toStdString()), 1);
        EXPECT_EQ(QDir::currentPath(), QDir(c.folder).absolutePath());
        EXPECT_EQ(frame.recentFiles().entries().size(), c.recent ? 1 : 0);
    }
    // Save of the copy asks for a name in the user's documents instead of writing into the
    // program's folder.
    ASSERT_TRUE(frame.acquireLayout());
    frame.openLayoutFile(sample);
    engine.calls.clear();
    dialogs.answers = {QString()};
    EXPECT_FALSE(frame.saveLayout());
    EXPECT_EQ(dialogs.opened, 1);
    EXPECT_TRUE(StartsIn(dialogs.starts.value(0), frame.folders().documents));
    EXPECT_EQ(count("SaveLayout"), 1);
    EXPECT_TRUE(engine.layoutPath.empty());
}

TEST_F(LayoutLifecycleTest, AnUntitledLayoutIsOfferedTheCurrentFolderButNeverTheProgramsOwn) {
    const QString data = FindDataFolder();
    ASSERT_FALSE(data.isEmpty());
    QTemporaryDir own;
    struct Case {
        QString current;
        QString offered;
    };
    const Case cases[] = {
        {own.path(), own.path()},
        // The start-up wizard shows the samples from their folder, and opening one first asks
        // to save the open layout.
        {data + QStringLiteral("Samples"), frame.folders().documents},
        {data, frame.folders().documents},
    };
    openSample();
    engine.layoutPath.clear();
    const QString previous = QDir::currentPath();
    for (const Case& c : cases) {
        ASSERT_TRUE(QDir::setCurrent(c.current));
        dialogs.starts.clear();
        dialogs.answers = {QString()};
        EXPECT_FALSE(frame.saveLayoutAs());
        EXPECT_TRUE(StartsIn(dialogs.starts.value(0), c.offered))
            << c.current.toStdString() << " offered " << dialogs.starts.value(0).toStdString();
    }
    QDir::setCurrent(previous);
}

// Saving a layout into another folder makes that folder the current one, as opening a layout
// from there does: Open Layout then starts beside the saved layout, not beside the one last
// opened. An untitled layout's first Save goes the same way.
TEST_F(LayoutLifecycleTest, SavingIntoAnotherFolderMovesTheFileDialogsThere) {
    const QString previous = QDir::currentPath();
    QTemporaryDir opened, savedAs, savedUntitled;
    const QString layout = opened.filePath(QStringLiteral("opened.tvl"));
    ASSERT_TRUE(QFile(layout).open(QIODevice::WriteOnly));
    ASSERT_TRUE(frame.acquireLayout());
    frame.openLayoutFile(layout);
    ASSERT_TRUE(StartsIn(QDir::currentPath(), opened.path()));

    struct Case {
        const char* what;
        QString folder;
        bool untitled;
    };
    const Case cases[] = {{"Save As", savedAs.path(), false},
                          {"Save of an untitled layout", savedUntitled.path(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.untitled) engine.layoutPath.clear();
        dialogs.answers = {QDir(c.folder).filePath(QStringLiteral("saved"))};
        ASSERT_TRUE(c.untitled ? frame.saveLayout() : frame.saveLayoutAs());
        dialogs.starts.clear();
        dialogs.answers = {QString()};
        frame.onFileOpen();
        EXPECT_TRUE(StartsIn(dialogs.starts.value(0), c.folder))
            << dialogs.starts.value(0).toStdString();
    }
    // A save that fails moves nothing.
    engine.saveAsResult = 104;
    dialogs.answers = {opened.filePath(QStringLiteral("refused"))};
    EXPECT_FALSE(frame.saveLayoutAs());
    EXPECT_TRUE(StartsIn(QDir::currentPath(), savedUntitled.path()));
    QDir::setCurrent(previous);
}

// A layout opened, or saved under a new name, moves the picture and output dialogs to its folder
// as well, even when that folder was the current one already (an untitled layout saved where
// the program started).
TEST_F(LayoutLifecycleTest, OpeningOrSavingALayoutMovesEveryKindOfFileDialogToItsFolder) {
    const QString previous = QDir::currentPath();
    QTemporaryDir work, photos, renders;
    const QString layout = work.filePath(QStringLiteral("work.tvl"));
    ASSERT_TRUE(QFile(layout).open(QIODevice::WriteOnly));
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"Open Layout",
         [&] {
             ASSERT_TRUE(frame.acquireLayout());
             frame.openLayoutFile(layout);
         }},
        {"Save As",
         [&] {
             dialogs.answers = {work.filePath(QStringLiteral("saved.tvl"))};
             ASSERT_TRUE(frame.saveLayoutAs());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir::setCurrent(work.path()));
        TheFileDialogFolders().remember(FileDialogKind::Pictures, photos.filePath("cat.jpg"));
        TheFileDialogFolders().remember(FileDialogKind::Outputs, renders.filePath("cat.gif"));
        c.act();
        for (FileDialogKind kind : {FileDialogKind::Pictures, FileDialogKind::Outputs})
            EXPECT_TRUE(StartsIn(TheFileDialogFolders().startFolder(kind), work.path()))
                << TheFileDialogFolders().startFolder(kind).toStdString();
    }
    TheFileDialogFolders().forget();
    QDir::setCurrent(previous);
}

TEST_F(LayoutLifecycleTest, CloseSendsAtCloseMessagesOnlyToTheSink) {
    openSample();
    engine.controlMessages = {{1, 10, 20, 30}, {2, 11, 74, 5}, {2, 12, 1024, 6}};
    EXPECT_TRUE(frame.closeLayout(true));
    ASSERT_EQ(sink.skipped.size(), 2u);
    EXPECT_EQ(sink.skipped[0].message, 74);
    EXPECT_EQ(sink.skipped[0].data, 5);
    EXPECT_EQ(sink.skipped[1].window, 12);
    EXPECT_FALSE(engine.layoutOpen);
    EXPECT_TRUE(frame.pictureWindows().empty());
    EXPECT_EQ(frame.pane(131), nullptr);
}

TEST_F(LayoutLifecycleTest, RevertAsksFirstAndReopens) {
    openSample();
    boxes.answers = {MessageAnswer::No};
    frame.onFileRevert();
    EXPECT_EQ(count("RevertLayout"), 0);

    boxes.answers = {MessageAnswer::Yes};
    frame.onFileRevert();
    EXPECT_EQ(count("RevertLayout"), 1);
    EXPECT_EQ(count("CloseLayout"), 0);  // the engine replaces the layout itself
    EXPECT_EQ(frame.pictureWindows().size(), 2u);
    EXPECT_FALSE(frame.layoutBusy().isHeld());

    // A file that cannot be read leaves the layout and its windows.
    engine.revertResult = 102;
    boxes.answers = {MessageAnswer::Yes};
    frame.onFileRevert();
    EXPECT_FALSE(frame.layoutBusy().isHeld());
    EXPECT_TRUE(engine.layoutOpen);
    EXPECT_EQ(frame.pictureWindows().size(), 2u);
}

TEST_F(LayoutLifecycleTest, NewLayoutFailureShowsNothing) {
    engine.newResult = 7;
    frame.settings().newLayout = 1;
    frame.onFileNew();
    EXPECT_EQ(count("NewLayout 1"), 1);
    EXPECT_FALSE(engine.layoutOpen);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_FALSE(frame.layoutBusy().isHeld());
}

TEST_F(LayoutLifecycleTest, HandOverRefusesOtherTagsAndOpensTextOrPath) {
    EXPECT_FALSE(frame.onCopyData(1, "/tmp/a.tvl"));
    EXPECT_EQ(count("OpenLayout /tmp/a.tvl"), 0);
    EXPECT_TRUE(frame.onCopyData(0, "*<layout/>"));
    EXPECT_EQ(count("OpenLayoutFromText <layout/>"), 1);
    EXPECT_TRUE(frame.recentFiles().entries().isEmpty());
    EXPECT_TRUE(frame.onCopyData(0, "/tmp/a.tvl"));
    EXPECT_EQ(count("OpenLayout /tmp/a.tvl"), 1);
}

TEST_F(LayoutLifecycleTest, BusyGuardRefusesWhileHeldDuringARenderAndUnderAModalDialog) {
    ASSERT_TRUE(frame.layoutBusy().tryTake());
    EXPECT_TRUE(frame.onCopyData(0, "/tmp/a.tvl"));  // still answered
    frame.layoutBusy().release();
    {
        ScopedRenderActivity render;
        frame.onCopyData(0, "/tmp/a.tvl");
        frame.onFileNew();
    }
    EXPECT_EQ(count("OpenLayout /tmp/a.tvl"), 0);
    EXPECT_EQ(count("NewLayout 0"), 0);

    QDialog dialog(&frame);
    bool refused = false;
    bool callerAllowed = false;
    QTimer::singleShot(0, &dialog, [&] {
        refused = !frame.acquireLayout();
        callerAllowed = frame.acquireLayout(&dialog);
        if (callerAllowed) frame.layoutBusy().release();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(callerAllowed);
    EXPECT_FALSE(frame.layoutBusy().isHeld());
}

// Runs events for a while: long enough for a few of the frame's looks at a waiting layout.
void RunEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A later start has ended counting on this copy once it handed its layout over: a dialog, an
// open under way or a render only makes the layout wait, where the user sees it, and it opens as
// soon as they are done. The same layout handed over again while it waits waits once.
TEST_F(LayoutLifecycleTest, AHandedOverLayoutWaitsUntilTheFrameIsFreeAndThenOpens) {
    frame.setHandOverQueue(&handOvers);
    const QLabel* status = frame.statusPane();
    ASSERT_TRUE(frame.layoutBusy().tryTake());
    handOvers.add("/tmp/guard.tvl");
    {
        ScopedRenderActivity render;
        handOvers.add("/tmp/render.tvl");
        handOvers.add("/tmp/guard.tvl");
        frame.layoutBusy().release();
        // The frame looks again a few times meanwhile, and finds the render still running.
        RunEventsFor(300);
        EXPECT_EQ(handOvers.waiting(), (QList<QByteArray>{"/tmp/guard.tvl", "/tmp/render.tvl"}));
        EXPECT_EQ(status->text(), "Opens when this render ends: guard.tvl, render.tvl");
        EXPECT_EQ(count("OpenLayout /tmp/guard.tvl"), 0);
    }
    EXPECT_TRUE(WaitFor([&] { return count("OpenLayout /tmp/render.tvl") == 1; }));
    // In the order they came; the second replaces the first (unchanged, so without a question).
    EXPECT_EQ(count("OpenLayout /tmp/guard.tvl"), 1);
    EXPECT_EQ(engine.layoutPath, "/tmp/render.tvl");
    EXPECT_EQ(status->text(), QString());

    QDialog dialog(&frame);
    bool waitedUnderTheDialog = false;
    QString shownUnderTheDialog;
    QTimer::singleShot(0, &dialog, [&] {
        handOvers.add("/tmp/caf\xe9/dialog.tvl");
        // Looked at again a few times while the dialog stays up.
        QTimer::singleShot(300, &dialog, [&] {
            waitedUnderTheDialog =
                frame.hasWaitingHandOvers() && count("OpenLayout /tmp/caf\xe9/dialog.tvl") == 0;
            shownUnderTheDialog = status->text();
            dialog.accept();
        });
    });
    dialog.exec();
    EXPECT_TRUE(waitedUnderTheDialog);
    EXPECT_EQ(shownUnderTheDialog, QString::fromUtf8("Opens when this dialog closes: dialog.tvl"));
    // The name opens as the bytes it was handed over as.
    EXPECT_TRUE(WaitFor([&] { return count("OpenLayout /tmp/caf\xe9/dialog.tvl") == 1; }));
    EXPECT_FALSE(frame.hasWaitingHandOvers());
    EXPECT_FALSE(frame.layoutBusy().isHeld());
}

// The start-up wizard only offers ways to begin a layout: one handed over while it is open (the
// program was started from the menu, then a layout double-clicked) takes its place at once.
TEST_F(LayoutLifecycleTest, TheStartupWizardGivesWayToAHandedOverLayout) {
    frame.setHandOverQueue(&handOvers);
    bool wizardShown = false;
    bool stillOpenAtTheEnd = false;
    QTimer::singleShot(0, &frame, [&] {
        wizardShown = qobject_cast<StartupWizardDialog*>(QApplication::activeModalWidget());
        handOvers.add("/tmp/handed.tvl");
    });
    // Would the wizard not give way, the test would end it itself after a while.
    QTimer::singleShot(5000, &frame, [&] {
        if (auto* wizard = qobject_cast<StartupWizardDialog*>(QApplication::activeModalWidget())) {
            stillOpenAtTheEnd = true;
            wizard->reject();
        }
    });
    RunStartupWizard(frame);
    EXPECT_TRUE(wizardShown);
    EXPECT_FALSE(stillOpenAtTheEnd);
    EXPECT_TRUE(WaitFor([&] { return count("OpenLayout /tmp/handed.tvl") == 1; }));
}

// A layout in a folder whose name is not UTF-8 opens from its bytes, file dialogs start there,
// and the recent list keeps the same bytes.
TEST_F(LayoutLifecycleTest, ALayoutNamedInAnotherEncodingOpensFromItsBytes) {
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + "/caf\xe9";
    ASSERT_EQ(mkdir(folder.constData(), 0700), 0);
    const QString saved = QDir::currentPath();
    frame.openCommandLineText(folder + "/plan.tvl");
    EXPECT_EQ(count("OpenLayout " + (folder + "/plan.tvl").toStdString()), 1);
    EXPECT_EQ(engine.layoutPath, (folder + "/plan.tvl").toStdString());
    EXPECT_EQ(CurrentFolderBytes(), folder);
    EXPECT_EQ(frame.recentFiles().entries(), QList<QByteArray>{folder + "/plan.tvl"});
    QDir::setCurrent(saved);
    // The temporary folder's own removal goes by text and would miss it.
    EXPECT_EQ(rmdir(folder.constData()), 0);
}

TEST_F(LayoutLifecycleTest, DropOpensTheFileQueuedAndReportsNotAccepted) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/dropped.tvl"))});
    EXPECT_TRUE(frame.canAcceptDrop(&data));
    frame.handleDrop(&data);
    EXPECT_EQ(count("OpenLayout /tmp/dropped.tvl"), 0);  // not inside the drop
    QApplication::processEvents();
    EXPECT_EQ(count("OpenLayout /tmp/dropped.tvl"), 1);

    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/x.tvl"))});
    EXPECT_FALSE(frame.canAcceptDrop(&remote));

    // A name that is not UTF-8 opens as it is on the disk.
    QMimeData latin1;
    latin1.setUrls({QUrl::fromEncoded("file:///tmp/caf%E9/dropped.tvl")});
    frame.handleDrop(&latin1);
    QApplication::processEvents();
    EXPECT_EQ(count("OpenLayout /tmp/caf\xe9/dropped.tvl"), 1);
}

TEST_F(LayoutLifecycleTest, PictureLoadFailuresNameTheFileAndTheReason) {
    engine.loadResults = {{"/tmp/bad.png", 6}, {"/tmp/gone.png", 101}, {"/tmp/odd.png", 5}};
    engine.loadReason = "broken header";
    EXPECT_FALSE(frame.loadPictureFile(0, 0, "/tmp/bad.png"));
    EXPECT_FALSE(frame.loadPictureFile(0, 0, "/tmp/gone.png"));
    EXPECT_FALSE(frame.loadPictureFile(0, 0, "/tmp/odd.png"));
    EXPECT_TRUE(frame.loadPictureFile(0, 1, "/tmp/good.png"));
    ASSERT_EQ(boxes.shown.size(), 3);
    EXPECT_EQ(boxes.shown[0],
              QStringLiteral("Failed to load the picture: /tmp/bad.png\n\nReason: broken header"));
    EXPECT_TRUE(boxes.shown[1].endsWith(QStringLiteral("Unable to open the file.")));
    EXPECT_TRUE(boxes.shown[2].endsWith(QStringLiteral("Not an image.")));

    // A picture that loads only in part stays loaded, with a warning that names the file.
    engine.texts["WARN_PICTURE_DAMAGED1"] = "Damaged: ";
    engine.texts["WARN_PICTURE_DAMAGED2"] = "\n\n";
    engine.texts["WARN_PICTURE_DAMAGED_UNDO"] = " Undo.";
    engine.damagedPictures = {"/tmp/cut.jpg"};
    engine.loadReason = "Premature end of JPEG file";
    EXPECT_TRUE(frame.loadPictureFile(0, 0, "/tmp/cut.jpg"));
    ASSERT_EQ(boxes.shown.size(), 4);
    EXPECT_EQ(boxes.shown[3],
              QStringLiteral("Damaged: /tmp/cut.jpg\n\nReason: Premature end of JPEG file Undo."));
    EXPECT_EQ(boxes.kinds[3], MessageKind::Warning);
}

struct LayoutFileSource : RenderTargetSource {
    int outputType() override { return 2; }
    std::string outputTypeFilter(int) override { return "AVI|*.avi|"; }
    std::vector<int> outputTypes(int t) override { return {t}; }
    std::string outputFile() override { return "/tmp/automatic.avi"; }
    std::string outputCodec() override { return ""; }
};

TEST_F(LayoutLifecycleTest, AutomaticRenderRunsOnlyWhenConfirmedAndThenClosesAsAsked) {
    engine.texts["Q_RENDER_AUTOMATIC1"] = "Render to ";
    engine.texts["Q_RENDER_AUTOMATIC2"] = "?";
    LayoutFileSource source;
    QStringList rendered;
    frame.renderHooks().source = &source;
    frame.renderHooks().renderLayout = [&](const RenderTarget& target) {
        rendered << QFile::decodeName(target.file);
        return 0;
    };
    // Close after render and automatic render; declining renders nothing and keeps the layout.
    engine.controlFlags = 3;
    openSample();
    EXPECT_TRUE(rendered.isEmpty());
    EXPECT_FALSE(frame.layoutBusy().isHeld());
    QApplication::processEvents();
    EXPECT_EQ(boxes.shown, QStringList{QStringLiteral("Render to /tmp/automatic.avi?")});
    EXPECT_TRUE(rendered.isEmpty());
    QApplication::processEvents();
    EXPECT_EQ(count("CloseLayout"), 0);

    // A render the user starts does not close the program on the layout's word.
    frame.onFileRender();
    EXPECT_EQ(rendered.size(), 1);
    QApplication::processEvents();
    EXPECT_EQ(count("CloseLayout"), 0);

    boxes.shown.clear();
    boxes.answers = {MessageAnswer::Yes};
    frame.runAutomaticRender();
    EXPECT_EQ(rendered, (QStringList{QStringLiteral("/tmp/automatic.avi"),
                                     QStringLiteral("/tmp/automatic.avi")}));
    // The close is posted and goes through the normal close of the layout.
    EXPECT_EQ(count("CloseLayout"), 0);
    QApplication::processEvents();
    EXPECT_EQ(count("CloseLayout"), 1);
}

// The close a layout asks for after its render waits for the desktop's answer for the result,
// with the window usable meanwhile: where the user has opened a dialog by then, the close is
// given up rather than run under it, and later closes nothing.
TEST_F(LayoutLifecycleTest, AutomaticRenderCloseGivesWayToADialogOpenedMeanwhile) {
    LayoutFileSource source;
    frame.renderHooks().source = &source;
    frame.renderHooks().renderLayout = [](const RenderTarget&) { return 0; };
    engine.controlFlags = 3;
    openSample();
    boxes.answers = {MessageAnswer::Yes};
    frame.runAutomaticRender();
    QDialog preferences(&frame);
    preferences.setWindowModality(Qt::ApplicationModal);
    preferences.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &preferences);
    QApplication::processEvents();
    EXPECT_EQ(count("CloseLayout"), 0);
    preferences.hide();
    QApplication::processEvents();
    EXPECT_EQ(count("CloseLayout"), 0);
}

TEST_F(LayoutLifecycleTest, TemporaryRendersAreRemovedWithTheFrame) {
    QString path;
    {
        MainFrame other(nullptr, nullptr);
        other.renderHooks().renderLayout = [](const RenderTarget&) { return 0; };
        ASSERT_EQ(other.renderOutput(true, 4, std::string(), &path), 1);
        EXPECT_TRUE(QFileInfo(path).isFile());
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));
}

// A new user's first Load Picture starts among their photos, not in the documents folder the
// program starts in; the picture taken then says where the next one starts, and a layout opened
// from elsewhere moves them beside it. An account without a pictures folder starts with the
// documents.
TEST(PictureDialogStart, TheFirstLoadPictureStartsAmongTheUsersPictures) {
    const QString previous = QDir::currentPath();
    for (const bool picturesFolder : {true, false}) {
        SCOPED_TRACE(picturesFolder ? "with a pictures folder" : "without one");
        FreshAccount account;
        const QDir home(account.home());
        ASSERT_TRUE(home.mkpath(QStringLiteral("Documents")));
        const QString first = home.filePath(picturesFolder ? "Pictures" : "Documents");
        const QString trip = first + QStringLiteral("/trip");
        const QString work = home.filePath(QStringLiteral("work"));
        ASSERT_TRUE(home.mkpath(trip) && home.mkpath(work));
        QImage photo(8, 8, QImage::Format_RGB32);
        photo.fill(Qt::gray);
        ASSERT_TRUE(photo.save(trip + QStringLiteral("/cat.png")));
        QFile(work + QStringLiteral("/work.tvl")).open(QIODevice::WriteOnly);

        FrameFakeEngine engine;
        engine.pictureFilter = "Pictures|*.png|";
        ScopedEngineApi scope(engine);
        ScriptedMessageBoxes boxes;
        ScopedUiServices services(&boxes, nullptr, nullptr);  // the program's own file dialogs
        MainFrame frame(nullptr, nullptr);
        QStringList starts;
        const auto loadPicture = [&] {
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                starts << QDir(dialog->directory()).canonicalPath();
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                    ->setText(trip + QStringLiteral("/cat.png"));
                QMetaObject::invokeMethod(dialog, "accept");
            });
            frame.browsePicture(0, 0);
        };
        loadPicture();
        loadPicture();
        ASSERT_TRUE(frame.acquireLayout());
        frame.openLayoutFile(work + QStringLiteral("/work.tvl"));
        loadPicture();
        const QStringList expected = {QDir(first).canonicalPath(), QDir(trip).canonicalPath(),
                                      QDir(work).canonicalPath()};
        EXPECT_EQ(starts, expected);
        EXPECT_EQ(
            std::count(engine.calls.begin(), engine.calls.end(),
                       "LoadPicture 0,0 " + QFile::encodeName(trip).toStdString() + "/cat.png"),
            3);
        frame.closeLayout(false);
        TheFileDialogFolders().forget();
        QDir::setCurrent(previous);
    }
}

}  // namespace
