#include "app/render/render_target.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/render/render_output.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_globals.h"
#include "engine/model/output_settings.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "media/movie_callbacks.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"
#include "tests/support/whole_file.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/services/ui_services.h"
#include "ui/text/text_helpers.h"

namespace {

struct FakeSource : RenderTargetSource {
    int type = 0;
    std::string file;
    std::string codec;
    std::vector<int> askedFilters;
    int outputType() override { return type; }
    std::string outputTypeFilter(int t) override {
        askedFilters.push_back(t);
        return t == 0 ? "Compressed AVI|*.avi|AVI|*.avi|GIF|*.gif|" : "One|*.x|";
    }
    std::vector<int> outputTypes(int t) override {
        return t == 0 ? std::vector<int>{1, 2, 4} : std::vector<int>{t};
    }
    std::string outputFile() override { return file; }
    std::string outputCodec() override { return codec; }
};

struct ScriptedChooser : FileDialogs {
    FileDialogChoice answer;
    int asked = 0;
    FileDialogRequest last;
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    FileDialogChoice saveFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    FileDialogChoice choose(QWidget*, const FileDialogRequest& request) override {
        ++asked;
        last = request;
        return answer;
    }
};

TEST(AskRenderTarget, SettlesTypeFileAndCodecAsTheLayoutLeavesThem) {
    struct Case {
        const char* name;
        int type;
        const char* layoutFile;
        const char* layoutCodec;
        QString chosenPath;  // empty: the dialog is cancelled
        int chosenFilter;
        int codecAnswer;  // -1 no codec dialog expected, 0 cancel, 1 OK
        bool settled;
        int dialogs;
        int finalType;
        QString finalFile;
        const char* finalCodec;
    };
    const Case cases[] = {
        // "Ask" ignores the layout's file and lets the chosen filter pick the type.
        {"ask", 0, "/l/keep.avi", "", "/o/a.gif", 3, -1, true, 1, 4, "/o/a.gif", ""},
        {"ask cancelled", 0, "", "", "", 0, -1, false, 1, 0, "", ""},
        // A fixed type with a file renders without a dialog.
        {"fixed with file", 2, "/l/m.avi", "", "", 0, -1, true, 0, 2, "/l/m.avi", ""},
        // A name relative to the layout's folder, the current one, is rendered with it.
        {"fixed with relative file", 2, "out/m.avi", "", "", 0, -1, true, 0, 2,
         QDir::currentPath() + "/out/m.avi", ""},
        {"fixed without file", 2, "", "", "/o/b.avi", 1, -1, true, 1, 2, "/o/b.avi", ""},
        // Compressed AVI asks for the codec only when the layout has none.
        {"codec stored", 1, "/l/c.avi", "mpeg4|0|75|0", "", 0, -1, true, 0, 1, "/l/c.avi",
         "mpeg4|0|75|0"},
        {"codec asked", 1, "/l/c.avi", "", "", 0, 1, true, 0, 1, "/l/c.avi", "ffv1|0|100|0"},
        {"codec cancelled", 1, "/l/c.avi", "", "", 0, 0, false, 0, 1, "/l/c.avi", ""},
        {"ask then codec", 0, "", "", "/o/z.avi", 1, 1, true, 1, 1, "/o/z.avi", "ffv1|0|100|0"},
        // A typed extension of another type renders that type, whichever entry was left.
        {"typed gif", 0, "", "", "/o/typed-name.gif", 1, -1, true, 1, 4, "/o/typed-name.gif", ""},
        {"fixed, typed gif", 2, "", "", "/o/b.gif", 1, -1, true, 1, 4, "/o/b.gif", ""},
        // A typed name that no type writes, or none at all, gets the type's extension.
        {"typed mp4", 0, "", "", "/o/movie.mp4", 1, 1, true, 1, 1, "/o/movie.mp4.avi",
         "ffv1|0|100|0"},
        {"typed without extension", 2, "", "", "/o/clip", 1, -1, true, 1, 2, "/o/clip.avi", ""},
    };
    for (const Case& c : cases) {
        FakeSource source;
        source.type = c.type;
        source.file = c.layoutFile;
        source.codec = c.layoutCodec;
        ScriptedChooser dialogs;
        dialogs.answer.path = c.chosenPath;
        dialogs.answer.filterIndex = c.chosenPath.isEmpty() ? 0 : c.chosenFilter;
        ScopedUiServices services(nullptr, &dialogs, nullptr);
        int codecAsked = 0;
        const CodecChooser chooser = [&](std::string* codec) {
            ++codecAsked;
            if (c.codecAnswer != 1) return false;
            *codec = "ffv1|0|100|0";
            return true;
        };
        RenderTarget target;
        EXPECT_EQ(AskRenderTarget(nullptr, source, chooser, &target), c.settled) << c.name;
        EXPECT_EQ(dialogs.asked, c.dialogs) << c.name;
        EXPECT_EQ(codecAsked, c.codecAnswer < 0 ? 0 : 1) << c.name;
        if (dialogs.asked > 0) {
            EXPECT_TRUE(dialogs.last.save) << c.name;
            EXPECT_TRUE(dialogs.last.overwritePrompt) << c.name;
            ASSERT_FALSE(source.askedFilters.empty()) << c.name;
            EXPECT_EQ(source.askedFilters.front(), c.type) << c.name;
        }
        if (!c.settled) continue;
        EXPECT_EQ(target.type, c.finalType) << c.name;
        EXPECT_EQ(QFile::decodeName(target.file), c.finalFile) << c.name;
        EXPECT_EQ(target.codec, c.finalCodec) << c.name;
    }
}

// The layout's output name, as the layout's picture names, is taken from the layout's folder as
// the system names it, whatever its bytes; an untitled layout's from the current folder.
TEST(AskRenderTarget, ARelativeNameIsTakenFromTheLayoutsFolderAsBytes) {
    const QByteArray current = QFile::encodeName(QDir::currentPath());
    const struct {
        const char* layout;
        const char* file;
        QByteArray path;
    } cases[] = {
        {"/home/u/caf\xe9/plan.tvl", "auto.gif", "/home/u/caf\xe9/auto.gif"},
        {"/home/u/caf\xe9/plan.tvl", "out/../auto.gif", "/home/u/caf\xe9/out/../auto.gif"},
        {"/home/u/caf\xe9/plan.tvl", "/tmp/x\xff.gif", "/tmp/x\xff.gif"},
        {"/plan.tvl", "auto.gif", "/auto.gif"},
        {"", "auto.gif", current + "/auto.gif"},
    };
    for (const auto& c : cases) {
        FakeEngineApi engine;
        engine.layoutPath = c.layout;
        ScopedEngineApi scope(engine);
        FakeSource source;
        source.type = 2;
        source.file = c.file;
        RenderTarget target;
        ASSERT_TRUE(AskRenderTarget(nullptr, source, {}, &target));
        EXPECT_EQ(target.file, c.path) << c.layout << " " << c.file;
        EXPECT_TRUE(target.fileFromLayout);
    }
}

TEST(TypeForTypedName, AnExtensionOfAnOfferedTypePicksItAndTheTwoAvisKeepTheChosenOne) {
    EngineSession engine;
    LoadLanguageText(BuiltInLanguageText());
    auto type = [](OutputType t) { return ToInt(t); };
    const struct {
        const char* name;
        OutputType chosen;
        OutputType renders;
    } cases[] = {
        {"/o/typed-name.gif", OutputType::OutputAvi, OutputType::OutputAnimatedGif},
        {"/o/SHOUT.GIF", OutputType::OutputAvi, OutputType::OutputAnimatedGif},
        {"/o/m.swf", OutputType::OutputAnimatedGif, OutputType::OutputSwf},
        {"/o/s.png", OutputType::OutputUncompressedAvi, OutputType::OutputPng},
        {"/o/s.jpg", OutputType::OutputAvi, OutputType::OutputJpeg},
        {"/o/s.jpeg", OutputType::OutputAvi, OutputType::OutputJpeg},
        {"/o/s.tif", OutputType::OutputAvi, OutputType::OutputTiff},
        {"/o/s.tiff", OutputType::OutputPng, OutputType::OutputTiff},
        {"/o/s.bmp", OutputType::OutputAvi, OutputType::OutputBmp},
        {"/o/s.tga", OutputType::OutputAvi, OutputType::OutputTga},
        {"/o/s.xpm", OutputType::OutputAvi, OutputType::OutputXpm},
        // Both AVIs write .avi: the chosen one stays; from another type, compressed AVI.
        {"/o/raw.avi", OutputType::OutputUncompressedAvi, OutputType::OutputUncompressedAvi},
        {"/o/small.avi", OutputType::OutputAvi, OutputType::OutputAvi},
        {"/o/anim.avi", OutputType::OutputAnimatedGif, OutputType::OutputAvi},
        // Names that no offered type writes keep the chosen entry.
        {"/o/clip.mp4", OutputType::OutputAnimatedGif, OutputType::OutputAnimatedGif},
        {"/o/clip.mov", OutputType::OutputPng, OutputType::OutputPng},
        {"/o/no-extension", OutputType::OutputSwf, OutputType::OutputSwf},
        {"/o/clip.gif.part", OutputType::OutputAvi, OutputType::OutputAvi},
        {"/o.gif/clip", OutputType::OutputAvi, OutputType::OutputAvi},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            TypeForTypedName(LayoutRenderTargetSource(), QString::fromUtf8(c.name), type(c.chosen)),
            type(c.renders))
            << c.name;
    }
}

