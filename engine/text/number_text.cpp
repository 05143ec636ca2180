/*
 * Converts numbers to and from text with std::to_chars and std::from_chars, which never consult
 * the process locale, while keeping the C library's leading-number rules. A shared helper skips
 * blanks and one sign, then only the number that follows is read and anything after it is ignored.
 * Integers out of range saturate to the int limits, and a double that is missing or not finite
 * gives 0.
 */
#include "engine/text/number_text.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace {

bool IsCBlank(char c) {
    // The same set as isspace in the C locale: space, plus TAB, LF, VT, FF and CR (codes 9 to 13).
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Skips leading blanks and one sign, as the C library's conversions do.
std::string_view SkipBlanksAndSign(std::string_view text, bool* negative) {
    size_t i = 0;
    while (i < text.size() && IsCBlank(text[i])) ++i;
    *negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        *negative = text[i] == '-';
        ++i;
    }
    return text.substr(i);
}

}  // namespace

std::string FormatIntText(long long value) {
    // 24 bytes hold the longest value, LLONG_MIN, at 20 characters.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatDoubleText(double value) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

int ParseLeadingInt(std::string_view text) {
    bool negative = false;
    text = SkipBlanksAndSign(text, &negative);
    if (text.empty() || text[0] < '0' || text[0] > '9') return 0;
    unsigned long long magnitude = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // On overflow from_chars leaves magnitude unchanged, so it is set to the maximum here and then
    // saturates below.
    if (result.ec == std::errc::result_out_of_range) magnitude = ULLONG_MAX;
    if (negative) {
        // For "-2147483648" the magnitude is INT_MAX + 1, which this test maps to INT_MIN without
        // negating a value that int cannot hold.
        return magnitude >= static_cast<unsigned long long>(INT_MAX) + 1
                   ? INT_MIN
                   : -static_cast<int>(magnitude);
    }
    return magnitude > static_cast<unsigned long long>(INT_MAX) ? INT_MAX
                                                                : static_cast<int>(magnitude);
}

double ParseLeadingDouble(std::string_view text) {
    bool negative = false;
    text = SkipBlanksAndSign(text, &negative);
    // from_chars refuses a second sign, as the C library does.
    if (text.empty() || text[0] == '+' || text[0] == '-') return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // "1e999" reports out of range, and "inf" or "nan" parse to values that are not finite; both
    // give 0.
    if (result.ec != std::errc() || !std::isfinite(value)) return 0.0;
    return negative ? -value : value;
}
