/*
 * Builds the texts the user sees for output types, elapsed time, morph names, timeline columns,
 * picture titles and zoom, from language keys read through GetLanguageText, and reads typed zoom
 * back. Most entry points check the current layout and the morph, side and key-frame address
 * first, build a std::string and pass it to CopyTextOut with the caller's buffer and size,
 * returning its result. The decimal separator follows UNITS_DECSEP both ways: LocaliseDecimal on
 * the way out, the replacement in SetPictureZoomText on the way in. A zoom that is parsed or
 * fitted is held within 0.1 to 9999.99.
 */
#include "engine/text/display_texts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/text_out.h"
#include "engine/model/layout.h"
#include "engine/model/output_settings.h"
#include "engine/pictures/morph_properties.h"
#include "engine/text/language_table.h"
#include "engine/text/number_text.h"
#include "engine/timeline/timeline_table.h"

namespace {

// The key names the label's language text; the pattern is the file filter, null for the prompt
// entry, which then gets no pattern.
struct OutputTypeName {
    const char* key;
    const char* pattern;
};

// GetOutputTypeLabel indexes this table by a type's int value, so its order must match those
// values.
constexpr std::array<OutputTypeName, 12> OutputTypeNames = {{
    {"_OUTPUT_PROMPT", nullptr},
    {"_OUTPUT_AVI", "*.avi"},
    {"_OUTPUT_QT", "*.mov"},
    {"_OUTPUT_UAVI", "*.avi"},
    {"_OUTPUT_SWF", "*.swf"},
    {"_OUTPUT_AGIF", "*.gif"},
    {"_OUTPUT_PNG", "*.png"},
    {"_OUTPUT_JPG", "*.jpg"},
    {"_OUTPUT_TIF", "*.tif"},
    {"_OUTPUT_BMP", "*.bmp"},
    {"_OUTPUT_TGA", "*.tga"},
    {"_OUTPUT_XPM", "*.xpm"},
}};

using enum OutputType;

// Every type but QuickTime, which is not offered.
constexpr std::array<int, 11> OfferedOutputTypes = {
    ToInt(OutputPrompt), ToInt(OutputAvi),         ToInt(OutputUncompressedAvi),
    ToInt(OutputSwf),    ToInt(OutputAnimatedGif), ToInt(OutputPng),
    ToInt(OutputJpeg),   ToInt(OutputTiff),        ToInt(OutputBmp),
    ToInt(OutputTga),    ToInt(OutputXpm)};

// -1 lists every offered type with the prompt first; the prompt's own value lists the offered
// types without it; any other value lists itself alone, QuickTime included.
std::vector<int> OutputTypeList(int type) {
    if (type == -1) return {OfferedOutputTypes.begin(), OfferedOutputTypes.end()};
    if (type == ToInt(OutputPrompt))
        return {OfferedOutputTypes.begin() + 1, OfferedOutputTypes.end()};
    return {type};
}

// Every '.' becomes the language's decimal separator; the search goes on after it.
std::string LocaliseDecimal(const std::string& text) {
    // With "," as the separator, "12.5" reads "12,5"; a longer separator is inserted whole, and an
    // empty one drops the dot.
    const std::string separator = GetLanguageText("UNITS_DECSEP");
    std::string out;
    for (char c : text) {
        if (c == '.')
            out += separator;
        else
            out += c;
    }
    return out;
}

// A key-frame location as a percentage, shortest form with at most six significant digits.
std::string LocationText(int location) {
    // The location counts hundredths, so 1250 reads "12.5" before the separator is localised.
    return LocaliseDecimal(FormatDoubleText(location / 100.0));
}

// The 0.01 absorbs binary error before truncating: 12.34 gives 1234, last digit 4, so two
// decimals; 12.5 gives 1250, then 125, so one; 12.0 gives none.
int ZoomDecimals(double zoom) {
    if (static_cast<long long>(std::trunc(zoom * 100 + 0.01)) % 10 != 0) return 2;
    if (static_cast<long long>(std::trunc(zoom * 10 + 0.01)) % 10 != 0) return 1;
    return 0;
}

// Fixed notation with that many decimals and "%" appended, so 12.5 with one decimal reads "12.5%"
// before the dot is localised.
std::string ZoomText(double zoom, int decimals) {
    char digits[64];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, zoom, std::chars_format::fixed, decimals);
    return LocaliseDecimal(std::string(digits, result.ptr) + "%");
}

