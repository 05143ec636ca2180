/*
 * Tests for CMovieWriter: each test opens the writer on a descriptor, writes frames from
 * TestFramePixels, finishes, and then checks the file. The checks use ffprobe and ffmpeg, run
 * through a shell, and CMovieReader. Each frame's colour encodes its number, so decoding the file
 * shows which frame fills each time slot and whether rows kept their order. The suite also covers
 * encoder thread counts, the raw byte layout, refused codecs and files, writing through a
 * descriptor whose name has been replaced, DV sizing, empty movies, a full disk and the embed
 * snippet. SetMovieEncoderThreads is global, so each thread test sets it back to 0 before
 * returning.
 */
#include "media/movie_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/core/regular_file.h"
#include "media/codec_list.h"
#include "media/movie_reader.h"
#include "media/test_movie_maker.h"
#include "tests/support/file_size_cap.h"
#include "tests/support/hostile_files.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Initialising a namespace-scope constant runs av_log_set_level before any test starts. The comma
// operator discards its result, so FFmpeg's own logging stays silent for the whole binary.
const bool g_quietFFmpeg = (av_log_set_level(AV_LOG_QUIET), true);

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr float kFps = 15.0f;

// Captures only the command's standard output, reading until fread returns 0. If popen fails, the
// result is empty, so later comparisons fail instead of crashing. pclose is the deleter, so the
// pipe is closed on every return.
std::string runCommand(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    if (!pipe) return output;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0) output.append(chunk, got);
    return output;
}

// "codec_name,width,height,frames" of the first video stream as ffprobe sees it.
std::string probeStream(const std::string& path) {
    // -count_frames makes nb_read_frames count frames actually decoded, not a header figure.
    // Trailing newlines and commas are trimmed so the result compares as, for example,
    // "mpeg4,64,48,8".
    std::string text = runCommand(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" +
        path + "'");
    while (!text.empty() && (text.back() == '\n' || text.back() == ',')) text.pop_back();
    return text;
}

std::string probePacketTimes(const std::string& path) {
    // Prints one pts per packet, and tr joins them with spaces. Eight packets give "0 1 2 3 4 5 6
    // 7 " with a trailing space; a file without packets gives "".
    std::string text = runCommand(
        "ffprobe -v error -select_streams v:0 -show_entries packet=pts "
        "-of csv=p=0 '" +
        path + "' | tr '\\n' ' '");
    return text;
}

// A missing or unreadable file gives an empty string, which every caller treats as failure.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Frames 0..4 written with these repeat counts: eight frames in all.
constexpr int kRepeats[] = {1, 3, 1, 2, 1};
// Slot by slot, the repeats {1, 3, 1, 2, 1} lay out as frame 0 once, frame 1 in slots 1 to 3,
// frame 2 in slot 4, frame 3 in slots 5 and 6, and frame 4 in slot 7.
constexpr int kExpectedFrames[] = {0, 1, 1, 1, 2, 3, 3, 4};

// Opens the writer on a new file at path, as the render hands it one; the writer keeps a
// descriptor of its own.
int openOnNewFile(CMovieWriter& writer, const std::string& path, const char* codec,
                  const int* values, int frames, int width, int height, bool alpha, float fps) {
    // The FdHandle closes this descriptor when the function returns; the writer keeps working only
    // because Open takes its own duplicate.
    const FdHandle file = OpenNewFile(path);
    return writer.Open(file.get(), path.c_str(), codec, values, frames, width, height, alpha, 0,
                       fps);
}

int writeRepeatedFrames(CMovieWriter& writer) {
    for (int n = 0; n < 5; ++n) {
        const std::vector<std::uint32_t> pixels = TestFramePixels(n, kWidth, kHeight);
        // n goes in as the reserved argument; kRepeats[n] says how many consecutive slots the
        // frame fills.
        const int result = writer.WriteFrame(pixels.data(), n, kRepeats[n]);
        if (result != Ok) return result;
    }
    return Ok;
}

struct CompressorCase {
    const char* settingsName;
    const char* probedCodec;
};

class MovieWriterCodecTest : public ::testing::TestWithParam<CompressorCase> {};

