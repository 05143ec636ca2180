/*
 * Tests the animated GIF writer end to end by writing frames through it and reading the file back
 * with FreeImage, ffprobe, ffmpeg and raw bytes. The checks cover page times, loop count, one
 * global palette, transparency, palette making from the layout's sides, long holds split into
 * pages, and failure and abort handling. The strongest test compares each file byte for byte with
 * one made from the same frames by FreeImage's own multi-page writer, through `LibraryWriterGif`.
 * Every test sets the writer's settings before `MakeWriter`, then calls `Open`, `WriteFrame`,
 * `Finish` and `PutOutputsInPlace` in that order, and `TearDown` restores the default palette
 * source.
 */
#include "render/writers/animated_gif_writer.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

#include "engine/core/engine_result.h"
#include "render/encoding/gif_reference_test_util.h"
#include "render/writers/writer_test_util.h"
#include "tests/support/file_size_cap.h"

using namespace writer_test;

namespace {

// Lets `std::unique_ptr` close a multi-page bitmap, so `ReadGif` releases it on every early
// return.
struct MultiCloser {
    void operator()(FIMULTIBITMAP* gif) const { FreeImage_CloseMultiBitmap(gif); }
};
using MultiPtr = std::unique_ptr<FIMULTIBITMAP, MultiCloser>;

// What FreeImage reads back from one page.
struct PageInfo {
    // FreeImage reports the page's delay in milliseconds, so a delay of 7 hundredths reads back as
    // 70.
    uint32_t frameTime = 0;
    // Only a page with a Loop tag sets this; the loop test expects it on the first page.
    bool hasLoop = false;
    uint32_t loop = 0;
    bool hasGlobalPalette = false;
    std::vector<RGBQUAD> globalPalette;
    // Each row is `width` bytes with no padding, in FreeImage's bottom-up scanline order, so an
    // index is `row * width + x`.
    std::vector<BYTE> indices;  // rows bottom-up
    std::vector<RGBQUAD> palette;
    // Stays -1 when FreeImage reports no transparent index for the page.
    int transparentIndex = -1;
};

// Opens the file read-only with the cache kept in memory and collects each page's animation tags,
// 8-bit indices, palette and transparent index. An open or lock that fails is a test failure and
// ends the read early.
std::vector<PageInfo> ReadGif(const std::string& path) {
    std::vector<PageInfo> pages;
    MultiPtr gif(FreeImage_OpenMultiBitmap(FIF_GIF, path.c_str(), FALSE, TRUE, TRUE));
    EXPECT_TRUE(gif) << path;
    if (!gif) return pages;
    for (int i = 0; i < FreeImage_GetPageCount(gif.get()); ++i) {
        // Each locked page must be unlocked before the next one is locked; the FALSE below leaves
        // the file unchanged.
        FIBITMAP* page = FreeImage_LockPage(gif.get(), i);
        EXPECT_TRUE(page);
        if (!page) break;
        PageInfo info;
        FITAG* tag = nullptr;
        if (FreeImage_GetMetadata(FIMD_ANIMATION, page, "FrameTime", &tag)) {
            info.frameTime = *static_cast<const uint32_t*>(FreeImage_GetTagValue(tag));
        }
        if (FreeImage_GetMetadata(FIMD_ANIMATION, page, "Loop", &tag)) {
            info.hasLoop = true;
            info.loop = *static_cast<const uint32_t*>(FreeImage_GetTagValue(tag));
        }
        if (FreeImage_GetMetadata(FIMD_ANIMATION, page, "GlobalPalette", &tag)) {
            info.hasGlobalPalette = true;
            const auto* colours = static_cast<const RGBQUAD*>(FreeImage_GetTagValue(tag));
            info.globalPalette.assign(colours, colours + FreeImage_GetTagCount(tag));
        }
        // Every page must come back as 8-bit indices. Otherwise the scanline copy below would
        // misread the pixels.
        EXPECT_EQ(FreeImage_GetBPP(page), 8u);
        const unsigned w = FreeImage_GetWidth(page);
        for (unsigned row = 0; row < FreeImage_GetHeight(page); ++row) {
            const BYTE* line = FreeImage_GetScanLine(page, static_cast<int>(row));
            info.indices.insert(info.indices.end(), line, line + w);
        }
        const RGBQUAD* palette = FreeImage_GetPalette(page);
        info.palette.assign(palette, palette + FreeImage_GetColorsUsed(page));
        info.transparentIndex = FreeImage_GetTransparentIndex(page);
        FreeImage_UnlockPage(gif.get(), page, FALSE);
        pages.push_back(std::move(info));
    }
    return pages;
}

// Compares only red, green and blue; the reserved byte is ignored.
bool SameColour(const RGBQUAD& a, const RGBQUAD& b) {
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

// Every pixel a colour of its own: compressed pages fill the string table many times over.
Frame NoiseFrame(int width, int height, unsigned seed, uint8_t alpha = 255) {
    // The alpha byte goes into the top 8 bits and a 24-bit random colour below it. A fixed seed
    // makes every run produce the same frame, which the byte-for-byte comparisons need.
    Frame frame{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    std::mt19937 random(seed);
    for (uint32_t& pixel : frame.pixels) pixel = uint32_t{alpha} << 24 | (random() & 0xFFFFFF);
    return frame;
}

class GifWriterTest : public WriterTest {
protected:
    // A null source puts back the default palette source, so a source set by one test never
    // reaches the next.
    void TearDown() override {
        SetGifPaletteSource(nullptr);
        WriterTest::TearDown();
    }
    std::unique_ptr<AnimatedGifWriter> MakeWriter(const std::string& name = "anim.gif") {
        auto writer = std::make_unique<AnimatedGifWriter>();
        // Gives the writer its output path in the test folder before any settings are read by
        // `Open`.
        writer->Init(PathOf(name), "", 0);
        return writer;
    }
};

// Worked case: at 15 fps, frame 1 starts at 100 / 15 = 6.67 hundredths, which rounds to 7, and
// frame 2 at 13.33, which rounds to 13. The 0.5 fps case checks that a large index stays in 64
// bits: 1,000,000 frames of 200 hundredths each give 200,000,000.
TEST(GifFrameTimeTest, PagesEndOnTheLayoutsClockInHundredths) {
    const struct {
        float fps;
        int64_t index;
        int64_t centiseconds;
    } cases[] = {{15.0f, 0, 0},    {15.0f, 1, 7},  {15.0f, 2, 13},  {15.0f, 3, 20},
                 {15.0f, 15, 100}, {10.0f, 1, 10}, {12.5f, 10, 80}, {0.5f, 1'000'000, 200'000'000}};
    for (const auto& c : cases)
        EXPECT_EQ(AnimatedGifWriter::Centiseconds(c.fps, c.index), c.centiseconds)
            << c.fps << " " << c.index;
}

TEST_F(GifWriterTest, PagesCarryTimesLoopAndTheOneGlobalPalette) {
    Settings().width = 64;
    Settings().height = 48;
    Settings().fps = 15;
    Settings().loop = 3;
    auto writer = MakeWriter();
    ASSERT_EQ(writer->Open(), Ok);
    // The middle frame repeats four times and is written with hold false, so the three frames
    // cover output indices 0, 1 to 4, and 5.
    const int repeats[] = {1, 4, 1};
    std::vector<Frame> frames;
    int index = 0;
    for (int i = 0; i < 3; ++i) {
        frames.push_back(GradientFrame(64, 48, i));
        ASSERT_EQ(writer->WriteFrame(frames.back().pixels.data(), index, repeats[i], i != 1), Ok);
        index += repeats[i];
    }
    ASSERT_EQ(writer->Finish(), Ok);
    ASSERT_EQ(writer->PutOutputsInPlace(), Ok);
    EXPECT_FALSE(writer->IsOpen());
    // No cache or spool file is left beside the output.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);

    // Page delays are differences of start times: 7 − 0 = 7, 33 − 7 = 26 and 40 − 33 = 7
    // hundredths. FreeImage reads these back as 70, 260 and 70 milliseconds.
    const std::vector<PageInfo> pages = ReadGif(writer->OutputPath());
    ASSERT_EQ(pages.size(), 3u);
    // The file holds hundredths of a second; frames end at 6.7, 33.3 and 40 hundredths.
    EXPECT_EQ(pages[0].frameTime, 70u);
    EXPECT_EQ(pages[1].frameTime, 260u);
    EXPECT_EQ(pages[2].frameTime, 70u);
    EXPECT_TRUE(pages[0].hasLoop);
    EXPECT_EQ(pages[0].loop, 3u);
    // Only the first page is checked for the global palette tag; it must hold all 256 entries of
    // the writer's palette.
    ASSERT_TRUE(pages[0].hasGlobalPalette);
    ASSERT_EQ(pages[0].globalPalette.size(), 256u);
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(SameColour(pages[0].globalPalette[i], writer->palette[i])) << i;
    for (size_t p = 0; p < pages.size(); ++p) {
        // Every page uses the global palette, each pixel its nearest entry; the palette was
        // made from the first frame, which it therefore shows closely.
        ASSERT_EQ(pages[p].palette.size(), 256u);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(SameColour(pages[p].palette[i], writer->palette[i]));
        // `error` sums the shown distance over the page. `far` counts pixels whose chosen entry is
        // more than 3 worse than the best entry in the palette.
        double error = 0;
        int far = 0;
        for (int row = 0; row < 48; ++row) {
            for (int x = 0; x < 64; ++x) {
                const uint32_t source = frames[p].At(x, row);
                const auto distance = [&](const RGBQUAD& c) {
                    return std::abs(c.rgbRed - static_cast<int>((source >> 16) & 0xFF)) +
                           std::abs(c.rgbGreen - static_cast<int>((source >> 8) & 0xFF)) +
                           std::abs(c.rgbBlue - static_cast<int>(source & 0xFF));
                };
                int best = 1 << 30;
                // Brute force over all 256 entries gives the true nearest distance to compare the
                // chosen index against.
                for (const RGBQUAD& c : writer->palette) best = std::min(best, distance(c));
                const int shown =
                    distance(writer->palette[pages[p].indices[static_cast<size_t>(row) * 64 + x]]);
                error += shown;
                far += shown > best + 3;
            }
        }
        EXPECT_EQ(far, 0) << "page " << p;
        if (p == 0) {
            // Mean error per channel for the first frame, whose colours made the palette.
            EXPECT_LT(error / (3 * 64 * 48), 6.0);
        }
    }

    // ffprobe is an independent reader. It must see 64 × 48, three frames, and packet durations in
    // hundredths that match the FreeImage delays above.
    const std::string probe = RunCommand(
        "/usr/bin/ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,nb_read_frames -show_entries packet=duration -of "
        "default=noprint_wrappers=1 '" +
        writer->OutputPath() + "' 2>&1");
    EXPECT_NE(probe.find("codec_name=gif"), std::string::npos) << probe;
    EXPECT_NE(probe.find("width=64\nheight=48"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_frames=3"), std::string::npos) << probe;
    EXPECT_NE(probe.find("duration=7\nduration=26\nduration=7"), std::string::npos) << probe;
}

TEST_F(GifWriterTest, LoopZeroRepeatsForeverAndOnlyTheFirstPageCarriesIt) {
    Settings().width = 16;
    Settings().height = 16;
    Settings().fps = 10;
    auto writer = MakeWriter();
    ASSERT_EQ(writer->Open(), Ok);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(writer->WriteFrame(GradientFrame(16, 16, i).pixels.data(), i, 1, false), Ok);
    }
    ASSERT_EQ(writer->Finish(), Ok);
    ASSERT_EQ(writer->PutOutputsInPlace(), Ok);
    const std::vector<PageInfo> pages = ReadGif(writer->OutputPath());
    ASSERT_EQ(pages.size(), 2u);
    // At 10 fps each frame lasts 10 hundredths, which FreeImage reads as 100 ms.
    EXPECT_EQ(pages[0].frameTime, 100u);
    EXPECT_EQ(pages[1].frameTime, 100u);
    EXPECT_EQ(pages[0].loop, 0u);
    // The GIF's NETSCAPE block says 0: play forever.
    const std::string file = ReadFile(writer->OutputPath());
    const size_t netscape = file.find("NETSCAPE2.0");
    ASSERT_NE(netscape, std::string::npos);
    // The five bytes after the 11-character identifier are compared exactly.
    EXPECT_EQ(file.substr(netscape + 11, 5), std::string("\x03\x01\x00\x00\x00", 5));
    // A second NETSCAPE block would mean the loop was written on more than one page.
    EXPECT_EQ(file.find("NETSCAPE2.0", netscape + 1), std::string::npos);
    // The GIF writer turns down `RepeatFrames` with InvalidParam.
    EXPECT_EQ(writer->CanRepeatFrames(), false);
    EXPECT_EQ(writer->RepeatFrames(0, 1), InvalidParam);
}

TEST_F(GifWriterTest, AlphaBelowThresholdBecomesTheTransparentIndex) {
    Settings().width = 8;
    Settings().height = 4;
    Settings().morph_alpha = 1;
    // The threshold is 128, so alpha 127 is below it (transparent) and alpha 128 is not (kept).
    Settings().treshhold = 128;
    auto writer = MakeWriter();
    ASSERT_EQ(writer->Open(), Ok);
    Frame frame{8, 4, std::vector<uint32_t>(32)};
    for (int row = 0; row < 4; ++row) {
        for (int x = 0; x < 8; ++x) {
            const uint32_t alpha = x < 4 ? 127 : 128;
            // The left half is transparent. The two visible halves of the right side are red in
            // rows 0 and 1 and blue in rows 2 and 3.
            frame.At(x, row) = alpha << 24 | (row < 2 ? 0xC00000u : 0x0000C0u);
        }
    }
    ASSERT_EQ(writer->WriteFrame(frame.pixels.data(), 0, 1, true), Ok);
    ASSERT_EQ(writer->Finish(), Ok);
    ASSERT_EQ(writer->PutOutputsInPlace(), Ok);
    const std::vector<PageInfo> pages = ReadGif(writer->OutputPath());
    ASSERT_EQ(pages.size(), 1u);
    // With alpha on, index 255 is kept for transparency, so visible pixels must map below it.
    EXPECT_EQ(pages[0].transparentIndex, 255);
    for (int row = 0; row < 4; ++row) {
        for (int x = 0; x < 8; ++x) {
            const BYTE index = pages[0].indices[static_cast<size_t>(row) * 8 + x];
            if (x < 4) {
                EXPECT_EQ(index, 255) << x << "," << row;
            } else {
                ASSERT_LT(index, 255) << x << "," << row;
                const RGBQUAD& colour = writer->palette[index];
                // Visible pixels only need to land near 0xC0 in their channel, because the
                // quantised palette need not hold that colour exactly.
                EXPECT_NEAR(row < 2 ? colour.rgbRed : colour.rgbBlue, 0xC0, 8);
            }
        }
    }
}

TEST_F(GifWriterTest, PaletteComesFromTheSidesOfTheLayout) {
    Settings().width = 20;
    Settings().height = 10;
    // A warp and a morph give three bands: two pictures of any size and one background.
    BitmapPtr red(FreeImage_Allocate(7, 3, 32));
    BitmapPtr green(FreeImage_Allocate(50, 40, 24));
    // `RGBQUAD` orders its fields blue, green, red, reserved, so this colour is red 250 and the
    // next one is green 240.
    const RGBQUAD redColour{0, 0, 250, 255};
    const RGBQUAD greenColour{0, 240, 0, 0};
    FreeImage_FillBackground(red.get(), &redColour);
    FreeImage_FillBackground(green.get(), &greenColour);
    // The shared pointer gets a no-op deleter: the side only borrows the bitmap, and `BitmapPtr`
    // still frees it.
    const auto borrow = [](FIBITMAP* bitmap) {
        return std::shared_ptr<FIBITMAP>(bitmap, [](FIBITMAP*) {});
    };
    int calls = 0;
    SetGifPaletteSource([&] {
        ++calls;
        return std::vector<GifPaletteSide>{
            {borrow(red.get()), 0}, {nullptr, 0x0000E0}, {borrow(green.get()), 0}};
    });
    auto writer = MakeWriter();
    ASSERT_EQ(writer->Open(), Ok);
    // `Open` asks the source exactly once and takes the palette from it there.
    EXPECT_EQ(calls, 1);
    const auto nearest = [&](int r, int g, int b) {
        int best = 1 << 30;
        for (const RGBQUAD& c : writer->palette) {
            best = std::min(
                best, std::abs(c.rgbRed - r) + std::abs(c.rgbGreen - g) + std::abs(c.rgbBlue - b));
        }
        return best;
    };
    EXPECT_LE(nearest(250, 0, 0), 6);
    EXPECT_LE(nearest(0, 240, 0), 6);
    // The side without a picture lends its background 0x0000E0, which is blue 224.
    EXPECT_LE(nearest(0, 0, 224), 6);
    // A frame is mapped onto that palette, not onto one of its own.
    RGBQUAD before[256];
    std::memcpy(before, writer->palette, sizeof before);
    ASSERT_EQ(writer->WriteFrame(GradientFrame(20, 10, 3).pixels.data(), 0, 1, false), Ok);
    // Writing a frame must leave the palette as `Open` made it.
    EXPECT_EQ(std::memcmp(before, writer->palette, sizeof before), 0);
    ASSERT_EQ(writer->Finish(), Ok);
    ASSERT_EQ(writer->PutOutputsInPlace(), Ok);

    RGBQUAD direct[256];
    // One background side is enough to build a palette. An empty list is not (the header gives 1
    // for that case), so it fails.
    ASSERT_EQ(ComputeGifPalette({{nullptr, 0x102030}}, 4, 4, true, direct), Ok);
    EXPECT_NE(ComputeGifPalette({}, 4, 4, false, direct), Ok);
}

TEST_F(GifWriterTest, ALargePaletteStackIsSampledAndAsksToGoOnBetweenBands) {
    // Three 1920 x 1080 pictures are six million pixels, past the stack's budget: every one
    // still lends its colour to the sampled stack.
    std::vector<BitmapPtr> pictures;
    std::vector<GifPaletteSide> sides;
    // Field order is blue, green, red, so these colours are red 250, green 240 and blue 224.
    const RGBQUAD colours[] = {{0, 0, 250, 0}, {0, 240, 0, 0}, {224, 0, 0, 0}};
    for (const RGBQUAD& colour : colours) {
        pictures.emplace_back(FreeImage_Allocate(1920, 1080, 24));
        FreeImage_FillBackground(pictures.back().get(), &colour);
        sides.push_back({std::shared_ptr<FIBITMAP>(pictures.back().get(), [](FIBITMAP*) {}), 0});
    }
    RGBQUAD palette[256];
    int asked = 0;
    // A callback that always answers true and counts calls: three bands plus the quantiser make
    // four.
    ASSERT_EQ(ComputeGifPalette(sides, 1920, 1080, false, palette, [&] { return ++asked > 0; }),
              Ok);
    EXPECT_EQ(asked, 4);  // before each band and before the quantiser
    for (const RGBQUAD& colour : colours) {
        int best = 1 << 30;
        for (const RGBQUAD& c : palette)
            best = std::min(best, std::abs(c.rgbRed - colour.rgbRed) +
                                      std::abs(c.rgbGreen - colour.rgbGreen) +
                                      std::abs(c.rgbBlue - colour.rgbBlue));
        EXPECT_LE(best, 6);
    }
    // A cancel between bands ends the palette at once.
    asked = 0;
    // The callback answers true on its first call and false on its second, so the palette stops
    // before the second band and reports Cancelled.
    EXPECT_EQ(ComputeGifPalette(sides, 1920, 1080, false, palette, [&] { return ++asked < 2; }),
              Cancelled);
    EXPECT_EQ(asked, 2);
}

TEST_F(GifWriterTest, LongHoldsSplitIntoPagesTheDelayFieldCanHold) {
    Settings().width = 4;
    Settings().height = 4;
    Settings().fps = 1;
    auto writer = MakeWriter();
    ASSERT_EQ(writer->Open(), Ok);
    // At 1 fps a 700-frame hold lasts 70,000 hundredths, which is more than one page delay of
    // 65,535 can hold.
    ASSERT_EQ(writer->WriteFrame(GradientFrame(4, 4, 0).pixels.data(), 0, 700, true), Ok);
    ASSERT_EQ(writer->Finish(), Ok);
    ASSERT_EQ(writer->PutOutputsInPlace(), Ok);
    const std::vector<PageInfo> pages = ReadGif(writer->OutputPath());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].frameTime + pages[1].frameTime, 700000u);
    // The first page takes 65,535 hundredths (655,350 ms) and the rest, 70,000 − 65,535 = 4,465,
    // goes on a second page showing the same frame.
    EXPECT_EQ(pages[0].frameTime, 655350u);
    EXPECT_EQ(pages[1].frameTime, 44650u);
    EXPECT_EQ(pages[0].indices, pages[1].indices);
}

// Frames mapped on helper threads make the file that mapping each frame in turn makes: with
// and without alpha, with a hold longer than a page's delay, from more frames than the
// helpers take at once.
TEST_F(GifWriterTest, FramesMappedOnSeveralThreadsMakeTheSameFile) {
    Settings().width = 24;
    Settings().height = 16;
    Settings().fps = 1;
    Settings().treshhold = 100;
    for (const int alpha : {0, 1}) {
        Settings().morph_alpha = alpha;
        std::string files[2];
        for (const int threads : {1, 3}) {
            auto writer = MakeWriter("threads" + std::to_string(threads) + ".gif");
            writer->mapThreads = threads;
            ASSERT_EQ(writer->Open(), Ok);
            int index = 0;
            for (int i = 0; i < 12; ++i) {
                // Frame 5 repeats 1,400 times, or 140,000 hundredths at 1 fps. That forces a page
                // split. The other frames alternate between one and two repeats.
                const int repeat = i == 5 ? 1400 : 1 + i % 2;
                const Frame frame = GradientFrame(24, 16, i, static_cast<uint8_t>(40 + 15 * i));
                ASSERT_EQ(writer->WriteFrame(frame.pixels.data(), index, repeat, false), Ok);
                index += repeat;
            }
            ASSERT_EQ(writer->Finish(), Ok);
            ASSERT_EQ(writer->PutOutputsInPlace(), Ok);
            // Slot 0 holds the single-thread file and slot 1 the three-thread file, for the
            // comparison below.
            files[threads == 1 ? 0 : 1] = ReadFile(writer->OutputPath());
        }
        ASSERT_FALSE(files[0].empty());
        // The files are compared as whole strings: any difference in page order, palette mapping
        // or hold splitting fails the test.
        EXPECT_TRUE(files[0] == files[1]) << "alpha " << alpha;
    }
}

TEST_F(GifWriterTest, AHoldOfAnyLengthIsTwoFramePagesAndOnePixelPagesThatChangeNothing) {
    Settings().width = 4;
    Settings().height = 4;
    Settings().fps = 1;
    auto writer = MakeWriter();
    ASSERT_EQ(writer->Open(), Ok);
    // 7000 s need eleven pages of the longest delay.
    const Frame held = GradientFrame(4, 4, 0);
    const Frame next = GradientFrame(4, 4, 3);
    // 700,000 hundredths: 65,535 on the first full-size page, then 634,465 more. Nine one-pixel
    // pages take 9 × 65,535 = 589,815 of that, leaving 44,650 for the frame shown again.
    ASSERT_EQ(writer->WriteFrame(held.pixels.data(), 0, 7000, true), Ok);
    ASSERT_EQ(writer->WriteFrame(next.pixels.data(), 7000, 1, true), Ok);
    ASSERT_EQ(writer->Finish(), Ok);
    ASSERT_EQ(writer->PutOutputsInPlace(), Ok);

    const std::vector<PageInfo> pages = ReadGif(writer->OutputPath());
    // 11 pages come from the hold and one from the next frame.
    ASSERT_EQ(pages.size(), 12u);
    uint64_t total = 0;
    for (size_t p = 0; p + 1 < pages.size(); ++p) total += pages[p].frameTime;
    EXPECT_EQ(total, 7000000u);
    EXPECT_EQ(pages[0].indices.size(), 16u);
    EXPECT_EQ(pages[0].frameTime, 655350u);
    // Pages 1 through 9 are the one-pixel pages. Page 10 repeats the full frame and page 11 is the
    // next frame.
    for (size_t p = 1; p + 2 < pages.size(); ++p) ASSERT_EQ(pages[p].indices.size(), 1u) << p;
    EXPECT_EQ(pages[10].indices, pages[0].indices);
    EXPECT_EQ(pages[10].frameTime, 446500u);
    // The next frame lasts one frame at 1 fps: 100 hundredths, or 1,000 ms.
    EXPECT_EQ(pages[11].frameTime, 1000u);

    // A player shows the held frame all along: every decoded picture of the hold is the same.
    const std::string frames = RunCommand("/usr/bin/ffmpeg -v error -i '" + writer->OutputPath() +
                                          "' -f rawvideo -pix_fmt rgb24 -fps_mode passthrough -");
    // Each decoded picture is 4 × 4 pixels of 3 bytes, or 48 bytes. Twelve pictures make 576.
    ASSERT_EQ(frames.size(), 12u * 48u);
    for (size_t p = 1; p < 11; ++p) ASSERT_EQ(frames.compare(p * 48, 48, frames, 0, 48), 0) << p;
    // The last picture is the next frame, so it must differ from the held one.
    EXPECT_NE(frames.compare(11 * 48, 48, frames, 0, 48), 0);
}

TEST_F(GifWriterTest, FailuresAndAbort) {
    Settings().width = 8;
    Settings().height = 8;
    const Frame frame = GradientFrame(8, 8, 0);
    // The folder does not exist, so `Open` fails before any page is written. `Abort` must still be
    // callable afterwards.
    auto missing = MakeWriter("no/such/folder/anim.gif");
    EXPECT_EQ(missing->Open(), FileOpenFailed);
    missing->Abort();

    // Nothing written: Finish says so instead of reporting a file that is not there.
    auto empty = MakeWriter("empty.gif");
    ASSERT_EQ(empty->Open(), Ok);
    EXPECT_EQ(empty->Finish(), FileWriteFailed);
    empty->Abort();
    EXPECT_FALSE(std::filesystem::exists(empty->OutputPath()));

    // Abort before any page, after pages, or after a finished file that was not yet put in
    // place leaves an older file of that name exactly as it was, and nothing beside it.
    const std::string path = PathOf("anim.gif");
    { std::ofstream(path) << "older"; }
    for (int pages : {0, 1, 2}) {
        auto writer = MakeWriter();
        ASSERT_EQ(writer->Open(), Ok);
        for (int i = 0; i < pages; ++i)
            ASSERT_EQ(writer->WriteFrame(frame.pixels.data(), i, 1, false), Ok);
        // With two pages the file is also finished, but not put in place, before the abort.
        if (pages == 2) {
            ASSERT_EQ(writer->Finish(), Ok);
        }
        // Abort skips writing the file it throws away, without a message of its own.
        SetLastEngineMessage("the render's own message");
        writer->Abort();
        EXPECT_EQ(ReadFile(path), "older") << pages;
        EXPECT_STREQ(LastEngineMessage(), "the render's own message");
    }
    auto finished = MakeWriter();
    ASSERT_EQ(finished->Open(), Ok);
    ASSERT_EQ(finished->WriteFrame(frame.pixels.data(), 0, 1, false), Ok);
    ASSERT_EQ(finished->Finish(), Ok);
    // A finished file does not replace the older one until `PutOutputsInPlace`; after that only
    // the new GIF remains in the folder.
    EXPECT_EQ(ReadFile(path), "older");
    ASSERT_EQ(finished->PutOutputsInPlace(), Ok);
    EXPECT_EQ(ReadFile(path).substr(0, 6), "GIF89a");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);

    // 70,000 is more than a GIF's 16-bit width field can hold, so `Open` turns it down.
    Settings().width = 70000;
    auto wide = MakeWriter("wide.gif");
    EXPECT_EQ(wide->Open(), InvalidParam);
}

TEST_F(GifWriterTest, AFailedWriteIsReportedAndTheOlderGifKept) {
    // 64 x 48 pages of noise take a few kilobytes each: a cap inside the first page, inside a
    // later one, and just before the trailer, which is written only at Finish.
    Settings().width = 64;
    Settings().height = 48;
    std::vector<Frame> frames;
    // Noise frames with fixed seeds give the same bytes on every run, so `whole` sets the size the
    // caps below are taken from.
    for (int i = 0; i < 4; ++i) frames.push_back(NoiseFrame(64, 48, static_cast<unsigned>(i)));
    std::string whole;
    {
        auto writer = MakeWriter("whole.gif");
        writer->mapThreads = 1;
        ASSERT_EQ(writer->Open(), Ok);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(writer->WriteFrame(frames[i].pixels.data(), i, 1, false), Ok);
        ASSERT_EQ(writer->Finish(), Ok);
        ASSERT_EQ(writer->PutOutputsInPlace(), Ok);
        whole = ReadFile(writer->OutputPath());
        // The reference file is removed, so the folder check below counts only anim.gif.
        std::filesystem::remove(writer->OutputPath());
    }
    const std::string path = PathOf("anim.gif");
    // Each cap is chosen from the size of the whole file: 900 bytes, half of it, and one byte
    // short of it.
    for (const rlim_t cap : {rlim_t{900}, rlim_t{whole.size() / 2}, rlim_t{whole.size() - 1}}) {
        SCOPED_TRACE(cap);
        { std::ofstream(path) << "older"; }
        auto writer = MakeWriter();
        int result = Ok;
        {
            // The cap lasts only for this scope, so the checks after it run without a limit.
            FileSizeCap limit(cap);
            result = writer->Open();
            for (int i = 0; i < 4 && result == Ok; ++i)
                result = writer->WriteFrame(frames[i].pixels.data(), i, 1, false);
            if (result == Ok) result = writer->Finish();
        }
        // Whichever call hits the cap, the failure must come back as FileWriteFailed. The loop
        // stops at the first result that is not Ok.
        EXPECT_EQ(result, FileWriteFailed);
        writer->Abort();
        // After the failed write and the abort, the older file is unchanged and nothing else is
        // left in the folder.
        EXPECT_EQ(ReadFile(path), "older");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

// The frame as the writer's base class hands it on: 24 bits, or 32 with alpha.
BitmapPtr FrameBitmap(const Frame& frame, bool alpha) {
    // Rows are filled in the same order as the frame, so frame row `r` is FreeImage scanline `r`.
    // This matches how `ReadGif` collects indices.
    BitmapPtr bitmap(FreeImage_Allocate(frame.width, frame.height, alpha ? 32 : 24));
    for (int row = 0; row < frame.height; ++row) {
        BYTE* target = FreeImage_GetScanLine(bitmap.get(), row);
        for (int x = 0; x < frame.width; ++x) {
            const uint32_t pixel = frame.pixels[static_cast<size_t>(row) * frame.width + x];
            BYTE* at = target + x * (alpha ? 4 : 3);
            at[FI_RGBA_BLUE] = pixel & 0xFF;
            at[FI_RGBA_GREEN] = (pixel >> 8) & 0xFF;
            at[FI_RGBA_RED] = (pixel >> 16) & 0xFF;
            // With alpha the pixel is 4 bytes and the top byte of the frame pixel becomes alpha;
            // without alpha the pixel is 3 bytes.
            if (alpha) at[FI_RGBA_ALPHA] = pixel >> 24;
        }
    }
    return bitmap;
}

// A frame with its first output index and repeat count, which together give its page delay.
struct TimedFrame {
    Frame frame;
    int index = 0;
    int repeat = 1;
};

// The animated GIF as the writer made it through the image library's multi-page support:
// every frame mapped onto the palette, a hold past the longest page delay split into a kept
// frame page, kept one-pixel pages and the frame again.
std::string LibraryWriterGif(const std::string& path, const std::vector<TimedFrame>& frames,
                             const RGBQUAD (&palette)[256], bool alpha, int threshold, float fps,
                             int loop) {
    // 65,535 is the longest delay one page can carry in the GIF's 16-bit delay field.
    constexpr int64_t MaxDelay = 65535;
    BYTE transparency[256];
    std::fill(std::begin(transparency), std::end(transparency), 255);
    // Every entry is opaque except 255, which becomes the transparent index when alpha is on.
    transparency[255] = 0;
    std::vector<BitmapPtr> bitmaps;
    std::vector<LibraryGifPage> pages;
    for (const TimedFrame& timed : frames) {
        BitmapPtr source = FrameBitmap(timed.frame, alpha);
        // Alpha is dropped before quantising, because the quantiser is given 24-bit input here.
        BitmapPtr colour(alpha ? FreeImage_ConvertTo24Bits(source.get())
                               : FreeImage_Clone(source.get()));
        const int colours = alpha ? 255 : 256;
        // All colours are reserved from the writer's palette. Each pixel is therefore mapped onto
        // that palette rather than onto one made from this frame.
        BitmapPtr page(FreeImage_ColorQuantizeEx(colour.get(), FIQ_NNQUANT, colours, colours,
                                                 const_cast<RGBQUAD*>(palette)));
        if (alpha) {
            FreeImage_SetTransparencyTable(page.get(), transparency, 256);
            // Pixels whose alpha is below the threshold are overwritten with index 255 after
            // quantising, as the writer's alpha mapping does.
            for (int row = 0; row < timed.frame.height; ++row) {
                const BYTE* from = FreeImage_GetScanLine(source.get(), row);
                BYTE* to = FreeImage_GetScanLine(page.get(), row);
                for (int x = 0; x < timed.frame.width; ++x)
                    if (from[4 * x + FI_RGBA_ALPHA] < threshold) to[x] = 255;
            }
        }
        // Worked example: at 0.004 fps a frame lasts 25,000 hundredths, so a 9-frame repeat gives
        // 225,000. That is one 65,535 page, then two dot pages (159,465 and then 93,930 still
        // exceed the limit), then a final page of 28,395.
        int64_t delay = AnimatedGifWriter::Centiseconds(fps, timed.index + timed.repeat) -
                        AnimatedGifWriter::Centiseconds(fps, timed.index);
        if (delay > MaxDelay) {
            pages.push_back({page.get(), static_cast<int>(MaxDelay), true});
            delay -= MaxDelay;
            if (delay > MaxDelay) {
                BitmapPtr dot(FreeImage_Allocate(1, 1, 8));
                // 1,024 bytes is 256 entries of 4-byte `RGBQUAD`, the whole palette.
                std::memcpy(FreeImage_GetPalette(dot.get()), palette, 1024);
                *FreeImage_GetScanLine(dot.get(), 0) =
                    *FreeImage_GetScanLine(page.get(), timed.frame.height - 1);
                if (alpha) FreeImage_SetTransparencyTable(dot.get(), transparency, 256);
                for (; delay > MaxDelay; delay -= MaxDelay)
                    pages.push_back({dot.get(), static_cast<int>(MaxDelay), true});
                // One dot bitmap is shared by every one-pixel page of this hold. It is kept alive
                // in `bitmaps` until the file is written.
                bitmaps.push_back(std::move(dot));
            }
        }
        // The last page of a frame, or its only page, shows the full frame for the remaining
        // delay.
        pages.push_back({page.get(), static_cast<int>(delay), false});
        bitmaps.push_back(std::move(page));
    }
    // All bitmaps must stay alive until this call has written the pages that point at them.
    return LibraryAnimatedGif(path, pages, palette, loop);
}

// The writer's files are those the image library's multi-page writer made from the same
// frames: odd sizes, one frame and many, with and without alpha, holds past the longest page
// delay, the palette from the layout's sides or from the first frame, and noisy 1080p frames
// that fill the string table many times over. Every file is also read back by the library.
TEST_F(GifWriterTest, FilesAreThoseOfTheImageLibrarysMultiPageWriter) {
    enum class Kind { Gradient, Noise };
    const struct {
        int width, height, frames;
        Kind kind;
        bool alpha;
        float fps;
        int loop;
        bool sides;
        int threads;
    } cases[] = {
        {1, 1, 1, Kind::Gradient, false, 15, 0, false, 1},
        {7, 5, 6, Kind::Noise, true, 15, 3, false, 0},
        {33, 17, 9, Kind::Gradient, false, 1, 1, true, 3},
        {101, 64, 5, Kind::Noise, false, 12.5f, 0, true, 0},
        {64, 47, 5, Kind::Gradient, true, 0.004f, 2, false, 1},
        {1919, 1081, 2, Kind::Noise, true, 25, 0, true, 0},
    };
    // A 40 × 30 gradient picture serves as the layout side for the cases that take their palette
    // from sides.
    BitmapPtr side(FreeImage_Allocate(40, 30, 24));
    for (int row = 0; row < 30; ++row)
        for (int x = 0; x < 40; ++x) {
            BYTE* at = FreeImage_GetScanLine(side.get(), row) + 3 * x;
            at[FI_RGBA_RED] = static_cast<BYTE>(x * 6);
            at[FI_RGBA_GREEN] = static_cast<BYTE>(row * 8);
            at[FI_RGBA_BLUE] = static_cast<BYTE>(x * row);
        }
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("case " + std::to_string(number));
        Settings().width = c.width;
        Settings().height = c.height;
        Settings().morph_alpha = c.alpha ? 1 : 0;
        Settings().treshhold = 100;
        Settings().fps = c.fps;
        Settings().loop = c.loop;
        if (c.sides) {
            SetGifPaletteSource([&] {
                return std::vector<GifPaletteSide>{
                    {std::shared_ptr<FIBITMAP>(side.get(), [](FIBITMAP*) {}), 0},
                    {nullptr, 0x804020}};
            });
        } else {
            // An empty side list makes the writer take its palette from the first frame.
            SetGifPaletteSource([] { return std::vector<GifPaletteSide>{}; });
        }
        std::vector<TimedFrame> frames;
        int index = 0;
        for (int i = 0; i < c.frames; ++i) {
            // Frames 1, 4 and 7 repeat 3, 9 and 15 times. At the lowest frame rate these repeats
            // exceed one page's delay.
            const int repeat = i % 3 == 1 ? 1 + 2 * i : 1;
            // With alpha, each frame has a different alpha starting at 60. The earlier frames fall
            // below the threshold of 100 and the later ones do not.
            const uint8_t alpha = static_cast<uint8_t>(c.alpha ? 60 + 25 * i : 255);
            frames.push_back({c.kind == Kind::Noise
                                  ? NoiseFrame(c.width, c.height, static_cast<unsigned>(i), alpha)
                                  : GradientFrame(c.width, c.height, i, alpha),
                              index, repeat});
            index += repeat;
        }
        auto writer = MakeWriter("case" + std::to_string(number) + ".gif");
        writer->mapThreads = c.threads;
        ASSERT_EQ(writer->Open(), Ok);
        for (const TimedFrame& timed : frames)
            ASSERT_EQ(
                writer->WriteFrame(timed.frame.pixels.data(), timed.index, timed.repeat, false),
                Ok);
        ASSERT_EQ(writer->Finish(), Ok);
        ASSERT_EQ(writer->PutOutputsInPlace(), Ok);
        const std::string ours = ReadFile(writer->OutputPath());
        const std::string library =
            LibraryWriterGif(PathOf("library" + std::to_string(number) + ".gif"), frames,
                             writer->palette, c.alpha, 100, c.fps, c.loop);
        ASSERT_FALSE(library.empty());
        EXPECT_EQ(ours.size(), library.size());
        // Sizes are checked first so that a mismatch shows its length before the byte comparison.
        EXPECT_TRUE(ours == library);
        EXPECT_FALSE(ReadGif(writer->OutputPath()).empty());
        ++number;
    }
}

TEST_F(GifWriterTest, HtmlBodyIsOneImageLine) {
    Settings().width = 320;
    Settings().height = 240;
    auto writer = MakeWriter("anim.gif");
    std::ostringstream body;
    writer->WriteHtmlBody(body);
    // The image tag takes its size from the settings and its source from the output name.
    EXPECT_EQ(body.str(), "\t<img src=\"anim.gif\" width=\"320\" height=\"240\" alt=\"\"><br>\r\n");
    writer->baseName = "x\" onerror=\"alert(1)";
    std::ostringstream hostile;
    writer->WriteHtmlBody(hostile);
    // Quotes and spaces in the name are percent-encoded, so the name cannot end the `src`
    // attribute early.
    EXPECT_EQ(hostile.str(),
              "\t<img src=\"x%22%20onerror=%22alert(1).gif\" width=\"320\" height=\"240\" "
              "alt=\"\"><br>\r\n");
}

}  // namespace
