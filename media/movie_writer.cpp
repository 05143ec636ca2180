#include "media/movie_writer.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/text/text_utils.h"
#include "media/codec_list.h"
#include "media/descriptor_output.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace {

constexpr int kMaxFrameSide = 16384;

// The frame rate as a fraction: the common NTSC rates exactly (DV needs them so), whole
// rates as such, anything else as the nearest fraction an MPEG-4 time base can hold.
AVRational frameRateOf(float fps) {
    const double rate = fps;
    for (AVRational known :
         {AVRational{30000, 1001}, AVRational{24000, 1001}, AVRational{60000, 1001}}) {
        if (std::fabs(rate - av_q2d(known)) < 0.005) return known;
    }
    const double whole = std::round(rate);
    if (whole >= 1 && std::fabs(rate - whole) < 0.0005)
        return AVRational{static_cast<int>(whole), 1};
    return av_d2q(rate, 65535);
}

// Full-size DVSD is the only DV form FFmpeg writes from 8-bit frames. The frame is full-size
// NTSC (720 x 480 at 30000/1001) or PAL (720 x 576 at 25): the DV values' standard when given,
// else NTSC for a layout 480 high and PAL for any other; other sizes are scaled to it.
struct DvFrame {
    int width = 720;
    int height = 576;
    AVRational rate{25, 1};
    AVPixelFormat format = AV_PIX_FMT_YUV420P;
};

bool dvFrameOf(int height, const int values[3], DvFrame& frame) {
    if (values[1] != 0 && values[1] != DvFormatDvsd) return false;
    if (values[2] != 0 && values[2] != DvResolutionFull) return false;
    // A standard that is neither NTSC nor PAL (a quality stored by another compressor) counts
    // as none given.
    const bool given = values[0] == DvStandardNtsc || values[0] == DvStandardPal;
    const bool ntsc = given ? values[0] == DvStandardNtsc : height == 480;
    if (ntsc) frame = DvFrame{720, 480, {30000, 1001}, AV_PIX_FMT_YUV411P};
    return true;
}

