#include "render/writers/uncompressed_avi_writer.h"

#include <cstdio>
#include <sstream>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/text/language_table.h"
#include "render/writers/writer_test_support.h"
#include "tests/support/every_fat_volume.h"

namespace {

class UncompressedAviTest : public WriterTest {
protected:
    std::unique_ptr<UncompressedAviWriter> MakeWriter(const std::string& name, int frames) {
        auto writer = std::make_unique<UncompressedAviWriter>();
        writer->Init(dir + name, "", frames);
        return writer;
    }
};

// The frame as the file must hold it: bottom-up rows of B, G, R (and A), each row padded to 4
// bytes.
std::vector<uint8_t> DibBytes(const std::vector<uint32_t>& pixels, int width, int height,
                              bool alpha) {
    const int bpp = alpha ? 4 : 3;
    const size_t row = (static_cast<size_t>(bpp) * width + 3) & ~size_t{3};
    std::vector<uint8_t> out(row * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bpp; ++c)
                out[y * row + x * bpp + c] =
                    static_cast<uint8_t>(pixels[static_cast<size_t>(y) * width + x] >> (8 * c));
    return out;
}

// The same frame as ffmpeg hands out a decoded picture in bgra: top-down, no padding.
std::vector<uint8_t> DecodedBgra(const std::vector<uint32_t>& pixels, int width, int height,
                                 bool alpha) {
    std::vector<uint8_t> out;
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            out.push_back(static_cast<uint8_t>(p));
            out.push_back(static_cast<uint8_t>(p >> 8));
            out.push_back(static_cast<uint8_t>(p >> 16));
            out.push_back(alpha ? static_cast<uint8_t>(p >> 24) : 255);
        }
    return out;
}

// ffprobe's packets as "pts@pos" texts. Its AVI reader merges consecutive index entries
// that point at the same chunk into one packet and lets the next packet's time jump by the
// repeat, so the times show every repeat; entries pointing back at earlier chunks are
// packets of their own.
std::vector<std::string> ProbePackets(const std::string& path) {
    const std::string out =
        RunCommand("/usr/bin/ffprobe -v error -show_entries packet=pts,pos -of csv=p=0 " +
                   ShellQuote(path) + " 2>&1");
    std::vector<std::string> packets;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t comma = line.find(',');
        if (comma != std::string::npos)
            packets.push_back(line.substr(0, comma) + "@" + line.substr(comma + 1));
    }
    return packets;
}

}  // namespace

