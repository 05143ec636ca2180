#include "app/render/render_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/frame/layout_guard.h"
#include "app/render/after_render.h"
#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/fd_handle.h"
#include "engine/document/layout_document.h"
#include "engine/model/output_settings.h"
#include "engine/placing/leftover_marks.h"
#include "engine/placing/placed_read_back.h"
#include "engine/placing/replacement_file.h"
#include "engine/placing/temporary_files.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "render/driver/fake_frame_renderer.h"
#include "render/driver/progress_report_test_support.h"
#include "render/driver/render_driver.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/every_fat_volume.h"
#include "tests/support/fault_folders.h"
#include "tests/support/file_acls.h"
#include "tests/support/fuse_view.h"
#include "tests/support/hostile_files.h"
#include "tests/support/layout_builder.h"
#include "tests/support/made_names.h"
#include "tests/support/picture_files.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/shared_project.h"
#include "tests/support/whole_file.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/services/ui_services.h"
#include "ui/services/ui_services_test_support.h"
#include "ui/text/text_helpers.h"

namespace {

struct FixedSource : RenderTargetSource {
    int outputType() override { return 2; }
    std::string outputTypeFilter(int) override { return "AVI|*.avi|"; }
    std::vector<int> outputTypes(int t) override { return {t}; }
    std::string outputFile() override { return "/tmp/out.avi"; }
    std::string outputCodec() override { return ""; }
};

struct CountingBoxes : MessageBoxes {
    int errors = 0;
    QStringList errorTexts;
    QStringList warnings;
    QStringList questions;
    std::vector<MessageButtons> questionButtons;
    std::vector<MessageAnswer> answers;  // the questions' answers in turn; No when used up
    MessageAnswer show(QWidget*, const QString& text, MessageKind kind,
                       MessageButtons buttons) override {
        if (kind == MessageKind::Error) {
            ++errors;
            errorTexts << text;
        }
        if (kind == MessageKind::Warning) warnings << text;
        if (kind != MessageKind::Question) return MessageAnswer::Ok;
        questions << text;
        questionButtons.push_back(buttons);
        const size_t i = static_cast<size_t>(questions.size() - 1);
        return i < answers.size() ? answers[i] : MessageAnswer::No;
    }
};

TEST(RenderOutput, OutcomesAndAfterRenderOnlyOnSuccess) {
    struct Case {
        int renderResult;
        int answer;
        int errors;
        int afterRenders;
    };
    const Case cases[] = {{0, 1, 0, 1}, {-2, 0, 0, 0}, {7, 0, 1, 0}};
    FakeEngineApi engine;
    ScopedEngineApi scopedEngine(engine);
    for (const Case& c : cases) {
        FixedSource source;
        CountingBoxes boxes;
        ScopedUiServices services(&boxes, nullptr, nullptr);
        int afterRenders = 0;
        RenderOutputPieces pieces;
        pieces.source = &source;
        QByteArray renderedFile;
        pieces.render = [&](const RenderTarget& target) {
            renderedFile = target.file;
            return c.renderResult;
        };
        pieces.afterRender = [&] { ++afterRenders; };
        EXPECT_EQ(RenderOutput(nullptr, pieces), c.answer) << c.renderResult;
        EXPECT_EQ(renderedFile, "/tmp/out.avi");
        EXPECT_EQ(boxes.errors, c.errors) << c.renderResult;
        EXPECT_EQ(afterRenders, c.afterRenders) << c.renderResult;
    }
}

TEST(RenderOutput, ConfirmationDecidesAndTheLayoutIsHeldMeanwhile) {
    FakeEngineApi engine;
    ScopedEngineApi scopedEngine(engine);
    FixedSource source;
    CountingBoxes boxes;
    ScopedUiServices services(&boxes, nullptr, nullptr);
    int renders = 0, afterRenders = 0;
    bool heldWhileRendering = false;
    RenderOutputPieces pieces;
    pieces.source = &source;
    pieces.render = [&](const RenderTarget&) {
        ++renders;
        heldWhileRendering = IsRenderRunning();
        return 0;
    };
    pieces.afterRender = [&] { ++afterRenders; };
    bool agree = false;
    pieces.confirm = [&](const RenderTarget& target, const std::vector<PlannedFile>&) {
        EXPECT_TRUE(target.fileFromLayout);
        return agree;
    };
    EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
    EXPECT_EQ(renders, 0);
    EXPECT_EQ(afterRenders, 0);
    agree = true;
    EXPECT_EQ(RenderOutput(nullptr, pieces), 1);
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(afterRenders, 1);
    EXPECT_TRUE(heldWhileRendering);
    EXPECT_FALSE(IsRenderRunning());
}

TEST(RenderFrameOutput, RendersOneFrameAndRunsAfterRenderOnlyOnSuccess) {
    FakeEngineApi engine;
    ScopedEngineApi scopedEngine(engine);
    for (const int result : {0, -2, 104}) {
        FixedSource source;
        CountingBoxes boxes;
        ScopedUiServices services(&boxes, nullptr, nullptr);
        int renders = 0, afterRenders = 0;
        RenderOutputPieces pieces;
        pieces.source = &source;
        pieces.render = [&](const RenderTarget& target) {
            ++renders;
            EXPECT_EQ(target.file, "/tmp/out.avi");
            return result;
        };
        pieces.afterRender = [&] { ++afterRenders; };
        EXPECT_EQ(RenderFrameOutput(nullptr, 7, pieces), result == 0 ? 1 : 0);
        EXPECT_EQ(renders, 1);
        EXPECT_EQ(afterRenders, result == 0 ? 1 : 0);
        EXPECT_EQ(boxes.errors, result > 0 ? 1 : 0);
    }
}

TEST(ConfirmAutomaticRender, NamesTheFileAndAsksBeforeReplacingTheLayoutsFile) {
    FakeEngineApi engine;
    engine.texts = {{"Q_RENDER_AUTOMATIC1", "Render to "},
                    {"Q_RENDER_AUTOMATIC2", "?"},
                    {"Q_RENDER_OVERWRITE1", "Replace "},
                    {"Q_RENDER_OVERWRITE2", "?"}};
    ScopedEngineApi scopedEngine(engine);
    QTemporaryDir folder;
    const QString existing = folder.filePath(QStringLiteral("old.avi"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString fresh = folder.filePath(QStringLiteral("new.avi"));
    struct Case {
        QString file;
        bool fromLayout;
        std::vector<MessageAnswer> answers;
        bool agreed;
        int questions;
    };
    const Case cases[] = {
        {fresh, true, {MessageAnswer::No}, false, 1},
        {fresh, true, {MessageAnswer::Yes}, true, 1},
        {existing, true, {MessageAnswer::Yes, MessageAnswer::No}, false, 2},
        {existing, true, {MessageAnswer::Yes, MessageAnswer::Yes}, true, 2},
        // The save dialog already asked about a file the user picked, as it finds it now.
        {existing, false, {MessageAnswer::Yes}, true, 1},
    };
    for (const Case& c : cases) {
        CountingBoxes boxes;
        boxes.answers = c.answers;
        ScopedUiServices services(&boxes, nullptr, nullptr);
        RenderTarget target;
        target.type = 2;
        target.file = QFile::encodeName(c.file);
        target.fileFromLayout = c.fromLayout;
        if (!c.fromLayout) target.asked = TheEngine().PlanFileWrite(target.file.constData());
        EXPECT_EQ(ConfirmAutomaticRender(nullptr, target, PlannedRenderFiles(target, true)),
                  c.agreed)
            << c.file.toStdString();
        ASSERT_EQ(boxes.questions.size(), c.questions);
        EXPECT_EQ(boxes.questions[0], QStringLiteral("Render to ") + c.file + QStringLiteral("?"));
        if (c.questions == 2) {
            EXPECT_EQ(boxes.questions[1],
                      QStringLiteral("Replace ") + c.file + QStringLiteral("?"));
        }
    }
}

// Records the texts of error boxes.
struct ScriptedErrors : MessageBoxes {
    QStringList errors;
    MessageAnswer show(QWidget*, const QString& text, MessageKind kind, MessageButtons) override {
        if (kind == MessageKind::Error) errors << text;
        return MessageAnswer::No;
    }
};

// The layout's output file, existing or not.
struct LayoutFileSource : FixedSource {
    std::string file;
    std::string outputFile() override { return file; }
};

TEST(RenderOutput, AsksBeforeReplacingAFileTheLayoutNamesUnlessThisRunWroteIt) {
    FakeEngineApi engine;
    engine.texts = {{"Q_RENDER_OVERWRITE1", "Replace "}, {"Q_RENDER_OVERWRITE2", "?"}};
    ScopedEngineApi scopedEngine(engine);
    QTemporaryDir folder;
    const QString existing = folder.filePath(QStringLiteral("thesis.odt"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString fresh = folder.filePath(QStringLiteral("new.gif"));
    // Each step renders once, by the whole-layout or the single-frame command.
    struct Step {
        QString file;
        bool frame;
        bool forgetFirst;  // another layout was opened in between
        MessageAnswer answer;
        int questions;
        int renders;
    };
    const Step steps[] = {
        {existing, false, false, MessageAnswer::No, 1, 0},
        {existing, true, false, MessageAnswer::No, 1, 0},
        {existing, false, false, MessageAnswer::Yes, 1, 1},
        // This layout's own render wrote it: replaced again without a word, frame or whole.
        {existing, false, false, MessageAnswer::No, 0, 1},
        {existing, true, false, MessageAnswer::No, 0, 1},
        {existing, true, true, MessageAnswer::Yes, 1, 1},
        {fresh, false, true, MessageAnswer::No, 0, 1},
    };
    for (const Step& step : steps) {
        if (step.forgetFirst) ForgetRenderedFiles();
        LayoutFileSource source;
        source.file = step.file.toStdString();
        CountingBoxes boxes;
        boxes.answers = {step.answer};
        ScopedUiServices services(&boxes, nullptr, nullptr);
        int renders = 0;
        RenderOutputPieces pieces;
        pieces.source = &source;
        pieces.render = [&](const RenderTarget& target) {
            ++renders;
            QFile out(QFile::decodeName(target.file));
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.close();
            const std::string path = target.file.toStdString();
            engine.placedFiles = {
                {path, ReadFileIdentity(path).value_or(FileIdentity{}), std::nullopt}};
            return 0;
        };
        const int rendered =
            step.frame ? RenderFrameOutput(nullptr, 3, pieces) : RenderOutput(nullptr, pieces);
        EXPECT_EQ(rendered, step.renders);
        EXPECT_EQ(renders, step.renders);
        ASSERT_EQ(boxes.questions.size(), step.questions) << &step - steps;
        if (step.questions == 1) {
            EXPECT_EQ(boxes.questions[0], QStringLiteral("Replace ") + step.file + "?");
            EXPECT_EQ(boxes.questionButtons[0], MessageButtons::YesNo);
        }
    }
    ForgetRenderedFiles();
}

struct UncompressedAviSource : FixedSource {
    int outputType() override { return 3; }
    std::string outputFile() override { return "/nonexistent/folder/long.avi"; }
};

TEST(RenderOutput, AnUncompressedAviPastItsLimitIsRefusedBeforeRendering) {
    FakeEngineApi engine;
    engine.texts = {{"ERR_RENDER_AVI_TOOLARGE", "%1 > %2; %3 frames or %4x%5"},
                    {"ERR_FILE_WRITEFAIL", "Unable to write to the file."},
                    {"ERR_PICTURE_LOADFAIL_REASON", "Reason: "}};
    ScopedEngineApi scopedEngine(engine);
    LayoutBuilder builder(640, 480);
    builder.AddMorph().CurrentOptions().Frames = 6000;
    Engine().CurrentLayout = builder.Build();
    struct Case {
        int frames;
        const char* writerReason;  // what the writer says when it fails; null: it succeeds
        const char* error;         // the one error shown; null: none
        int renders;               // of the whole layout; a single frame always renders
    };
    const Case cases[] = {
        {6000, nullptr, "5.1 GB > 2.0 GB; 2330 frames or 398x298", 0},
        {2000, nullptr, nullptr, 1},
        // A writer's own reason comes with the error of any failed render.
        {2000, "The AVI file would exceed its size limit.",
         "Unable to write to the file.\n\nReason: The AVI file would exceed its size limit.", 1},
        {2000, "", "Unable to write to the file.", 1},
    };
    for (const Case& c : cases) {
        Engine().CurrentLayout->morphs[0]->Options.Frames = c.frames;
        UncompressedAviSource source;
        ScriptedErrors boxes;
        ScopedUiServices services(&boxes, nullptr, nullptr);
        SetLastEngineMessage("stale text of an earlier load");
        int renders = 0;
        RenderOutputPieces pieces;
        pieces.source = &source;
        pieces.render = [&](const RenderTarget&) {
            ++renders;
            if (c.writerReason == nullptr) return 0;
            SetLastEngineMessage(c.writerReason);
            return 104;
        };
        for (const bool frame : {false, true}) {
            boxes.errors.clear();
            renders = 0;
            if (frame)
                RenderFrameOutput(nullptr, 0, pieces);
            else
                RenderOutput(nullptr, pieces);
            const bool refused = c.renders == 0;
            EXPECT_EQ(renders, frame ? 1 : c.renders) << c.frames;
            EXPECT_EQ(boxes.errors, c.error && !(frame && refused)
                                        ? QStringList{QString::fromUtf8(c.error)}
                                        : QStringList())
                << c.frames << frame;
        }
    }
    Engine().CurrentLayout.reset();
}

// The open layout renders through the real engine, with stand-in frames.
class RealRenderTest : public ::testing::Test {
protected:
    RealRenderTest() : m_scopedEngine(*m_real) { LoadLanguageText(BuiltInLanguageText()); }
    ~RealRenderTest() override {
        Engine().CurrentLayout.reset();
        ForgetRenderedFiles();
    }

    OutputSettings& useLayout(int frames) {
        LayoutBuilder builder(32, 24);
        builder.AddMorph().CurrentOptions().Frames = frames;
        Engine().CurrentLayout = builder.Build();
        return Engine().CurrentLayout->settings;
    }

    // The whole layout rendered as RenderOutput would, without the worker.
    static int renderWhole(const RenderTarget& target) {
        return TheEngine().RenderLayoutToFile(target.type, target.file.constData(),
                                              target.codec.c_str());
    }

    // Still `number` of a render of stills named frames.png into the folder.
    static std::string stillIn(const std::string& folder, int number) {
        return folder + "/frames" + (number < 10 ? "0" : "") + std::to_string(number) + ".png";
    }
    static std::vector<QByteArray> stillsIn(const std::string& folder, int count) {
        std::vector<QByteArray> bytes;
        for (int number = 1; number <= count; ++number)
            bytes.push_back(ReadAll(QFile::decodeName(stillIn(folder, number).c_str())));
        return bytes;
    }
    // The layout set to render `count` stills of noise, which no encoder shrinks, of the size.
    void useNoiseStills(int count, int width, int height) {
        OutputSettings& settings = useLayout(count);
        settings.output = ToInt(OutputType::OutputPng);
        settings.width = width;
        settings.height = height;
        m_noise.emplace();
    }
    // The stills of a render into a folder of the test's, to hold others to.
    std::vector<QByteArray> stillsRenderedLocally(const RenderOutputPieces& pieces, int count) {
        QTemporaryDir local;
        const std::string localPath = QFile::encodeName(local.path()).toStdString();
        Engine().CurrentLayout->settings.file = localPath + "/frames.png";
        EXPECT_EQ(RenderOutput(nullptr, pieces), 1);
        return stillsIn(localPath, count);
    }

    struct NoiseFrames {
        FrameRenderFn previous = SetFrameRenderer(fake_frames::RenderNoise);
        ~NoiseFrames() { SetFrameRenderer(previous); }
    };

    EngineSession m_session;
    std::unique_ptr<EngineApi> m_real = MakeRealEngineApi();
    ScopedEngineApi m_scopedEngine;
    fake_frames::Scope m_frames;
    std::optional<NoiseFrames> m_noise;
};

// The layout's output settings: an uncompressed AVI into a file of a folder of the test's.
struct AviInFolder : FixedSource {
    std::string file;
    int outputType() override { return 3; }
    std::string outputFile() override { return file; }
};

// A render that meets a full disk says which file failed and why, in the system's words.
TEST_F(RealRenderTest, AFailedRenderNamesTheFileAndTheSystemsReason) {
    useLayout(2);
    FaultFolder folder;
    AviInFolder source;
    source.file = folder.file("movie.avi");
    ScriptedErrors boxes;
    ScopedUiServices services(&boxes, nullptr, nullptr);
    RenderOutputPieces pieces;
    pieces.source = &source;
    pieces.render = renderWhole;
    int error = 0;
    {
        FullDisk full(folder);
        error = full.error();
        EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
    }
    EXPECT_EQ(boxes.errors,
              QStringList{QStringLiteral("Unable to write to the file.\n\n") +
                          QString::fromStdString(source.file) + QStringLiteral("\n\nReason: ") +
                          QString::fromLocal8Bit(std::strerror(error))});
}

// A render over the user's own writable file, in a folder that takes no new file (no write
// permission, or made immutable), says that the folder refused, naming the folder the
// link on the way leads to, not only "Permission denied" after the file, which the user would
// find writable. The older file keeps its bytes.
TEST_F(RealRenderTest, AFolderThatTakesNoNewFileIsToldAsTheFolders) {
    useLayout(2);
    FaultFolder folder;
    const std::string older = folder.file("result.avi");
    ASSERT_TRUE(WriteAll(QFile::decodeName(older.c_str()), "older"));
    ASSERT_EQ(::chmod(older.c_str(), 0644), 0);
    QTemporaryDir links;
    const std::string link = QFile::encodeName(links.filePath(QStringLiteral("sub"))).toStdString();
    ASSERT_EQ(::symlink(folder.path().c_str(), link.c_str()), 0);
    AviInFolder source;
    source.file = link + "/result.avi";
    ScriptedMessageBoxes boxes;
    boxes.answers = {MessageAnswer::Yes};  // replace it
    ScopedUiServices services(&boxes, nullptr, nullptr);
    RenderOutputPieces pieces;
    pieces.source = &source;
    pieces.render = renderWhole;
    NoNewFilesFolder noNewFiles(folder);
    if (!noNewFiles.active()) GTEST_SKIP() << "no way to keep new files out of a folder here";
    EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
    const QString real = QFile::decodeName(folder.path().c_str());
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.kinds.back(), MessageKind::Error);
    EXPECT_EQ(boxes.shown.back(),
              LookupText("ERR_FILE_OPENFAIL") + QStringLiteral("\n\n") + real +
                  QStringLiteral("/result.avi\n\n") + LookupText("ERR_PICTURE_LOADFAIL_REASON") +
                  LookupText("ERR_FILE_FOLDERREFUSED")
                      .arg(real, QString::fromLocal8Bit(std::strerror(noNewFiles.error()))));
    EXPECT_EQ(ReadAll(QFile::decodeName(older.c_str())), QByteArray("older"));
}

// Another user made a file under the hidden name that the render's new file takes (the
// digits of its sessions stood in here): the message says so and names the folder, instead of
// "File exists".
TEST_F(RealRenderTest, NamesAnotherUserMadeFirstAreToldWithTheFolder) {
    useLayout(2);
    QTemporaryDir folder;
    const std::string path = QFile::encodeName(folder.path()).toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    ASSERT_TRUE(WriteAll(
        QFile::decodeName(
            (path + "/" + TemporaryName("movie.avi", "00000000" + FolderTag(info))).c_str()),
        "theirs"));
    AviInFolder source;
    source.file = path + "/movie.avi";
    ScriptedErrors boxes;
    ScopedUiServices services(&boxes, nullptr, nullptr);
    RenderOutputPieces pieces;
    pieces.source = &source;
    pieces.render = renderWhole;
    SetSessionRandomForTests([] { return uint32_t{0}; });
    EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
    SetSessionRandomForTests(nullptr);
    EXPECT_EQ(boxes.errors,
              QStringList{LookupText("ERR_FILE_OPENFAIL") + QStringLiteral("\n\n") +
                          folder.filePath(QStringLiteral("movie.avi")) + QStringLiteral("\n\n") +
                          LookupText("ERR_PICTURE_LOADFAIL_REASON") +
                          LookupText("ERR_FILE_TEMPNAMESTAKEN").arg(folder.path())});
}

// Another member of a shared folder's group moves the folder a render writes into away, and
// may make another under its name: whatever the output, and whether the render meets it when it
// makes its next file (a still, the page) or when it puts its files in place, the message says
// the folder was moved and names it, never "No such file or directory".
TEST_F(RealRenderTest, AFolderSwappedDuringTheRenderIsToldWithTheFolder) {
    // Enough frames that the render has made a file in the folder before its last frame.
    OutputSettings& settings = useLayout(30);
    QTemporaryDir top;
    static std::string folder;
    static bool remade;
    static std::atomic<bool> swapped;
    folder = QFile::encodeName(top.filePath(QStringLiteral("renders"))).toStdString();
    const struct {
        OutputType type;
        const char* name;
        bool page;
    } outputs[] = {
        {OutputType::OutputUncompressedAvi, "movie.avi", false},
        {OutputType::OutputPng, "frames.png", false},
        {OutputType::OutputAnimatedGif, "movie.gif", true},
        {OutputType::OutputSwf, "movie.swf", true},
    };
    const QString shown = QFile::decodeName(folder.c_str());
    const QString reason =
        LookupText("ERR_PICTURE_LOADFAIL_REASON") + LookupText("ERR_FILE_FOLDERSWAPPED").arg(shown);
    for (const auto& output : outputs) {
        for (const bool again : {true, false}) {
            SCOPED_TRACE(std::string(output.name) + (again ? " remade" : " moved"));
            remade = again;
            swapped = false;
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
            settings.output = ToInt(output.type);
            settings.file = folder + "/" + output.name;
            settings.makehtml = output.page ? 1 : 0;
            ScriptedErrors boxes;
            ScopedUiServices services(&boxes, nullptr, nullptr);
            RenderOutputPieces pieces;
            pieces.render = [](const RenderTarget& target) {
                const FrameRenderFn swapping = [](int slot, int morph, int frame, int keyLocation,
                                                  int* width, int* height, int x, int y, int w,
                                                  int h, int useOptions, int speed, int exact,
                                                  int dots, int lines, int triangles,
                                                  uint32_t** pixels) {
                    // Once the render has made a file there (frames render ahead of the
                    // files, on several threads).
                    if (!swapped && !TemporaryFilesIn(folder).empty() && !swapped.exchange(true) &&
                        ::rename(folder.c_str(), (folder + ".moved").c_str()) == 0 && remade)
                        (void)::mkdir(folder.c_str(), 0755);
                    return fake_frames::Render(slot, morph, frame, keyLocation, width, height, x, y,
                                               w, h, useOptions, speed, exact, dots, lines,
                                               triangles, pixels);
                };
                const FrameRenderFn previous = SetFrameRenderer(swapping);
                const int result = RenderLayoutToFile(target.type, target.file.constData(), "");
                SetFrameRenderer(previous);
                return result;
            };
            EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
            EXPECT_TRUE(swapped);
            ASSERT_EQ(boxes.errors.size(), 1);
            const QString& error = boxes.errors.front();
            EXPECT_TRUE(error.startsWith(LookupText("ERR_FILE_WRITEFAIL") + QStringLiteral("\n\n") +
                                         shown + QLatin1Char('/')) ||
                        error.startsWith(LookupText("ERR_FILE_OPENFAIL") + QStringLiteral("\n\n") +
                                         shown + QLatin1Char('/')))
                << error.toStdString();
            EXPECT_TRUE(error.endsWith(QStringLiteral("\n\n") + reason)) << error.toStdString();
            // Nothing is left where the folder went; where another took its name, at most the
            // page, which goes first (it names the output) and may have gone in.
            const QDir moved(QFile::decodeName((folder + ".moved").c_str()));
            EXPECT_TRUE(moved.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
            const QStringList left =
                QDir(QFile::decodeName(folder.c_str()))
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            EXPECT_TRUE(left.isEmpty() || left == QStringList{QStringLiteral("movie.html")})
                << left.join(QLatin1Char(' ')).toStdString();
            std::filesystem::remove_all(folder);
            std::filesystem::remove_all(folder + ".moved");
        }
    }
}

// A render never replaces a file the user did not agree to: each still of a sequence and the
// page are asked about, once, with No the default, whichever way the render was begun and the
// type chosen; what a render of this layout wrote is replaced without a word.
TEST_F(RealRenderTest, AsksOnceBeforeReplacingFilesNoRenderOfTheLayoutWrote) {
    // Twelve frames: a JPEG sequence "photo.jpg" writes photo01.jpg to photo12.jpg.
    OutputSettings& settings = useLayout(12);
    QTemporaryDir folder;
    const auto path = [&](const QString& name) { return folder.filePath(name); };
    QStringList sequence, mine;
    for (int i = 1; i <= 12; ++i)
        sequence << path(QStringLiteral("photo%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    for (int i = 0; i < 5; ++i) {
        mine << sequence[i];
        ASSERT_TRUE(WriteAll(sequence[i], "my own picture"));
    }
    ASSERT_TRUE(WriteAll(path("clip.html"), "my own page"));
    const auto manyFiles = [](const QStringList& files) {
        QString text = LookupText("Q_RENDER_REPLACEFILES1").arg(files.size()) +
                       files.mid(0, 5).join(QLatin1Char('\n'));
        if (files.size() > 5)
            text += LookupText("Q_RENDER_REPLACEFILES_MORE").arg(files.size() - 5);
        return text + LookupText("Q_RENDER_REPLACEFILES2");
    };
    const auto oneFile = [](const QString& file) {
        return LookupText("Q_RENDER_OVERWRITE1") + file + LookupText("Q_RENDER_OVERWRITE2");
    };
    const QString automatic =
        LookupText("Q_RENDER_AUTOMATIC1") + path("photo.jpg") + LookupText("Q_RENDER_AUTOMATIC2");

    enum class Command { Timeline, Frame, Automatic };
    using enum Command;
    const MessageAnswer yes = MessageAnswer::Yes, no = MessageAnswer::No;
    // The layout names its output file (a JPEG sequence), or asks and the save dialog, left at
    // its first type (Compressed AVI), gets the name typed.
    struct Step {
        Command command;
        QString file;
        bool typed;
        bool page;
        bool forgetFirst;  // another layout was opened in between
        std::vector<MessageAnswer> answers;
        QStringList questions;
        bool rendered;
    };
    const QString photo = path("photo.jpg");
    const Step steps[] = {
        // No keeps the user's pictures, Yes replaces them.
        {Timeline, photo, true, false, false, {no}, {manyFiles(mine)}, false},
        {Timeline, photo, true, false, false, {yes}, {manyFiles(mine)}, true},
        // This layout's own stills are replaced without a word; another layout's are not.
        {Timeline, photo, false, false, false, {}, {}, true},
        {Automatic, photo, false, false, true, {yes, no}, {automatic, manyFiles(sequence)}, false},
        {Frame, sequence[0], false, false, false, {no}, {oneFile(sequence[0])}, false},
        // The dialog asked about the animation itself; the page beside it is asked here.
        {Timeline, path("clip.gif"), true, true, false, {no}, {oneFile(path("clip.html"))}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(&step - steps);
        if (step.forgetFirst) ForgetRenderedFiles();
        settings.output =
            step.typed ? ToInt(OutputType::OutputPrompt) : ToInt(OutputType::OutputJpeg);
        settings.file = step.typed ? std::string() : QFile::encodeName(step.file).toStdString();
        settings.makehtml = step.page ? 1 : 0;
        CountingBoxes boxes;
        boxes.answers = step.answers;
        ScriptedFileDialogs dialogs;
        if (step.typed) dialogs.answers = {step.file};
        ScopedUiServices services(&boxes, &dialogs, nullptr);
        RenderOutputPieces pieces;
        int renders = 0;
        pieces.render = [&](const RenderTarget& target) {
            ++renders;
            return step.command == Frame
                       ? TheEngine().RenderFrameToFile(0, target.type, target.file.constData(), "")
                       : renderWhole(target);
        };
        if (step.command == Automatic)
            pieces.confirm = [](const RenderTarget& target,
                                const std::vector<PlannedFile>& planned) {
                return ConfirmAutomaticRender(nullptr, target, planned);
            };
        const int result = step.command == Frame ? RenderFrameOutput(nullptr, 0, pieces)
                                                 : RenderOutput(nullptr, pieces);
        EXPECT_EQ(result, step.rendered ? 1 : 0);
        EXPECT_EQ(renders, step.rendered ? 1 : 0);
        EXPECT_EQ(boxes.questions, step.questions);
        for (const MessageButtons buttons : boxes.questionButtons)
            EXPECT_EQ(buttons, MessageButtons::YesNo);
        EXPECT_EQ(boxes.errors, 0);
    }
    EXPECT_NE(ReadAll(sequence[0]), "my own picture");
    EXPECT_EQ(ReadAll(path("clip.html")), "my own page");
    EXPECT_FALSE(QFileInfo::exists(path("clip.gif")));
}

// This layout's own stills are its own only as its render left them: a still the user put in
// the place of one is asked about before the next render replaces it.
TEST_F(RealRenderTest, AStillTheUserReplacedIsAskedAbout) {
    OutputSettings& settings = useLayout(50);
    QTemporaryDir folder;
    const QString sequence = folder.filePath(QStringLiteral("frames.png"));
    const QString first = folder.filePath(QStringLiteral("frames01.png"));
    settings.output = ToInt(OutputType::OutputPng);
    settings.file = QFile::encodeName(sequence).toStdString();
    const QString question =
        LookupText("Q_RENDER_OVERWRITE1") + first + LookupText("Q_RENDER_OVERWRITE2");
    struct Step {
        std::function<void()> before;
        MessageAnswer answer;
        QStringList questions;
        bool rendered;
    };
    const auto replaceFirst = [&] {
        ASSERT_TRUE(WriteAll(first + ".mine", "my own picture"));
        ASSERT_TRUE(QFile::remove(first));
        ASSERT_TRUE(QFile::rename(first + ".mine", first));
    };
    const auto rewriteFirst = [&] { ASSERT_TRUE(WriteAll(first, "my own picture, longer")); };
    // The same size and times: only the system's change time tells.
    const auto editFirstKeepingTimes = [&] {
        QByteArray edited = ReadAll(first);
        edited[edited.size() / 2] = static_cast<char>(~edited[edited.size() / 2]);
        ASSERT_TRUE(EditKeepingTimes(QFile::encodeName(first).toStdString(), edited.toStdString()));
    };
    const auto nothing = [] {};
    const Step steps[] = {
        {nothing, MessageAnswer::No, {}, true},
        {nothing, MessageAnswer::No, {}, true},
        // Another file under its name now: No keeps it, and it stays the user's until Yes.
        {replaceFirst, MessageAnswer::No, {question}, false},
        {nothing, MessageAnswer::Yes, {question}, true},
        // This layout's own still, rewritten in place by another program.
        {rewriteFirst, MessageAnswer::No, {question}, false},
        {nothing, MessageAnswer::Yes, {question}, true},
        {nothing, MessageAnswer::No, {}, true},
        // Edited in place and its times put back, as cp -p and sync tools do.
        {editFirstKeepingTimes, MessageAnswer::No, {question}, false},
        {nothing, MessageAnswer::Yes, {question}, true},
        {nothing, MessageAnswer::No, {}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(&step - steps);
        step.before();
        const QByteArray firstBefore = QFile::exists(first) ? ReadAll(first) : QByteArray();
        CountingBoxes boxes;
        boxes.answers = {step.answer};
        ScopedUiServices services(&boxes, nullptr, nullptr);
        RenderOutputPieces pieces;
        pieces.render = renderWhole;
        EXPECT_EQ(RenderOutput(nullptr, pieces), step.rendered ? 1 : 0);
        EXPECT_EQ(boxes.questions, step.questions);
        EXPECT_TRUE(boxes.warnings.isEmpty());
        if (!step.rendered) {
            EXPECT_EQ(ReadAll(first), firstBefore);
        } else {
            EXPECT_TRUE(ReadAll(first).startsWith("\x89PNG"));
        }
    }
}

// A backup that keeps the stills' bytes but changes their change time (a hard-link snapshot, as
// cp -al and rsync --link-dest make) leaves them this layout's own: the next render asks nothing.
TEST_F(RealRenderTest, AHardLinkSnapshotOfTheStillsAsksNothing) {
    OutputSettings& settings = useLayout(50);
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("snapshot")));
    const auto still = [&](const char* within, int n) {
        return QFile::encodeName(folder.filePath(QStringLiteral("%1frames%2.png")
                                                     .arg(QString::fromLatin1(within))
                                                     .arg(n, 2, 10, QLatin1Char('0'))))
            .toStdString();
    };
    settings.output = ToInt(OutputType::OutputPng);
    settings.file = QFile::encodeName(folder.filePath(QStringLiteral("frames.png"))).toStdString();
    CountingBoxes boxes;
    ScopedUiServices services(&boxes, nullptr, nullptr);
    RenderOutputPieces pieces;
    pieces.render = renderWhole;
    ASSERT_EQ(RenderOutput(nullptr, pieces), 1);
    struct stat rendered {};
    ASSERT_EQ(::stat(still("", 50).c_str(), &rendered), 0);
    // Linked again until a coarse clock shows it in the change time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    struct stat linked = rendered;
    while (linked.st_ctim.tv_sec == rendered.st_ctim.tv_sec &&
           linked.st_ctim.tv_nsec == rendered.st_ctim.tv_nsec) {
        ASSERT_LT(std::chrono::steady_clock::now(), until);
        for (int n = 1; n <= 50; ++n) {
            ::unlink(still("snapshot/", n).c_str());
            ASSERT_EQ(::link(still("", n).c_str(), still("snapshot/", n).c_str()), 0);
        }
        ASSERT_EQ(::stat(still("", 50).c_str(), &linked), 0);
    }
    EXPECT_EQ(RenderOutput(nullptr, pieces), 1);
    EXPECT_TRUE(boxes.questions.isEmpty());
    EXPECT_TRUE(boxes.warnings.isEmpty());
}

// On a file system that keeps no change time (FAT, exFAT: a USB stick, through the kernel or a
// driver in user space, which stamps the change time as the modification time), a still edited in
// place with its size kept and its time put back looks as the render left it: its bytes tell, and
// the next render asks about it, and only it. Each kind of volume this machine can mount is tried;
// those it cannot are named.
TEST_F(RealRenderTest, AStillEditedInPlaceWithItsTimeKeptOnFatIsAskedAbout) {
    OutputSettings& settings = useLayout(3);
    settings.output = ToInt(OutputType::OutputPng);
    OnEveryFatVolume([&](const FatVolume& volume) {
        ForgetRenderedFiles();
        settings.file = volume.path() + "/frames.png";
        const std::string second = volume.path() + "/frames2.png";
        CountingBoxes boxes;
        ScopedUiServices services(&boxes, nullptr, nullptr);
        RenderOutputPieces pieces;
        pieces.render = renderWhole;
        ASSERT_EQ(RenderOutput(nullptr, pieces), 1);
        struct stat before {};
        ASSERT_EQ(::stat(second.c_str(), &before), 0);
        {
            const FdHandle file(::open(second.c_str(), O_RDWR | O_CLOEXEC));
            ASSERT_TRUE(file);
            char byte = 0;
            const off_t middle = before.st_size / 2;
            ASSERT_EQ(::pread(file.get(), &byte, 1, middle), 1);
            byte = static_cast<char>(~byte);
            ASSERT_EQ(::pwrite(file.get(), &byte, 1, middle), 1);
        }
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, second.c_str(), times, 0), 0);
        const QByteArray edited = ReadAll(QFile::decodeName(second.c_str()));
        EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
        EXPECT_EQ(boxes.questions, QStringList{LookupText("Q_RENDER_OVERWRITE1") +
                                               QFile::decodeName(second.c_str()) +
                                               LookupText("Q_RENDER_OVERWRITE2")});
        EXPECT_EQ(ReadAll(QFile::decodeName(second.c_str())), edited);
    });
}

// A render of stills onto a USB stick's file system (FAT, exFAT, here through drivers in user
// space), which gives every file the same permissions, writes each still once and ends without a
// warning: each has what every file there has.
TEST_F(RealRenderTest, ARenderOntoAVolumeThatGivesEveryFileItsPermissionsWritesEachStillOnce) {
    OutputSettings& settings = useLayout(3);
    settings.output = ToInt(OutputType::OutputPng);
    OnEveryFatVolume([&](const FatVolume& volume) {
        ForgetRenderedFiles();
        settings.file = volume.path() + "/frames.png";
        NamesMadeIn made(volume.path());
        ASSERT_TRUE(made.watching());
        CountingBoxes boxes;
        ScopedUiServices services(&boxes, nullptr, nullptr);
        RenderOutputPieces pieces;
        pieces.render = renderWhole;
        EXPECT_EQ(RenderOutput(nullptr, pieces), 1);
        EXPECT_TRUE(boxes.warnings.isEmpty()) << boxes.warnings.join('\n').toStdString();
        const std::vector<std::string> names = made.names();
        EXPECT_EQ(names.size(), 3u) << ::testing::PrintToString(names);
        for (const std::string& name : names) {
            EXPECT_TRUE(IsTemporaryName(name)) << name;
            EXPECT_EQ(name.find(".tmp."), std::string::npos) << name;
        }
    });
}

namespace unkept {
std::vector<std::string> stills;
void ChangeThem(const std::string& target) {
    if (std::find(stills.begin(), stills.end(), target) == stills.end()) return;
    EXPECT_TRUE(ChangeFirstByteOfFileMadeFor(target)) << target;
}
}  // namespace unkept

// Fifty stills rendered onto a USB stick's file system hold the bytes written on every kind of
// volume: those of the same render into a folder of the test's, byte for byte. Where a driver in
// user space gives back other bytes for two of them (changed behind the render here), the render
// fails naming one of them and why, and no still there holds other bytes than were written.
TEST_F(RealRenderTest, StillsOnAStickHoldTheBytesWrittenOrTheRenderNamesOneThatDoesNot) {
    useNoiseStills(50, 96, 72);
    OutputSettings& settings = Engine().CurrentLayout->settings;
    const auto still = stillIn;
    const auto stills = [](const std::string& folder) { return stillsIn(folder, 50); };
    CountingBoxes boxes;
    ScopedUiServices services(&boxes, nullptr, nullptr);
    RenderOutputPieces pieces;
    pieces.render = renderWhole;
    const std::vector<QByteArray> written = stillsRenderedLocally(pieces, 50);
    // More than the stream holds back until its file is complete.
    ASSERT_GT(written[18].size(), 8192);
    OnEveryFatVolume([&](const FatVolume& volume) {
        ForgetRenderedFiles();
        settings.file = volume.path() + "/frames.png";
        ASSERT_EQ(RenderOutput(nullptr, pieces), 1);
        EXPECT_EQ(stills(volume.path()), written);
        EXPECT_TRUE(boxes.errorTexts.isEmpty()) << boxes.errorTexts.join('\n').toStdString();
        if (!volume.userSpace()) return;

        unkept::stills = {still(volume.path(), 19), still(volume.path(), 37)};
        SetCompletionCallForTests(unkept::ChangeThem);
        const int rendered = RenderOutput(nullptr, pieces);
        SetCompletionCallForTests(nullptr);
        EXPECT_EQ(rendered, 0);
        QStringList told;
        for (const std::string& changed : unkept::stills)
            told << LookupText("ERR_FILE_WRITEFAIL") + QStringLiteral("\n\n") +
                        QFile::decodeName(changed.c_str()) + QStringLiteral("\n\nReason: ") +
                        LookupText("ERR_FILE_BYTESNOTKEPT");
        ASSERT_EQ(boxes.errorTexts.size(), 1);
        EXPECT_TRUE(told.contains(boxes.errorTexts.front()))
            << boxes.errorTexts.front().toStdString();
        boxes.errorTexts.clear();
        EXPECT_EQ(stills(volume.path()), written);
        EXPECT_TRUE(TemporaryFilesIn(volume.path()).empty());
    });
}

// A hundred small stills rendered into a folder on a USB stick: fusefat, removing a name whose
// entries run on from one of the folder's clusters into the next, writes them over whatever
// follows that cluster, which may be a still put in place before (names as short as these never
// run on). The render reads them all back once all are in place: either every still holds the
// bytes of the same render into a folder of the test's, or the render fails naming one that does
// not, and why.
TEST_F(RealRenderTest, StillsInAFolderOnAStickAreReadBackOnceAllAreInPlace) {
    useNoiseStills(99, 16, 12);
    OutputSettings& settings = Engine().CurrentLayout->settings;
    const auto still = stillIn;
    const auto stills = [](const std::string& folder) { return stillsIn(folder, 99); };
    CountingBoxes boxes;
    ScopedUiServices services(&boxes, nullptr, nullptr);
    RenderOutputPieces pieces;
    pieces.render = renderWhole;
    const std::vector<QByteArray> written = stillsRenderedLocally(pieces, 99);
    OnEveryFatVolume([&](const FatVolume& volume) {
        ForgetRenderedFiles();
        const std::string folder = volume.path() + "/stills";
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder.c_str())));
        settings.file = folder + "/frames.png";
        const int rendered = RenderOutput(nullptr, pieces);
        const std::vector<QByteArray> now = stills(folder);
        std::string differing;
        for (size_t at = 0; at < now.size(); ++at)
            if (now[at] != written[at]) differing += " " + std::to_string(at + 1);
        if (rendered == 1) {
            EXPECT_EQ(differing, "") << "stills that hold other bytes";
            EXPECT_TRUE(boxes.errorTexts.isEmpty()) << boxes.errorTexts.join('\n').toStdString();
            return;
        }
        ASSERT_EQ(boxes.errorTexts.size(), 1);
        const QString told = boxes.errorTexts.takeFirst();
        int named = 0;
        for (int number = 1; number <= 99; ++number) {
            const QString text = LookupText("ERR_FILE_WRITEFAIL") + QStringLiteral("\n\n") +
                                 QFile::decodeName(still(folder, number).c_str()) +
                                 QStringLiteral("\n\nReason: ") +
                                 LookupText("ERR_FILE_BYTESCHANGED");
            if (text == told) named = number;
        }
        ASSERT_NE(named, 0) << told.toStdString();
        EXPECT_NE(now[named - 1], written[named - 1]);
    });
}

// Two hundred stills rendered onto a 12 MiB FAT16 stick that fusefat serves, which they fill:
// into a folder that holds forty older stills of their names, which the user agreed to replace,
// and into a fresh folder. The render fails naming a still and the full disk. It puts its
// stills in place only once all are written, so every older still holds its bytes; none of the
// render's files is left, and the check of the stick finds it whole.
TEST_F(RealRenderTest, AStickThatFillsDuringARenderKeepsTheOlderStillsAndStaysWhole) {
    constexpr int Stills = 200;
    useNoiseStills(Stills, 256, 192);
    OutputSettings& settings = Engine().CurrentLayout->settings;
    for (const int older : {40, 0}) {
        SCOPED_TRACE(std::to_string(older) + " older stills");
        FatVolume volume(FatVolume::Kind::FuseFat, 12 << 20, 16);
        if (!volume.mounted()) GTEST_SKIP() << volume.reason();
        ForgetRenderedFiles();
        const QString folder = QFile::decodeName(volume.path().c_str()) + QStringLiteral("/stills");
        ASSERT_TRUE(QDir().mkpath(folder));
        settings.file = QFile::encodeName(folder).toStdString() + "/fr.png";
        const auto still = [&](int number) {
            return folder + QStringLiteral("/fr%1.png").arg(number, 3, 10, QLatin1Char('0'));
        };
        std::vector<QByteArray> kept;
        for (int number = 1; number <= older; ++number) {
            QByteArray bytes(6000 + number, '\0');
            for (qsizetype at = 0; at < bytes.size(); ++at)
                bytes[at] = static_cast<char>((at * 131 + number * 7) >> 3);
            ASSERT_TRUE(WriteAll(still(number), bytes));
            kept.push_back(bytes);
        }
        CountingBoxes boxes;
        boxes.answers = {MessageAnswer::Yes};
        ScopedUiServices services(&boxes, nullptr, nullptr);
        RenderOutputPieces pieces;
        pieces.render = renderWhole;
        EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
        EXPECT_EQ(boxes.questions.size(), older > 0 ? 1 : 0);
        // fusefat says EPERM where a write finds no room, which reads as a permission problem:
        // the user is told the stick is full.
        QStringList told;
        for (int number = 1; number <= Stills; ++number)
            told << LookupText("ERR_FILE_WRITEFAIL") + QStringLiteral("\n\n") + still(number) +
                        QStringLiteral("\n\nReason: ") +
                        QString::fromLocal8Bit(std::strerror(ENOSPC));
        ASSERT_EQ(boxes.errorTexts.size(), 1);
        EXPECT_TRUE(told.contains(boxes.errorTexts.front()))
            << boxes.errorTexts.front().toStdString();
        for (int number = 1; number <= older; ++number)
            EXPECT_EQ(ReadAll(still(number)), kept[number - 1]) << number;
        EXPECT_TRUE(TemporaryFilesIn(QFile::encodeName(folder).toStdString()).empty());
        EXPECT_EQ(volume.UnmountAndCheck(), "");
    }
}

// The stick whose driver ends as the still named takes its place.
FatVolume* g_endingVolume = nullptr;
std::string g_endAt;
void EndTheDriverAtTheStill(const std::string& target) {
    if (target == g_endAt && g_endingVolume != nullptr) g_endingVolume->KillDriver();
}

// fusefat killed (as a crash or a pulled stick ends it) while a render puts its stills in place
// over older ones: the render fails naming the still being put in place then and the system's
// reason, says that the older still of that name may be lost, and that the render's hidden files
// remain in the folder, which nothing can remove from a disk whose server has ended.
TEST_F(RealRenderTest, ADriverThatEndsWhileStillsArePlacedNamesTheStillAndTheFilesLeft) {
    constexpr int Stills = 30;
    useNoiseStills(Stills, 64, 48);
    FatVolume volume(FatVolume::Kind::FuseFat);
    if (!volume.mounted()) GTEST_SKIP() << volume.reason();
    const std::string folder = volume.path() + "/stills";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    for (int number = 1; number <= Stills; ++number)
        ASSERT_TRUE(WriteAll(QFile::decodeName(stillIn(folder, number).c_str()),
                             QByteArray(3000 + number, 'o')));
    Engine().CurrentLayout->settings.file = folder + "/frames.png";
    g_endingVolume = &volume;
    g_endAt = stillIn(folder, 12);
    SetPlacingCallForTests(EndTheDriverAtTheStill);
    CountingBoxes boxes;
    boxes.answers = {MessageAnswer::Yes};
    ScopedUiServices services(&boxes, nullptr, nullptr);
    RenderOutputPieces pieces;
    pieces.render = renderWhole;
    EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
    SetPlacingCallForTests(nullptr);
    g_endingVolume = nullptr;
    ASSERT_EQ(boxes.errorTexts.size(), 1);
    const QString error = boxes.errorTexts.front();
    const QString still = QFile::decodeName(g_endAt.c_str());
    EXPECT_TRUE(error.startsWith(LookupText("ERR_FILE_WRITEFAIL") + QStringLiteral("\n\n") + still +
                                 QStringLiteral("\n\n")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(LookupText("ERR_FILE_SERVERGONE_LOST").arg(still)))
        << error.toStdString();
    EXPECT_TRUE(error.contains(
        LookupText("ERR_FILE_SERVERGONE_LEFT").arg(QFile::decodeName(folder.c_str()))))
        << error.toStdString();
}

// The progress report at which the user's cancel arrives, while the render's files take their
// names or are read back.
std::string g_cancelAt;
int CancelAtTheReport(int /*value*/, const char* text) {
    return text != nullptr && text == g_cancelAt ? 0 : 1;
}

// A cancel once the files have begun to take their names takes none of them back: the render
// ends as cancelled, naming those in place, which count as this layout's own from then on; the
// older stills after them stay and are asked about. A cancel while they are read back from a
// stick ends it as cancelled too, not as a success, naming those not read back.
TEST_F(RealRenderTest, ACancelAfterFilesTookTheirNamesNamesThem) {
    OutputSettings& settings = useLayout(12);
    settings.output = ToInt(OutputType::OutputPng);
    CountingBoxes boxes;
    ScopedUiServices services(&boxes, nullptr, nullptr);
    RenderOutputPieces pieces;
    pieces.render = renderWhole;
    bool afterRender = false;
    pieces.afterRender = [&] { afterRender = true; };
    const auto clearBoxes = [&] {
        boxes.warnings.clear();
        boxes.questions.clear();
        boxes.answers.clear();
    };
    const EveryProgressReport everyReport;
    // Renders into the folder once (asking nothing), then again, cancelled at the report.
    const auto cancelledRender = [&](const std::string& folder, const std::string& report) {
        ForgetRenderedFiles();
        settings.file = folder + "/frames.png";
        EXPECT_EQ(RenderOutput(nullptr, pieces), 1);
        clearBoxes();
        boxes.answers = {MessageAnswer::Yes};
        afterRender = false;
        ForgetRenderedFiles();
        g_cancelAt = report;
        SetReportProgressCallback(CancelAtTheReport);
        EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
        SetReportProgressCallback(nullptr);
        EXPECT_FALSE(afterRender);
        EXPECT_TRUE(boxes.errorTexts.isEmpty()) << boxes.errorTexts.join('\n').toStdString();
    };
    const auto shown = [](const std::string& folder, int number) {
        return QFile::decodeName(stillIn(folder, number).c_str());
    };

    QTemporaryDir local;
    const std::string folder = QFile::encodeName(local.path()).toStdString();
    cancelledRender(folder, LookupText("_RENDERING_PLACING").toStdString() + "3/12");
    EXPECT_EQ(boxes.warnings,
              QStringList{LookupText("WARN_RENDER_CANCELLED_PLACED1") + shown(folder, 1) + '\n' +
                          shown(folder, 2) + LookupText("WARN_RENDER_CANCELLED_PLACED2")});
    clearBoxes();
    EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
    ASSERT_EQ(boxes.questions.size(), 1);
    EXPECT_TRUE(boxes.questions[0].startsWith(LookupText("Q_RENDER_REPLACEFILES1").arg(10)))
        << boxes.questions[0].toStdString();

    FatVolume volume(FatVolume::Kind::FuseFat);
    if (!volume.mounted()) GTEST_SKIP() << volume.reason();
    cancelledRender(volume.path(), LookupText("_RENDERING_CHECKING").toStdString() + "3/12");
    QStringList unchecked;
    for (int number = 3; number <= 7; ++number) unchecked << shown(volume.path(), number);
    EXPECT_EQ(boxes.warnings,
              QStringList{LookupText("WARN_RENDER_CANCELLED_UNCHECKED1") + unchecked.join('\n') +
                          LookupText("WARN_RENDER_CANCELLED_UNCHECKED_MORE").arg(5) +
                          LookupText("WARN_RENDER_CANCELLED_UNCHECKED2")});
}

// A render onto a share that refuses chmod ends with the stills' due permissions (a new file's,
// the umask's here). Where even a new file cannot have them (the share makes every new file
// private), the render says so at its end, naming each still and who can read it.
TEST_F(RealRenderTest, ARenderOnAShareThatRefusesChmodGetsItsDuePermissionsOrSaysSo) {
    OutputSettings& settings = useLayout(3);
    settings.output = ToInt(OutputType::OutputPng);
    const struct {
        std::vector<std::string> share;
        mode_t placed;
    } cases[] = {
        {{"--chmod-deny"}, 0644},
        {{"--chmod-ignore"}, 0644},
        {{"--chmod-deny", "--create-with-perms=go-rwx"}, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.share.back());
        QTemporaryDir folder;
        FuseView share(QFile::encodeName(folder.path()).toStdString(), c.share);
        if (!share.mounted()) GTEST_SKIP() << share.reason();
        settings.file = share.path() + "/frames.png";
        CountingBoxes boxes;
        ScopedUiServices services(&boxes, nullptr, nullptr);
        RenderOutputPieces pieces;
        pieces.render = renderWhole;
        const mode_t previous = ::umask(022);
        const int rendered = RenderOutput(nullptr, pieces);
        ::umask(previous);
        EXPECT_EQ(rendered, 1);
        QStringList stills;
        for (int n = 1; n <= 3; ++n) {
            const std::string path = share.path() + "/frames" + std::to_string(n) + ".png";
            struct stat info {};
            ASSERT_EQ(::stat(path.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, c.placed) << path;
            stills << QFile::decodeName(path.c_str()) + LookupText("WARN_PERMISSIONS_WHY_BITS") +
                          LookupText("WARN_PERMISSIONS_READERS")
                              .arg(LookupText("WARN_PERMISSIONS_YOU"));
        }
        EXPECT_EQ(boxes.warnings, c.placed == 0644
                                      ? QStringList()
                                      : QStringList{LookupText("WARN_PERMISSIONS1") +
                                                    stills.join(QStringLiteral("\n\n")) +
                                                    LookupText("WARN_PERMISSIONS2")});
    }
}

// A layout's save, a desktop entry and the sharing thumbnail replace a file one named user may
// read, and its group may not, keeping exactly that ACL, as getfacl reads it, and the tags and
// origin a file manager gave it, as getfattr reads them.
TEST_F(RealRenderTest, EverySaveKeepsTheWholeAclOfTheFileItReplaces) {
    useLayout(2);
    QTemporaryDir folder;
    const std::string dir = QFile::encodeName(folder.path()).toStdString() + "/";
    if (!SetAcl(dir, "u::rwx") || AclText(dir).empty()) GTEST_SKIP() << NoAclReason;
    const struct {
        const char* file;
        std::function<int(const char*)> write;
    } cases[] = {
        {"layout.tvl", [](const char* path) { return TheEngine().SaveLayoutAs(path); }},
        {"tavrolin.desktop",
         [](const char* path) { return TheEngine().WriteWholeFile(path, "[Desktop Entry]\n"); }},
        {"thumbnail.jpg", [](const char* path) { return TheEngine().MakeThumbnail(0, path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir + c.file;
        ASSERT_TRUE(WriteAll(QFile::decodeName(path.c_str()), "older"));
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        ASSERT_TRUE(SetAcl(path, "u:nobody:r,g::-,m::r"));
        if (!SetAttribute(path, "user.xdg.tags", "holiday") ||
            !SetAttribute(path, "user.xdg.origin.url", "https://example.org/a"))
            GTEST_SKIP() << NoAttributesReason;
        const std::string acl = AclText(path);
        const std::string attributes = AttributeText(path);
        EXPECT_EQ(c.write(path.c_str()), 0);
        EXPECT_EQ(AclText(path), acl);
        EXPECT_EQ(AttributeText(path), attributes);
        EXPECT_NE(attributes, "");
        EXPECT_NE(ReadAll(QFile::decodeName(path.c_str())), "older");
    }
}

// A link among the files a render replaces is followed only where the user (or root) made it:
// the question then names the file the link leads to, which is what the render replaces. A link
// that another user put there is named with its owner before anything is asked or rendered, and
// the file it leads to keeps its bytes.
TEST_F(RealRenderTest, TheQuestionNamesWhatALinkLeadsToAndAnotherUsersLinkIsRefused) {
    OutputSettings& settings = useLayout(3);
    QTemporaryDir folder;
    const auto path = [&](const QString& name) { return folder.filePath(name); };
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("private")));
    const QString mine = path(QStringLiteral("private/mine.png"));
    const QString secret = path(QStringLiteral("private/secret.png"));
    ASSERT_TRUE(WriteAll(mine, "my own picture"));
    ASSERT_TRUE(WriteAll(secret, "my secret picture"));
    ASSERT_TRUE(WriteAll(path(QStringLiteral("frames1.png")), "an older still"));
    ASSERT_TRUE(QFile::link(mine, path(QStringLiteral("frames2.png"))));
    settings.output = ToInt(OutputType::OutputPng);
    settings.file = QFile::encodeName(path(QStringLiteral("frames.png"))).toStdString();
    const QString throughLink =
        LookupText("Q_RENDER_OVERWRITE_LINK").arg(mine, path(QStringLiteral("frames2.png")));
    const QString question = LookupText("Q_RENDER_REPLACEFILES1").arg(2) +
                             path(QStringLiteral("frames1.png")) + QLatin1Char('\n') + throughLink +
                             LookupText("Q_RENDER_REPLACEFILES2");
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        CountingBoxes boxes;
        boxes.answers = {answer};
        ScopedUiServices services(&boxes, nullptr, nullptr);
        RenderOutputPieces pieces;
        pieces.render = renderWhole;
        EXPECT_EQ(RenderOutput(nullptr, pieces), answer == MessageAnswer::Yes ? 1 : 0);
        EXPECT_EQ(boxes.questions, QStringList{question});
        EXPECT_EQ(boxes.errors, 0);
    }
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("frames2.png"))).isSymLink());
    EXPECT_TRUE(ReadAll(mine).startsWith("\x89PNG"));

