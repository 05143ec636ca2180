#include "media/movie_reader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

#include "media/local_file.h"

namespace {

constexpr AVRational kHundredNanoseconds{1, 10000000};

// Demuxers of real movie containers and elementary streams. Playlist and pattern demuxers
// (hls, concat, image sequences) are left out: a movie path must not make FFmpeg open
// further files it names.
constexpr const char* kMovieFormats =
    "avi,asf,mpeg,mpegts,mpegvideo,m4v,h264,hevc,mov,matroska,flv,ogg,dv,nut,ivf,wav,mp3";

// Packets one Open may read before a first frame, and one ReadFrame before it gives up:
// a broken file must not keep the caller decoding for ever.
constexpr int kOpenBudget = 5000;
constexpr int kReadBudget = 20000;
// Packets read to measure a movie whose length FFmpeg only estimated from its bit rate.
constexpr int kLengthScanBudget = 200000;
constexpr std::int64_t kTailBytes = 4 << 20;

// A frame this close ahead of the current one is reached by decoding on, not by seeking.
constexpr std::int64_t kShortlyAhead = 10000000;
// How far before the asked time a seek goes when it landed after it, doubled on each retry.
constexpr std::int64_t kSeekBackoff = 10000000;
constexpr int kMaxSeekAttempts = 8;

constexpr int kMaxFrameSide = 16384;

// a - b for time stamps read from a file, held at the int64 limits instead of overflowing.
std::int64_t difference(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_sub_overflow(a, b, &result)) return a < b ? INT64_MIN + 1 : INT64_MAX;
    return result;
}

// Reads are not held back by the length the container claims: the end becomes known when
// decoding runs into it.
constexpr std::int64_t kUnknownEnd = INT64_MAX;

}  // namespace

bool HasVideoStream(const char* path) {
    if (!path || !*path || LooksLikeUrl(path)) return false;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    AVFormatContext* context = avformat_alloc_context();
    if (!context) return false;
    DictionaryGuard options;
    options.Set("protocol_whitelist", kLocalProtocolWhitelist);
    options.Set("format_whitelist", kMovieFormats);
    const std::string url = LocalFileUrl(path);
    if (avformat_open_input(&context, url.c_str(), nullptr, options.Address()) < 0) return false;
    const InputFormatPtr format(context);
    if (avformat_find_stream_info(context, nullptr) < 0) return false;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return true;
    }
    return false;
}

CMovieReader::CMovieReader() = default;

CMovieReader::~CMovieReader() {
    Close();
}

void CMovieReader::Close() {
    m_scaler.reset();
    m_next.reset();
    m_current.reset();
    m_packet.reset();
    m_decoder.reset();
    m_format.reset();
    m_stream = -1;
    m_haveCurrent = m_haveNext = false;
    m_decoderDrained = m_flushSent = m_reachedEnd = false;
    m_width = m_height = 0;
    m_stop = 0;
    m_end = kUnknownEnd;
    m_lastPts = AV_NOPTS_VALUE;
    m_originPts = 0;
    m_frameStep = 1;
    m_seekCount = 0;
}

int CMovieReader::Open(const char* path) {
    Close();
    const int result = openFile(path);
    // A reader whose Open failed reads nothing.
    if (result != MovieOpenOk) Close();
    return result;
}