// On the morph side the zoom is the key frame's at the location, which the caller must have found
// with CheckPictureAddress; on a picture side it is that picture's.
float CurrentZoom(const Morph& morph, int side, int location) {
    if (side == MorphSide) return morph.FindKeyFrame(side, location)->Zoom;
    return morph.Pictures[side].Zoom;
}

// Keeps what follows the last backslash, then the last slash, so both kinds of separator are cut;
// a name with neither comes back whole, as npos plus one is zero.
std::string FileNameOf(const std::string& path) {
    std::string name = path.substr(path.find_last_of('\\') + 1);
    return name.substr(name.find_last_of('/') + 1);
}

}  // namespace

// Writes "label (*.avi)|*.avi|" for AVI with the pattern, "label (*.avi)|" without it, and
// "label|" for the prompt; the type is not range-checked here.
void GetOutputTypeLabel(int type, std::string& out, bool withPattern) {
    const OutputTypeName& name = OutputTypeNames[type];
    out = GetLanguageText(name.key);
    if (name.pattern != nullptr) {
        out += std::string(" (") + name.pattern + ")";
        if (withPattern) out += std::string("|") + name.pattern;
    }
    out += "|";
}

int GetOutputTypeText(int type, char* buffer, int* size) {
    // The list for -1 is built without the patterns after the bar.
    if (type < -1 || type > 11) return BadIndex;
    std::string text;
    std::string entry;
    for (int item : OutputTypeList(type)) {
        GetOutputTypeLabel(item, entry, type != -1);
        text += entry;
    }
    return CopyTextOut(text, buffer, size);
}

// *count carries the capacity in and the list's length out.
int GetOutputTypes(int type, int* count, int* types) {
    if (count == nullptr) return InvalidParam;
    const std::vector<int> list = OutputTypeList(type);
    // Null types only ask for the count, whatever capacity comes with them.
    if (static_cast<unsigned>(*count) < list.size() || (!list.empty() && types == nullptr)) {
        *count = static_cast<int>(list.size());
        return BufferTooSmall;
    }
    for (size_t i = 0; i < list.size(); ++i) types[i] = list[i];
    *count = static_cast<int>(list.size());
    return Ok;
}

// Negative seconds read as zero; with ":" as separator 3725 seconds are 62 minutes, so "1:02:05",
// while 125 seconds read "2:05" with the minutes unpadded.
std::string FormatElapsedTime(int seconds) {
    if (seconds < 0) seconds = 0;
    const int totalMinutes = seconds / 60;
    const int hours = totalMinutes / 60;
    const int minutes = totalMinutes % 60;
    const int secs = seconds % 60;
    const std::string separator = GetLanguageText("UNITS_TIMESEP");
    auto twoDigits = [](int value) {
        return std::string(value < 10 ? "0" : "") + FormatIntText(value);
    };
    if (hours > 0)
        return FormatIntText(hours) + separator + twoDigits(minutes) + separator + twoDigits(secs);
    return FormatIntText(minutes) + separator + twoDigits(secs);
}

// The key with the suffix appended, so "_PICTURE_START" with "_LONG" reads "_PICTURE_START_LONG".
std::string GetSuffixedLanguageText(const std::string& key, const std::string& suffix) {
    return GetLanguageText(key + suffix);
}