    const QString theirs = path(QStringLiteral("frames3.png"));
    ASSERT_TRUE(QFile::remove(theirs));
    if (!MakeOtherUsersLink(QFile::encodeName(secret).toStdString(),
                            QFile::encodeName(theirs).toStdString()))
        GTEST_SKIP() << NoOtherUserReason;
    const passwd* owner = ::getpwuid(OtherUserId());
    const QString ownerName =
        owner != nullptr ? QString::fromLocal8Bit(owner->pw_name) : QString::number(OtherUserId());
    CountingBoxes boxes;
    boxes.answers = {MessageAnswer::Yes};
    ScopedUiServices services(&boxes, nullptr, nullptr);
    RenderOutputPieces pieces;
    int renders = 0;
    pieces.render = [&](const RenderTarget& target) {
        ++renders;
        return renderWhole(target);
    };
    EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
    EXPECT_EQ(renders, 0);
    EXPECT_TRUE(boxes.questions.isEmpty());
    EXPECT_EQ(boxes.errorTexts,
              QStringList{LookupText("ERR_FILE_OPENFAIL") + QStringLiteral("\n\n") + theirs +
                          QStringLiteral("\n\n") + LookupText("ERR_PICTURE_LOADFAIL_REASON") +
                          LookupText("ERR_FILE_FOREIGNLINK").arg(ownerName)});
    EXPECT_EQ(ReadAll(secret), "my secret picture");
}