int CMovieReader::openFile(const char* path) {
    if (!path || !*path || LooksLikeUrl(path)) return MovieOpenCannotRead;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return MovieOpenCannotRead;

    AVFormatContext* context = avformat_alloc_context();
    if (!context) return MovieOpenNoContext;
    DictionaryGuard options;
    options.Set("protocol_whitelist", kLocalProtocolWhitelist);
    options.Set("format_whitelist", kMovieFormats);
    const std::string url = LocalFileUrl(path);
    // avformat_open_input frees the context itself when it fails.
    if (avformat_open_input(&context, url.c_str(), nullptr, options.Address()) < 0)
        return MovieOpenCannotRead;
    m_format.reset(context);
    if (avformat_find_stream_info(context, nullptr) < 0) return MovieOpenCannotRead;
    if (!context->pb || !(context->pb->seekable & AVIO_SEEKABLE_NORMAL))
        return MovieOpenNotSeekable;

    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream* stream = context->streams[i];
        const bool video = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                           !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
        if (video && m_stream < 0)
            m_stream = static_cast<int>(i);
        else
            stream->discard = AVDISCARD_ALL;
    }
    if (m_stream < 0) return MovieOpenNoVideo;
    AVStream* stream = context->streams[m_stream];
    m_timeBase = stream->time_base;
    if (m_timeBase.num <= 0 || m_timeBase.den <= 0) return MovieOpenNoDecoder;

    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return MovieOpenNoDecoder;
    m_decoder.reset(avcodec_alloc_context3(codec));
    if (!m_decoder) return MovieOpenNoContext;
    if (avcodec_parameters_to_context(m_decoder.get(), stream->codecpar) < 0)
        return MovieOpenNoDecoder;
    // Frame threads would hold frames back and make every seek decode further.
    m_decoder->thread_count = 1;
    if (avcodec_open2(m_decoder.get(), codec, nullptr) < 0) return MovieOpenNoDecoder;

    m_packet.reset(av_packet_alloc());
    m_current.reset(av_frame_alloc());
    m_next.reset(av_frame_alloc());
    if (!m_packet || !m_current || !m_next) return MovieOpenNoContext;

    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
    m_frameStep = (rate.num > 0 && rate.den > 0) ? av_rescale_q(1, av_inv_q(rate), m_timeBase) : 1;
    if (m_frameStep <= 0) m_frameStep = 1;

    const std::int64_t endPts = findEndPts();
    int budget = kOpenBudget;
    if (!decodeNext(m_current.get(), budget))
        return m_reachedEnd ? MovieOpenEndedEarly : MovieOpenNoFirstFrame;
    m_originPts = m_current->pts;
    m_currentTime = 0;
    m_haveCurrent = true;

    m_width = m_current->width;
    m_height = m_current->height;
    if (m_width <= 0 || m_height <= 0 || m_width > kMaxFrameSide || m_height > kMaxFrameSide ||
        static_cast<std::int64_t>(m_width) * m_height * 4 > INT_MAX)
        return MovieOpenNoDecoder;
    m_scaler.reset(sws_getContext(m_width, m_height, static_cast<AVPixelFormat>(m_current->format),
                                  m_width, m_height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr,
                                  nullptr));
    if (!m_scaler) return MovieOpenNoDecoder;

    // The length runs from the stream's start, which lies before the first frame's time when
    // AVI keeps reordered frames (their times are guessed one frame late).
    std::int64_t startPts = m_originPts;
    if (stream->start_time != AV_NOPTS_VALUE && stream->start_time < startPts)
        startPts = stream->start_time;
    m_stop = endPts == AV_NOPTS_VALUE
                 ? 0
                 : av_rescale_q(difference(endPts, startPts), m_timeBase, kHundredNanoseconds);
    if (m_stop <= 0) return MovieOpenNoLength;
    return MovieOpenOk;
}

std::int64_t CMovieReader::frameTime(const AVFrame* frame) const {
    return av_rescale_q(difference(frame->pts, m_originPts), m_timeBase, kHundredNanoseconds);
}

std::int64_t CMovieReader::streamTimestamp(std::int64_t position) const {
    return m_originPts + av_rescale_q(position, kHundredNanoseconds, m_timeBase);
}