// The rate frames are encoded at: the layout's own, or for encoders that take only standard
// rates (MPEG-1 and -2) the lowest one that is a whole multiple of it, frames then repeated;
// failing that the lowest standard rate above it, frames repeated or dropped to keep time.
AVRational encoderFrameRate(const AVCodec* codec, AVRational rate) {
    if (!codec->supported_framerates) return rate;
    // The MPEG encoders also list unofficial rates that they refuse unless told to write
    // files few players take; only the standard ones are used.
    static const AVRational standard[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                          {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};
    std::vector<AVRational> usable;
    for (const AVRational* known = codec->supported_framerates; known->num; ++known)
        for (const AVRational& official : standard)
            if (av_cmp_q(*known, official) == 0) usable.push_back(*known);
    if (usable.empty()) return rate;
    usable.push_back(AVRational{0, 0});
    const AVRational* rates = usable.data();
    for (const AVRational* known = rates; known->num; ++known)
        if (av_cmp_q(*known, rate) == 0) return rate;
    const AVRational* best = nullptr;
    for (const AVRational* known = rates; known->num; ++known) {
        const AVRational ratio = av_div_q(*known, rate);
        if (ratio.den == 1 && (!best || av_cmp_q(*known, *best) < 0)) best = known;
    }
    if (best) return *best;
    for (const AVRational* known = rates; known->num; ++known)
        if (av_cmp_q(*known, rate) > 0 && (!best || av_cmp_q(*known, *best) < 0)) best = known;
    if (best) return *best;
    for (const AVRational* known = rates; known->num; ++known)
        if (!best || av_cmp_q(*known, *best) > 0) best = known;
    return *best;
}

// The first alignment of the frame size to try: the layout's own size (many encoders take odd
// sizes even at 4:2:0 and store them so), or more for encoders known to write files their
// decoders cannot read otherwise (vc2 at odd sizes), or to open at a size and then fail on its
// first frame (cljr packs four pixels a word).
int minimumAlignment(const AVCodec* codec) {
    int alignment = 1;
    constexpr struct {
        std::string_view name;
        int alignment;
    } known[] = {{"amv", 16}, {"cljr", 4}, {"vc2", 2}, {"zlib", 4}};
    for (const auto& entry : known)
        if (entry.name == codec->name) alignment = std::max(alignment, entry.alignment);
    return alignment;
}

std::atomic<int> g_encoderThreads{0};

// Encoder time slots taken by the first `frames` frames when each spans `slotsPerFrame`.
std::int64_t slotsOf(std::int64_t frames, AVRational slotsPerFrame) {
    return av_rescale(frames, slotsPerFrame.num, slotsPerFrame.den);
}

// The most threads one encoder is given: beyond this the slices grow too thin to pay.
constexpr int kMaxEncoderThreads = 16;

// Gives the encoder threads where it has them. Frame threads encode whole frames apart, so
// the bytes are those of one thread; slice threads (and an encoder's own) cut each frame
// into one slice per thread, so the bytes follow the thread count, which never depends on
// timing. The MPEG encoders take at most one slice per 16 rows.
int encoderThreads() {
    int threads = g_encoderThreads.load();
    if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(threads, 1, kMaxEncoderThreads);
}

void configureThreads(AVCodecContext* encoder, const AVCodec* codec, int codedHeight) {
    int threads = encoderThreads();
    encoder->thread_count = 1;
    if (threads == 1) return;
    const int capabilities = codec->capabilities;
    if (capabilities & AV_CODEC_CAP_FRAME_THREADS) {
        encoder->thread_type = FF_THREAD_FRAME;
    } else if (capabilities & AV_CODEC_CAP_SLICE_THREADS) {
        encoder->thread_type = FF_THREAD_SLICE;
        threads = std::min(threads, std::max(1, codedHeight / 16));
    } else if (!(capabilities & AV_CODEC_CAP_OTHER_THREADS)) {
        return;
    }
    encoder->thread_count = threads;
}

// The colour converter into the encoder's format, on as many threads as the encoder: each
// thread converts whole rows of the output as one thread would, so the pixels are the same.
SwsContext* makeScaler(int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat, int width,
                       int height, AVPixelFormat format) {
    SwsPtr scaler(sws_alloc_context());
    if (!scaler) return nullptr;
    SwsContext* context = scaler.get();
    if (av_opt_set_int(context, "srcw", sourceWidth, 0) < 0 ||
        av_opt_set_int(context, "srch", sourceHeight, 0) < 0 ||
        av_opt_set_int(context, "src_format", sourceFormat, 0) < 0 ||
        av_opt_set_int(context, "dstw", width, 0) < 0 ||
        av_opt_set_int(context, "dsth", height, 0) < 0 ||
        av_opt_set_int(context, "dst_format", format, 0) < 0 ||
        av_opt_set_int(context, "sws_flags", SWS_BICUBIC, 0) < 0)
        return nullptr;
    // A library without threaded conversion converts on one thread.
    av_opt_set_int(context, "threads", encoderThreads(), 0);
    if (sws_init_context(context, nullptr, nullptr) < 0) return nullptr;
    return scaler.release();
}

void keepNothing(void* /*opaque*/, std::uint8_t* /*data*/) {}

}  // namespace

void SetMovieEncoderThreads(int threads) {
    g_encoderThreads = threads;
}

CMovieWriter::CMovieWriter() = default;

CMovieWriter::~CMovieWriter() {
    Close();
}

void CMovieWriter::release() {
    m_scaler.reset();
    m_source.reset();
    m_frame.reset();
    m_packet.reset();
    m_encoder.reset();
    // The output context only borrows the file's I/O context, which goes after it.
    m_output.reset();
    m_file.reset();
    m_stream = nullptr;
}

void CMovieWriter::Close() {
    release();
}

int CMovieWriter::Open(int fd, const char* name, const char* codecName, const int codecValues[3],
                       int /*frameCount*/, int width, int height, bool useAlpha, int loop,
                       float fps) {
    const int result =
        openFile(fd, name, codecName, codecValues, width, height, useAlpha, loop, fps);
    // Nothing of a failed Open stays to be written or finished.
    if (result != Ok) release();
    return result;
}

