/*
 * Escapes text for the HTML page. Attribute text goes to EscapeHtml. File names go through
 * EncodeFileNameUrl and then attribute escaping. PercentEncode turns chosen bytes into uppercase
 * %XX. DecimalText formats integers with to_chars, which ignores the locale.
 */
#include "render/writers/html_escape.h"

#include <charconv>
#include <cstring>

#include "engine/text/text_utils.h"

std::string HtmlAttributeText(std::string_view text) {
    return EscapeHtml(text);
}

std::string PercentEncode(std::string_view text, const char* reserved) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The byte != 0 test stops strchr from matching reserved's terminator. A NUL is still
        // encoded, as %00, by the first test. A line feed becomes %0A.
        if (byte < 0x20 || byte == 0x7F || (byte != 0 && std::strchr(reserved, c))) {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string HtmlUrlAttribute(std::string_view fileName) {
    return HtmlAttributeText(EncodeFileNameUrl(fileName));
}

std::string DecimalText(long long value) {
    // A 64-bit long long needs at most 20 characters (19 digits and a minus sign), so 24 is
    // enough.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}