// Another member of a group folder moves the folder the output goes to away and puts in its
// place the user's own link to a folder of the user's: the question names the file that is
// really replaced there, beside the name as the layout gives it, for one file and for a still
// sequence alike; No leaves the user's files as they were.
TEST_F(RealRenderTest, AFolderOnTheWaySwappedForALinkIsNamedWhereItLeads) {
    OutputSettings& settings = useLayout(2);
    QTemporaryDir folder;
    const auto path = [&](const QString& name) { return folder.filePath(name); };
    QDir top(folder.path());
    ASSERT_TRUE(top.mkpath(QStringLiteral("proj/out")) && top.mkdir(QStringLiteral("private")));
    for (const char* name : {"movie.gif", "frames1.png", "frames2.png"})
        ASSERT_TRUE(WriteAll(path(QStringLiteral("private/") + QLatin1String(name)), "mine"));
    ASSERT_TRUE(top.rename(QStringLiteral("proj/out"), QStringLiteral("proj/old-out")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../private"), path(QStringLiteral("proj/out"))));
    const auto reached = [&](const char* name) {
        return LookupText("Q_RENDER_OVERWRITE_LINK")
            .arg(path(QStringLiteral("private/") + QLatin1String(name)),
                 path(QStringLiteral("proj/out/") + QLatin1String(name)));
    };
    const struct {
        OutputType type;
        const char* name;
        QString question;
    } cases[] = {
        {OutputType::OutputAnimatedGif, "movie.gif",
         LookupText("Q_RENDER_OVERWRITE1") + reached("movie.gif") +
             LookupText("Q_RENDER_OVERWRITE2")},
        {OutputType::OutputPng, "frames.png",
         LookupText("Q_RENDER_REPLACEFILES1").arg(2) + reached("frames1.png") + QLatin1Char('\n') +
             reached("frames2.png") + LookupText("Q_RENDER_REPLACEFILES2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.output = ToInt(c.type);
        settings.file = QFile::encodeName(path(QStringLiteral("proj/out/") + QLatin1String(c.name)))
                            .toStdString();
        CountingBoxes boxes;
        boxes.answers = {MessageAnswer::No};
        ScopedUiServices services(&boxes, nullptr, nullptr);
        RenderOutputPieces pieces;
        pieces.render = renderWhole;
        EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
        EXPECT_EQ(boxes.questions, QStringList{c.question});
    }
    for (const char* name : {"movie.gif", "frames1.png", "frames2.png"})
        EXPECT_EQ(ReadAll(path(QStringLiteral("private/") + QLatin1String(name))), "mine");
}

// Boxes that let another program act while a question is up, given its number from 0.
struct ActingBoxes : CountingBoxes {
    std::function<void(qsizetype)> whileAsked;
    MessageAnswer show(QWidget* parent, const QString& text, MessageKind kind,
                       MessageButtons buttons) override {
        if (kind == MessageKind::Question) whileAsked(questions.size());
        return CountingBoxes::show(parent, text, kind, buttons);
    }
};

// Another member of a group folder swaps the output folder and the user's own link to a private
// folder (rename with RENAME_EXCHANGE) around the questions of a layout that asks to be rendered
// as it opens. Both questions name what the one look that the render is held to found,
// and the render replaces nothing that question did not name: swapped back while the first
// question is up, the question names the private file behind the link (No keeps it); swapped for
// the link after the question named the group's file, the render fails naming the folder, and
// both files stay as they were.
TEST_F(RealRenderTest, TheReplaceQuestionIsWordedFromTheLookTheRenderIsHeldTo) {
    OutputSettings& settings = useLayout(2);
    const SharedProjectFolders project;
    ASSERT_TRUE(project.made());
    const auto path = [&](const char* name) { return QFile::decodeName(project.at(name).c_str()); };
    ASSERT_TRUE(WriteAll(path("proj/out/movie.gif"), "the group's"));
    ASSERT_TRUE(WriteAll(path("private/movie.gif"), "mine"));
    const auto swap = [&] { ASSERT_TRUE(project.swap()); };
    settings.output = ToInt(OutputType::OutputAnimatedGif);
    settings.file = QFile::encodeName(path("proj/out/movie.gif")).toStdString();
    RenderOutputPieces pieces;
    pieces.render = renderWhole;
    pieces.confirm = [](const RenderTarget& target, const std::vector<PlannedFile>& planned) {
        return ConfirmAutomaticRender(nullptr, target, planned);
    };
    {
        SCOPED_TRACE("swapped back while the layout asks to be rendered");
        ActingBoxes boxes;
        boxes.answers.push_back(MessageAnswer::Yes);  // and No to the next
        boxes.whileAsked = [&](qsizetype question) {
            if (question == 0) swap();
        };
        ScopedUiServices services(&boxes, nullptr, nullptr);
        swap();
        EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
        const QString reached = LookupText("Q_RENDER_OVERWRITE_LINK")
                                    .arg(path("private/movie.gif"), path("proj/out/movie.gif"));
        EXPECT_EQ(
            boxes.questions,
            (QStringList{
                LookupText("Q_RENDER_AUTOMATIC1") + reached + LookupText("Q_RENDER_AUTOMATIC2"),
                LookupText("Q_RENDER_OVERWRITE1") + reached + LookupText("Q_RENDER_OVERWRITE2")}));
    }
    {
        SCOPED_TRACE("swapped for the link after the question");
        ActingBoxes boxes;
        boxes.answers.assign(2, MessageAnswer::Yes);
        boxes.whileAsked = [&](qsizetype question) {
            if (question == 1) swap();
        };
        ScopedUiServices services(&boxes, nullptr, nullptr);
        EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
        swap();
        ASSERT_EQ(boxes.questions.size(), 2);
        EXPECT_EQ(boxes.questions[1], LookupText("Q_RENDER_OVERWRITE1") +
                                          path("proj/out/movie.gif") +
                                          LookupText("Q_RENDER_OVERWRITE2"));
        ASSERT_EQ(boxes.errorTexts.size(), 1);
        EXPECT_TRUE(boxes.errorTexts[0].endsWith(
            LookupText("ERR_FILE_FOLDERSWAPPED").arg(path("proj/out"))))
            << boxes.errorTexts[0].toStdString();
    }
    EXPECT_EQ(ReadAll(path("proj/out/movie.gif")), "the group's");
    EXPECT_EQ(ReadAll(path("private/movie.gif")), "mine");
    EXPECT_TRUE(QDir(path("private")).entryList(QDir::Files | QDir::Hidden) ==
                QStringList{QStringLiteral("movie.gif")});
}

// A name that ends in a slash names a folder, whether the layout holds it or the user types it in
// the save dialog, and whatever the output: the render says so in the system's words before it
// begins, and makes nothing, rather than writing under another name or failing for a folder
// that is not there.
TEST_F(RealRenderTest, ANameEndingInASlashIsRefusedAsAFolder) {
    OutputSettings& settings = useLayout(2);
    QTemporaryDir folder;
    const QString reason = QString::fromLocal8Bit(std::strerror(EISDIR));
    for (const OutputType type : {OutputType::OutputPng, OutputType::OutputAnimatedGif}) {
        for (const bool typed : {false, true}) {
            const QString name =
                folder.filePath(type == OutputType::OutputPng ? QStringLiteral("frames.png/")
                                                              : QStringLiteral("movie.gif/"));
            SCOPED_TRACE(name.toStdString() + (typed ? " typed" : " from the layout"));
            settings.output = ToInt(type);
            settings.file = typed ? std::string() : QFile::encodeName(name).toStdString();
            CountingBoxes boxes;
            ScriptedFileDialogs dialogs;
            dialogs.answers = {name};
            ScopedUiServices services(&boxes, &dialogs, nullptr);
            RenderOutputPieces pieces;
            int renders = 0;
            pieces.render = [&](const RenderTarget& target) {
                ++renders;
                return renderWhole(target);
            };
            EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
            EXPECT_EQ(renders, 0);
            EXPECT_EQ(boxes.errorTexts,
                      QStringList{LookupText("ERR_FILE_OPENFAIL") + QStringLiteral("\n\n") + name +
                                  QStringLiteral("\n\n") +
                                  LookupText("ERR_PICTURE_LOADFAIL_REASON") + reason});
            EXPECT_TRUE(QDir(folder.path())
                            .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        }
    }
}

// A file put under one of the render's names after the user was asked, while the render runs,
// is left as it is: the render writes the others and then names what it left.
TEST_F(RealRenderTest, AFileThatAppearsWhileTheRenderRunsIsLeftAndNamed) {
    OutputSettings& settings = useLayout(50);
    QTemporaryDir folder;
    const auto still = [&](int n) {
        return folder.filePath(QStringLiteral("frames%1.png").arg(n, 2, 10, QLatin1Char('0')));
    };
    settings.output = ToInt(OutputType::OutputPng);
    settings.file = QFile::encodeName(folder.filePath(QStringLiteral("frames.png"))).toStdString();
    CountingBoxes boxes;
    ScopedUiServices services(&boxes, nullptr, nullptr);
    RenderOutputPieces pieces;
    pieces.render = [&](const RenderTarget& target) {
        EXPECT_TRUE(WriteAll(still(7), "the user's"));
        return renderWhole(target);
    };
    EXPECT_EQ(RenderOutput(nullptr, pieces), 1);
    EXPECT_TRUE(boxes.questions.isEmpty());
    EXPECT_EQ(boxes.warnings, QStringList{LookupText("WARN_RENDER_KEPTFILES1") + still(7) +
                                          LookupText("WARN_RENDER_KEPTFILES2")});
    EXPECT_EQ(ReadAll(still(7)), "the user's");
    for (const int n : {1, 6, 8, 50}) EXPECT_TRUE(ReadAll(still(n)).startsWith("\x89PNG")) << n;
    EXPECT_FALSE(RenderedFiles().contains(still(7)));
    EXPECT_EQ(RenderedFiles().size(), 49);

    // It is not this layout's: the next render asks before replacing it.
    boxes.answers = {MessageAnswer::No};
    pieces.render = renderWhole;
    EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
    EXPECT_EQ(boxes.questions, QStringList{LookupText("Q_RENDER_OVERWRITE1") + still(7) +
                                           LookupText("Q_RENDER_OVERWRITE2")});
}

// A share that drops once the user was asked (its server gone): the render cannot tell what is
// under its names, so it fails naming the first one and the system's reason, and calls nothing
// "kept". So with an older still the user agreed to replace, and without.
TEST_F(RealRenderTest, AShareThatDropsAfterTheQuestionFailsTheRender) {
    OutputSettings& settings = useLayout(3);
    settings.output = ToInt(OutputType::OutputPng);
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older);
        QTemporaryDir folder;
        FuseView share(QFile::encodeName(folder.path()).toStdString());
        if (!share.mounted()) {
            GTEST_SKIP() << share.reason();
        }
        const QString view = QFile::decodeName(share.path().c_str());
        const QString still = view + QStringLiteral("/frames1.png");
        if (older) {
            ASSERT_TRUE(WriteAll(still, "my own picture"));
        }
        settings.file = share.path() + "/frames.png";
        CountingBoxes boxes;
        boxes.answers = {MessageAnswer::Yes};
        ScopedUiServices services(&boxes, nullptr, nullptr);
        RenderOutputPieces pieces;
        pieces.render = [&](const RenderTarget& target) {
            EXPECT_TRUE(share.Drop());
            return renderWhole(target);
        };
        EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
        EXPECT_EQ(boxes.questions.size(), older ? 1 : 0);
        EXPECT_TRUE(boxes.warnings.isEmpty());
        ASSERT_EQ(boxes.errorTexts.size(), 1);
        EXPECT_TRUE(boxes.errorTexts[0].contains(still)) << boxes.errorTexts[0].toStdString();
        EXPECT_TRUE(boxes.errorTexts[0].contains(QString::fromLocal8Bit(std::strerror(ENOTCONN))));
        EXPECT_EQ(ReadAll(folder.filePath(QStringLiteral("frames1.png"))),
                  older ? QByteArray("my own picture") : QByteArray());
    }
}

namespace moved_away {
// The folder the render writes into, behind the view.
std::string folder;
std::vector<std::string> readBack;
bool moved = false;
// What another member of the group does behind the view: moves the folder away, removes the
// file, or changes its bytes in place.
void (*meanwhile)(const std::string& file) = nullptr;
void MoveFolder(const std::string& /*file*/) {
    std::filesystem::rename(folder, folder + ".moved");
}
void Remove(const std::string& file) {
    std::filesystem::remove(folder + file.substr(file.rfind('/')));
}
void ChangeInPlace(const std::string& file) {
    std::FILE* stream = std::fopen((folder + file.substr(file.rfind('/'))).c_str(), "r+");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::fputc('#', stream), '#');
    std::fclose(stream);
}
// Once all the render's files are in place it reads each back again: as the first is read back
// the second time, the member does it.
void AsTheReadBackBegins(const std::string& file) {
    if (moved) return;
    if (std::find(readBack.begin(), readBack.end(), file) == readBack.end()) {
        readBack.push_back(file);
        return;
    }
    moved = true;
    meanwhile(file);
}
}  // namespace moved_away

// A render through a view (bindfs) whose folder another member of the group moves away behind it,
// or whose file they remove or change, once all the render's files have their names, as they are
// read back: the message is headed as a file that could not be read back, not one that could not
// be written, and names the file and why: for the folder, that the file was written in that
// folder but the folder was then moved away, never "No such file or directory".
TEST_F(RealRenderTest, AFileThatFailsItsReadBackOnceInPlaceIsToldAsNotReadBack) {
    OutputSettings& settings = useLayout(3);
    settings.output = ToInt(OutputType::OutputAnimatedGif);
    settings.makehtml = 0;
    QTemporaryDir top;
    ASSERT_TRUE(QDir(top.path()).mkpath(QStringLiteral("back")));
    FuseView share(QFile::encodeName(top.filePath(QStringLiteral("back"))).toStdString());
    if (!share.mounted()) GTEST_SKIP() << share.reason();
    moved_away::folder =
        QFile::encodeName(top.filePath(QStringLiteral("back/renders"))).toStdString();
    const QString folder = QFile::decodeName(share.path().c_str()) + QStringLiteral("/renders");
    settings.file = QFile::encodeName(folder).toStdString() + "/movie.gif";
    const struct {
        const char* name;
        void (*meanwhile)(const std::string& file);
        QString reason;
        // Where the file is then, behind the view, and how it begins.
        const char* left;
        const char* begins;
    } cases[] = {
        {"its folder moved away", moved_away::MoveFolder,
         LookupText("ERR_FILE_PLACEDFOLDERSWAPPED").arg(folder), "back/renders.moved/movie.gif",
         "GIF8"},
        {"removed", moved_away::Remove,
         QString::fromLocal8Bit(std::generic_category().message(ENOENT)), "back/renders/movie.gif",
         nullptr},
        {"changed in place", moved_away::ChangeInPlace, LookupText("ERR_FILE_BYTESCHANGED"),
         "back/renders/movie.gif", "#IF8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(top.filePath(QStringLiteral("back/renders.moved"))).removeRecursively();
        QDir(top.filePath(QStringLiteral("back/renders"))).removeRecursively();
        ASSERT_TRUE(QDir(top.path()).mkpath(QStringLiteral("back/renders")));
        moved_away::readBack.clear();
        moved_away::moved = false;
        moved_away::meanwhile = c.meanwhile;
        CountingBoxes boxes;
        ScopedUiServices services(&boxes, nullptr, nullptr);
        RenderOutputPieces pieces;
        pieces.render = renderWhole;
        SetReadBackCallForTests(moved_away::AsTheReadBackBegins);
        EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
        SetReadBackCallForTests(nullptr);
        EXPECT_TRUE(moved_away::moved);
        EXPECT_EQ(boxes.errorTexts,
                  QStringList{LookupText("ERR_FILE_READBACKFAIL") + QStringLiteral("\n\n") +
                              folder + QStringLiteral("/movie.gif\n\n") +
                              LookupText("ERR_PICTURE_LOADFAIL_REASON") + c.reason});
        const QString left = top.filePath(QLatin1String(c.left));
        if (c.begins != nullptr) {
            EXPECT_TRUE(ReadAll(left).startsWith(c.begins)) << left.toStdString();
        } else {
            EXPECT_FALSE(QFileInfo::exists(left)) << left.toStdString();
        }
    }
}

// What the user agreed to before a render goes with that render: one that never reached the
// engine leaves nothing that a later render (a sharing render into its own new file) would meet.
TEST_F(RealRenderTest, AnAgreementNoRenderTookIsDropped) {
    OutputSettings& settings = useLayout(3);
    QTemporaryDir folder;
    settings.output = ToInt(OutputType::OutputPng);
    settings.file = QFile::encodeName(folder.filePath(QStringLiteral("frames.png"))).toStdString();
    CountingBoxes boxes;
    ScopedUiServices services(&boxes, nullptr, nullptr);
    RenderOutputPieces pieces;
    pieces.render = [](const RenderTarget&) { return int{EngineResult::Cancelled}; };
    EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
    QString shared;
    EXPECT_EQ(RenderTemporaryOutput(nullptr, ToInt(OutputType::OutputPng), "", &shared), 1);
    EXPECT_TRUE(ReadAll(shared).startsWith("\x89PNG"));
    EXPECT_TRUE(boxes.warnings.isEmpty());
    RemoveTemporaryRenderFolder();
}

// A name of megabytes from a layout is named by its start and its end, the folder it is
// relative to included: a message box lays out the whole of a long name for minutes.
TEST_F(RealRenderTest, AnOverlongNameIsShownShortened) {
    OutputSettings& settings = useLayout(2);
    settings.output = ToInt(OutputType::OutputAnimatedGif);
    const std::string name = "start-" + std::string(4 << 20, 'x') + "-end.gif";
    settings.file = name;
    CountingBoxes boxes;
    boxes.answers = {MessageAnswer::Yes};
    ScopedUiServices services(&boxes, nullptr, nullptr);
    RenderOutputPieces pieces;
    pieces.render = renderWhole;
    pieces.confirm = [](const RenderTarget& target, const std::vector<PlannedFile>& planned) {
        return ConfirmAutomaticRender(nullptr, target, planned);
    };
    EXPECT_EQ(RenderOutput(nullptr, pieces), 0);
    ASSERT_EQ(boxes.questions.size(), 1);
    ASSERT_EQ(boxes.errorTexts.size(), 1);
    for (const QString& text : {boxes.questions[0], boxes.errorTexts[0]}) {
        EXPECT_LT(text.size(), 1000);
        EXPECT_TRUE(text.contains(QDir::currentPath() + QStringLiteral("/start-xxx")));
        EXPECT_TRUE(text.contains(QStringLiteral("xxx-end.gif")));
    }
    EXPECT_TRUE(boxes.errorTexts[0].contains(QString::fromLocal8Bit(std::strerror(ENAMETOOLONG))));
}

TEST(RenderTemporaryOutput, MoviesAndStillsGoTheirWaysIntoNewFilesWithoutAfterRender) {
    FakeEngineApi engine;
    ScopedEngineApi scopedEngine(engine);
    CountingBoxes boxes;
    ScopedUiServices services(&boxes, nullptr, nullptr);
    std::vector<int> movies, stills;
    QStringList files;
    TemporaryRenderPieces pieces;
    int result = 0;
    pieces.movie = [&](const RenderTarget& target) {
        movies.push_back(target.type);
        files << QFile::decodeName(target.file);
        EXPECT_EQ(target.codec, "mpeg4|75|0|0");
        return result;
    };
    pieces.still = [&](const RenderTarget& target) {
        stills.push_back(target.type);
        files << QFile::decodeName(target.file);
        return result;
    };
    QString first, second, third;
    EXPECT_EQ(RenderTemporaryOutput(nullptr, 1, "mpeg4|75|0|0", &first, pieces), 1);
    pieces.movie = [&](const RenderTarget& target) {
        movies.push_back(target.type);
        files << QFile::decodeName(target.file);
        return result;
    };
    EXPECT_EQ(RenderTemporaryOutput(nullptr, 5, "", &second, pieces), 1);
    EXPECT_EQ(RenderTemporaryOutput(nullptr, 6, "", &third, pieces), 1);
    EXPECT_EQ(movies, (std::vector<int>{1, 5}));
    EXPECT_EQ(stills, (std::vector<int>{6}));
    EXPECT_EQ(files, (QStringList{first, second, third}));
    for (const QString& path : files) {
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(TemporaryRenderFolder()).absolutePath());
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("Tav")));
    }
    EXPECT_NE(first, second);
    result = -2;
    EXPECT_EQ(RenderTemporaryOutput(nullptr, 4, "", &first, pieces), 0);
    EXPECT_EQ(boxes.errors, 0);
    result = 104;
    EXPECT_EQ(RenderTemporaryOutput(nullptr, 7, "", &first, pieces), 0);
    EXPECT_EQ(boxes.errors, 1);
    RemoveTemporaryRenderFolder();
}