TEST(NameWithTypeExtension, ANameGetsTheExtensionOfTheTypeItRendersUnlessItHasIt) {
    EngineSession engine;
    LoadLanguageText(BuiltInLanguageText());
    const struct {
        const char* name;
        OutputType type;
        const char* named;
    } cases[] = {
        {"/o/movie.mp4", OutputType::OutputAvi, "/o/movie.mp4.avi"},
        {"/o/movie.mp4", OutputType::OutputUncompressedAvi, "/o/movie.mp4.avi"},
        {"/o/clip", OutputType::OutputSwf, "/o/clip.swf"},
        {"/o/frames", OutputType::OutputPng, "/o/frames.png"},
        {"/o/dot.", OutputType::OutputAnimatedGif, "/o/dot.gif"},
        {"/o/clip.gif.part", OutputType::OutputAvi, "/o/clip.gif.part.avi"},
        {"/o.gif/clip", OutputType::OutputAvi, "/o.gif/clip.avi"},
        // Names that already say what the file holds stay as typed.
        {"/o/raw.avi", OutputType::OutputUncompressedAvi, "/o/raw.avi"},
        {"/o/SHOUT.GIF", OutputType::OutputAnimatedGif, "/o/SHOUT.GIF"},
        {"/o/shot.jpeg", OutputType::OutputJpeg, "/o/shot.jpeg"},
        {"/o/scan.tiff", OutputType::OutputTiff, "/o/scan.tiff"},
        {"/o/s.xpm", OutputType::OutputXpm, "/o/s.xpm"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameWithTypeExtension(LayoutRenderTargetSource(), QString::fromUtf8(c.name),
                                        ToInt(c.type)),
                  QString::fromUtf8(c.named))
            << c.name;
    }
}