TEST_F(UncompressedAviTest, HeaderAndFirstChunkOf320x240At15Fps) {
    Settings().fps = 15.0f;
    auto writer = MakeWriter("movie.avi", 2);
    ASSERT_EQ(writer->Open(), Ok);
    const auto frame = MakeFrame(320, 240, 1);
    ASSERT_EQ(writer->WriteFrame(frame.data(), 0, 1, true), Ok);
    ASSERT_EQ(writer->WriteFrame(frame.data(), 1, 1, true), Ok);
    ASSERT_EQ(writer->Finish(), Ok);
    ASSERT_EQ(writer->PutOutputsInPlace(), Ok);

    const auto bytes = ReadBytes(dir + "movie.avi");
    const uint32_t frameSize = 230400;
    ASSERT_EQ(bytes.size(), 232 + 2 * (8 + frameSize) + 8 + 2 * 16);
    EXPECT_EQ(FourCCAt(bytes, 0), "RIFF");
    EXPECT_EQ(U32At(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(FourCCAt(bytes, 8), "AVI ");
    EXPECT_EQ(U32At(bytes, 32), 66666u);  // microseconds per frame
    EXPECT_EQ(U32At(bytes, 44), 0x30u);
    EXPECT_EQ(U32At(bytes, 48), 2u);
    EXPECT_EQ(U32At(bytes, 60), frameSize);
    EXPECT_EQ(U32At(bytes, 64), 320u);
    EXPECT_EQ(U32At(bytes, 68), 240u);
    EXPECT_EQ(FourCCAt(bytes, 108), "vids");
    EXPECT_EQ(FourCCAt(bytes, 112), "DIB ");
    EXPECT_EQ(U32At(bytes, 128), 100u);
    EXPECT_EQ(U32At(bytes, 132), 1500u);
    EXPECT_EQ(U32At(bytes, 140), 2u);
    EXPECT_EQ(U32At(bytes, 188), 240u);
    EXPECT_EQ(bytes[194], 24);
    EXPECT_EQ(U32At(bytes, 200), frameSize);
    EXPECT_EQ(FourCCAt(bytes, 220), "LIST");
    EXPECT_EQ(U32At(bytes, 224), 2 * (8 + frameSize) + 4);  // every chunk plus "movi"
    EXPECT_EQ(FourCCAt(bytes, 228), "movi");
    EXPECT_EQ(FourCCAt(bytes, 232), "00db");
    EXPECT_EQ(U32At(bytes, 236), frameSize);
    const size_t index = 232 + 2 * (8 + frameSize);
    EXPECT_EQ(FourCCAt(bytes, index), "idx1");
    EXPECT_EQ(U32At(bytes, index + 4), 32u);
    EXPECT_EQ(FourCCAt(bytes, index + 8), "00db");
    EXPECT_EQ(U32At(bytes, index + 12), 8u);
    EXPECT_EQ(U32At(bytes, index + 16), 4u);  // the first chunk, relative to "movi"
    EXPECT_EQ(U32At(bytes, index + 20), frameSize);
    EXPECT_EQ(U32At(bytes, index + 32), 4u + 8 + frameSize);
}

TEST_F(UncompressedAviTest, ChunkBytesArePaddedRowsBottomUp) {
    struct Case {
        int width, height;
        bool alpha;
        uint32_t frameSize;
        int bits;
    };
    for (const Case c : {Case{321, 5, false, 964 * 5, 24}, Case{7, 3, true, 7 * 4 * 3, 32},
                         Case{1, 1, false, 4, 24}}) {
        SCOPED_TRACE(c.width);
        Settings().width = c.width;
        Settings().height = c.height;
        Settings().morph_alpha = c.alpha;
        auto writer = MakeWriter("pad.avi", 1);
        ASSERT_EQ(writer->Open(), Ok);
        const auto frame = MakeFrame(c.width, c.height, 3);
        ASSERT_EQ(writer->WriteFrame(frame.data(), 0, 1, false), Ok);
        ASSERT_EQ(writer->Finish(), Ok);
        ASSERT_EQ(writer->PutOutputsInPlace(), Ok);
        const auto bytes = ReadBytes(dir + "pad.avi");
        EXPECT_EQ(U32At(bytes, 200), c.frameSize);
        EXPECT_EQ(bytes[194], c.bits);
        const auto expected = DibBytes(frame, c.width, c.height, c.alpha);
        ASSERT_EQ(expected.size(), c.frameSize);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 240));
    }
}

TEST_F(UncompressedAviTest, RepeatsAndTheBackwardHalfAreIndexEntriesOnly) {
    // A direction "both" render as the driver runs it: three rendered frames with repeats
    // 3, 1, 2 forward, then the backward half repeated from the written ones.
    Settings().width = 16;
    Settings().height = 8;
    Settings().direction = ToInt(PlayDirection::PlayBoth);
    auto writer = MakeWriter("both.avi", 6);
    ASSERT_EQ(writer->Open(), Ok);
    std::vector<std::vector<uint32_t>> frames;
    for (int i = 0; i < 3; ++i) frames.push_back(MakeFrame(16, 8, i));
    ASSERT_EQ(writer->WriteFrame(frames[0].data(), 0, 3, true), Ok);
    ASSERT_EQ(writer->WriteFrame(frames[1].data(), 3, 1, false), Ok);
    ASSERT_EQ(writer->WriteFrame(frames[2].data(), 4, 2, true), Ok);
    ASSERT_EQ(writer->RepeatFrames(4, 2), Ok);
    ASSERT_EQ(writer->RepeatFrames(3, 1), Ok);
    ASSERT_EQ(writer->RepeatFrames(0, 3), Ok);
    EXPECT_EQ(writer->RepeatFrames(12, 1), BadIndex);
    ASSERT_EQ(writer->Finish(), Ok);
    ASSERT_EQ(writer->PutOutputsInPlace(), Ok);

    const auto bytes = ReadBytes(dir + "both.avi");
    const uint32_t frameSize = 16 * 8 * 3;
    EXPECT_EQ(bytes.size(), 232 + 3 * (8 + frameSize) + 8 + 12 * 16);
    EXPECT_EQ(U32At(bytes, 48), 12u);
    EXPECT_EQ(U32At(bytes, 140), 12u);
    const size_t index = 232 + 3 * (8 + frameSize) + 8;
    const uint32_t c0 = 4, c1 = 4 + 8 + frameSize, c2 = 4 + 2 * (8 + frameSize);
    const std::vector<uint32_t> expected = {c0, c0, c0, c1, c2, c2, c2, c2, c1, c0, c0, c0};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(U32At(bytes, index + 16 * i + 8), expected[i]) << i;

    // The independent reader: 12 frames in the stream, and each packet starts at the output
    // index of its run of entries (file positions: "movi" + 4 + relative offset + 8).
    const std::string p0 = std::to_string(228 + c0 + 8), p1 = std::to_string(228 + c1 + 8),
                      p2 = std::to_string(228 + c2 + 8);
    EXPECT_EQ(ProbePackets(dir + "both.avi"),
              (std::vector<std::string>{"0@" + p0, "3@" + p1, "4@" + p2, "8@" + p1, "9@" + p0}));
    const std::string probe =
        RunCommand("/usr/bin/ffprobe -v error -show_entries stream=nb_frames -of flat " +
                   ShellQuote(dir + "both.avi") + " 2>&1");
    EXPECT_NE(probe.find("nb_frames=\"12\""), std::string::npos) << probe;
}

