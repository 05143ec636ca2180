/*
 * Reads and writes a layout's compressor settings text, picks a default compressor by name, and
 * maps capability flags to the codec dialog's enabled controls. A stored identifier alone parses
 * with three zeros and formats back to itself.
 */
#include "dialogs/codec/codec_settings.h"

#include <charconv>

namespace {

// Only a string that is wholly a decimal int counts; "", "7x", "+7" or an out-of-range number all
// read as 0.
int ReadNumber(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end ? value : 0;
}

}  // namespace

CodecValues ParseCodecSettings(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Stops at four parts, so anything after the fourth bar is dropped; with fewer bars, the
    // resize pads the missing parts as empty.
    while (parts.size() < 4) {
        const size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? bar : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    parts.resize(4);
    CodecValues codec;
    codec.identifier = parts[0];
    for (int i = 0; i < 3; ++i) codec.values[i] = ReadNumber(parts[static_cast<size_t>(i) + 1]);
    return codec;
}

std::string FormatCodecSettings(const CodecValues& codec) {
    return codec.identifier + "|" + std::to_string(codec.values[0]) + "|" +
           std::to_string(codec.values[1]) + "|" + std::to_string(codec.values[2]);
}

std::string FormatStoredCodec(const CodecValues& codec) {
    if (codec.values[0] == 0 && codec.values[1] == 0 && codec.values[2] == 0)
        return codec.identifier;
    return FormatCodecSettings(codec);
}

size_t PreferredCodecEntry(const std::vector<CodecEntry>& entries) {
    static const char* const kWords[] = {"Xvid",   "XviD",  "DivX",   "H.264",
                                         "MPEG-4", "MPEG4", "Cinepak"};
    // Putting the words in the outer loop makes rank beat list order; with no match, or an empty
    // list, the result is 0.
    for (const char* word : kWords)
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].displayName.find(word) != std::string::npos) return i;
    return 0;
}

CodecControls EnabledCodecControls(int flags, bool dataRateChecked, bool keyFrameChecked) {
    CodecControls c;
    c.options = (flags & (CodecConfigurable | CodecIsDvEncoder)) != 0;
    c.quality = (flags & CodecCanQuality) != 0;
    c.dataRateBox = (flags & CodecCanDataRate) != 0;
    // An edit is enabled only when the compressor has that capability and its box is ticked.
    c.dataRate = c.dataRateBox && dataRateChecked;
    c.keyFrameBox = (flags & CodecCanKeyFrame) != 0;
    c.keyFrame = c.keyFrameBox && keyFrameChecked;
    return c;
}
