/*
 * Converts typed seconds into frames and hundredths and back, with ClampToInt the only way a
 * double becomes an int.
 */
#include "dialogs/common/frame_time.h"

#include <cmath>

namespace {

int ClampToInt(double value, int lower, int upper) {
    if (!(value >= lower)) return lower;  // NaN too
    if (value > upper) return upper;
    return static_cast<int>(value);
}

}  // namespace

int FramesFromSeconds(double seconds, double fps, int lower, int upper) {
    // The negated test sends a NaN rate to lower as well.
    if (!(fps > 0.0)) return lower;
    return ClampToInt(std::trunc(seconds * fps + 0.5), lower, upper);
}

double SecondsFromFrames(int frames, double fps) {
    return fps > 0.0 ? frames / fps : 0.0;
}

int HundredthsFromSeconds(double seconds) {
    const double scaled = seconds * 100.0;
    // A scaled -0.6 becomes -1 here, where truncating after adding 0.5 would give 0.
    const double rounded = scaled < 0 ? std::trunc(scaled - 0.5) : std::trunc(scaled + 0.5);
    return ClampToInt(rounded, -MaxHundredths, MaxHundredths);
}

int RoundedHundredths(double seconds) {
    return ClampToInt(std::trunc(seconds * 100.0 + 0.5), -MaxHundredths, MaxHundredths);
}
