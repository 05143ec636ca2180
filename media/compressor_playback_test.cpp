// Every compressor the list offers, at frame sizes and rates of ordinary layouts, writes a
// movie that ffmpeg decodes frame by frame; what each encoder is told reaches the file.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_result.h"
#include "media/codec_list.h"
#include "media/movie_writer.h"
#include "media/test_movie_maker.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {

const bool g_quietFFmpeg = (av_log_set_level(AV_LOG_QUIET), true);

std::string runCommand(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    if (!pipe) return output;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0) output.append(chunk, got);
    return output;
}

// The first video stream's size as the demuxer and its decoder read the file ("width,height",
// as ffprobe prints it), read in this process: one ffprobe per encoder spent most of the test
// starting programs.
std::string storedSize(const std::string& path) {
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) return "unreadable";
    std::string size = "no video";
    if (avformat_find_stream_info(context, nullptr) >= 0)
        for (unsigned i = 0; i < context->nb_streams; ++i)
            if (const AVCodecParameters* codec = context->streams[i]->codecpar;
                codec->codec_type == AVMEDIA_TYPE_VIDEO) {
                size = std::to_string(codec->width) + "," + std::to_string(codec->height);
                break;
            }
    avformat_close_input(&context);
    return size;
}

// Fine detail everywhere, which a coarse quantiser visibly throws away.
std::vector<std::uint32_t> detailedPixels(int n, int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    std::uint32_t state = 2463534242u + n;
    for (std::uint32_t& pixel : pixels) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        pixel = 0xFF000000u | (state & 0xFFFFFF);
    }
    return pixels;
}

// Writes frames 0..2 with repeats 1, 2, 1 (four output frames).
int writeMovie(const std::string& path, const std::string& codec, int quality, int width,
               int height, float fps, bool detailed = false) {
    const int values[3] = {quality, 0, 0};
    CMovieWriter writer;
    if (const int result = writer.Open(OpenNewFile(path).get(), path.c_str(), codec.c_str(), values,
                                       4, width, height, false, 0, fps);
        result != Ok)
        return result;
    const int repeats[] = {1, 2, 1};
    for (int n = 0; n < 3; ++n) {
        const std::vector<std::uint32_t> pixels =
            detailed ? detailedPixels(n, width, height) : TestFramePixels(n, width, height);
        if (const int result = writer.WriteFrame(pixels.data(), n, repeats[n]); result != Ok)
            return result;
    }
    return writer.Finish();
}

}  // namespace

TEST(CompressorPlaybackTest, EveryListedCompressorPlaysAnOddSizeAtTenFramesASecond) {
    TestFolder folder("every_compressor");
    std::vector<std::string> names;
    std::string command = "ffmpeg -v error -nostdin";
    for (const CodecEntry& entry : FillCodecList(false, "raw", "prompt")) {
        const std::string path = folder.File(entry.identifier + ".avi");
        ASSERT_EQ(writeMovie(path, entry.identifier, 75, 37, 21, 10.0f), Ok) << entry.identifier;
        names.push_back(entry.identifier);
        command += " -i '" + path + "'";
    }
    ASSERT_GT(names.size(), 10u);
    // One ffmpeg decodes every movie, each into a frame list of its own.
    for (std::size_t i = 0; i < names.size(); ++i)
        command += " -map " + std::to_string(i) + ":v -fps_mode passthrough -f framecrc '" +
                   folder.File(names[i] + ".crc") + "'";
    const std::string errors = runCommand(command + " 2>&1");
    EXPECT_EQ(errors, "");
    for (const std::string& name : names) {
        std::ifstream crc(folder.File(name + ".crc"));
        int frames = 0;
        for (std::string line; std::getline(crc, line);)
            if (!line.empty() && line[0] != '#') ++frames;
        // Four frames, or fewer where an encoder writes a repeat as an empty "no change" packet
        // (Theora), or more where it is held to a standard rate (MPEG-1 at 30 fps).
        EXPECT_GE(frames, name == "libtheora" ? 3 : 4) << name;
    }
}

