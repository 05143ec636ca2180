#pragma once

#include <string>
#include <vector>

#include "media/codec_list.h"

// The compressor settings text of a layout, "identifier|quality|data rate|key frames" (for the
// DV encoder the three numbers are its standard, format and resolution).
struct CodecValues {
    std::string identifier;
    int values[3] = {0, 0, 0};
};

// Splits at "|" and reads exactly four parts: a missing, empty or malformed number reads as 0,
// parts beyond the fourth are ignored.
CodecValues ParseCodecSettings(const std::string& text);
// "%s|%d|%d|%d", as a render asks for it.
std::string FormatCodecSettings(const CodecValues& codec);
// As the layout keeps it: the identifier alone when all three numbers are 0.
std::string FormatStoredCodec(const CodecValues& codec);

// The entry the dialog picks when the layout names none: the first whose name contains the
// best-ranked preference word that any name contains, else the first entry.
size_t PreferredCodecEntry(const std::vector<CodecEntry>& entries);

// Which of the codec dialog's controls the selected compressor enables.
struct CodecControls {
    bool options = false;
    bool quality = false;
    bool dataRateBox = false;
    bool dataRate = false;
    bool keyFrameBox = false;
    bool keyFrame = false;
};
CodecControls EnabledCodecControls(int flags, bool dataRateChecked, bool keyFrameChecked);

// The DV encoder's defaults: NTSC, DVSD, full size.
constexpr int kDvDefaults[3] = {2000, 2007, 2012};
