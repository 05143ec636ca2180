/*
 * Tests the movie callbacks at three levels. ParseCodecSettings and IsMovieFileCallback run on
 * fixed inputs. The installed slots are checked, and a movie is written and read back through the
 * handles. A full render with a huge frame hold must stop at a cancel. Engine tests share the
 * EngineTest fixture, and files are made under TestFolder paths.
 */
#include "media/movie_callbacks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/model/layout.h"
#include "media/test_movie_maker.h"
#include "render/driver/fake_frame_renderer.h"
#include "render/driver/render_driver.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// A static initializer: the comma expression runs av_log_set_level before any test, so FFmpeg's
// logging stays silent in the failure cases, and the bool exists only to hold the call.
const bool g_quietFFmpeg = (av_log_set_level(AV_LOG_QUIET), true);

// Each row pairs a text with its expected split. "12x" keeps its leading digits, "-3" stays
// negative, and "99999999999" overflows int and reads as 0.
TEST(CodecSettingsTest, CutsAtBarsAndReadsMissingNumbersAsZero) {
    const struct {
        const char* text;
        const char* name;
        int values[3];
    } cases[] = {
        {"mpeg4|75|750|15", "mpeg4", {75, 750, 15}},
        {"none", "none", {0, 0, 0}},
        {"none||", "none", {0, 0, 0}},
        {"mjpeg|abc|12x|-3", "mjpeg", {0, 12, -3}},
        {"dvvideo|2001|2007|2012|extra|9", "dvvideo", {2001, 2007, 2012}},
        {"", "", {0, 0, 0}},
        {"|5", "", {5, 0, 0}},
        {"mpeg4|99999999999|1|1", "mpeg4", {0, 1, 1}},
    };
    for (const auto& c : cases) {
        const CodecSettings settings = ParseCodecSettings(c.text);
        EXPECT_EQ(settings.name, c.name) << c.text;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(settings.values[i], c.values[i]) << c.text;
    }
    EXPECT_EQ(ParseCodecSettings(nullptr).name, "");
}

