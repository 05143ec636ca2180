#pragma once

// The video compressors that compressed AVI output offers: FFmpeg's video encoders that the
// AVI muxer takes, and what each lets the codec dialog set.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVCodec;
struct AVCodecContext;

// Bits of CodecEntry::capabilities.
enum CodecCapability : int {
    CodecConfigurable = 0x001,  // any of quality, data rate or key-frame rate can be set
    CodecCanQuality = 0x002,
    CodecCanDataRate = 0x004,
    CodecCanKeyFrame = 0x008,
    CodecHasConfigDialog = 0x010,  // never set: FFmpeg encoders have no dialogs of their own
    CodecHasAboutDialog = 0x020,   // never set, as above
    CodecIsDvEncoder = 0x100,      // the DV encoder: the three numbers are DV values
};

// DV values of the codec settings (video standard, DV format, resolution). Only full-size
// DVSD has an FFmpeg counterpart.
enum DvValue : int {
    DvStandardNtsc = 2000,
    DvStandardPal = 2001,
    DvFormatDvsd = 2007,
    DvResolutionFull = 2012,
};

inline constexpr const char* kRawCodecIdentifier = "none";
inline constexpr const char* kDvEncoderName = "dvvideo";

struct CodecEntry {
    CodecEntry() = default;
    CodecEntry(std::string displayName, std::string identifier)
        : displayName(std::move(displayName)), identifier(std::move(identifier)) {}

    std::string displayName;
    std::string identifier;  // the FFmpeg encoder name; "none" raw, empty: ask at each render
    int capabilities = 0;
};

// Every usable compressor, sorted by display name with CompressorNameBefore; probed once per
// process.
const std::vector<CodecEntry>& ListVideoCompressors();

// The order of the list: letters compare without regard to case, so that the encoders that
// FFmpeg names in lower case ("libx264 H.264 ...") stand among the others instead of after "Z";
// names that differ in case alone keep byte order.
bool CompressorNameBefore(std::string_view a, std::string_view b);

// The codec dialog's list: the prompt entry (when asked for), the raw entry, then
// ListVideoCompressors. The two fixed entries take the caller's (language) texts.
std::vector<CodecEntry> FillCodecList(bool withPrompt, const std::string& rawName,
                                      const std::string& promptName);

// The compressor a stored identifier names: an entry of ListVideoCompressors, found by its
// own identifier or, for the compressor names layouts of earlier versions store, through the
// table of well-known compressors. Null for anything else, which is an unknown compressor.
const CodecEntry* FindCompressor(const std::string& identifier);

// Applies the codec settings' three numbers (quality 0..100, data rate, key-frame interval;
// a rate or interval of 0 or less keeps the encoder's own) to an encoder context before it
// is opened. The data rate is in units of 1024 bits per second, the effective rate that
// layouts have always produced.
void ConfigureCompressor(AVCodecContext* context, const AVCodec* codec, const int values[3]);

// The pixel format frames are encoded in: 4:2:0 for lossy encoders that offer it, else the
// offered format closest to the rendered frames (lossless encoders stay lossless).
AVPixelFormat ChooseEncoderPixelFormat(const AVCodec* codec, bool useAlpha);

// The capability bits that FFmpeg's description of an encoder supports.
int CompressorCapabilities(const AVCodec* codec);