// The type's label followed by the one-based number, so a warp at index 0 reads its label and "1".
int GetMorphName(int morph, char* buffer, int* size) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    const Morph* item = layout->MorphAt(morph);
    if (item == nullptr) return BadIndex;
    const char* key = item->Type == MorphTypeWarp        ? "_MORPH_WARP"
                      : item->Type == MorphTypeComposite ? "_MORPH_COMPOSITE"
                                                         : "_MORPH_MORPH";
    return CopyTextOut(GetLanguageText(key) + FormatIntText(morph + 1), buffer, size);
}

// GetColumn sets the morph and gives the column's picture, frame and key-frame location, each -1
// where absent.
int GetTimelineColumnLabel(int column, char* buffer, int* size) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    int morph = 0;
    const TimelineColumn entry =
        GetTimelineTable().GetColumn(static_cast<unsigned>(column), &morph);
    // Checked against the morph count before the morph is dereferenced.
    if (morph >= layout->MorphCount()) return BadIndex;
    const Morph& item = *layout->morphs[morph];
    std::string text;
    if (entry.picture == 0) {
        text = GetLanguageText("_PICTURE_START");
    } else if (entry.picture == 1) {
        const Morph* next = layout->MorphAt(morph + 1);
        // The end reads as a transition when this is a morph or linked morph and the next morph is
        // linked.
        const bool transition = (item.Type == MorphTypeMorph || item.Type == MorphTypeLinked) &&
                                next != nullptr && next->Type == MorphTypeLinked;
        text = GetLanguageText(transition ? "_PICTURE_TRANSITION" : "_PICTURE_END");
    } else if (entry.frame != -1) {
        text = FormatIntText(entry.frame + 1);
    }
    if (entry.location != -1) {
        // The location follows " / " only when a picture or frame text precedes it.
        if (entry.picture != -1 || entry.frame != -1) text += " / ";
        text += GetLanguageText("_PICTURE_KEYFRAME") + LocationText(entry.location);
    }
    return CopyTextOut(text, buffer, size);
}

// Ok only when a layout is open, it has the morph, the side lies within -1 to 1, and, on the morph
// side or with a location given, a key frame is found there; the title and zoom functions rely on
// this before indexing morphs and key frames.
int CheckPictureAddress(int morph, int side, int location) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    const Morph* item = layout->MorphAt(morph);
    if (item == nullptr || side < -1 || side > 1) return BadIndex;
    if (side == MorphSide || location != NoLocation)
        return item->FindKeyFrame(side, location) != nullptr ? Ok : BadIndex;
    return Ok;
}

// A layout of one morph titles only its sides; warp and composite morphs prefix their type and
// number; a linked morph's start is a transition from the previous one, so the morph at index 2
// reads as morph 2/morph 3 and the transition label.
int GetPictureTitle(int morph, int side, int location, char* buffer, int* size,
                    const std::string& suffix) {
    if (const int check = CheckPictureAddress(morph, side, location); check != Ok) return check;
    const Layout& layout = *CurrentLayout();
    const Morph& item = *layout.morphs[morph];
    auto T = [&](const char* key) { return GetSuffixedLanguageText(key, suffix); };
    const std::string n = FormatIntText(morph + 1);
    std::string text;
    if (layout.MorphCount() == 1) {
        if (side == 0) text = T("_PICTURE_START");
        if (side == 1) text = T("_PICTURE_END");
    } else if (item.Type == MorphTypeWarp || item.Type == MorphTypeComposite) {
        text = T(item.Type == MorphTypeWarp ? "_MORPH_WARP" : "_MORPH_COMPOSITE") + n + " ";
        if (side == 0) text += T("_PICTURE_START");
        if (side == 1) text += T("_PICTURE_END");
    } else if (side == 0 && item.Type == MorphTypeLinked) {
        text = T("_MORPH_MORPH") + FormatIntText(morph) + "/" + T("_MORPH_MORPH") + n + " " +
               T("_PICTURE_TRANSITION");
    } else if (side == 0) {
        text = T("_MORPH_MORPH") + n + " " + T("_PICTURE_START");
    } else if (side == 1) {
        text = T("_MORPH_MORPH") + n;
        const Morph* next = layout.MorphAt(morph + 1);
        if (next != nullptr && next->Type == MorphTypeLinked)
            text += std::string("/") + T("_MORPH_MORPH") + FormatIntText(morph + 2) + ' ' +
                    T("_PICTURE_TRANSITION");
        else
            text += ' ' + T("_PICTURE_END");
    } else {
        text = T("_MORPH_MORPH") + n + " ";
    }
    // The long form adds a key-frame location to a picture side's title, after ": ", and the
    // picture's file name; the morph side gets its location in either form.
    const bool longForm = suffix == "_LONG";
    if (location != NoLocation && (side == MorphSide || longForm)) {
        if (side != MorphSide) text += ": ";
        text += T("_PICTURE_KEYFRAME") + LocationText(location) + "%";
    }
    if (side != MorphSide && longForm) {
        // A warp's path is read from picture 0 for either side.
        const std::string& path = item.Type == MorphTypeWarp ? item.Pictures[0].PicturePath
                                                             : item.Pictures[side].PicturePath;
        if (!path.empty()) text += " - " + FileNameOf(path);
    }
    return CopyTextOut(text, buffer, size);
}