// Each case writes bytes to a file and gives the expected answer. The 32-byte filler lets the
// signature files survive the 16-byte read.
TEST(IsMovieFileTest, SignatureFirstThenExtension) {
    TestFolder folder("is_movie");
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder.File(name), std::ios::binary) << bytes;
        return folder.File(name);
    };
    // The same 16 bytes as kAsfHeaderGuid; the length argument keeps the embedded zero byte.
    const std::string asf("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
    const std::string filler(32, 'z');
    // wave.dat shows that the form type matters, and asfshort, one byte short, fails the read.
    // short.avi and the missing files pass by extension alone, and dir.avi/file fails because its
    // dot lies in a folder name.
    const struct {
        std::string path;
        int result;
    } cases[] = {
        {write("riff.dat", std::string("RIFF\x10\0\0\0AVI LIST", 16) + filler), 1},
        {write("wave.dat", std::string("RIFF\x10\0\0\0WAVEfmt ", 16) + filler), 0},
        {write("pack", std::string("\x00\x00\x01\xBA", 4) + filler), 1},
        {write("asf", asf + filler), 1},
        {write("asfshort", asf.substr(0, 15)), 0},
        {write("plain.MPG", filler), 1},
        {write("plain.Wmv", filler), 1},
        {write("short.avi", "RIFF"), 1},
        {write("plain.txt", filler), 0},
        {write("noextension", filler), 0},
        {folder.File("missing.m1v"), 1},
        {folder.File("missing.mp4"), 1},
        {folder.File("missing.webm"), 1},
        {folder.File("missing.mp4x"), 0},
        {folder.File("dir.avi/file"), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(IsMovieFileCallback(c.path.c_str()), c.result) << c.path;
    EXPECT_EQ(IsMovieFileCallback(nullptr), 0);
}

using MovieCallbacksTest = EngineTest;

// Checks that the twelve movie slots point at these functions and that unrelated slots stay null.
TEST_F(MovieCallbacksTest, InstallsTheMovieSlotsOnly) {
    InstallMovieCallbacks();
    const EngineCallbacks& slots = Callbacks();
    EXPECT_EQ(slots.IsMovieFile, &IsMovieFileCallback);
    EXPECT_EQ(slots.OpenMovie, &OpenMovieCallback);
    EXPECT_EQ(slots.CloseMovie, &CloseMovieCallback);
    EXPECT_EQ(slots.QueryMovieInfo, &QueryMovieInfoCallback);
    EXPECT_EQ(slots.ReadMovieFrame, &ReadMovieFrameCallback);
    EXPECT_EQ(slots.OpenMovieWriter, &OpenMovieWriterCallback);
    EXPECT_EQ(slots.FinishMovieWriter, &FinishMovieWriterCallback);
    EXPECT_EQ(slots.AbortMovieWriter, &AbortMovieWriterCallback);
    EXPECT_EQ(slots.DeleteMovieWriter, &DeleteMovieWriterCallback);
    EXPECT_EQ(slots.WriteMovieFrame, &WriteMovieFrameCallback);
    EXPECT_EQ(slots.RepeatMovieFrames, &RepeatMovieFramesCallback);
    EXPECT_EQ(slots.BuildMovieEmbedHtml, &BuildMovieEmbedHtmlCallback);
    EXPECT_EQ(slots.RefreshViews, nullptr);
    EXPECT_EQ(slots.ReportProgress, nullptr);
    EXPECT_EQ(slots.HttpGet, nullptr);
}

// A movie written through the writer slots reads back through the reader slots.
TEST_F(MovieCallbacksTest, WriterAndReaderSlotsRoundTrip) {
    // The writer gets 64x48 at 10 fps, and frame 1 is written with count 2, giving four frames: 0
    // to 0.1 s, 1 to 0.3 s and 2 to 0.4 s. The movie therefore lasts 0.4 s, and a read at 0.25 s
    // lands in frame 1.
    TestFolder folder("callbacks");
    const std::string path = folder.File("out.avi");
    // Starting at -1 proves that the callback itself wrote the 0.
    int canRepeat = -1;
    MovieWriterHandle writer = nullptr;
    ASSERT_EQ(OpenMovieWriterCallback(1, OpenNewFile(path).get(), path.c_str(), "mpeg4|80|0|0", 3,
                                      64, 48, 1, 0, 10.0f, &canRepeat, &writer),
              Ok);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(canRepeat, 0);
    for (int n = 0; n < 3; ++n) {
        const std::vector<std::uint32_t> frame = TestFramePixels(n, 64, 48);
        EXPECT_EQ(WriteMovieFrameCallback(writer, frame.data(), n, n == 1 ? 2 : 1), Ok);
    }
    EXPECT_EQ(RepeatMovieFramesCallback(writer, 0, 4), InvalidParam);
    EXPECT_EQ(FinishMovieWriterCallback(writer), Ok);
    // Abort after Finish is called too, and the handle stays usable for the embed text until
    // Delete frees it.
    AbortMovieWriterCallback(writer);
    // With a null buffer the call must still answer more than 100.
    EXPECT_EQ(BuildMovieEmbedHtmlCallback(writer, "", "out.avi", nullptr) > 100, true);
    DeleteMovieWriterCallback(writer);

    MovieHandle movie = OpenMovieCallback(path.c_str());
    ASSERT_NE(movie, nullptr);
    int width = 0, height = 0;
    double seconds = 0;
    QueryMovieInfoCallback(movie, &width, &height, &seconds);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_NEAR(seconds, 0.4, 1e-6);
    std::vector<std::uint32_t> pixels(64 * 48);
    ReadMovieFrameCallback(movie, 0.25, pixels.data());
    EXPECT_EQ(TestFrameNumber(PixelFromTop(pixels, 64, 48, 32, 36)), 1);
    CloseMovieCallback(movie);
}

// Failed opens answer null or a code and leave the caller's out pointers untouched.
TEST_F(MovieCallbacksTest, FailuresComeBackAsCodesAndNullHandles) {
    TestFolder folder("callbacks_fail");
    EXPECT_EQ(OpenMovieCallback(folder.File("missing.avi").c_str()), nullptr);
    // A URL path gets no reader handle.
    EXPECT_EQ(OpenMovieCallback("http://127.0.0.1:9/x.avi"), nullptr);
    EXPECT_EQ(OpenMovieCallback(nullptr), nullptr);

    MovieWriterHandle writer = nullptr;
    int canRepeat = -1;
    const std::string path = folder.File("x.avi");
    // An unknown codec name gives CodecError, and canRepeat stays -1 because only a successful
    // open writes it.
    EXPECT_EQ(OpenMovieWriterCallback(1, OpenNewFile(path).get(), path.c_str(), "nosuchcodec|1|2|3",
                                      1, 64, 48, 0, 0, 10.0f, &canRepeat, &writer),
              CodecError);
    EXPECT_EQ(writer, nullptr);
    EXPECT_EQ(canRepeat, -1);
    // Descriptor -1 fails as FileOpenFailed, and writer stays null.
    EXPECT_EQ(OpenMovieWriterCallback(1, -1, path.c_str(), "none", 1, 64, 48, 0, 0, 10.0f,
                                      &canRepeat, &writer),
              FileOpenFailed);
    EXPECT_EQ(writer, nullptr);

    // Null handles are ignored or refused, never followed.
    CloseMovieCallback(nullptr);
    QueryMovieInfoCallback(nullptr, nullptr, nullptr, nullptr);
    ReadMovieFrameCallback(nullptr, 0.0, nullptr);
    AbortMovieWriterCallback(nullptr);
    DeleteMovieWriterCallback(nullptr);
    EXPECT_EQ(FinishMovieWriterCallback(nullptr), InvalidParam);
    EXPECT_EQ(WriteMovieFrameCallback(nullptr, nullptr, 0, 1), InvalidParam);
    EXPECT_EQ(BuildMovieEmbedHtmlCallback(nullptr, "", "", nullptr), 0);
}

}  // namespace

namespace {

// Cancels at the fourth progress report, as a user pressing Cancel while the hold is being
// encoded would.
constexpr int CancelAtReport = 4;
// Counts the non-negative reports of one render; the test resets it just before rendering.
int g_reports = 0;

// Answers 1 to go on and 0 to cancel, and negative values pass uncounted. Reports one to three
// answer 1, and the fourth answers 0.
int CancelAtTheFourthReport(int value, const char* /*text*/) {
    if (value < 0) return 1;
    return ++g_reports < CancelAtReport ? 1 : 0;
}

}  // namespace

// The host encodes every held frame, so a hold of two billion frames would run for days: the
// render honours a cancel between two slices of the hold and leaves no file. Every slice reports
// (no interval between reports), so the cancel comes within the hold whatever the machine's
// speed. A watchdog ends the test binary if it hangs.
TEST_F(MovieCallbacksTest, ACompressedHoldOfTwoBillionFramesHonoursCancel) {
    InstallMovieCallbacks();
    LayoutBuilder builder(32, 24);
    builder.AddMorph();
    // Frame 0 is given a hold of two billion while the layout has only two frames, so nearly all
    // of the work lies in the hold.
    builder.CurrentOptions().HoldFrames[0] = 2'000'000'000;
    builder.CurrentOptions().Frames = 2;
    Engine().CurrentLayout = builder.Build();
    fake_frames::Scope fake;
    SetReportProgressCallback(CancelAtTheFourthReport);
    // A zero interval makes every slice report, so the count grows by one per slice.
    SetProgressReportInterval(std::chrono::milliseconds{0});
    TestFolder folder("compressed_hold");
    const std::string path = folder.File("hold.avi");
    g_reports = 0;
    // If the render hangs, alarm delivers SIGALRM after 60 seconds, and its default action ends
    // the test process. alarm(0) then cancels it.
    alarm(60);
    EXPECT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputAvi), path.c_str(), "mpeg4|75|0|0"),
              Cancelled);
    alarm(0);
    // Restores the default interval so later tests report at the usual pace.
    SetProgressReportInterval(DefaultProgressReportInterval);
    // The first frame's report and three slices of its hold; nothing after the cancel.
    EXPECT_EQ(g_reports, CancelAtReport);
    // The render reported Cancelled, and the output path must not exist afterwards.
    EXPECT_FALSE(std::filesystem::exists(path));
}
