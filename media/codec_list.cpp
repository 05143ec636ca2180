#include "media/codec_list.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string_view>

#include "media/ffmpeg_handles.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Encoder wrappers that need a device, and so are not offered.
constexpr std::string_view kHardwareWrappers[] = {"amf",     "cuda",  "mediacodec",  "mf",
                                                  "nvenc",   "omx",   "qsv",         "rkmpp",
                                                  "v4l2m2m", "vaapi", "videotoolbox"};

// libsvtav1 (SVT-AV1 1.4 under FFmpeg 5.1) never returns from its teardown when it was
// closed without having encoded a frame, which the probe and an aborted render both do.
constexpr std::string_view kHangingEncoders[] = {"libsvtav1"};

// Encoders whose AVI files FFmpeg's own decoder cannot read back (SpeedHQ: every frame is
// "invalid data"), so no player would.
constexpr std::string_view kUnplayableInAvi[] = {"speedhq"};

bool hasPrivateOption(const AVCodec* codec, const char* name) {
    if (!codec->priv_class) return false;
    const AVClass* cls = codec->priv_class;
    return av_opt_find(&cls, name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

// How an encoder takes a quality: the fixed quantiser of FFmpeg's MPEG family (and of
// Xvid, which follows the same convention), or a constant rate factor.
enum class QualityControl { None, Quantiser, RateFactor };

QualityControl qualityControl(const AVCodec* codec) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec->id);
    if (descriptor && !(descriptor->props & AV_CODEC_PROP_LOSSY)) return QualityControl::None;
    if (hasPrivateOption(codec, "crf")) return QualityControl::RateFactor;
    if (hasPrivateOption(codec, "mpv_flags") || std::strcmp(codec->name, "libxvid") == 0)
        return QualityControl::Quantiser;
    return QualityControl::None;
}

bool isHardwareBacked(const AVCodec* codec) {
    if (codec->capabilities & (AV_CODEC_CAP_HARDWARE | AV_CODEC_CAP_HYBRID)) return true;
    if (avcodec_get_hw_config(codec, 0)) return true;
    if (codec->wrapper_name) {
        for (std::string_view wrapper : kHardwareWrappers)
            if (wrapper == codec->wrapper_name) return true;
    }
    const std::string_view name = codec->name;
    if (name.size() > 4 && name.substr(name.size() - 4) == "_omx") return true;
    for (const AVPixelFormat* format = codec->pix_fmts; format && *format != AV_PIX_FMT_NONE;
         ++format) {
        const AVPixFmtDescriptor* pixel = av_pix_fmt_desc_get(*format);
        if (pixel && (pixel->flags & AV_PIX_FMT_FLAG_HWACCEL)) return true;
    }
    return false;
}

// Whether the encoder opens at all; a small frame keeps the probe quick. DV has fixed
// frame sizes and is tried at full-size NTSC.
bool opensAtTestSize(const AVCodec* codec) {
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) return false;
    const bool dv = codec->id == AV_CODEC_ID_DVVIDEO;
    context->width = dv ? 720 : 160;
    context->height = dv ? 480 : 120;
    context->time_base = dv ? AVRational{1001, 30000} : AVRational{1, 25};
    context->framerate = av_inv_q(context->time_base);
    context->pix_fmt = dv ? AV_PIX_FMT_YUV411P : ChooseEncoderPixelFormat(codec, false);
    context->thread_count = 1;
    if (context->pix_fmt == AV_PIX_FMT_NONE) return false;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return false;
    // Some encoder libraries wait in their teardown for an end of stream they were never
    // sent; end the (empty) stream properly before freeing.
    PacketPtr packet(av_packet_alloc());
    if (packet && avcodec_send_frame(context.get(), nullptr) >= 0) {
        while (avcodec_receive_packet(context.get(), packet.get()) >= 0)
            av_packet_unref(packet.get());
    }
    return true;
}