int GetPictureTitleLong(int morph, int side, int location, char* buffer, int* size) {
    return GetPictureTitle(morph, side, location, buffer, size, "_LONG");
}

int GetPictureTitleShort(int morph, int side, int location, char* buffer, int* size) {
    return GetPictureTitle(morph, side, location, buffer, size, "_SHORT");
}

// Names a picture that has a path but no bitmap yet; a warp reads the side opposite its target,
// and a linked morph's start is the previous morph's end.
int GetUnloadedPictureName(int morph, int side, char* buffer, int* size) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    const Morph* item = layout->MorphAt(morph);
    if (item == nullptr || (side != 0 && side != 1)) return BadIndex;
    // The side is already 0 or 1 here, so this keeps it in range.
    if (item->Type == MorphTypeWarp) side = 1 - item->WarpTargetSide();
    if (side == 0 && item->Type == MorphTypeLinked) {
        item = item->Previous();
        side = 1;
        if (item == nullptr) return NoPicture;
    }
    const MorphPicture& picture = item->Pictures[side];
    // NoPicture both when no path is set and when the picture is loaded already.
    if (picture.PicturePath.empty() || picture.Bitmap != nullptr) return NoPicture;
    return CopyTextOut(FileNameOf(picture.PicturePath), buffer, size);
}

int GetPictureZoomText(int morph, int side, int location, char* buffer, int* size) {
    if (const int check = CheckPictureAddress(morph, side, location); check != Ok) return check;
    const double zoom = CurrentZoom(*CurrentLayout()->morphs[morph], side, location);
    return CopyTextOut(ZoomText(zoom, ZoomDecimals(zoom)), buffer, size);
}

// Reads an optional sign, digits and one optional dot with digits, then parses from after the
// sign, so "-12.5x" gives 12.5; blank text or text without digits gives 100.
float ParseZoomText(const std::string& text) {
    size_t at = text.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string::npos) return 100.0f;
    // The sign does not matter: the zoom is the absolute value.
    if (text[at] == '+' || text[at] == '-') ++at;
    const size_t start = at;
    size_t digits = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at, ++digits;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
            ++at, ++digits;
    }
    // "nan", "inf" and texts without digits are no number.
    if (digits == 0) return 100.0f;
    double value = 0.0;
    // The general format also takes an exponent, so "1e3" reads 1000, and "1e999" overflows to
    // 1e300 and is cut to 9999.99.
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value,
                                        std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(value)) {
        // Out of range: the mantissa was there, so the value is huge or tiny.
        value = result.ec == std::errc::result_out_of_range ? 1e300 : 100.0;
    }
    value = std::fabs(value);
    if (value < 0.1) value = 0.1;
    if (value > 9999.99) value = 9999.99;
    return static_cast<float>(value);
}