TEST_F(UncompressedAviTest, IndependentReaderSeesSizeRateAndFrames) {
    struct Case {
        int width, height;
        float fps;
        bool alpha;
        const char* rate;
    };
    for (const Case c : {Case{64, 48, 15.0f, false, "15/1"}, Case{33, 17, 25.0f, false, "25/1"},
                         Case{40, 30, 12.5f, true, "25/2"}}) {
        SCOPED_TRACE(c.width);
        Settings().width = c.width;
        Settings().height = c.height;
        Settings().fps = c.fps;
        Settings().morph_alpha = c.alpha;
        Settings().direction = ToInt(PlayDirection::PlayForward);
        auto writer = MakeWriter("probe.avi", 6);
        ASSERT_EQ(writer->Open(), Ok);
        const auto first = MakeFrame(c.width, c.height, 5),
                   middle = MakeFrame(c.width, c.height, 6), last = MakeFrame(c.width, c.height, 7);
        ASSERT_EQ(writer->WriteFrame(first.data(), 0, 2, true), Ok);
        ASSERT_EQ(writer->WriteFrame(middle.data(), 2, 1, false), Ok);
        ASSERT_EQ(writer->WriteFrame(last.data(), 3, 3, true), Ok);
        ASSERT_EQ(writer->Finish(), Ok);
        ASSERT_EQ(writer->PutOutputsInPlace(), Ok);

        const std::string path = ShellQuote(dir + "probe.avi");
        const std::string probe = RunCommand(
            "/usr/bin/ffprobe -v error -count_packets -show_entries "
            "stream=codec_type,width,height,r_frame_rate,nb_frames,nb_read_packets:format=nb_"
            "streams -of flat " +
            path + " 2>&1");
        EXPECT_NE(probe.find("format.nb_streams=1"), std::string::npos) << probe;
        EXPECT_NE(probe.find("codec_type=\"video\""), std::string::npos) << probe;
        EXPECT_NE(probe.find("width=" + std::to_string(c.width)), std::string::npos) << probe;
        EXPECT_NE(probe.find("height=" + std::to_string(c.height)), std::string::npos) << probe;
        EXPECT_NE(probe.find(std::string("r_frame_rate=\"") + c.rate + "\""), std::string::npos)
            << probe;
        EXPECT_NE(probe.find("nb_frames=\"6\""), std::string::npos) << probe;
        EXPECT_NE(probe.find("nb_read_packets=\"3\""), std::string::npos) << probe;
        const size_t frameBytes = static_cast<size_t>(c.width) * c.height * 4;
        EXPECT_EQ(
            ProbePackets(dir + "probe.avi"),
            (std::vector<std::string>{
                "0@240", "2@" + std::to_string(240 + 8 + U32At(ReadBytes(dir + "probe.avi"), 200)),
                "3@" + std::to_string(240 + 2 * (8 + U32At(ReadBytes(dir + "probe.avi"), 200)))}));

        const std::string decode = "/usr/bin/ffmpeg -v error -i " + path +
                                   " -fps_mode passthrough -f rawvideo -pix_fmt bgra -";
        const std::string all = RunCommand(decode);
        ASSERT_EQ(all.size(), 3 * frameBytes);
        const auto expectFirst = DecodedBgra(first, c.width, c.height, c.alpha);
        const auto expectLast = DecodedBgra(last, c.width, c.height, c.alpha);
        EXPECT_TRUE(std::equal(expectFirst.begin(), expectFirst.end(),
                               reinterpret_cast<const uint8_t*>(all.data())));
        EXPECT_TRUE(std::equal(expectLast.begin(), expectLast.end(),
                               reinterpret_cast<const uint8_t*>(all.data()) + 2 * frameBytes));
    }
}