// The movie keeps the layout's size wherever the encoder takes it: only an encoder that
// refuses an odd size when it is opened (or is known to write what its decoder cannot read,
// amv, cljr, vc2, zlib) gets frames padded to the next size it takes. The table names those
// encoders and the size they store; every other listed one keeps 37 x 21.
TEST(CompressorPlaybackTest, OddSizesArePaddedOnlyForEncodersThatRefuseThem) {
    const struct {
        const char* encoder;
        const char* stored;  // "width,height" as the demuxer reads it
    } padded[] = {
        {"amv", "48,32"},       {"cfhd", "48,32"},    {"cinepak", "40,24"},  {"cljr", "40,24"},
        {"dvvideo", "720,576"}, {"h263p", "40,24"},   {"msvideo1", "40,24"}, {"y41p", "40,24"},
        {"zlib", "40,24"},      {"libx264", "38,22"}, {"libxvid", "38,22"},  {"v210", "38,22"},
        {"v308", "38,22"},      {"v410", "38,22"},    {"vc2", "38,22"},      {"wmv1", "38,22"},
        {"wmv2", "38,22"},
    };
    TestFolder folder("odd_sizes");
    for (const CodecEntry& entry : FillCodecList(false, "raw", "prompt")) {
        const std::string path = folder.File(entry.identifier + ".avi");
        ASSERT_EQ(writeMovie(path, entry.identifier, 75, 37, 21, 10.0f), Ok) << entry.identifier;
        std::string expected = "37,21";
        for (const auto& entryPadded : padded)
            if (entry.identifier == entryPadded.encoder) expected = entryPadded.stored;
        EXPECT_EQ(storedSize(path), expected) << entry.identifier;
    }
    // The layout of the report: 741 x 500 stays so through both.
    for (const char* encoder : {"mpeg4", "mjpeg"}) {
        const std::string path = folder.File(std::string("wide_") + encoder + ".avi");
        ASSERT_EQ(writeMovie(path, encoder, 75, 741, 500, 10.0f), Ok) << encoder;
        EXPECT_EQ(storedSize(path), "741,500") << encoder;
    }
}

TEST(CompressorPlaybackTest, QualityReachesQuantiserEncodersAndPlayersGetFourTwoZero) {
    TestFolder folder("quality");
    const std::vector<std::string> encoders = {"mpeg4", "msmpeg4v2", "mjpeg", "libxvid"};
    std::string command = "ffmpeg -v error -nostdin";
    int inputs = 0;
    for (const std::string& name : encoders) {
        if (!FindCompressor(name)) continue;
        for (int quality : {5, 90}) {
            const std::string path = folder.File(name + std::to_string(quality) + ".avi");
            ASSERT_EQ(writeMovie(path, name, quality, 64, 48, 15.0f, true), Ok) << name;
            command += " -i '" + path + "'";
            ++inputs;
        }
    }
    // Packet sizes as ffmpeg reads them from the files.
    for (int i = 0; i < inputs; ++i)
        command += " -map " + std::to_string(i) + ":v -c copy -f framecrc '" +
                   folder.File(std::to_string(i) + ".crc") + "'";
    EXPECT_EQ(runCommand(command + " 2>&1"), "");
    const auto bytesOf = [&](int input) {
        std::ifstream crc(folder.File(std::to_string(input) + ".crc"));
        long long bytes = 0;
        for (std::string line; std::getline(crc, line);) {
            if (line.empty() || line[0] == '#') continue;
            // stream, dts, pts, duration, size, checksum
            std::size_t at = 0;
            for (int field = 0; field < 4; ++field) at = line.find(',', at) + 1;
            bytes += std::stoll(line.substr(at));
        }
        return bytes;
    };
    int input = 0;
    for (const std::string& name : encoders) {
        if (!FindCompressor(name)) continue;
        const long long coarse = bytesOf(input++);
        const long long fine = bytesOf(input++);
        EXPECT_GT(coarse, 0) << name;
        EXPECT_LT(coarse * 2, fine) << name;
    }

    const struct {
        const char* encoder;
        const char* pixelFormat;
    } formats[] = {
        {"libx264", "yuv420p"}, {"mjpeg", "yuvj420p"}, {"huffyuv", "bgr0"}, {"ffv1", "bgr0"}};
    for (const auto& c : formats) {
        if (!FindCompressor(c.encoder)) continue;
        const std::string path = folder.File(std::string(c.encoder) + ".avi");
        ASSERT_EQ(writeMovie(path, c.encoder, 75, 64, 48, 15.0f), Ok) << c.encoder;
        EXPECT_EQ(
            runCommand("ffprobe -v error -show_entries stream=pix_fmt -of csv=p=0 '" + path + "'"),
            std::string(c.pixelFormat) + "\n")
            << c.encoder;
    }

    // MPEG-1 takes only standard rates: 10 fps goes out at 30 with every frame three times.
    const std::string mpeg1 = folder.File("mpeg1.avi");
    ASSERT_EQ(writeMovie(mpeg1, "mpeg1video", 75, 37, 21, 10.0f), Ok);
    EXPECT_EQ(runCommand("ffprobe -v error -count_frames -show_entries "
                         "stream=r_frame_rate,nb_read_frames -of csv=p=0 '" +
                         mpeg1 + "'"),
              "30/1,12\n");
}