std::int64_t CMovieReader::findEndPts() {
    AVFormatContext* context = m_format.get();
    AVStream* stream = context->streams[m_stream];
    std::int64_t endPts = AV_NOPTS_VALUE;
    if (context->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
            const std::int64_t first =
                stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
            if (__builtin_add_overflow(first, stream->duration, &endPts)) endPts = AV_NOPTS_VALUE;
        } else if (context->duration != AV_NOPTS_VALUE && context->duration > 0) {
            const std::int64_t first =
                context->start_time != AV_NOPTS_VALUE ? context->start_time : 0;
            std::int64_t end = 0;
            if (!__builtin_add_overflow(first, context->duration, &end))
                endPts = av_rescale_q(end, AV_TIME_BASE_Q, m_timeBase);
        }
    }
    if (context->duration_estimation_method == AVFMT_DURATION_FROM_STREAM ||
        (context->iformat->flags & AVFMT_NO_BYTE_SEEK))
        return endPts;

    // FFmpeg measured the length from the time stamps it found at the end, which MPEG
    // streams give for some frames only, or guessed it from the bit rate: measure the
    // packets' decoding times too, over the tail of the file or, after a guess, over all
    // of it (elementary streams number their frames from where reading starts).
    const std::int64_t size = avio_size(context->pb);
    std::int64_t from = 0;
    if (context->duration_estimation_method == AVFMT_DURATION_FROM_PTS && size > kTailBytes)
        from = size - kTailBytes;
    if (av_seek_frame(context, -1, from, AVSEEK_FLAG_BYTE) >= 0) {
        int budget = kLengthScanBudget;
        while (budget-- > 0 && av_read_frame(context, m_packet.get()) >= 0) {
            if (m_packet->stream_index == m_stream) {
                std::int64_t last = m_packet->pts;
                if (m_packet->dts != AV_NOPTS_VALUE &&
                    (last == AV_NOPTS_VALUE || m_packet->dts > last))
                    last = m_packet->dts;
                if (last != AV_NOPTS_VALUE) {
                    last += m_packet->duration > 0 ? m_packet->duration : m_frameStep;
                    if (endPts == AV_NOPTS_VALUE || last > endPts) endPts = last;
                }
            }
            av_packet_unref(m_packet.get());
        }
    }
    if (av_seek_frame(context, -1, 0, AVSEEK_FLAG_BYTE) < 0)
        avformat_seek_file(context, m_stream, INT64_MIN, INT64_MIN, INT64_MIN, 0);
    return endPts;
}

bool CMovieReader::decodeNext(AVFrame* frame, int& budget) {
    if (m_decoderDrained) return false;
    AVCodecContext* decoder = m_decoder.get();
    for (;;) {
        const int received = avcodec_receive_frame(decoder, frame);
        if (received == 0) {
            std::int64_t pts = frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE) pts = frame->pts;
            if (pts == AV_NOPTS_VALUE)
                pts = m_lastPts == AV_NOPTS_VALUE ? m_originPts : m_lastPts + m_frameStep;
            frame->pts = pts;
            m_lastPts = pts;
            return true;
        }
        if (received != AVERROR(EAGAIN) || m_flushSent) {
            m_decoderDrained = true;
            m_reachedEnd = received == AVERROR_EOF;
            return false;
        }
        if (budget <= 0) return false;
        --budget;
        const int read = av_read_frame(m_format.get(), m_packet.get());
        if (read == AVERROR(EAGAIN)) continue;
        if (read < 0) {
            // End of the file (or an unreadable rest): let the decoder give out what it holds.
            avcodec_send_packet(decoder, nullptr);
            m_flushSent = true;
            continue;
        }
        // A packet the decoder rejects is skipped; the next key frame recovers.
        if (m_packet->stream_index == m_stream) avcodec_send_packet(decoder, m_packet.get());
        av_packet_unref(m_packet.get());
    }
}

bool CMovieReader::seekTo(std::int64_t position, int& budget) {
    m_haveCurrent = m_haveNext = false;
    AVFormatContext* context = m_format.get();
    std::int64_t backoff = 0;
    for (int attempt = 0; attempt < kMaxSeekAttempts && budget > 0; ++attempt) {
        const std::int64_t target = position - backoff;
        bool fromStart = target <= 0;
        ++m_seekCount;
        int sought = -1;
        if (!fromStart)
            sought =
                av_seek_frame(context, m_stream, streamTimestamp(target), AVSEEK_FLAG_BACKWARD);
        if (sought < 0) {
            fromStart = true;
            sought = av_seek_frame(context, m_stream, m_originPts, AVSEEK_FLAG_BACKWARD);
            if (sought < 0)
                sought =
                    avformat_seek_file(context, m_stream, INT64_MIN, m_originPts, m_originPts, 0);
        }
        if (sought < 0) return false;
        avcodec_flush_buffers(m_decoder.get());
        m_decoderDrained = m_flushSent = m_reachedEnd = false;
        m_lastPts = AV_NOPTS_VALUE;

        // Frames before the first key frame after a seek may lack their references.
        bool found = false;
        while (decodeNext(m_current.get(), budget)) {
            if (fromStart || m_current->key_frame) {
                found = true;
                break;
            }
        }
        if (found) {
            const std::int64_t time = frameTime(m_current.get());
            if (time <= position || fromStart) {
                m_currentTime = time;
                m_haveCurrent = true;
                return true;
            }
        } else if (fromStart) {
            return false;
        }
        // Landed after the time asked for (an inexact index): start further back.
        backoff = backoff == 0 ? kSeekBackoff : backoff * 2;
    }
    return false;
}