int CMovieWriter::openFile(int fd, const char* name, const char* codecName,
                           const int codecValues[3], int width, int height, bool useAlpha, int loop,
                           float fps) {
    release();
    m_width = width;
    m_height = height;
    m_loop = loop;
    m_frameIndex = 0;
    m_codedWidth = width;
    m_codedHeight = height;
    m_slotsPerFrame = AVRational{1, 1};
    m_scaled = false;
    m_error = 0;
    m_finished = false;
    m_path = name ? name : "";
    if (const int refused = DescriptorOutput::Writable(fd); refused != 0) {
        RecordFileFailure(m_path, refused);
        return FileOpenFailed;
    }
    if (!codecName || width <= 0 || height <= 0 || width > kMaxFrameSide ||
        height > kMaxFrameSide || !std::isfinite(fps) || fps <= 0 || fps > 1000)
        return CodecError;
    const int noValues[3] = {0, 0, 0};
    if (!codecValues) codecValues = noValues;

    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "avi", nullptr) < 0 || !output)
        return CodecError;
    m_output.reset(output);
    m_stream = avformat_new_stream(output, nullptr);
    m_packet.reset(av_packet_alloc());
    if (!m_stream || !m_packet) return CodecError;

    const AVRational frameRate = frameRateOf(fps);
    m_timeBase = av_inv_q(frameRate);
    const bool raw = std::strcmp(codecName, kRawCodecIdentifier) == 0;
    if (raw) {
        // The frames go in as they are: 32-bit BI_RGB rows, bottom-up as AVI keeps them.
        AVCodecParameters* parameters = m_stream->codecpar;
        parameters->codec_type = AVMEDIA_TYPE_VIDEO;
        parameters->codec_id = AV_CODEC_ID_RAWVIDEO;
        parameters->codec_tag = 0;
        parameters->format = AV_PIX_FMT_BGRA;
        parameters->bits_per_coded_sample = 32;
        parameters->width = width;
        parameters->height = height;
    } else {
        const int result = openEncoder(codecName, codecValues, useAlpha, frameRate);
        if (result != Ok) return result;
    }
    m_stream->time_base = m_timeBase;
    m_stream->avg_frame_rate = av_inv_q(m_timeBase);

    // The movie goes only into the file handed over, through its descriptor: a name could
    // lead elsewhere by the time it is opened.
    m_file = std::make_unique<DescriptorOutput>();
    if (const int refused = m_file->Open(fd); refused != 0) {
        RecordFileFailure(m_path, refused);
        return FileOpenFailed;
    }
    output->pb = m_file->context();
    output->flags |= AVFMT_FLAG_CUSTOM_IO;
    DictionaryGuard muxerOptions;
    if (raw) muxerOptions.Set("flipped_raw_rgb", "1");
    if (avformat_write_header(output, muxerOptions.Address()) < 0)
        return output->pb->error ? fileFailure(FileOpenFailed, output->pb->error) : CodecError;
    return Ok;
}

bool DvOutputOf(int height, float fps, long long frames, const int dvValues[3], DvOutput* output) {
    DvFrame frame;
    if (!(fps > 0.0f) || !dvFrameOf(height, dvValues, frame)) return false;
    output->width = frame.width;
    output->height = frame.height;
    output->fps = av_q2d(frame.rate);
    output->frames = slotsOf(frames, av_div_q(frame.rate, frameRateOf(fps)));
    return true;
}

int CMovieWriter::openEncoder(const char* codecName, const int codecValues[3], bool useAlpha,
                              AVRational frameRate) {
    const CodecEntry* entry = FindCompressor(codecName);
    if (!entry) return CodecError;
    const AVCodec* codec = avcodec_find_encoder_by_name(entry->identifier.c_str());
    if (!codec) return CodecError;
    m_sourceFormat = useAlpha ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR0;
    const bool dv = codec->id == AV_CODEC_ID_DVVIDEO;
    DvFrame dvFrame;
    if (dv && !dvFrameOf(m_height, codecValues, dvFrame)) return CodecError;
    const AVPixelFormat pixelFormat =
        dv ? dvFrame.format : ChooseEncoderPixelFormat(codec, useAlpha);
    if (pixelFormat == AV_PIX_FMT_NONE || !sws_isSupportedOutput(pixelFormat)) return CodecError;
    const AVRational encoderRate = dv ? dvFrame.rate : encoderFrameRate(codec, frameRate);
    m_timeBase = av_inv_q(encoderRate);
    m_slotsPerFrame = av_div_q(encoderRate, frameRate);

    const auto tryOpen = [&](int alignment, bool threaded) {
        m_codedWidth = dv ? dvFrame.width : (m_width + alignment - 1) / alignment * alignment;
        m_codedHeight = dv ? dvFrame.height : (m_height + alignment - 1) / alignment * alignment;
        m_encoder.reset(avcodec_alloc_context3(codec));
        if (!m_encoder) return false;
        AVCodecContext* encoder = m_encoder.get();
        encoder->width = m_codedWidth;
        encoder->height = m_codedHeight;
        encoder->time_base = m_timeBase;
        encoder->framerate = encoderRate;
        encoder->sample_aspect_ratio = AVRational{1, 1};
        encoder->pix_fmt = pixelFormat;
        if (!dv) ConfigureCompressor(encoder, codec, codecValues);
        if (std::string_view(codec->name) == "libopenjpeg" && encoder->priv_data) {
            // Each resolution level halves the picture; small frames take fewer levels.
            int levels = 1;
            while (levels < 6 && (std::min(m_codedWidth, m_codedHeight) >> levels) >= 1) ++levels;
            av_opt_set_int(encoder->priv_data, "numresolution", levels, 0);
        }
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (threaded) configureThreads(encoder, codec, m_codedHeight);
        if (avcodec_open2(encoder, codec, nullptr) >= 0) return true;
        m_encoder.reset();
        return false;
    };
    // Frames of a size the encoder refuses when it is opened (odd sizes at 4:2:0 for some,
    // multiples of 4 or 16 for others) are padded to the next size it takes, their edge pixels
    // repeated. An encoder that refuses threads is opened with one.
    for (int alignment = dv ? 1 : minimumAlignment(codec); alignment <= 32; alignment *= 2) {
        if (tryOpen(alignment, true) || tryOpen(alignment, false) || dv) break;
    }
    if (!m_encoder) return CodecError;
    AVCodecContext* encoder = m_encoder.get();
    if (avcodec_parameters_from_context(m_stream->codecpar, encoder) < 0) return CodecError;

    m_frame.reset(av_frame_alloc());
    if (!m_frame) return CodecError;
    m_frame->format = encoder->pix_fmt;
    m_frame->width = m_codedWidth;
    m_frame->height = m_codedHeight;
    // Encoders at a fixed quantiser read it from every frame they are given.
    if (encoder->flags & AV_CODEC_FLAG_QSCALE) m_frame->quality = encoder->global_quality;
    if (av_frame_get_buffer(m_frame.get(), 0) < 0) return CodecError;
    // DV scales the frame to its own size; every other encoder pads it.
    m_scaled = dv;
    const int sourceWidth = m_scaled ? m_width : m_codedWidth;
    const int sourceHeight = m_scaled ? m_height : m_codedHeight;
    m_scaler.reset(makeScaler(sourceWidth, sourceHeight, m_sourceFormat, m_codedWidth,
                              m_codedHeight, encoder->pix_fmt));
    m_source.reset(av_frame_alloc());
    if (!m_scaler || !m_source) return CodecError;
    m_source->format = m_sourceFormat;
    m_source->width = sourceWidth;
    m_source->height = sourceHeight;
    return Ok;
}