std::vector<CodecEntry> probeCompressors() {
    std::vector<CodecEntry> entries;
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    if (!avi) return entries;
    void* iterator = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iterator)) {
        if (!av_codec_is_encoder(codec) || codec->type != AVMEDIA_TYPE_VIDEO) continue;
        // The raw entry stands for uncompressed frames.
        if (codec->id == AV_CODEC_ID_RAWVIDEO) continue;
        if (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) continue;
        if (isHardwareBacked(codec)) continue;
        if (std::find(std::begin(kHangingEncoders), std::end(kHangingEncoders),
                      std::string_view(codec->name)) != std::end(kHangingEncoders))
            continue;
        if (std::find(std::begin(kUnplayableInAvi), std::end(kUnplayableInAvi),
                      std::string_view(codec->name)) != std::end(kUnplayableInAvi))
            continue;
        if (avformat_query_codec(avi, codec->id, FF_COMPLIANCE_NORMAL) != 1) continue;
        if (!opensAtTestSize(codec)) continue;
        CodecEntry entry(codec->long_name ? codec->long_name : codec->name, codec->name);
        entry.capabilities = CompressorCapabilities(codec);
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const CodecEntry& a, const CodecEntry& b) {
        return CompressorNameBefore(a.displayName, b.displayName);
    });
    return entries;
}

const CodecEntry* findOwnCompressor(std::string_view identifier) {
    for (const CodecEntry& entry : ListVideoCompressors())
        if (entry.identifier == identifier) return &entry;
    return nullptr;
}

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Compressor names that layouts of earlier versions store, a device moniker naming a compressor
// by its four-character code or a filter by its class id, and the encoders that write the same
// format, best first; layouts keep working after their compressor's name went out of use.
struct StoredCompressor {
    std::string_view moniker;  // lower case
    std::string_view encoders[2];
};

constexpr std::string_view kFourCcNamePrefix =
    "@device:cm:{33d9a760-90c8-11d0-bd43-00a0c911ce86}\\";
constexpr std::string_view kFilterNamePrefix =
    "@device:sw:{33d9a760-90c8-11d0-bd43-00a0c911ce86}\\";

constexpr StoredCompressor kFourCcCompressors[] = {
    {"xvid", {"libxvid", "mpeg4"}}, {"divx", {"mpeg4", "libxvid"}}, {"dx50", {"mpeg4", "libxvid"}},
    {"mp42", {"msmpeg4v2", {}}},    {"mp43", {"msmpeg4", {}}},      {"cvid", {"cinepak", {}}},
    {"msvc", {"msvideo1", {}}},     {"mjpg", {"mjpeg", {}}},        {"hfyu", {"huffyuv", {}}},
};

constexpr StoredCompressor kFilterCompressors[] = {
    {"{13aa3650-bb6f-11d0-afb9-00aa00b67a42}", {"dvvideo", {}}},  // DV video encoder
    {"{b1b77c00-c3e4-11cf-af79-00aa00b67a42}", {"mjpeg", {}}},    // MJPEG compressor
};

template <std::size_t N>
const CodecEntry* mapStoredName(std::string_view name, const StoredCompressor (&table)[N]) {
    for (const StoredCompressor& known : table) {
        if (known.moniker != name) continue;
        for (std::string_view encoder : known.encoders)
            if (!encoder.empty())
                if (const CodecEntry* entry = findOwnCompressor(encoder)) return entry;
    }
    return nullptr;
}

}  // namespace

AVPixelFormat ChooseEncoderPixelFormat(const AVCodec* codec, bool useAlpha) {
    if (!codec->pix_fmts) return AV_PIX_FMT_NONE;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec->id);
    const bool lossy = descriptor && (descriptor->props & AV_CODEC_PROP_LOSSY);
    if (lossy) {
        // 4:2:0 is what players and hardware decoders take; 4:4:4 they often refuse.
        for (const AVPixelFormat* format = codec->pix_fmts; *format != AV_PIX_FMT_NONE; ++format)
            if (*format == AV_PIX_FMT_YUV420P || *format == AV_PIX_FMT_YUVJ420P) return *format;
    }
    const AVPixelFormat format = avcodec_find_best_pix_fmt_of_list(
        codec->pix_fmts, useAlpha ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR0, useAlpha, nullptr);
    if (format == AV_PIX_FMT_NONE || !sws_isSupportedOutput(format)) return AV_PIX_FMT_NONE;
    return format;
}

