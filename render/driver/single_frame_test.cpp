/*
 * Checks RenderFrameToFile and MakeThumbnail against a fake frame renderer that records its calls
 * in fake.state(). The tests check the arguments each render passes, the pictures written and the
 * files left in the test folder. The fixture uses a 64 x 48 layout of a held morph and a
 * composite, and seeds OutputFileList with a stale entry so that clearing it shows. Failures are
 * forced through failAtCall, a missing folder or a FileSizeCap. After each failure the tests check
 * that no partial file remains and that an older file of the same name keeps its contents.
 */
#include "render/driver/single_frame.h"

#include <FreeImage.h>
#include <gmock/gmock.h>

#include <climits>
#include <filesystem>
#include <tuple>

#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/render_slot.h"
#include "engine/model/output_file_list.h"
#include "render/driver/fake_frame_renderer.h"
#include "render/writers/writer_test_support.h"
#include "tests/support/layout_builder.h"

namespace {

using fake_frames::FrameColour;
using ::testing::ElementsAre;

class SingleFrameTest : public WriterTest {
protected:
    void SetUp() override {
        WriterTest::SetUp();
        // A stale entry shows whether each call empties the list, even one that refuses.
        OutputFileList() = {"stale"};
        UseLayout(64, 48);
    }

    // One morph of start hold 2, frames 3 and end hold 1, then a composite: spans 6 and 1.
    Layout& UseLayout(int width, int height) {
        LayoutBuilder builder(width, height);
        builder.AddMorph();
        // Global frames 0 and 1 are the start hold, 2 to 4 the frames and 5 the end hold, all
        // morph 0; 6 is the composite, so 7 is past the end.
        builder.CurrentOptions().HoldFrames[0] = 2;
        builder.CurrentOptions().Frames = 3;
        builder.CurrentOptions().HoldFrames[1] = 1;
        builder.AddMorph(MorphTypeComposite);
        Engine().CurrentLayout = builder.Build();
        return *Engine().CurrentLayout;
    }

    std::string PathOf(const std::string& name) const { return dir + name; }