void CMovieWriter::padFrame(const unsigned int* pixels) {
    const std::size_t codedWidth = static_cast<std::size_t>(m_codedWidth);
    m_padded.resize(codedWidth * m_codedHeight);
    for (int y = 0; y < m_codedHeight; ++y) {
        // Top-down rows from the bottom-up frame; rows and columns past it repeat its edge.
        const unsigned int* row =
            pixels + static_cast<std::size_t>(m_height - 1 - std::min(y, m_height - 1)) * m_width;
        std::uint32_t* target = m_padded.data() + y * codedWidth;
        std::memcpy(target, row, static_cast<std::size_t>(m_width) * 4);
        std::fill(target + m_width, target + codedWidth, row[m_width - 1]);
    }
}

int CMovieWriter::writePacket(AVPacket* packet) {
    packet->stream_index = m_stream->index;
    av_packet_rescale_ts(packet, m_timeBase, m_stream->time_base);
    if (const int written = av_interleaved_write_frame(m_output.get(), packet); written < 0)
        return fileFailure(FileWriteFailed, written);
    return Ok;
}

int CMovieWriter::fileFailure(int code, int averror) {
    // FFmpeg gives a system error e as AVERROR(e); its own errors lie far below those.
    constexpr int MaxSystemError = 4095;
    const int error = averror < 0 && averror >= -MaxSystemError ? AVUNERROR(averror) : 0;
    RecordFileFailure(m_path, error);
    return code;
}