// A null text reads as empty and so as 100; with "," as separator "12,5" becomes "12.5" before
// parsing.
int SetPictureZoomText(int morph, int side, int location, const char* text) {
    if (const int check = CheckPictureAddress(morph, side, location); check != Ok) return check;
    std::string typed = text != nullptr ? text : "";
    const std::string separator = GetLanguageText("UNITS_DECSEP");
    if (!separator.empty()) {
        // The search goes on one byte after each replacement.
        std::string replaced;
        size_t from = 0;
        for (size_t at = typed.find(separator); at != std::string::npos;
             at = typed.find(separator, from)) {
            replaced.append(typed, from, at - from);
            replaced += '.';
            from = at + separator.size();
        }
        replaced.append(typed, from, std::string::npos);
        typed = std::move(replaced);
    }
    const float zoom = ParseZoomText(typed);
    // An unchanged zoom returns Ok without calling SetPictureZoom.
    if (zoom == CurrentZoom(*CurrentLayout()->morphs[morph], side, location)) return Ok;
    return SetPictureZoom(morph, side, location, zoom);
}

// Finds the largest zoom, in hundredths, at which the frame plus its border on each side fits in
// one pixel more than the given size, then takes one decimal or a whole number where the pixel
// size stays the same.
int ComputeFitZoomText(int morph, int side, int location, int width, int height, char* buffer,
                       int* size, bool retry) {
    if (const int check = CheckPictureAddress(morph, side, location); check != Ok) return check;
    int frameWidth = 0;
    int frameHeight = 0;
    int border = 0;
    CurrentLayout()->morphs[morph]->GetPictureFrameSize(side, location, frameWidth, frameHeight,
                                                        border);
    // At least one pixel, so an empty frame does not divide by zero.
    const double W = std::max(1.0, frameWidth + 2.0 * border);
    const double H = std::max(1.0, frameHeight + 2.0 * border);
    const double availableWidth = width + 1.0;
    const double availableHeight = height + 1.0;
    // A square frame of 300 in 199 pixels gives 200 × 10000 / 300, truncated to 6666, so 66.66.
    const double zx = std::trunc(availableWidth * 10000 / W) / 100;
    const double zy = std::trunc(availableHeight * 10000 / H) / 100;
    double zoom = std::min(zx, zy);
    zoom = std::clamp(zoom, 0.1, 9999.99);
    auto samePixels = [&](double other) {
        return std::trunc(W * other / 100) == std::trunc(W * zoom / 100) &&
               std::trunc(H * other / 100) == std::trunc(H * zoom / 100);
    };
    // For 66.66, 66.6 still gives 199 pixels and is kept, while 66 gives 198 and is not.
    const double oneDecimal = std::trunc(zoom * 10) / 10;
    if (oneDecimal >= 0.1 && samePixels(oneDecimal)) zoom = oneDecimal;
    // Never down to 0 %, which a tiny picture would otherwise reach.
    const double whole = std::trunc(zoom);
    if (whole >= 0.1 && samePixels(whole)) zoom = whole;
    // A frame of 200 in 99 pixels gives 50, which reaches 100 pixels, the available size; so the
    // fit is tried once more with one pixel less each way, without a further retry.
    if (retry && (std::trunc(W * zoom / 100) >= availableWidth ||
                  std::trunc(H * zoom / 100) >= availableHeight))
        return ComputeFitZoomText(morph, side, location, width - 1, height - 1, buffer, size,
                                  false);
    return CopyTextOut(ZoomText(zoom, ZoomDecimals(zoom)), buffer, size);
}

// Allows the single retry one pixel smaller.
int GetFitZoomText(int morph, int side, int location, int width, int height, char* buffer,
                   int* size) {
    return ComputeFitZoomText(morph, side, location, width, height, buffer, size, true);
}