TEST_P(MovieWriterCodecTest, WritesEveryRepeatAsAFrameOfItsOwn) {
    TestFolder folder(std::string("writer_") + GetParam().probedCodec);
    const std::string path = folder.File("out.avi");
    const int values[3] = {90, 0, 4};
    CMovieWriter writer;
    ASSERT_EQ(openOnNewFile(writer, path, GetParam().settingsName, values, 8, kWidth, kHeight,
                            false, kFps),
              Ok);
    ASSERT_EQ(writeRepeatedFrames(writer), Ok);
    ASSERT_EQ(writer.Finish(), Ok);

    EXPECT_EQ(probeStream(path), std::string(GetParam().probedCodec) + ",64,48,8");
    // Consecutive time stamps prove that each repeat became a packet of its own rather than a
    // longer display time.
    EXPECT_EQ(probePacketTimes(path), "0 1 2 3 4 5 6 7 ");

    CMovieReader reader;
    ASSERT_EQ(reader.Open(path.c_str()), MovieOpenOk);
    // Eight slots at 15 fps give 8 / 15, about 0.533 s.
    EXPECT_NEAR(reader.GetDuration(), 8 / kFps, 1e-6);
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    // Each read lands in the middle of slot i and walks from the last slot back to the first, so
    // every read asks for an earlier time than the one before.
    for (int i = 7; i >= 0; --i) {
        reader.ReadFrame((i + 0.5) / kFps, pixels.data());
        // Row 36 from the top lies below the white band, which covers rows 0 to 11 of 48.
        // TestFrameNumber allows a green error of 6, so lossy codecs still match.
        EXPECT_EQ(TestFrameNumber(PixelFromTop(pixels, kWidth, kHeight, 32, 36)),
                  kExpectedFrames[i])
            << i;
        // Row 4 lies in the white band. Blue above 200 there shows the picture was not flipped,
        // since a flipped picture would put the frame colour, with blue 100, in that row.
        EXPECT_GT(PixelFromTop(pixels, kWidth, kHeight, 32, 4) & 0xFF, 200u) << i;
    }
}

// The probed codec name becomes the test's name suffix, for example
// "Compressors/MovieWriterCodecTest.WritesEveryRepeatAsAFrameOfItsOwn/mpeg4".
INSTANTIATE_TEST_SUITE_P(Compressors, MovieWriterCodecTest,
                         ::testing::Values(CompressorCase{"none", "rawvideo"},
                                           CompressorCase{"mpeg4", "mpeg4"},
                                           CompressorCase{"mjpeg", "mjpeg"},
                                           CompressorCase{"msmpeg4v2", "msmpeg4v2"}),
                         [](const auto& info) { return std::string(info.param.probedCodec); });

// The movie's bytes when written with this many encoder threads.
std::string writeWithThreads(const TestFolder& folder, const char* codec, int threads, int width,
                             int height) {
    // A global setting that Open reads. It is reset to 0 before returning so that later tests get
    // the default.
    SetMovieEncoderThreads(threads);
    const std::string path = folder.File(std::string(codec) + std::to_string(threads) + ".avi");
    const int values[3] = {80, 0, 4};
    CMovieWriter writer;
    // written carries through each step; any failure makes the function return an empty string,
    // which callers assert against.
    bool written = openOnNewFile(writer, path, codec, values, 8, width, height, false, kFps) == Ok;
    for (int n = 0; n < 8 && written; ++n) {
        const std::vector<std::uint32_t> pixels = TestFramePixels(n, width, height);
        written = writer.WriteFrame(pixels.data(), n, 1) == Ok;
    }
    written = written && writer.Finish() == Ok;
    SetMovieEncoderThreads(0);
    return written ? readFile(path) : std::string();
}