// The layout's output settings: an animated GIF into a file of a folder of the test's.
struct GifInFolder : FixedSource {
    std::string file;
    int outputType() override { return ToInt(OutputType::OutputAnimatedGif); }
    std::string outputTypeFilter(int) override { return "GIF|*.gif|"; }
    std::string outputFile() override { return file; }
};

// A layout whose second photo is missing, as on a disk that is not plugged in: every way a
// render begins (the whole timeline, one frame, the render the layout asks for, a sharing
// render) first names the photo that is not loaded. No, the default, renders nothing; Yes
// goes on to the render.
TEST(RenderOutput, APictureThatIsNotLoadedIsNamedBeforeEveryRender) {
    EngineSession session;
    LoadLanguageText(BuiltInLanguageText());
    // Opening a layout makes its folder the current one.
    const QString startFolder = QDir::currentPath();
    QTemporaryDir folder;
    WriteTestPng(QFile::encodeName(folder.filePath("here.png")).toStdString(), 32, 24);
    const QString layout = folder.filePath("photos.tvl");
    ASSERT_TRUE(WriteAll(layout,
                         "<?xml version=\"1.0\"?><ilos_tavrolin_layout><options><size width=\"32\" "
                         "height=\"24\"/></options><morphs><morph pic1=\"here.png\" "
                         "pic2=\"gone.jpg\"/></morphs></ilos_tavrolin_layout>"));
    ASSERT_EQ(OpenLayout(QFile::encodeName(layout).constData()), EngineResult::Ok);
    GifInFolder source;
    source.file = QFile::encodeName(folder.filePath("out.gif")).toStdString();
    int renders = 0;
    auto count = [&](const RenderTarget&) {
        ++renders;
        return 0;
    };
    const struct {
        const char* name;
        std::function<int()> render;
    } entries[] = {
        {"render timeline",
         [&] {
             RenderOutputPieces pieces;
             pieces.source = &source;
             pieces.render = count;
             return RenderOutput(nullptr, pieces);
         }},
        {"render frame",
         [&] {
             RenderOutputPieces pieces;
             pieces.source = &source;
             pieces.render = count;
             return RenderFrameOutput(nullptr, 0, pieces);
         }},
        {"automatic render",
         [&] {
             RenderOutputPieces pieces;
             pieces.source = &source;
             pieces.render = count;
             pieces.confirm = [](const RenderTarget& target,
                                 const std::vector<PlannedFile>& planned) {
                 return ConfirmAutomaticRender(nullptr, target, planned);
             };
             return RenderOutput(nullptr, pieces);
         }},
        {"sharing render",
         [&] {
             QString path;
             return RenderTemporaryOutput(nullptr, ToInt(OutputType::OutputAnimatedGif), "", &path,
                                          TemporaryRenderPieces{count, count});
         }},
    };
    for (const auto& entry : entries) {
        for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
            CountingBoxes boxes;
            boxes.answers = {answer, MessageAnswer::Yes};
            ScopedUiServices services(&boxes, nullptr, nullptr);
            renders = 0;
            const bool rendered = entry.render() == 1;
            EXPECT_EQ(rendered, answer == MessageAnswer::Yes) << entry.name;
            EXPECT_EQ(renders, rendered ? 1 : 0) << entry.name;
            ASSERT_FALSE(boxes.questions.isEmpty()) << entry.name;
            const QString& question = boxes.questions.front();
            EXPECT_TRUE(question.startsWith(LookupText("Q_RENDER_UNLOADED1"))) << entry.name;
            EXPECT_TRUE(question.contains(QStringLiteral("gone.jpg"))) << entry.name;
            EXPECT_FALSE(question.contains(QStringLiteral("here.png"))) << entry.name;
            EXPECT_EQ(boxes.questionButtons.front(), MessageButtons::YesNo) << entry.name;
            if (answer == MessageAnswer::No) {
                EXPECT_EQ(boxes.questions.size(), 1) << entry.name;
            }
        }
    }
    RemoveTemporaryRenderFolder();
    CloseLayout();
    QDir::setCurrent(startFolder);
}

