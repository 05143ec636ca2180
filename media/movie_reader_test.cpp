/*
 * Tests CMovieReader against small generated movies. A parameterised suite writes a 12-frame 64x48
 * movie for each container and encoder, opens it in SetUp, then checks size, duration, and which
 * frame is shown at, between, before and past frame times. It also checks that sequential reads
 * decode on without seeking and that random-order reads still find each frame. Frames are
 * identified by colour through TestFrameNumber, and a white band near the top confirms the rows
 * come out the right way up. Separate tests cover the result code of each unusable input, a
 * truncated file, a second video stream, seeking only across key frames, and line doubling of
 * interlaced pictures.
 */
#include "media/movie_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "media/test_movie_maker.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// FFmpeg reports every broken input the tests feed it; the results say enough.
const bool g_quietFFmpeg = (av_log_set_level(AV_LOG_QUIET), true);

// One container and encoder combination; name becomes the suffix of the instantiated test names.
struct MovieCase {
    const char* name;
    const char* format;
    const char* encoder;
    const char* extension;
    double durationTolerance;  // seconds; containers that keep no frame count estimate
    // Non-zero gives movies whose frames are stored out of display order, which exercises the
    // reader's time-stamp handling.
    int bFrames = 0;
};

// 12 frames at 25 fps make 0.48 s, the duration ReportsSizeAndDuration expects.
constexpr int kFrames = 12;
constexpr double kRate = 25.0;

class MovieReaderTest : public ::testing::TestWithParam<MovieCase> {
protected:
    // A failed ASSERT here stops gtest before the test body runs.
    void SetUp() override {
        TestMovieSpec spec;
        spec.format = GetParam().format;
        spec.encoder = GetParam().encoder;
        spec.frames = kFrames;
        spec.bFrames = GetParam().bFrames;
        m_path = m_folder.File(std::string("movie.") + GetParam().extension);
        ASSERT_TRUE(WriteTestMovie(m_path, spec));
        ASSERT_EQ(m_reader.Open(m_path.c_str()), MovieOpenOk);
        // Sized for 64x48, matching the width and height the reader reports.
        m_pixels.assign(64 * 48, 0);
    }

    // The frame number in the colour area; checks the white band is on top.
    int readFrameNumber(double seconds) {
        // Zeroed first, so a read that leaves the buffer alone gives alpha 0 and fails the alpha
        // checks instead of passing with the previous frame.
        std::fill(m_pixels.begin(), m_pixels.end(), 0u);
        m_reader.ReadFrame(seconds, m_pixels.data());
        const std::uint32_t band = PixelFromTop(m_pixels, 64, 48, 32, 5);
        // The low byte is blue in 0xAARRGGBB, near 255 for white; a picture turned upside down
        // would put the colour area here and fail.
        EXPECT_GT(band & 0xFF, 200u) << "top band at " << seconds;
        // ReadFrame's convert ORs 0xFF000000 into every pixel, so any pixel it wrote has alpha
        // 0xFF.
        EXPECT_EQ(band >> 24, 0xFFu);
        const std::uint32_t colour = PixelFromTop(m_pixels, 64, 48, 32, 36);
        EXPECT_EQ(colour >> 24, 0xFFu);
        return TestFrameNumber(colour);
    }

    // Declared before m_reader, so it is destroyed after the reader that holds its file.
    TestFolder m_folder{"reader"};
    std::string m_path;
    CMovieReader m_reader;
    std::vector<std::uint32_t> m_pixels;
};

TEST_P(MovieReaderTest, ReportsSizeAndDuration) {
    EXPECT_EQ(m_reader.GetWidth(), 64);
    EXPECT_EQ(m_reader.GetHeight(), 48);
    // Tolerance is one frame for containers that only estimate length; 1e-9 absorbs rounding for
    // the exact ones.
    EXPECT_NEAR(m_reader.GetDuration(), kFrames / kRate, GetParam().durationTolerance + 1e-9);
}

