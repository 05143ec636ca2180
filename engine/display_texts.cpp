/*
 * Formats elapsed seconds for the progress text, joining its parts with the language's time
 * separator.
 */
#include "engine/display_texts.h"

#include "engine/language_table.h"

namespace {

// Pads to two digits; it is only given minutes and seconds below 60.
std::string TwoDigits(int value) {
    return std::string(1, static_cast<char>('0' + value / 10)) +
           static_cast<char>('0' + value % 10);
}

}  // namespace

std::string FormatElapsedTime(int seconds) {
    if (seconds < 0) seconds = 0;
    const int totalMinutes = seconds / 60;
    const int hours = totalMinutes / 60;
    const int minutes = totalMinutes % 60;
    const int secs = seconds % 60;
    const std::string separator = GetLanguageText("UNITS_TIMESEP");
    // Hours never wrap, so 360000 seconds gives 100:00:00.
    if (hours > 0)
        return std::to_string(hours) + separator + TwoDigits(minutes) + separator + TwoDigits(secs);
    return std::to_string(minutes) + separator + TwoDigits(secs);
}