int CMovieWriter::encodeAndWrite(const AVFrame* frame) {
    if (avcodec_send_frame(m_encoder.get(), frame) < 0) return CodecError;
    for (;;) {
        const int received = avcodec_receive_packet(m_encoder.get(), m_packet.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return Ok;
        if (received < 0) return CodecError;
        const int written = writePacket(m_packet.get());
        av_packet_unref(m_packet.get());
        if (written != Ok) return written;
    }
}

int CMovieWriter::WriteFrame(const unsigned int* pixels, int /*reserved*/, int count) {
    if (m_error) return m_error;
    if (!m_output || m_finished || !pixels) return InvalidParam;
    const std::size_t rowBytes = static_cast<std::size_t>(m_width) * 4;
    const std::size_t frameBytes = rowBytes * m_height;
    int result = Ok;
    if (!m_encoder) {
        PacketPtr frame(av_packet_alloc());
        if (!frame || frameBytes > INT_MAX ||
            av_new_packet(frame.get(), static_cast<int>(frameBytes)) < 0)
            return m_error = CodecError;
        std::memcpy(frame->data, pixels, frameBytes);
        frame->flags |= AV_PKT_FLAG_KEY;
        for (int i = 0; i < count && result == Ok; ++i) {
            if (av_packet_ref(m_packet.get(), frame.get()) < 0) {
                result = CodecError;
                break;
            }
            m_packet->pts = m_packet->dts = m_frameIndex++;
            m_packet->duration = 1;
            result = writePacket(m_packet.get());
            av_packet_unref(m_packet.get());
        }
    } else {
        // The encoder may still hold the previous picture.
        if (av_frame_make_writable(m_frame.get()) < 0) return m_error = CodecError;
        // Read upwards from the last buffer row: encoders take their rows top-down.
        const std::uint8_t* source[4] = {
            reinterpret_cast<const std::uint8_t*>(pixels) + rowBytes * (m_height - 1), nullptr,
            nullptr, nullptr};
        int sourceStride[4] = {-static_cast<int>(rowBytes), 0, 0, 0};
        if (!m_scaled && (m_codedWidth != m_width || m_codedHeight != m_height)) {
            padFrame(pixels);
            source[0] = reinterpret_cast<const std::uint8_t*>(m_padded.data());
            sourceStride[0] = m_codedWidth * 4;
        }
        // The converter takes a counted frame; this one lends the pixels for the call only.
        const int rows = m_scaled ? m_height : m_codedHeight;
        const std::size_t sourceBytes = static_cast<std::size_t>(std::abs(sourceStride[0])) * rows;
        const std::uint8_t* lowest =
            sourceStride[0] < 0 ? reinterpret_cast<const std::uint8_t*>(pixels) : source[0];
        AVFrame* input = m_source.get();
        input->buf[0] = av_buffer_create(const_cast<std::uint8_t*>(lowest), sourceBytes,
                                         keepNothing, nullptr, AV_BUFFER_FLAG_READONLY);
        if (!input->buf[0]) return m_error = CodecError;
        input->data[0] = const_cast<std::uint8_t*>(source[0]);
        input->linesize[0] = sourceStride[0];
        const int converted = sws_scale_frame(m_scaler.get(), m_frame.get(), input);
        av_buffer_unref(&input->buf[0]);
        input->data[0] = nullptr;
        if (converted < 0) return m_error = CodecError;
        // Encoders held to standard rates take each frame in as many slots as its time spans.
        const std::int64_t first = slotsOf(m_frameIndex, m_slotsPerFrame);
        m_frameIndex += count;
        const std::int64_t end = slotsOf(m_frameIndex, m_slotsPerFrame);
        for (std::int64_t slot = first; slot < end && result == Ok; ++slot) {
            m_frame->pts = slot;
            result = encodeAndWrite(m_frame.get());
        }
    }
    if (result == Ok && m_output->pb && m_output->pb->error)
        result = fileFailure(FileWriteFailed, m_output->pb->error);
    m_error = result;
    return result;
}

int CMovieWriter::Finish() {
    if (m_finished) return m_error;
    if (!m_output) return InvalidParam;
    m_finished = true;
    int result = m_error;
    if (result == Ok && m_encoder) result = encodeAndWrite(nullptr);
    if (result == Ok) {
        if (const int trailer = av_write_trailer(m_output.get()); trailer < 0)
            result = fileFailure(FileWriteFailed, trailer);
    }
    if (m_file) {
        m_output->pb = nullptr;
        if (const int closed = m_file->Close(); closed < 0 && result == Ok)
            result = fileFailure(FileWriteFailed, closed);
    }
    release();
    m_error = result;
    return result;
}

void CMovieWriter::Abort() {
    if (m_output && !m_finished) Finish();
}

int CMovieWriter::BuildEmbedHtml(const char* folder, const char* fileName, char* buffer) const {
    // folder is the movie's folder relative to the page; the link is a relative URL.
    std::string path = folder ? folder : "";
    path += fileName ? fileName : "";
    const std::string source = EscapeHtml(EncodeFileNameUrl(path));
    std::string text = "\t<embed type=\"application/x-mplayer2\" src=\"" + source + "\"";
    char numbers[256];
    std::snprintf(numbers, sizeof numbers,
                  " width=\"%d\" height=\"%lld\" showcontrols=\"1\" showpositioncontrols=\"0\" "
                  "showstatusbar=\"1\" autostart=\"1\" autorewind=\"0\" playcount=\"%d\">"
                  "</embed><br>\r\n",
                  m_width, static_cast<long long>(m_height) + 69, m_loop);
    text += numbers;
    if (text.size() >= INT_MAX) return 0;
    if (buffer) std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size()) + 1;
}