int CompressorCapabilities(const AVCodec* codec) {
    if (codec->id == AV_CODEC_ID_DVVIDEO) return CodecIsDvEncoder;
    int capabilities = 0;
    if (qualityControl(codec) != QualityControl::None)
        capabilities |= CodecCanQuality | CodecCanDataRate;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec->id);
    if (descriptor && !(descriptor->props & AV_CODEC_PROP_INTRA_ONLY))
        capabilities |= CodecCanKeyFrame;
    if (capabilities) capabilities |= CodecConfigurable;
    return capabilities;
}

bool CompressorNameBefore(std::string_view a, std::string_view b) {
    // ASCII folding, without the process locale: the names are FFmpeg's English ones.
    auto folded = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return folded(x) == folded(y); });
    if (ia != a.end() && ib != b.end())
        return static_cast<unsigned char>(folded(*ia)) < static_cast<unsigned char>(folded(*ib));
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

const std::vector<CodecEntry>& ListVideoCompressors() {
    static const std::vector<CodecEntry> entries = probeCompressors();
    return entries;
}

std::vector<CodecEntry> FillCodecList(bool withPrompt, const std::string& rawName,
                                      const std::string& promptName) {
    std::vector<CodecEntry> entries;
    if (withPrompt) entries.emplace_back(promptName, "");
    entries.emplace_back(rawName, kRawCodecIdentifier);
    const std::vector<CodecEntry>& compressors = ListVideoCompressors();
    entries.insert(entries.end(), compressors.begin(), compressors.end());
    return entries;
}

const CodecEntry* FindCompressor(const std::string& identifier) {
    if (identifier.empty()) return nullptr;
    if (const CodecEntry* entry = findOwnCompressor(identifier)) return entry;
    const std::string lower = lowerCase(identifier);
    if (lower.starts_with(kFourCcNamePrefix))
        return mapStoredName(std::string_view(lower).substr(kFourCcNamePrefix.size()),
                             kFourCcCompressors);
    if (lower.starts_with(kFilterNamePrefix))
        return mapStoredName(std::string_view(lower).substr(kFilterNamePrefix.size()),
                             kFilterCompressors);
    return nullptr;
}

void ConfigureCompressor(AVCodecContext* context, const AVCodec* codec, const int values[3]) {
    const int quality = values[0];
    const int dataRate = values[1];
    const int keyFrames = values[2];
    const QualityControl control = qualityControl(codec);
    if (dataRate > 0 && control != QualityControl::None) {
        // With a data rate the encoder's rate control aims at it; a fixed quality would
        // override it.
        context->bit_rate = static_cast<std::int64_t>(dataRate) * 1024;
    } else if (quality >= 0) {
        const double fraction = std::min(quality, 100) / 100.0;
        if (control == QualityControl::Quantiser) {
            // Quantiser 31 is the coarsest and 1 the finest.
            const int quantiser = static_cast<int>(std::lround(31.0 - 30.0 * fraction));
            context->flags |= AV_CODEC_FLAG_QSCALE;
            context->global_quality = quantiser * FF_QP2LAMBDA;
        } else if (control == QualityControl::RateFactor && context->priv_data) {
            const AVOption* option = av_opt_find(context->priv_data, "crf", nullptr, 0, 0);
            const double worst = option && option->max > 0 && option->max <= 63 ? option->max : 51;
            av_opt_set_double(context->priv_data, "crf", worst * (1.0 - fraction), 0);
        }
    }
    if (keyFrames > 0 && (CompressorCapabilities(codec) & CodecCanKeyFrame)) {
        context->gop_size = keyFrames;
        // Several simple encoders take their key-frame interval from keyint_min instead.
        if (control == QualityControl::None) context->keyint_min = keyFrames;
    }
}