TEST_P(MovieReaderTest, ReadsTheLastFrameAtOrBeforeEachTime) {
    const struct {
        double seconds;
        int frame;
    } reads[] = {
        {0.0, 0},         {0.5 / kRate, 0},    {3 / kRate, 3}, {3.5 / kRate, 3}, {1 / kRate, 1},
        {11 / kRate, 11}, {10.99 / kRate, 10}, {-1.0, 0},      {7 / kRate, 7},   {2 / kRate, 2},
    };
    for (const auto& read : reads)
        EXPECT_EQ(readFrameNumber(read.seconds), read.frame) << read.seconds;
}

TEST_P(MovieReaderTest, TimesPastTheEndGiveTheLastFrameFromThenOn) {
    // 100 s is past the 0.48 s length: ReadFrame seeks to at most m_stop, decodes into the end and
    // stores the last frame's time in m_end. 1e300 then meets units >= m_end and takes m_end
    // directly, never rounding a huge double.
    EXPECT_EQ(readFrameNumber(100.0), kFrames - 1);
    EXPECT_EQ(readFrameNumber(kFrames / kRate), kFrames - 1);
    EXPECT_EQ(readFrameNumber(4 / kRate), 4);
    EXPECT_EQ(readFrameNumber(1e300), kFrames - 1);
}

TEST_P(MovieReaderTest, SequentialReadsDecodeOnWithoutSeeking) {
    // Each step is 1/25 s, well inside kShortlyAhead (1 s in 100 ns units), so forwardIsCheap
    // holds and decoding goes on without a seek.
    for (int n = 0; n < kFrames; ++n) EXPECT_EQ(readFrameNumber(n / kRate), n);
    EXPECT_EQ(m_reader.SeekCount(), 0);
    // Twice the rate: every frame is asked for twice.
    for (int n = 0; n < 2 * kFrames; ++n) EXPECT_EQ(readFrameNumber(n / (2 * kRate)), n / 2);
    EXPECT_LE(m_reader.SeekCount(), 1);
}

TEST_P(MovieReaderTest, RandomOrderReadsFindEveryFrame) {
    std::vector<int> order;
    // Three copies of every frame in a shuffled order with seed 7; adding a quarter frame places
    // each time inside frame n, away from its edges.
    for (int round = 0; round < 3; ++round)
        for (int n = 0; n < kFrames; ++n) order.push_back(n);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int n : order) EXPECT_EQ(readFrameNumber((n + 0.25) / kRate), n);
}