// Answers each question in turn and notes its text.
struct AnsweringBoxes : MessageBoxes {
    QStringList questions;
    MessageAnswer answer = MessageAnswer::No;
    MessageAnswer show(QWidget*, const QString& text, MessageKind, MessageButtons) override {
        questions << text;
        return answer;
    }
};

// What ffprobe takes the file for by its content ("png_pipe", "gif", "swf"); a movie of
// bitmaps has no stream ffprobe decodes, so its word on the format is read from its log.
QString ProbedFormat(const QString& file) {
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("debug"), file});
    probe.waitForFinished();
    const QRegularExpression format(QStringLiteral("Format (\\w+) probed"));
    return format.match(QString::fromUtf8(probe.readAllStandardError())).captured(1);
}

TEST(RenderFrameOutput, ATypedNameRendersTheTypeItsExtensionNamesAndTheDialogSaysRenderFrame) {
    EngineSession engine;
    LoadLanguageText(BuiltInLanguageText());
    LayoutBuilder builder(64, 48);
    builder.AddMorph().AddBitmap(0, 64, 48).AddBitmap(1, 64, 48);
    Engine().CurrentLayout = builder.Build();
    QTemporaryDir folder;
    // The dialog's first entry is compressed AVI; its codec dialog is cancelled, so an AVI
    // would not even be written.
    const struct {
        const char* name;
        const char* probed;  // null: ffprobe cannot tell the format by content
        FREE_IMAGE_FORMAT read;
    } cases[] = {
        {"typed-name.gif", "gif", FIF_GIF},        {"typed-name.swf", "swf", FIF_UNKNOWN},
        {"typed-name.png", "png_pipe", FIF_PNG},   {"typed-name.jpg", "jpeg_pipe", FIF_JPEG},
        {"typed-name.tif", "tiff_pipe", FIF_TIFF}, {"typed-name.bmp", "bmp_pipe", FIF_BMP},
        {"typed-name.tga", nullptr, FIF_TARGA},    {"typed-name.xpm", nullptr, FIF_XPM},
    };
    for (const auto& c : cases) {
        // A save dialog left at its first entry in which the user typed a name.
        ScriptedChooser dialogs;
        dialogs.answer = {folder.filePath(QString::fromLatin1(c.name)), 1, std::nullopt};
        ScopedUiServices services(nullptr, &dialogs, nullptr);
        int codecAsked = 0;
        RenderOutputPieces pieces;
        pieces.chooseCodec = [&](std::string*) {
            ++codecAsked;
            return false;
        };
        EXPECT_EQ(RenderFrameOutput(nullptr, 0, pieces), 1) << c.name;
        EXPECT_EQ(codecAsked, 0) << c.name;
        EXPECT_EQ(PlainTitle(dialogs.last.caption), QStringLiteral("Render Frame")) << c.name;
        const QByteArray path = QFile::encodeName(dialogs.answer.path);
        if (c.probed != nullptr) {
            EXPECT_EQ(ProbedFormat(dialogs.answer.path), QString::fromLatin1(c.probed)) << c.name;
        }
        if (c.read == FIF_TARGA) {
            // A TGA has no signature to tell it by; it must read as one.
            FIBITMAP* picture = FreeImage_Load(FIF_TARGA, path.constData(), 0);
            EXPECT_NE(picture, nullptr) << c.name;
            if (picture != nullptr) {
                EXPECT_EQ(FreeImage_GetWidth(picture), 64u) << c.name;
            }
            FreeImage_Unload(picture);
        } else if (c.read != FIF_UNKNOWN) {
            EXPECT_EQ(FreeImage_GetFileType(path.constData(), 0), c.read) << c.name;
        }
    }
    // A typed name that no output type writes, with Compressed AVI left chosen: the movie is
    // written under the name with ".avi" added, and an existing file of that name, which the
    // dialog did not ask about, is replaced only when the user agrees.
    InstallMovieCallbacks();
    const QString typed = folder.filePath(QStringLiteral("movie.mp4"));
    const QString written = typed + QStringLiteral(".avi");
    ASSERT_TRUE(WriteAll(written, "an older movie"));
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        ScriptedChooser dialogs;
        dialogs.answer = {typed, 1, std::nullopt};
        AnsweringBoxes boxes;
        boxes.answer = answer;
        ScopedUiServices services(&boxes, &dialogs, nullptr);
        RenderOutputPieces pieces;
        pieces.chooseCodec = [](std::string* codec) {
            *codec = "none|0|0|0";
            return true;
        };
        EXPECT_EQ(RenderFrameOutput(nullptr, 0, pieces), answer == MessageAnswer::Yes ? 1 : 0);
        ASSERT_EQ(boxes.questions.size(), 1);
        EXPECT_TRUE(boxes.questions[0].contains(QStringLiteral("movie.mp4.avi")));
        EXPECT_FALSE(QFileInfo::exists(typed));
    }
    EXPECT_EQ(ProbedFormat(written), QStringLiteral("avi"));
    ClearEngineCallbacks();

    // The whole timeline's dialog keeps its own name.
    ScriptedChooser dialogs;
    ScopedUiServices services(nullptr, &dialogs, nullptr);
    RenderOutput(nullptr, RenderOutputPieces{});
    EXPECT_EQ(PlainTitle(dialogs.last.caption), QStringLiteral("Render Timeline"));
    Engine().CurrentLayout.reset();
}

}  // namespace