// Frame threads write what one thread writes; slice threads write one slice per thread, the
// same bytes on every run with that count, and a movie every player reads. Encoders without
// threads ignore the count.
TEST(MovieWriterTest, EncoderThreadsKeepTheBytesOrFollowOnlyTheirCount) {
    TestFolder folder("writer_threads");
    constexpr int width = 96, height = 128;  // room for eight slices of 16 rows
    // These encoders must write identical bytes with 1 and with 4 threads.
    for (const char* codec : {"mjpeg", "huffyuv", "msmpeg4v2"}) {
        SCOPED_TRACE(codec);
        const std::string one = writeWithThreads(folder, codec, 1, width, height);
        ASSERT_FALSE(one.empty());
        // Comparing with == inside EXPECT_TRUE keeps a mismatch from printing both movies' bytes.
        EXPECT_TRUE(one == writeWithThreads(folder, codec, 4, width, height));
    }
    const std::string one = writeWithThreads(folder, "mpeg4", 1, width, height);
    const std::string four = writeWithThreads(folder, "mpeg4", 4, width, height);
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(four.empty());
    EXPECT_FALSE(four == one);  // the slices show in the bytes
    // The same thread count must give the same bytes on every run.
    EXPECT_TRUE(four == writeWithThreads(folder, "mpeg4", 4, width, height));
    // The file name is the codec followed by the thread count, so this is the last 4-thread mpeg4
    // movie written.
    EXPECT_EQ(probeStream(folder.File("mpeg44.avi")), "mpeg4,96,128,8");
    // More threads than 16-row bands: as many slices as there are bands.
    EXPECT_FALSE(writeWithThreads(folder, "mpeg4", 16, 64, 48).empty());
}

TEST(MovieWriterTest, RawFramesKeepTheirBytesAndAreStoredBottomUp) {
    TestFolder folder("writer_raw");
    const std::string path = folder.File("raw.avi");
    CMovieWriter writer;
    // With useAlpha set, the raw frames keep the alpha byte, which the check on the marked pixel
    // relies on.
    ASSERT_EQ(openOnNewFile(writer, path, "none", nullptr, 1, kWidth, kHeight, true, kFps), Ok);
    std::vector<std::uint32_t> frame = TestFramePixels(6, kWidth, kHeight);
    // Buffers are bottom-up, so index 0 is the first pixel of the bottom row.
    frame[0] = 0x80123456u;  // bottom-left pixel, with a non-opaque alpha
    ASSERT_EQ(writer.WriteFrame(frame.data(), 0, 1), Ok);
    ASSERT_EQ(writer.Finish(), Ok);

    // ffmpeg turns the frame top-down: the white band comes first, the marked pixel starts
    // the last row.
    const std::string decoded =
        runCommand("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt bgra -");
    // One BGRA frame of 64 x 48 is 12288 bytes, so any other size means a frame too many or too
    // few.
    ASSERT_EQ(decoded.size(), static_cast<std::size_t>(kWidth * kHeight * 4));
    // The first byte is the blue of the top-left pixel, which lies in the white band.
    EXPECT_EQ(static_cast<unsigned char>(decoded[0]), 0xFF);
    // The last row starts at 64 * 47 * 4 = 12032 bytes.
    const std::size_t lastRow = static_cast<std::size_t>(kWidth) * (kHeight - 1) * 4;
    // 0x80123456 in BGRA byte order is 56 34 12 80, so the alpha of 0x80 must survive storage.
    EXPECT_EQ(decoded.substr(lastRow, 4), std::string("\x56\x34\x12\x80", 4));

    CMovieReader reader;
    ASSERT_EQ(reader.Open(path.c_str()), MovieOpenOk);
    std::vector<std::uint32_t> back(frame.size());
    reader.ReadFrame(0.0, back.data());
    frame[0] |= 0xFF000000u;  // the reader gives opaque pixels
    EXPECT_EQ(back, frame);
}

// A writer whose Open failed holds nothing to write or finish.
void expectNothingOpen(CMovieWriter& writer) {
    // Every call on a writer whose Open failed answers InvalidParam; Abort and Close must return
    // without touching anything.
    const std::vector<std::uint32_t> frame = TestFramePixels(0, 64, 48);
    EXPECT_EQ(writer.WriteFrame(frame.data(), 0, 1), InvalidParam);
    EXPECT_EQ(writer.Finish(), InvalidParam);
    writer.Abort();
    writer.Close();
}