bool CMovieReader::forwardIsCheap(std::int64_t position) const {
    if (!m_haveCurrent || position < m_currentTime) return false;
    if (m_haveNext ? position < m_nextTime : m_decoderDrained) return true;
    if (m_decoderDrained) return false;
    if (position - m_currentTime <= kShortlyAhead) return true;
    // Without a key frame between the current frame and the one asked for, a seek would
    // land at or before where the decoder already is.
    const AVIndexEntry* entry = avformat_index_get_entry_from_timestamp(
        m_format->streams[m_stream], streamTimestamp(position), AVSEEK_FLAG_BACKWARD);
    return entry && entry->timestamp <= m_current->pts;
}

void CMovieReader::ReadFrame(double seconds, unsigned int* pixels) {
    if (!m_format || !m_decoder || !pixels) return;
    std::int64_t position = 0;
    if (seconds > 0) {
        // Rounded, not truncated: a time computed as frame / rate must not fall a hair
        // short of the frame it names.
        const double units = seconds * 1e7;
        position = units >= static_cast<double>(m_end) ? m_end : std::llround(units);
    }
    if (position > m_end) position = m_end;

    int budget = kReadBudget;
    // Past the movie's length the last frame is wanted: seek near the end and decode on.
    if (!forwardIsCheap(position) && !seekTo(std::min(position, m_stop), budget)) {
        m_haveCurrent = m_haveNext = false;
        return;
    }
    for (;;) {
        if (!m_haveNext) {
            if (decodeNext(m_next.get(), budget)) {
                m_haveNext = true;
                m_nextTime = frameTime(m_next.get());
            } else if (m_reachedEnd) {
                // The movie ends before the time asked for: remember where its last frame is.
                if (m_currentTime < m_end) m_end = m_currentTime;
                break;
            } else if (m_decoderDrained) {
                break;
            } else {
                m_haveCurrent = false;
                return;
            }
        }
        if (m_nextTime > position) break;
        std::swap(m_current, m_next);
        m_currentTime = m_nextTime;
        m_haveNext = false;
    }
    convert(m_current.get(), pixels);
}

bool CMovieReader::convert(const AVFrame* frame, unsigned int* pixels) {
    SwsContext* scaler = sws_getCachedContext(
        m_scaler.release(), frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
        m_width, m_height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    m_scaler.reset(scaler);
    if (!scaler) return false;
    // Written upwards from the last buffer row, so the picture lands bottom-up.
    const std::size_t rowPixels = static_cast<std::size_t>(m_width);
    std::uint8_t* destination[4] = {
        reinterpret_cast<std::uint8_t*>(pixels + rowPixels * (m_height - 1)), nullptr, nullptr,
        nullptr};
    const int destinationStride[4] = {-m_width * 4, 0, 0, 0};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, destination,
              destinationStride);
    const std::size_t count = rowPixels * m_height;
    for (std::size_t i = 0; i < count; ++i) pixels[i] |= 0xFF000000u;
    // Both fields in one picture: each even row stands in for the row after it too.
    if (frame->interlaced_frame) {
        for (int row = 0; row + 1 < m_height; row += 2)
            std::memcpy(pixels + rowPixels * (row + 1), pixels + rowPixels * row, rowPixels * 4);
    }
    return true;
}
