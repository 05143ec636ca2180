#pragma once

// Writes small movies with known frames for the media tests and the benchmark. Frame n is
// a white band over the top quarter of the picture and a colour that encodes n below it;
// a second video stream, when asked for, has a black band instead.

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/fd_handle.h"
#include "media/ffmpeg_handles.h"

struct TestMovieSpec {
    std::string format = "avi";     // muxer: avi, mpeg, asf
    std::string encoder = "mpeg4";  // mpeg4, rawvideo, mpeg1video, wmv2, ...
    int width = 64;
    int height = 48;
    int frames = 12;
    AVRational rate{25, 1};
    int keyFrameInterval = 5;
    int videoStreams = 1;
    int bFrames = 0;
    bool interlaced = false;  // both fields in each picture
    bool striped = false;     // every odd row dark, so that fields differ
};

inline std::uint32_t TestFrameColour(int n) {
    const std::uint32_t red = 20 + 10 * (n % 21);
    const std::uint32_t green = 230 - 10 * (n % 21);
    return 0xFF000000u | red << 16 | green << 8 | 100u;
}

// The frame number a decoded colour stands for, or -1 when it matches none.
inline int TestFrameNumber(std::uint32_t pixel) {
    const int red = static_cast<int>(pixel >> 16 & 0xFF);
    const int green = static_cast<int>(pixel >> 8 & 0xFF);
    const int n = static_cast<int>(std::lround((red - 20) / 10.0));
    if (n < 0 || n > 20 || std::abs(green - (230 - 10 * n)) > 6) return -1;
    return n;
}

// Pixel (x, y) of a bottom-up buffer, y counted from the top of the picture.
inline std::uint32_t PixelFromTop(const std::vector<std::uint32_t>& pixels, int width, int height,
                                  int x, int y) {
    return pixels[static_cast<std::size_t>(height - 1 - y) * width + x];
}

// The picture of frame n, rows bottom-up as the engine keeps them.
inline std::vector<std::uint32_t> TestFramePixels(int n, int width, int height, int stream = 0,
                                                  bool striped = false) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    const std::uint32_t band = stream == 0 ? 0xFFFFFFFFu : 0xFF000000u;
    for (int y = 0; y < height; ++y) {
        std::uint32_t colour = y < height / 4 ? band : TestFrameColour(n);
        if (striped && y % 2) colour = 0xFF202020u;
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(height - 1 - y) * width + x] = colour;
    }
    return pixels;
}

inline bool WriteTestMovie(const std::string& path, const TestMovieSpec& spec) {
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, nullptr, spec.format.c_str(), path.c_str()) < 0)
        return false;
    OutputFormatPtr output(context);
    const AVCodec* codec = avcodec_find_encoder_by_name(spec.encoder.c_str());
    if (!codec) return false;
    const AVPixelFormat format = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_BGRA;
    std::vector<CodecContextPtr> encoders;
    std::vector<AVStream*> streams;
    for (int k = 0; k < spec.videoStreams; ++k) {
        CodecContextPtr encoder(avcodec_alloc_context3(codec));
        encoder->width = spec.width;
        encoder->height = spec.height;
        encoder->time_base = av_inv_q(spec.rate);
        encoder->framerate = spec.rate;
        encoder->pix_fmt = format;
        encoder->gop_size = spec.keyFrameInterval;
        encoder->max_b_frames = spec.bFrames;
        encoder->bit_rate = 4000000;
        if (spec.interlaced)
            encoder->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        if (context->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(encoder.get(), codec, nullptr) < 0) return false;
        AVStream* stream = avformat_new_stream(context, nullptr);
        stream->time_base = encoder->time_base;
        avcodec_parameters_from_context(stream->codecpar, encoder.get());
        encoders.push_back(std::move(encoder));
        streams.push_back(stream);
    }
    if (avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    if (avformat_write_header(context, nullptr) < 0) return false;

    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = spec.width;
    frame->height = spec.height;
    av_frame_get_buffer(frame.get(), 0);
    SwsPtr scaler(sws_getContext(spec.width, spec.height, AV_PIX_FMT_BGRA, spec.width, spec.height,
                                 format, SWS_BICUBIC, nullptr, nullptr, nullptr));
    PacketPtr packet(av_packet_alloc());
    auto drain = [&](int k) {
        while (avcodec_receive_packet(encoders[k].get(), packet.get()) == 0) {
            av_packet_rescale_ts(packet.get(), encoders[k]->time_base, streams[k]->time_base);
            packet->stream_index = k;
            av_interleaved_write_frame(context, packet.get());
        }
    };
    for (int n = 0; n < spec.frames; ++n) {
        for (int k = 0; k < spec.videoStreams; ++k) {
            const std::vector<std::uint32_t> pixels =
                TestFramePixels(n, spec.width, spec.height, k, spec.striped);
            const int rowBytes = spec.width * 4;
            const std::uint8_t* source[4] = {
                reinterpret_cast<const std::uint8_t*>(pixels.data()) +
                    static_cast<std::size_t>(rowBytes) * (spec.height - 1),
                nullptr, nullptr, nullptr};
            const int stride[4] = {-rowBytes, 0, 0, 0};
            av_frame_make_writable(frame.get());
            sws_scale(scaler.get(), source, stride, 0, spec.height, frame->data, frame->linesize);
            frame->pts = n;
            frame->interlaced_frame = spec.interlaced;
            frame->top_field_first = spec.interlaced;
            if (avcodec_send_frame(encoders[k].get(), frame.get()) < 0) return false;
            drain(k);
        }
    }
    for (int k = 0; k < spec.videoStreams; ++k) {
        avcodec_send_frame(encoders[k].get(), nullptr);
        drain(k);
    }
    return av_write_trailer(context) >= 0;
}

// The file at path, made or emptied and open for reading and writing, as a render hands the
// movie writer its new file.
inline FdHandle OpenNewFile(const std::string& path) {
    return FdHandle(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
}

// A scratch folder for one test, removed with everything in it.
class TestFolder {
public:
    explicit TestFolder(const std::string& name) {
        m_path = std::filesystem::temp_directory_path() /
                 ("tavrolin_media_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TestFolder() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