TEST(MovieWriterTest, OpenAnswersCodecAndFileFailures) {
    TestFolder folder("writer_open");
    const int none[3] = {0, 0, 0};
    // A resolution one past the full one, which Open must refuse as a codec error.
    const int dvHalf[3] = {DvStandardNtsc, DvFormatDvsd, DvResolutionFull + 1};
    const struct {
        const char* codec;
        const int* values;
        int width, height;
        float fps;
    } codecCases[] = {
        {"no-such-codec", none, 64, 48, kFps}, {"rawvideo", none, 64, 48, kFps},  // not listed
        {"h264_vaapi", none, 64, 48, kFps},    {"", none, 64, 48, kFps},
        {"dvvideo", dvHalf, 720, 480, 29.97f}, {"mpeg4", none, 0, 48, kFps},
        {"mpeg4", none, 64, 48, 0.0f},
    };
    // Refused, they leave the file they were handed as it was.
    const std::string older = folder.File("older.avi");
    { std::ofstream(older) << "older"; }
    for (const auto& c : codecCases) {
        CMovieWriter writer;
        // Opened without O_TRUNC, so the file still reading "older" shows that a refused Open
        // wrote nothing.
        const FdHandle file(::open(older.c_str(), O_RDWR | O_CLOEXEC));
        EXPECT_EQ(writer.Open(file.get(), older.c_str(), c.codec, c.values, 1, c.width, c.height,
                              false, 0, c.fps),
                  CodecError)
            << c.codec << " " << c.width << " " << c.fps;
        expectNothingOpen(writer);
        EXPECT_EQ(readFile(older), "older");
    }

    // What the writer is handed must be a regular file open for writing: anything else is
    // refused unwritten, naming the file and the reason. A FIFO would block the write, a device
    // never fill.
    std::filesystem::create_directory(folder.File("folder.avi"));
    const std::string fifo = folder.File("pipe.avi");
    ASSERT_TRUE(MakeFifo(fifo));
    const std::string kept = folder.File("kept.avi");
    { std::ofstream(kept) << "kept"; }
    const struct {
        const char* name;
        std::string path;
        int flags;
        int error;
    } fileCases[] = {
        {"a folder", folder.File("folder.avi"), O_RDONLY | O_DIRECTORY, EISDIR},
        {"a FIFO", fifo, O_RDWR | O_NONBLOCK, NotRegularFileError},
        {"a device", "/dev/zero", O_RDWR, NotRegularFileError},
        {"a file open only for reading", kept, O_RDONLY, EBADF},
        {"no file at all", folder.File("none.avi"), -1, EBADF},
    };
    for (const auto& c : fileCases) {
        SCOPED_TRACE(c.name);
        // A flags value of -1 hands Open the descriptor -1 itself, which must fail with EBADF.
        const FdHandle file(c.flags < 0 ? -1 : ::open(c.path.c_str(), c.flags | O_CLOEXEC));
        // Every case except the -1 one needs a real descriptor, or it would not test what it
        // names.
        ASSERT_TRUE(c.flags < 0 || file);
        // Clears the failure record so that one left from an earlier case cannot satisfy the
        // checks below.
        ClearFileFailure();
        CMovieWriter writer;
        // The time limit turns an Open that blocks, as a write to a FIFO could, into a failure
        // instead of a hung test.
        EXPECT_EQ(FinishesWithin(
                      std::chrono::seconds(5),
                      [&] {
                          return writer.Open(file.get(), c.path.c_str(), "none", none, 1, 64, 48,
                                             false, 0, kFps);
                      },
                      "CMovieWriter::Open"),
                  FileOpenFailed);
        // The failure names the path as it was given to Open.
        EXPECT_EQ(LastFileFailure().path, c.path);
        EXPECT_EQ(LastFileFailure().error, c.error);
        expectNothingOpen(writer);
    }
    // The refused objects keep their kind, and the read-only file keeps its bytes.
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("folder.avi")));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(readFile(kept), "kept");
}

// The movie goes into the file the writer was handed, whatever its name names by then: a link
// put in its place is not followed, and the file it leads to keeps its bytes.
TEST(MovieWriterTest, WritesTheFileItWasHandedNotWhatItsNameNowNames) {
    TestFolder folder("writer_handed");
    const std::string path = folder.File("out.avi");
    const std::string kept = folder.File("kept.avi");  // the same file, by a second name
    const std::string other = folder.File("private.txt");
    { std::ofstream(other) << "private"; }
    const FdHandle file = OpenNewFile(path);
    ASSERT_TRUE(file);
    // Gives the new file a second name, then removes the first and puts a symbolic link to
    // private.txt in its place.
    ASSERT_EQ(::link(path.c_str(), kept.c_str()), 0);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::symlink(other.c_str(), path.c_str()), 0);
    CMovieWriter writer;
    // Open gets the descriptor; the name is used only in failure messages.
    ASSERT_EQ(
        writer.Open(file.get(), path.c_str(), "mpeg4", nullptr, 8, kWidth, kHeight, false, 0, kFps),
        Ok);
    ASSERT_EQ(writeRepeatedFrames(writer), Ok);
    ASSERT_EQ(writer.Finish(), Ok);
    // private.txt is unchanged, so nothing was written through the name.
    EXPECT_EQ(readFile(other), "private");
    EXPECT_EQ(probeStream(kept), "mpeg4,64,48,8");
}