// The lambda names each instance by MovieCase::name.
INSTANTIATE_TEST_SUITE_P(
    Containers, MovieReaderTest,
    ::testing::Values(MovieCase{"AviMpeg4", "avi", "mpeg4", "avi", 0.0},
                      MovieCase{"AviRaw", "avi", "rawvideo", "avi", 0.0},
                      MovieCase{"Mpeg1", "mpeg", "mpeg1video", "mpg", 1 / kRate},
                      MovieCase{"WindowsMedia", "asf", "wmv2", "wmv", 1 / kRate},
                      MovieCase{"Mpeg1Elementary", "mpeg1video", "mpeg1video", "m1v", 1 / kRate},
                      MovieCase{"AviMpeg4BFrames", "avi", "mpeg4", "avi", 0.0, 2},
                      MovieCase{"Mpeg1BFrames", "mpeg", "mpeg1video", "mpg", 1 / kRate, 2}),
    [](const auto& info) { return std::string(info.param.name); });

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A WAV file with a few samples of silence.
std::string soundOnlyWav() {
    auto le32 = [](std::uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    auto le16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const std::string data(8000, '\0');
    return "RIFF" + le32(36 + data.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
           le32(8000) + le32(16000) + le16(2) + le16(16) + "data" + le32(data.size()) + data;
}

TEST(MovieReaderOpenTest, AnswersTheFailureOfEachUnusableInput) {
    TestFolder folder("reader_open");
    TestMovieSpec spec;
    const std::string good = folder.File("good.avi");
    ASSERT_TRUE(WriteTestMovie(good, spec));
    std::ifstream in(good, std::ios::binary);
    const std::string movie((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    writeBytes(folder.File("noise.avi"), std::string(4096, '\x5a'));
    // Only a 600-byte prefix of a good movie.
    writeBytes(folder.File("header.avi"), movie.substr(0, 600));
    writeBytes(folder.File("sound.wav"), soundOnlyWav());
    // A directory named like a movie, which fails the regular-file check.
    std::filesystem::create_directory(folder.File("folder.avi"));

    const struct {
        std::string path;
        int result;
    } cases[] = {
        {folder.File("noise.avi"), MovieOpenCannotRead},
        {folder.File("header.avi"), MovieOpenCannotRead},
        {folder.File("missing.avi"), MovieOpenCannotRead},
        {folder.File("folder.avi"), MovieOpenCannotRead},
        {"http://127.0.0.1:9/movie.avi", MovieOpenCannotRead},
        {"file://" + good, MovieOpenCannotRead},
        {"", MovieOpenCannotRead},
        {folder.File("sound.wav"), MovieOpenNoVideo},
        {good, MovieOpenOk},
    };
    // Every failing input must give its code, leave a pre-filled buffer as it was and report width
    // 0, because Open calls Close after any failure.
    for (const auto& c : cases) {
        CMovieReader reader;
        EXPECT_EQ(reader.Open(c.path.c_str()), c.result) << c.path;
        if (c.result == MovieOpenOk) continue;
        std::vector<std::uint32_t> pixels(64 * 48, 0x12345678u);
        reader.ReadFrame(0.0, pixels.data());
        EXPECT_EQ(pixels[0], 0x12345678u) << c.path;
        EXPECT_EQ(reader.GetWidth(), 0) << c.path;
    }
    CMovieReader reader;
    // A null path is turned down before any file is looked at.
    EXPECT_EQ(reader.Open(nullptr), MovieOpenCannotRead);
}

// ReadFrame(100) decodes into the cut, so the last frame found lies between 1 and 18. m_end then
// holds that frame's time, so 19/25 gives the same frame, while 2/25 is still read by seeking
// back.
TEST(MovieReaderOpenTest, ATruncatedMovieReadsUpToItsLastWholeFrame) {
    TestFolder folder("reader_truncated");
    TestMovieSpec spec;
    spec.frames = 20;
    const std::string good = folder.File("good.avi");
    ASSERT_TRUE(WriteTestMovie(good, spec));
    std::ifstream in(good, std::ios::binary);
    const std::string movie((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Cut halfway through the frames, which also loses the index at the end.
    const std::size_t frames = movie.find("movi");
    ASSERT_NE(frames, std::string::npos);
    const std::string cut = folder.File("cut.avi");
    // Keeps everything up to "movi" plus half of what follows it.
    writeBytes(cut, movie.substr(0, frames + (movie.size() - frames) / 2));

    CMovieReader reader;
    ASSERT_EQ(reader.Open(cut.c_str()), MovieOpenOk);
    std::vector<std::uint32_t> pixels(64 * 48);
    reader.ReadFrame(100.0, pixels.data());
    const int last = TestFrameNumber(PixelFromTop(pixels, 64, 48, 32, 36));
    EXPECT_GT(last, 0);
    EXPECT_LT(last, 19);
    reader.ReadFrame(2 / kRate, pixels.data());
    EXPECT_EQ(TestFrameNumber(PixelFromTop(pixels, 64, 48, 32, 36)), 2);
    reader.ReadFrame(19 / kRate, pixels.data());
    EXPECT_EQ(TestFrameNumber(PixelFromTop(pixels, 64, 48, 32, 36)), last);
}

// openFile takes the first video stream and discards the others; the white band marks stream 0.
TEST(MovieReaderOpenTest, OnlyTheFirstVideoStreamIsRead) {
    TestFolder folder("reader_streams");
    TestMovieSpec spec;
    spec.videoStreams = 2;
    const std::string path = folder.File("two.avi");
    ASSERT_TRUE(WriteTestMovie(path, spec));
    CMovieReader reader;
    ASSERT_EQ(reader.Open(path.c_str()), MovieOpenOk);
    std::vector<std::uint32_t> pixels(64 * 48);
    reader.ReadFrame(3 / kRate, pixels.data());
    EXPECT_GT(PixelFromTop(pixels, 64, 48, 32, 5) & 0xFF, 200u);  // white band: stream 0
    EXPECT_EQ(TestFrameNumber(PixelFromTop(pixels, 64, 48, 32, 36)), 3);
}

TEST(MovieReaderOpenTest, AReaderWithoutAMovieLeavesTheBufferAlone) {
    CMovieReader reader;
    std::vector<std::uint32_t> pixels(16, 0x12345678u);
    reader.ReadFrame(0.0, pixels.data());
    EXPECT_EQ(pixels, std::vector<std::uint32_t>(16, 0x12345678u));
    EXPECT_EQ(reader.GetWidth(), 0);
    EXPECT_EQ(reader.GetDuration(), 0.0);
}

}  // namespace

namespace {

// Long jumps forward seek only when a key frame lies between; either way the frame is right.
TEST(MovieReaderSeekTest, JumpsForwardSeekOnlyPastAKeyFrame) {
    TestFolder folder("reader_seek");
    const struct {
        int keyFrameInterval;
        bool seeks;
    } cases[] = {{10, true}, {100, false}};
    for (const auto& c : cases) {
        TestMovieSpec spec;
        spec.frames = 100;
        spec.keyFrameInterval = c.keyFrameInterval;
        const std::string path = folder.File("long" + std::to_string(c.keyFrameInterval) + ".avi");
        ASSERT_TRUE(WriteTestMovie(path, spec));
        CMovieReader reader;
        ASSERT_EQ(reader.Open(path.c_str()), MovieOpenOk);
        std::vector<std::uint32_t> pixels(64 * 48);
        reader.ReadFrame(1 / kRate, pixels.data());
        EXPECT_EQ(TestFrameNumber(PixelFromTop(pixels, 64, 48, 32, 36)), 1);
        reader.ReadFrame(83 / kRate, pixels.data());  // 83 % 21 = 20, the last colour
        EXPECT_EQ(TestFrameNumber(PixelFromTop(pixels, 64, 48, 32, 36)), 83 % 21);
        EXPECT_EQ(reader.SeekCount() > 0, c.seeks) << c.keyFrameInterval;
        // A jump backwards; as the expectations show, the colours repeat every 21 frames, so 64
        // reads as 1.
        reader.ReadFrame(64 / kRate, pixels.data());
        EXPECT_EQ(TestFrameNumber(PixelFromTop(pixels, 64, 48, 32, 36)), 64 % 21);
    }
}

}  // namespace

namespace {

// A picture holding both fields arrives with each even buffer row doubled into the next.
TEST(MovieReaderInterlaceTest, FieldInterleavedPicturesAreLineDoubled) {
    TestFolder folder("reader_interlaced");
    // Both movies carry stripes; only the interlaced one must have all 24 even and odd row pairs
    // equal, because convert copies each even row into the next only for frames flagged
    // interlaced. The progressive case shows the stripes themselves do not make the pairs equal.
    for (bool interlaced : {false, true}) {
        TestMovieSpec spec;
        spec.encoder = "mpeg2video";
        spec.interlaced = interlaced;
        spec.striped = true;
        spec.frames = 3;
        const std::string path = folder.File(interlaced ? "i.avi" : "p.avi");
        ASSERT_TRUE(WriteTestMovie(path, spec));
        CMovieReader reader;
        ASSERT_EQ(reader.Open(path.c_str()), MovieOpenOk);
        std::vector<std::uint32_t> pixels(64 * 48);
        reader.ReadFrame(1 / kRate, pixels.data());
        int equalPairs = 0;
        for (int row = 0; row + 1 < 48; row += 2) {
            equalPairs += std::equal(pixels.begin() + row * 64, pixels.begin() + row * 64 + 64,
                                     pixels.begin() + (row + 1) * 64);
        }
        EXPECT_EQ(equalPairs == 24, interlaced);
    }
}

}  // namespace
