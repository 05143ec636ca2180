/*
 * Tests the base OutputWriter and the factory: path splitting, output file lists, which writer
 * each type builds, how a raw frame becomes a bitmap, and that each writer's failure reasons are
 * read from the loaded language text. CapturingWriter stands in for a real format and records what
 * WriteFrame hands to WriteBitmap.
 */
#include "render/writers/output_writer.h"

#include <FreeImage.h>

#include <functional>
#include <string>

#include "engine/core/engine_result.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "render/encoding/swf_movie_builder.h"
#include "render/writers/animated_gif_writer.h"
#include "render/writers/compressed_avi_writer.h"
#include "render/writers/image_sequence_writer.h"
#include "render/writers/swf_writer.h"
#include "render/writers/uncompressed_avi_writer.h"
#include "render/writers/writer_test_support.h"

namespace {

// Keeps a copy of the bitmap the base WriteFrame hands on.
class CapturingWriter : public OutputWriter {
public:
    int Open() override { return 0; }
    int Finish() override { return 0; }
    void Abort() override {}
    void WriteHtmlBody(std::ostream&) override {}
    // Copies pitch * height bytes, padding included, so the test can check rows at their real
    // pitch.
    int WriteBitmap(FIBITMAP* bitmap, int index, int repeat, bool hold) override {
        bpp = FreeImage_GetBPP(bitmap);
        pitch = FreeImage_GetPitch(bitmap);
        bytes.assign(FreeImage_GetBits(bitmap),
                     FreeImage_GetBits(bitmap) + pitch * FreeImage_GetHeight(bitmap));
        args = {index, repeat, hold ? 1 : 0};
        // 42 matches no engine result, so seeing it proves WriteFrame returns WriteBitmap's answer
        // unchanged.
        return 42;
    }
    unsigned bpp = 0, pitch = 0;
    std::vector<uint8_t> bytes;
    std::vector<int> args;
};

using OutputWriterTest = WriterTest;

}  // namespace

TEST_F(OutputWriterTest, PathSplitsOnceIntoFolderNameAndExtension) {
    struct Case {
        const char* path;
        const char* folder;
        const char* baseName;
        const char* extension;
        const char* page;
    };
    // Only '/' splits, and the dot is searched from the end: "D:\\a.b\\film" has no slash, so its
    // last dot gives the extension ".b\\film".
    const Case cases[] = {
        // A backslash or a colon is part of a name here, not a separator.
        {"C:\\out\\movie.avi", "", "C:\\out\\movie", ".avi", "C:\\out\\movie.html"},
        {"movie", "", "movie", "", "movie.html"},
        {"C:movie.swf", "", "C:movie", ".swf", "C:movie.html"},
        {"D:\\a.b\\film", "", "D:\\a", ".b\\film", "D:\\a.html"},
        {"/o/two\\parts.gif", "/o/", "two\\parts", ".gif", "/o/two\\parts.html"},
        {"/tmp/page.html", "/tmp/", "page", ".html", "/tmp/page.html.html"},
        {"/tmp/page.HTML", "/tmp/", "page", ".HTML", "/tmp/page.html"},
        {"/home/u/x.tar.gz", "/home/u/", "x.tar", ".gz", "/home/u/x.tar.html"},
        {"/mixed\\sep/name.jpg", "/mixed\\sep/", "name", ".jpg", "/mixed\\sep/name.html"},
        {"/o/a\\b.c\\d.png", "/o/", "a\\b.c\\d", ".png", "/o/a\\b.c\\d.html"},
    };
    for (const Case& c : cases) {
        CapturingWriter writer;
        writer.Init(c.path, "codec", 7);
        EXPECT_EQ(writer.folder, c.folder) << c.path;
        EXPECT_EQ(writer.baseName, c.baseName) << c.path;
        EXPECT_EQ(writer.extension, c.extension) << c.path;
        EXPECT_EQ(writer.HtmlPath(), c.page) << c.path;
        // OutputPath must rebuild the exact input path from the three parts.
        EXPECT_EQ(writer.OutputPath(), c.path);
        // A stale entry shows that GetOutputFiles clears the list first.
        std::vector<std::string> files = {"stale"};
        writer.GetOutputFiles(files, false);
        EXPECT_EQ(files, std::vector<std::string>{c.path});
        // With the page written, the page alone is listed instead of the output.
        writer.GetOutputFiles(files, true);
        EXPECT_EQ(files, std::vector<std::string>{c.page});
    }
}