TEST(MovieWriterTest, FullSizeDvAndStoredCompressorNames) {
    TestFolder folder("writer_dv");
    const std::string dv = folder.File("dv.avi");
    const int dvValues[3] = {DvStandardNtsc, DvFormatDvsd, DvResolutionFull};
    CMovieWriter writer;
    // 720 x 480 at 29.97 fps with full NTSC values is already the DV form, so there is nothing to
    // scale or repeat.
    ASSERT_EQ(openOnNewFile(writer, dv, "dvvideo", dvValues, 2, 720, 480, false, 29.97f), Ok);
    const std::vector<std::uint32_t> frame = TestFramePixels(3, 720, 480);
    // A count of 2 gives two frames in the file.
    ASSERT_EQ(writer.WriteFrame(frame.data(), 0, 2), Ok);
    ASSERT_EQ(writer.Finish(), Ok);
    EXPECT_EQ(probeStream(dv), "dvvideo,720,480,2");

    const std::string cinepak = folder.File("cvid.avi");
    ASSERT_EQ(
        openOnNewFile(writer, cinepak, "@device:cm:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\cvid",
                      nullptr, 1, kWidth, kHeight, false, kFps),
        Ok);
    ASSERT_EQ(writeRepeatedFrames(writer), Ok);
    ASSERT_EQ(writer.Finish(), Ok);
    EXPECT_EQ(probeStream(cinepak), "cinepak,64,48,8");
}

// What DV will make of a timeline is known before writing, and is what the file holds.
TEST(MovieWriterTest, DvOutputIsKnownBeforeWriting) {
    struct Case {
        int height;
        float fps;
        int frames;
        int values[3];
        const char* probed;
    };
    const Case cases[] = {
        {20, 12.5f, 4, {0, 0, 0}, "dvvideo,720,576,8"},
        {20, 12.5f, 4, {DvStandardNtsc, DvFormatDvsd, DvResolutionFull}, "dvvideo,720,480,10"},
        {480, 29.97f, 3, {0, 0, 0}, "dvvideo,720,480,3"},
        {20, 25.0f, 3, {DvStandardPal, 0, 0}, "dvvideo,720,576,3"},
    };
    TestFolder folder("writer_dv_output");
    for (const Case& c : cases) {
        DvOutput dv;
        ASSERT_TRUE(DvOutputOf(c.height, c.fps, c.frames, c.values, &dv));
        // The case's index in the array gives each movie its own file name.
        const std::string path = folder.File("dv" + std::to_string(&c - cases) + ".avi");
        CMovieWriter writer;
        ASSERT_EQ(
            openOnNewFile(writer, path, "dvvideo", c.values, c.frames, 32, c.height, false, c.fps),
            Ok);
        const std::vector<std::uint32_t> frame = TestFramePixels(1, 32, c.height);
        for (int n = 0; n < c.frames; ++n) ASSERT_EQ(writer.WriteFrame(frame.data(), n, 1), Ok);
        ASSERT_EQ(writer.Finish(), Ok);
        EXPECT_EQ(probeStream(path), c.probed);
        // DvOutputOf's prediction, made before writing, must match what ffprobe reports for the
        // file.
        EXPECT_EQ("dvvideo," + std::to_string(dv.width) + "," + std::to_string(dv.height) + "," +
                      std::to_string(dv.frames),
                  c.probed);
    }
    const int other[3] = {0, 2008, 0};  // DVHD: not written
    DvOutput dv;
    EXPECT_FALSE(DvOutputOf(20, 25.0f, 3, other, &dv));
}