// A movie written to a USB stick's file system is the movie written to the test's folder, byte for
// byte, and the independent reader sees all its frames, on every kind of volume this machine can
// mount: movies held until their end, one ending inside the cluster it began in, and one long
// enough to go back for its header. fusefat refuses a write that follows a read reaching the
// file's end (EPERM), and puts a write that goes back within the cluster it stands in elsewhere.
TEST_F(UncompressedAviTest, AMovieOnAStickIsTheMovieWrittenElsewhere) {
    const struct {
        int width, height, frames;
    } cases[] = {{100, 100, 1}, {100, 100, 10}, {15, 9, 3}, {320, 240, 5}};
    Settings().fps = 15.0f;
    OnEveryFatVolume([&](const FatVolume& volume) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
                         std::to_string(c.frames) + " frames");
            Settings().width = c.width;
            Settings().height = c.height;
            std::vector<std::vector<uint8_t>> movies;
            for (const std::string& folder : {dir, volume.path() + "/"}) {
                UncompressedAviWriter writer;
                writer.Init(folder + "movie.avi", "", c.frames);
                ASSERT_EQ(writer.Open(), Ok);
                for (int i = 0; i < c.frames; ++i) {
                    const auto frame = MakeFrame(c.width, c.height, i);
                    ASSERT_EQ(writer.WriteFrame(frame.data(), i, 1, false), Ok);
                }
                ASSERT_EQ(writer.Finish(), Ok);
                ASSERT_EQ(writer.PutOutputsInPlace(), Ok);
                movies.push_back(ReadBytes(folder + "movie.avi"));
            }
            EXPECT_EQ(movies[0], movies[1]);
            const std::string probe = RunCommand(
                "/usr/bin/ffprobe -v error -count_frames -show_entries "
                "stream=nb_frames,nb_read_frames,duration -of flat " +
                ShellQuote(volume.path() + "/movie.avi") + " 2>&1");
            const std::string frames = "=\"" + std::to_string(c.frames) + "\"";
            EXPECT_NE(probe.find("nb_frames" + frames), std::string::npos) << probe;
            EXPECT_NE(probe.find("nb_read_frames" + frames), std::string::npos) << probe;
            char duration[32];
            std::snprintf(duration, sizeof duration, "duration=\"%.6f\"", c.frames / 15.0);
            EXPECT_NE(probe.find(duration), std::string::npos) << probe;
        }
    });
}