TEST(RunAfterRender, OpensFilesTellsWindowsPerFileAndClosesLast) {
    AfterRenderState state;
    state.files = {"/o/a0001.png", "/o/a0002.png"};
    state.messages = {{1, 10, 74, 5}, {2, 11, 16, 0}, {1, 12, 1024, 0}};
    std::vector<std::string> log;
    AfterRenderActions actions;
    actions.openFile = [&](const QByteArray& f) { log.push_back("open " + f.toStdString()); };
    actions.tellWindow = [&](const LayoutControlMessage& m, const QString& f) {
        log.push_back("tell " + std::to_string(m.window) + " " + f.toStdString());
    };
    actions.close = [&] { log.push_back("close"); };
    RunAfterRender(state, actions);
    EXPECT_EQ(log, (std::vector<std::string>{"tell 10 /o/a0001.png", "tell 10 /o/a0002.png",
                                             "tell 12 /o/a0001.png", "tell 12 /o/a0002.png"}));
    log.clear();
    state.openAfterRender = true;
    state.closeAfterRender = true;
    state.messages.clear();
    RunAfterRender(state, actions);
    EXPECT_EQ(log, (std::vector<std::string>{"open /o/a0001.png", "open /o/a0002.png", "close"}));
}

TEST(TemporaryRenderFolder, IsOnePrivateFolderPerProcessAndGoesAway) {
    const QString folder = TemporaryRenderFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(TemporaryRenderFolder(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    QFile file(folder + QStringLiteral("/Tav1.gif"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    RemoveTemporaryRenderFolder();
    EXPECT_FALSE(QFileInfo::exists(folder));
    const QString next = TemporaryRenderFolder();
    EXPECT_NE(next, folder);
    RemoveTemporaryRenderFolder();
}

// Dates the entry (not a link's target) an hour back, as a folder a killed copy left.
bool MakeOld(const QString& path) {
    timespec times[2] = {};
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - 3600;
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) ==
           0;
}

// Another copy of the program that has made its render folder in the temporary folder: killed
// then as kill -9 would, or running until the object goes.
class OtherCopy {
public:
    explicit OtherCopy(bool killed) {
        int ends[2];
        if (::pipe(ends) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            const QByteArray path = QFile::encodeName(TemporaryRenderFolder()) + '\n';
            if (::write(ends[1], path.constData(), static_cast<size_t>(path.size())) < 0)
                ::_exit(1);
            if (killed) ::raise(SIGKILL);
            for (;;) ::pause();
        }
        ::close(ends[1]);
        QByteArray path;
        char c = 0;
        while (m_pid > 0 && ::read(ends[0], &c, 1) == 1 && c != '\n') path += c;
        ::close(ends[0]);
        m_folder = QFile::decodeName(path);
        if (killed) stop();
    }
    ~OtherCopy() { stop(); }
    OtherCopy(const OtherCopy&) = delete;
    OtherCopy& operator=(const OtherCopy&) = delete;

    const QString& folder() const { return m_folder; }

private:
    void stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    pid_t m_pid = -1;
    QString m_folder;
};

// A sharing render removes the render folders that killed copies left in the temporary folder,
// and nothing that may still be in use or is not surely one of them.
TEST(TemporaryRenderFolder, ASharingRenderRemovesWhatKilledCopiesLeft) {
    RemoveTemporaryRenderFolder();
    QTemporaryDir scratch, elsewhere;
    const ScopedEnvironmentVariable temporary("TMPDIR",
                                              QFile::encodeName(scratch.path()).toStdString());
    const QDir temp(scratch.path());
    const auto killedCopys = [] {
        const QString path = OtherCopy(true).folder();
        QDir().mkpath(path + QStringLiteral("/inner"));
        QFile(path + QStringLiteral("/Tav1a2b.tmp")).open(QIODevice::WriteOnly);
        return path;
    };
    const auto renamedTo = [&](const char* name) {
        const QString path = temp.filePath(QString::fromLatin1(name));
        return QDir().rename(killedCopys(), path) ? path : QString();
    };
    const OtherCopy running(false);
    struct Case {
        const char* what;
        std::function<QString()> make;  // the folder; empty when it could not be made
        bool old;                       // last changed an hour ago
        bool removed;
        bool asRoot = false;  // only a privileged process can make it
    };
    const Case cases[] = {
        {"a killed copy's", killedCopys, true, true},
        {"a running copy's", [&] { return running.folder(); }, true, false},
        {"one a killed copy just made", killedCopys, false, false},
        {"another user's",
         [&] {
             const QString path = killedCopys();
             return ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0 ? path
                                                                                    : QString();
         },
         true, false, true},
        {"one open to others",
         [&] {
             const QString path = killedCopys();
             return ::chmod(QFile::encodeName(path).constData(), 0755) == 0 ? path : QString();
         },
         true, false},
        {"the user's own folder of that name",
         [&] {
             const QString path = temp.filePath(QStringLiteral("tavrolin-render-photos"));
             QDir().mkpath(path + QStringLiteral("/inner"));
             QFile(path + QStringLiteral("/holiday.jpg")).open(QIODevice::WriteOnly);
             return ::chmod(QFile::encodeName(path).constData(), 0700) == 0 ? path : QString();
         },
         true, false},
        {"a longer name", [&] { return renamedTo("tavrolin-render-Longer1"); }, true, false},
        {"another program's", [&] { return renamedTo("other-render-Ab12Cd"); }, true, false},
    };
    std::vector<std::pair<const Case*, QString>> made;
    for (const Case& c : cases) {
        if (c.asRoot && ::geteuid() != 0) continue;
        const QString path = c.make();
        ASSERT_FALSE(path.isEmpty()) << c.what;
        made.emplace_back(&c, path);
    }
    for (const auto& [c, path] : made) {
        if (c->old) {
            ASSERT_TRUE(MakeOld(path)) << c->what;
        }
    }
    // A link of that name to the user's own folder, and a file of that name.
    QFile(elsewhere.filePath(QStringLiteral("keep"))).open(QIODevice::WriteOnly);
    const QString link = temp.filePath(QStringLiteral("tavrolin-render-Link01"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), link));
    ASSERT_TRUE(MakeOld(link));
    const QString file = temp.filePath(QStringLiteral("tavrolin-render-File01"));
    QFile(file).open(QIODevice::WriteOnly);
    ASSERT_TRUE(MakeOld(file));

    const QString rendered = CreateTemporaryRenderFile();
    EXPECT_TRUE(rendered.startsWith(scratch.path())) << rendered.toStdString();
    for (const auto& [c, path] : made) {
        SCOPED_TRACE(c->what);
        EXPECT_NE(QFileInfo::exists(path), c->removed);
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("keep"))));
    EXPECT_TRUE(QFileInfo(file).isFile());
    // This copy's own folder is held while it renders: the next sweep leaves it.
    const QString own = TemporaryRenderFolder();
    ASSERT_TRUE(MakeOld(own));
    EXPECT_EQ(TemporaryRenderFolder(), own);
    EXPECT_TRUE(QFileInfo(rendered).isFile());
    RemoveTemporaryRenderFolder();
    EXPECT_FALSE(QFileInfo::exists(own));
}

// A render folder that could not be made is tried again at the next render, not given up on
// for the rest of the session.
TEST(TemporaryRenderFolder, IsTriedAgainAfterAFailure) {
    RemoveTemporaryRenderFolder();
    FaultFolder scratch;
    const ScopedEnvironmentVariable temporary("TMPDIR", scratch.path());
    {
        ReadOnlyFolder readOnly(scratch);
        if (!readOnly.active()) GTEST_SKIP() << "no way to make a folder read-only here";
        EXPECT_TRUE(TemporaryRenderFolder().isEmpty());
    }
    const QString folder = TemporaryRenderFolder();
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_TRUE(folder.startsWith(QFile::decodeName(scratch.path().c_str())));
    RemoveTemporaryRenderFolder();
}

}  // namespace