TEST(MovieWriterTest, ReplacesAnOldFileAndFinishesWithoutFrames) {
    TestFolder folder("writer_empty");
    const std::string path = folder.File("out.avi");
    { std::ofstream(path) << std::string(100000, 'x'); }
    CMovieWriter writer;
    {
        // What the file held goes: the movie is all it holds.
        const FdHandle file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        // Opened without O_TRUNC, so the smaller size checked below shows that Open drops the old
        // bytes itself. The block closes this descriptor before Finish; the writer's duplicate
        // carries on.
        ASSERT_EQ(writer.Open(file.get(), path.c_str(), "mpeg4", nullptr, 0, kWidth, kHeight, false,
                              0, kFps),
                  Ok);
    }
    EXPECT_EQ(writer.Finish(), Ok);
    // The frame count is left out of the comparison; only the codec and size are checked.
    EXPECT_EQ(probeStream(path).substr(0, 12), "mpeg4,64,48,");
    EXPECT_EQ(probePacketTimes(path), "");
    EXPECT_LT(readFile(path).size(), 100000u);
    // After Finish the file is complete: a second Finish or an Abort changes nothing.
    const std::string written = readFile(path);
    // A second Finish gives the same result and writes nothing more.
    EXPECT_EQ(writer.Finish(), Ok);
    writer.Abort();
    EXPECT_EQ(readFile(path), written);
    const std::vector<std::uint32_t> frame = TestFramePixels(0, kWidth, kHeight);
    // After Finish the writer takes no frames, as if it had never been opened.
    EXPECT_EQ(writer.WriteFrame(frame.data(), 0, 1), InvalidParam);
}

TEST(MovieWriterTest, AFullDiskIsReportedNotSwallowed) {
    TestFolder folder("writer_full");
    for (const char* codec : {"none", "mpeg4"}) {
        const std::string path = folder.File(std::string(codec) + ".avi");
        CMovieWriter writer;
        int result = Ok;
        int finished = Ok;
        {
            FileSizeCap cap(3000);
            // One raw 320 x 240 frame is 307200 bytes, far beyond the 3000-byte cap. Either a
            // WriteFrame or Finish must report FileWriteFailed, and Finish may never answer Ok.
            ASSERT_EQ(openOnNewFile(writer, path, codec, nullptr, 0, 320, 240, false, kFps), Ok);
            const std::vector<std::uint32_t> frame = TestFramePixels(1, 320, 240);
            for (int i = 0; i < 20 && result == Ok; ++i)
                result = writer.WriteFrame(frame.data(), i, 1);
            finished = writer.Finish();
        }
        EXPECT_TRUE(result == FileWriteFailed || finished == FileWriteFailed) << codec;
        EXPECT_NE(finished, Ok) << codec;
    }
}

TEST(MovieWriterTest, EmbedHtmlNamesTheMovieWithItsSize) {
    TestFolder folder("writer_html");
    const std::string path = folder.File("out.avi");
    CMovieWriter writer;
    ASSERT_EQ(openOnNewFile(writer, path, "none", nullptr, 1, 320, 240, false, kFps), Ok);
    ASSERT_EQ(writer.Finish(), Ok);
    const std::string expected =
        "\t<embed type=\"application/x-mplayer2\" src=\"movies/out.avi\" width=\"320\" "
        "height=\"309\" showcontrols=\"1\" showpositioncontrols=\"0\" showstatusbar=\"1\" "
        "autostart=\"1\" autorewind=\"0\" playcount=\"0\"></embed><br>\r\n";
    // A null buffer asks only for the size: the snippet's length plus 1 for the terminator.
    const int size = writer.BuildEmbedHtml("movies/", "out.avi", nullptr);
    ASSERT_EQ(size, static_cast<int>(expected.size()) + 1);
    // The buffer is filled with '?' so that a missing terminator would show in the comparison.
    std::vector<char> buffer(size, '?');
    EXPECT_EQ(writer.BuildEmbedHtml("movies/", "out.avi", buffer.data()), size);
    EXPECT_EQ(std::string(buffer.data()), expected);

    const int escapedSize = writer.BuildEmbedHtml("", "a&b\"<x>'.avi", nullptr);
    std::vector<char> escaped(escapedSize);
    writer.BuildEmbedHtml("", "a&b\"<x>'.avi", escaped.data());
    // In src, & becomes &amp;, while ", <, > and ' are percent-encoded.
    EXPECT_NE(std::string(escaped.data()).find("src=\"a&amp;b%22%3Cx%3E%27.avi\""),
              std::string::npos);
}

}  // namespace