TEST_F(UncompressedAviTest, FailedWritesAndClosesAreReportedAndTheOlderFileKept) {
    // 160 x 120 frames of 57600 bytes: a cap inside the headers, inside a frame, and just
    // before the index, which is written only at Finish. The older movie stays as it was.
    Settings().width = 160;
    Settings().height = 120;
    const int64_t frameBytes = 8 + 160 * 120 * 3;
    for (const rlim_t cap :
         {rlim_t{100}, rlim_t{232 + frameBytes + 1000}, rlim_t{232 + 3 * frameBytes + 10}}) {
        SCOPED_TRACE(cap);
        { std::ofstream(dir + "full.avi") << "older"; }
        auto writer = MakeWriter("full.avi", 3);
        int result = Ok;
        {
            FileSizeCap limit(cap);
            result = writer->Open();
            const auto frame = MakeFrame(160, 120, 1);
            for (int i = 0; i < 3 && result == Ok; ++i)
                result = writer->WriteFrame(frame.data(), i, 1, false);
            if (result == Ok) result = writer->Finish();
        }
        EXPECT_EQ(result, FileWriteFailed);
        writer->Abort();
        EXPECT_EQ(ReadText(dir + "full.avi"), "older");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

TEST_F(UncompressedAviTest, SizeLimitAnswersAnErrorInsteadOfACorruptFile) {
    Settings().width = 16;
    Settings().height = 8;
    const int64_t frameBytes = 8 + 16 * 8 * 3;
    auto writer = MakeWriter("limit.avi", 4);
    writer->fileSizeLimit = 232 + 2 * frameBytes + 8 + 3 * 16;
    ASSERT_EQ(writer->Open(), Ok);
    const auto frame = MakeFrame(16, 8, 2);
    ASSERT_EQ(writer->WriteFrame(frame.data(), 0, 1, false), Ok);
    ASSERT_EQ(writer->WriteFrame(frame.data(), 1, 1, false), Ok);
    EXPECT_EQ(writer->WriteFrame(frame.data(), 2, 1, false), FileWriteFailed);
    EXPECT_EQ(writer->RepeatFrames(0, 2), FileWriteFailed);  // two more entries pass the limit too
    EXPECT_EQ(LastEngineMessage(), GetLanguageText("_RENDER_AVI_TOOLARGE"));
    ASSERT_EQ(writer->RepeatFrames(0, 1), Ok);  // one still fits exactly
    ASSERT_EQ(writer->Finish(), Ok);
    ASSERT_EQ(writer->PutOutputsInPlace(), Ok);
    EXPECT_EQ(static_cast<int64_t>(ReadBytes(dir + "limit.avi").size()), writer->fileSizeLimit);

    // A frame that alone passes the limit is refused before any file is made; sizes are
    // computed in 64 bits, so 50000 x 50000 does not wrap around to something small.
    Settings().width = 50000;
    Settings().height = 50000;
    auto huge = MakeWriter("huge.avi", 1);
    EXPECT_EQ(huge->Open(), FileWriteFailed);
    huge->Abort();
    EXPECT_FALSE(std::filesystem::exists(dir + "huge.avi"));
}

TEST_F(UncompressedAviTest, AbortKeepsWhatItDidNotCreate) {
    // The output name is taken by a folder: the file cannot be created and Abort must not
    // remove what is there.
    std::filesystem::create_directory(dir + "taken.avi");
    auto writer = MakeWriter("taken.avi", 1);
    EXPECT_EQ(writer->Open(), FileOpenFailed);
    writer->Abort();
    EXPECT_TRUE(std::filesystem::is_directory(dir + "taken.avi"));

    // A finished movie not yet put in place goes with a later Abort (the page failed after
    // Finish), and the older movie of that name stays as it was.
    { std::ofstream(dir + "done.avi") << "older"; }
    auto done = MakeWriter("done.avi", 1);
    ASSERT_EQ(done->Open(), Ok);
    const auto frame = MakeFrame(Settings().width, Settings().height, 0);
    ASSERT_EQ(done->WriteFrame(frame.data(), 0, 1, false), Ok);
    ASSERT_EQ(done->Finish(), Ok);
    done->Abort();
    EXPECT_EQ(ReadText(dir + "done.avi"), "older");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              2);
}

TEST_F(UncompressedAviTest, EmbedLineNamesTheMovie) {
    Settings().loop = 3;
    auto writer = MakeWriter("movie.avi", 1);
    std::ostringstream body;
    writer->WriteHtmlBody(body);
    EXPECT_EQ(body.str(),
              "\t<embed type=\"application/x-mplayer2\" src=\""
              "movie.avi\" width=\"320\" height=\"309\" showcontrols=\"1\" "
              "showpositioncontrols=\"0\" "
              "showstatusbar=\"1\" autostart=\"1\" autorewind=\"0\" "
              "playcount=\"3\"></embed><br>\r\n");

    auto odd = std::make_unique<UncompressedAviWriter>();
    odd->Init(dir + "a\"b<c>#1%.avi", "", 1);
    std::ostringstream oddBody;
    odd->WriteHtmlBody(oddBody);
    EXPECT_NE(oddBody.str().find("src=\"a%22b%3Cc%3E%231%25.avi\""), std::string::npos)
        << oddBody.str();
}