    fake_frames::Scope fake;
};

TEST_F(SingleFrameTest, RefusalsLeaveNothingBehind) {
    // Prompt, QuickTime and type 12 are asked for at a valid frame and expect InvalidParam; 7 is
    // one past the last frame, and -1 and INT_MAX test both ends of the range.
    const struct {
        int frame;
        int type;
        int expected;
    } cases[] = {{0, OutputPrompt, InvalidParam}, {0, OutputQuickTime, InvalidParam},
                 {0, 12, InvalidParam},           {7, OutputPng, BadIndex},
                 {-1, OutputPng, BadIndex},       {INT_MAX, OutputPng, BadIndex}};
    for (const auto& c : cases) {
        OutputFileList() = {"stale"};
        EXPECT_EQ(RenderFrameToFile(c.frame, c.type, PathOf("still.png").c_str(), ""), c.expected)
            << c.frame << " " << c.type;
        EXPECT_TRUE(OutputFileList().empty());
    }
    Engine().CurrentLayout.reset();
    OutputFileList() = {"stale"};
    // Without a layout the render is refused as NoLayout.
    EXPECT_EQ(RenderFrameToFile(0, OutputPng, PathOf("still.png").c_str(), ""), NoLayout);
    EXPECT_TRUE(OutputFileList().empty());
    // None of the refusals reached the renderer or left anything in the folder.
    EXPECT_TRUE(fake.state().calls.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(SingleFrameTest, HoldFrameIsWrittenAsAnOrdinaryStill) {
    Layout& layout = *Engine().CurrentLayout;
    // With the two qualities far apart, the JPEG's quantiser shows which one was used.
    layout.settings.quality = 95;
    layout.settings.endquality = 10;
    // Frame 0 lies in the start hold and 5 in the end hold; in morph 0 the local frame equals the
    // global one, as the recorded call checks.
    for (const int frame : {0, 5}) {
        fake.state().calls.clear();
        const std::string path = PathOf("still" + std::to_string(frame) + ".jpg");
        ASSERT_EQ(RenderFrameToFile(frame, OutputJpeg, path.c_str(), ""), Ok);
        EXPECT_THAT(OutputFileList(), ElementsAre(path));
        ASSERT_EQ(fake.state().calls.size(), 1u);
        const fake_frames::Call& call = fake.state().calls[0];
        EXPECT_EQ(std::tie(call.slot, call.morph, call.frame, call.keyLocation),
                  std::make_tuple(0, 0, frame, -1));
        EXPECT_EQ(std::tie(call.width, call.height, call.regionX, call.regionY, call.regionWidth,
                           call.regionHeight, call.useOptions, call.speed, call.exact),
                  std::make_tuple(64, 48, 0, 0, 64, 48, 1, 1, 0));
        EXPECT_EQ(std::tie(call.drawDots, call.drawLines, call.drawTriangles),
                  std::make_tuple(0, 0, 0));

        const std::vector<uint8_t> jpeg = ReadBytes(path);
        ASSERT_GT(jpeg.size(), 4u);
        // Quality 95, not the end quality 10: the first luminance quantiser stays small.
        size_t at = 2;
        // Each segment is FF, a marker byte and a big-endian length that counts itself, so the
        // next segment starts 2 + length further on; the walk stops at the DQT marker 0xDB.
        while (at + 5 < jpeg.size() && jpeg[at + 1] != 0xDB)
            at += 2 + (static_cast<size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3]);
        ASSERT_LT(at + 5, jpeg.size());
        // Byte 5 of a DQT segment is the first entry of the first table, after the marker, the
        // length and the precision/table byte.
        EXPECT_LT(jpeg[at + 5], 5);

        BitmapHandle still(FreeImage_Load(FIF_JPEG, path.c_str(), 0));
        ASSERT_TRUE(still);
        EXPECT_EQ(FreeImage_GetWidth(still.get()), 64u);
        EXPECT_EQ(FreeImage_GetHeight(still.get()), 48u);
        RGBQUAD pixel{};
        ASSERT_TRUE(FreeImage_GetPixelColor(still.get(), 30, 20, &pixel));
        // The pixel's green should match the fake frame colour's green byte, within 3 for JPEG
        // loss.
        EXPECT_NEAR(pixel.rgbGreen, (FrameColour(0, frame) >> 8) & 0xFF, 3);
    }
    EXPECT_EQ(GetRenderSlot(0).pixels != nullptr, true);  // kept for later drawing
}

TEST_F(SingleFrameTest, OneFrameMovieHasOneFrameInEveryDirection) {
    // Even with both directions set, the file must hold a single frame.
    Engine().CurrentLayout->settings.direction = PlayBoth;
    ASSERT_EQ(RenderFrameToFile(6, OutputUncompressedAvi, PathOf("frame.avi").c_str(), ""), Ok);
    // Global frame 6 is the composite, morph 1 at local frame 0.
    EXPECT_EQ(fake.state().calls.at(0).morph, 1);
    EXPECT_EQ(fake.state().calls.at(0).frame, 0);
    // ffprobe prints the stream's width, height and frame count as one CSV line.
    EXPECT_EQ(RunCommand("/usr/bin/ffprobe -v error -select_streams v:0 -show_entries "
                         "stream=width,height,nb_frames -of csv=p=0 " +
                         ShellQuote(PathOf("frame.avi"))),
              "64,48,1\n");
}

TEST_F(SingleFrameTest, FailuresAbortTheWriter) {
    // The first renderer call fails, after Open has already created the AVI.
    fake.state().failAtCall = 0;
    EXPECT_EQ(RenderFrameToFile(0, OutputUncompressedAvi, PathOf("frame.avi").c_str(), ""),
              NoMemory);
    EXPECT_FALSE(std::filesystem::exists(PathOf("frame.avi")));  // created by Open, removed
    EXPECT_TRUE(OutputFileList().empty());

    // A folder that does not exist makes the writer fail to open its file.
    EXPECT_EQ(RenderFrameToFile(0, OutputPng, PathOf("missing/still.png").c_str(), ""),
              FileOpenFailed);
    EXPECT_TRUE(OutputFileList().empty());

    // A full disk: the older file of that name stays as it was.
    { std::ofstream(PathOf("frame.avi")) << "older"; }
    {
        FileSizeCap cap(100);
        EXPECT_EQ(RenderFrameToFile(0, OutputUncompressedAvi, PathOf("frame.avi").c_str(), ""),
                  FileWriteFailed);
    }
    EXPECT_TRUE(OutputFileList().empty());
    EXPECT_EQ(ReadText(PathOf("frame.avi")), "older");
    // Only the older file remains, with no temporary or partial file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);
}

// --- the sharing thumbnail ---------------------------------------------------------------

TEST_F(SingleFrameTest, ThumbnailIsTheFittedFrameCentredOnWhite) {
    // Each case is the layout size, then where the fitted frame sits (left, bottom) and its size:
    // 320 x 240 fills the box, 400 x 100 fits to 160 x 40 and is raised (120 - 40) / 2 = 40, and
    // 100 x 400 fits to 30 x 120 and moves right (160 - 30) / 2 = 65.
    const struct {
        int width, height;
        int left, bottom, frameWidth, frameHeight;
    } cases[] = {
        {320, 240, 0, 0, 160, 120}, {400, 100, 0, 40, 160, 40}, {100, 400, 65, 0, 30, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        UseLayout(c.width, c.height);
        fake.state().calls.clear();
        const std::string path = PathOf("movie.avi.thm");
        // Global frame 1 is morph 0, local frame 1, in the start hold.
        ASSERT_EQ(MakeThumbnail(1, path.c_str()), Ok);
        ASSERT_EQ(fake.state().calls.size(), 1u);
        const fake_frames::Call& call = fake.state().calls[0];
        // The renderer is asked for the 160 x 120 box, not the layout's size.
        EXPECT_EQ(std::tie(call.slot, call.morph, call.frame, call.width, call.height,
                           call.regionWidth, call.regionHeight, call.useOptions, call.speed),
                  std::make_tuple(0, 0, 1, 160, 120, 160, 120, 1, 1));

        EXPECT_EQ(FreeImage_GetFileType(path.c_str(), 0), FIF_JPEG);
        BitmapHandle thumb(FreeImage_Load(FIF_JPEG, path.c_str(), 0));
        ASSERT_TRUE(thumb);
        EXPECT_EQ(FreeImage_GetWidth(thumb.get()), 160u);
        EXPECT_EQ(FreeImage_GetHeight(thumb.get()), 120u);
        EXPECT_EQ(FreeImage_GetBPP(thumb.get()), 24u);
        // Sample away from the edges, where JPEG blurs frame and margin into each other.
        for (int row = 2; row < 120; row += 8) {
            for (int x = 2; x < 160; x += 8) {
                // Points within 4 pixels of the frame's edge are in neither set and are not
                // checked.
                const bool inFrame = x >= c.left + 4 && x < c.left + c.frameWidth - 4 &&
                                     row >= c.bottom + 4 && row < c.bottom + c.frameHeight - 4;
                const bool inMargin = x < c.left - 4 || x >= c.left + c.frameWidth + 4 ||
                                      row < c.bottom - 4 || row >= c.bottom + c.frameHeight + 4;
                RGBQUAD pixel{};
                ASSERT_TRUE(FreeImage_GetPixelColor(thumb.get(), x, row, &pixel));
                if (inFrame) {
                    EXPECT_LT(pixel.rgbRed, 12) << x << "," << row;
                    EXPECT_LT(pixel.rgbBlue, 12) << x << "," << row;
                } else if (inMargin) {
                    // The margin must stay close to white.
                    EXPECT_GT(pixel.rgbRed, 240) << x << "," << row;
                    EXPECT_GT(pixel.rgbGreen, 240) << x << "," << row;
                }
            }
        }
    }
}

TEST_F(SingleFrameTest, ThumbnailFailures) {
    const std::string path = PathOf("t.thm");
    EXPECT_EQ(MakeThumbnail(7, path.c_str()), BadIndex);
    EXPECT_EQ(MakeThumbnail(-1, path.c_str()), BadIndex);
    // The renderer fails before any file is created, so the folder stays empty.
    fake.state().failAtCall = 0;
    EXPECT_EQ(MakeThumbnail(0, path.c_str()), NoMemory);
    EXPECT_TRUE(std::filesystem::is_empty(dir));

    // A thumbnail that cannot be written completely is reported and not left half made; an
    // older thumbnail stays as it was.
    EXPECT_EQ(MakeThumbnail(0, PathOf("missing/t.thm").c_str()), FileOpenFailed);
    {
        FileSizeCap cap(300);
        EXPECT_EQ(MakeThumbnail(0, path.c_str()), FileWriteFailed);
    }
    // The partly written thumbnail was removed after the failure.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    { std::ofstream(path) << "older"; }
    {
        FileSizeCap cap(300);
        EXPECT_EQ(MakeThumbnail(0, path.c_str()), FileWriteFailed);
    }
    // The failed save left the older thumbnail untouched.
    EXPECT_EQ(ReadText(path), "older");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);

    // Checked last, since reset removes the layout that the earlier calls used.
    Engine().CurrentLayout.reset();
    EXPECT_EQ(MakeThumbnail(0, path.c_str()), NoLayout);
}

}  // namespace