TEST_F(OutputWriterTest, FactoryBuildsTheWriterOfEachType) {
    Settings().quality = 60;
    Settings().endquality = 0;
    Settings().width = 33;
    Settings().height = 22;
    Settings().morph_alpha = 1;
    // -1 and 12 fall outside the known types; 0 and 2 are the prompt and QuickTime, which have no
    // writer.
    for (int type : {-1, 0, 2, 12})
        EXPECT_EQ(CreateOutputWriter(type, "/tmp/x.out", "", 5), nullptr) << type;
    EXPECT_NE(dynamic_cast<SwfWriter*>(
                  CreateOutputWriter(ToInt(OutputType::OutputSwf), "x.swf", "", 1).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<AnimatedGifWriter*>(
                  CreateOutputWriter(ToInt(OutputType::OutputAnimatedGif), "x.gif", "", 1).get()),
              nullptr);

    auto avi = CreateOutputWriter(ToInt(OutputType::OutputAvi), "/tmp/x.avi", "codec|1|2|3", 5);
    ASSERT_NE(dynamic_cast<CompressedAviWriter*>(avi.get()), nullptr);
    // Compressed AVI is built with movie kind 1, and Init has copied codec, frame count, size and
    // alpha.
    EXPECT_EQ(dynamic_cast<CompressedAviWriter*>(avi.get())->movieKind, 1);
    EXPECT_EQ(avi->codecSettings, "codec|1|2|3");
    EXPECT_EQ(avi->frameCount, 5);
    EXPECT_EQ(avi->width, 33);
    EXPECT_EQ(avi->height, 22);
    EXPECT_TRUE(avi->alpha);
    EXPECT_NE(
        dynamic_cast<UncompressedAviWriter*>(
            CreateOutputWriter(ToInt(OutputType::OutputUncompressedAvi), "x.avi", "", 1).get()),
        nullptr);

    struct Still {
        int type, format, quality, endQuality;
    };
    for (const Still s : {Still{ToInt(OutputType::OutputPng), FIF_PNG, 0, 0},
                          Still{ToInt(OutputType::OutputJpeg), FIF_JPEG, 60, 60},
                          Still{ToInt(OutputType::OutputTiff), FIF_TIFF, 0, 0},
                          Still{ToInt(OutputType::OutputBmp), FIF_BMP, 0, 0},
                          Still{ToInt(OutputType::OutputTga), FIF_TARGA, 0, 0},
                          Still{ToInt(OutputType::OutputXpm), FIF_XPM, 0, 0}}) {
        auto writer = CreateOutputWriter(s.type, "/tmp/x", "", 3);
        auto* still = dynamic_cast<ImageSequenceWriter*>(writer.get());
        ASSERT_NE(still, nullptr) << s.type;
        EXPECT_EQ(still->format, s.format);
        EXPECT_EQ(still->quality, s.quality);
        EXPECT_EQ(still->endQuality, s.endQuality);
    }
    // A nonzero end quality is used as given.
    Settings().endquality = 90;
    auto jpeg = CreateOutputWriter(ToInt(OutputType::OutputJpeg), "/tmp/x.jpg", "", 3);
    EXPECT_EQ(dynamic_cast<ImageSequenceWriter*>(jpeg.get())->endQuality, 90);
}

TEST_F(OutputWriterTest, RawFrameBecomesABitmapOfTheAlphaSetting) {
    const auto frame = MakeFrame(5, 3, 2);
    for (const bool alpha : {false, true}) {
        // Width 5 makes the 24-bit pitch 16 with one padding byte per row, so the padding case is
        // exercised.
        Settings().width = 5;
        Settings().height = 3;
        Settings().morph_alpha = alpha;
        CapturingWriter writer;
        writer.Init("x.png", "", 1);
        EXPECT_EQ(writer.WriteFrame(frame.data(), 4, 2, true), 42);
        // index, repeat and hold reach WriteBitmap unchanged, hold as 1.
        EXPECT_EQ(writer.args, (std::vector<int>{4, 2, 1}));
        ASSERT_EQ(writer.bpp, alpha ? 32u : 24u);
        const unsigned size = alpha ? 4 : 3;
        // Byte c of each pixel must equal bits 8c and up of the source value, so blue, green, red
        // (and alpha) come in that order, and alpha is dropped at 24 bits.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                for (unsigned c = 0; c < size; ++c)
                    EXPECT_EQ(writer.bytes[y * writer.pitch + x * size + c],
                              (frame[y * 5 + x] >> (8 * c)) & 255);
    }
}

// The reasons the writers give for a movie they cannot make come from the language file: the
// built-in English texts read as they always did, and another language's are its own.
TEST_F(OutputWriterTest, AWritersOwnReasonsComeFromTheLanguageFile) {
    struct Case {
        const char* key;
        const char* english;
        std::function<void()> fail;
    };
    // A movie limit inside the SWF builder ends the movie with an EngineError.
    auto swf = [](const std::function<void()>& build) {
        // Each SWF case passes only if building throws EngineError.
        return [build] { EXPECT_THROW(build(), EngineError); };
    };
    const Case cases[] = {
        {"_RENDER_AVI_FRAMETOOLARGE", "The frames are too large for an AVI file.",
         [&] {
             // 50000 x 50000 frames are too big for an AVI, and Open fails.
             Settings().width = 50000;
             Settings().height = 50000;
             UncompressedAviWriter writer;
             writer.Init(dir + "huge.avi", "", 1);
             EXPECT_EQ(writer.Open(), FileWriteFailed);
         }},
        {"_RENDER_AVI_TOOLARGE", "The AVI file would exceed its size limit.",
         [&] {
             Settings().width = 8;
             Settings().height = 8;
             UncompressedAviWriter writer;
             writer.Init(dir + "long.avi", "", 1);
             ASSERT_EQ(writer.Open(), Ok);
             const auto frame = MakeFrame(8, 8, 0);
             ASSERT_EQ(writer.WriteFrame(frame.data(), 0, 1, false), Ok);
             // 1 << 30 repeats of one 8 x 8 frame push the AVI past its size limit.
             EXPECT_EQ(writer.RepeatFrames(0, 1 << 30), FileWriteFailed);
             writer.Abort();
         }},
        {"_RENDER_GIF_TOOLARGE", "A GIF picture is at most 65535 pixels wide and high.",
         [&] {
             // 70000 is above the 65535-pixel GIF limit, so Open refuses.
             Settings().width = 70000;
             Settings().height = 8;
             AnimatedGifWriter writer;
             writer.Init(dir + "wide.gif", "", 0);
             EXPECT_EQ(writer.Open(), InvalidParam);
         }},
        {"_RENDER_GIF_NOFRAMES", "The animated GIF has no frames.",
         [&] {
             Settings().width = 8;
             Settings().height = 8;
             AnimatedGifWriter writer;
             writer.Init(dir + "empty.gif", "", 0);
             ASSERT_EQ(writer.Open(), Ok);
             // Finishing a GIF that was given no frames fails.
             EXPECT_EQ(writer.Finish(), FileWriteFailed);
             writer.Abort();
         }},
        {"_RENDER_SWF_NOSIZE", "The SWF movie has no frame size.",
         swf([] { SwfMovieBuilder(0, 10, 15.0f); })},
        {"_RENDER_SWF_PICTURETOOLARGE", "The picture is too large for an SWF movie.",
         swf([] { SwfMovieBuilder(60'000'000, 10, 15.0f); })},
        {"_RENDER_SWF_RATE", "The frame rate does not fit an SWF movie.",
         swf([] { SwfMovieBuilder(10, 10, 300.0f); })},
        {"_RENDER_SWF_NEGATIVEREPEAT", "A frame repeat count is negative.",
         swf([] { SwfTagList().ShowFrames(-1); })},
        {"_RENDER_SWF_FRAMES", "An SWF movie holds at most 65535 frames.",
         swf([] { SwfTagList().ShowFrames(70000); })},
        {"_RENDER_SWF_CHARACTERS", "An SWF movie holds at most 65535 characters.", swf([] {
             SwfMovieBuilder movie(10, 10, 15.0f);
             for (;;) movie.NextCharacterId();
         })},
        {"_RENDER_SWF_TOOLARGE", "The SWF movie would exceed 4 GB.", swf([] {
             SwfMovieBuilder movie(10, 10, 15.0f);
             movie.maxFileLength = 100;
             movie.AddTag(SwfDoAction, std::string(200, 'x'));
         })},
        {"_RENDER_SWF_PLACEMENT", "A placement does not fit an SWF movie.",
         swf([] { SwfMatrix(1.0, 1.0, 0.0, 0.0, 1e12, 0.0); })},
        {"_RENDER_SWF_FIELD", "A value does not fit its field in the SWF movie.", swf([] {
             std::string out;
             SwfBitWriter(out).PutSigned(1000, 4);
         })},
    };
    std::string translated;
    // Each key is mapped to "Translated " plus the key, so every text can be traced to its key.
    for (const Case& c : cases) translated += std::string(c.key) + "=Translated " + c.key + "\n";
    for (const bool english : {true, false}) {
        LoadLanguageText(english ? BuiltInLanguageText() : translated.c_str());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            // Cleared first, so a message left by an earlier case cannot pass the check.
            SetLastEngineMessage("");
            c.fail();
            // The English run must give the built-in text word for word, and the translated run
            // the loaded one.
            EXPECT_EQ(LastEngineMessage(),
                      english ? std::string(c.english) : std::string("Translated ") + c.key);
        }
    }
}
