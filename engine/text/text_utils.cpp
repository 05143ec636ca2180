/*
 * Text helpers for UTF-8 to UTF-16 conversion, trimming, splitting, and escaping for HTML, XML and
 * URLs. Utf8ToUtf16 makes two passes with the same decoder: the first only counts units, so the
 * capacity check comes before any write. That decoder accepts overlong forms and surrogates, while
 * WellFormedCharacterBytes rejects them and decides which high bytes EncodeFileNameUrl keeps
 * unencoded. The escapers each build a new string byte by byte, and EscapeXml applies
 * EscapeXmlText to the caller's string.
 */
#include "engine/text/text_utils.h"

#include <cstdint>
#include <cstring>

#include "engine/core/engine_result.h"

namespace {

bool IsContinuation(unsigned char b) {
    // Continuation bytes have the bit form 10xxxxxx.
    return b >= 0x80 && b <= 0xBF;
}

// Decodes one character starting at `p` into one or two units; returns the bytes consumed.
// Overlong forms and encoded surrogates decode to their value, as stored texts may hold them.
size_t DecodeOne(const unsigned char* p, char16_t out[2], int* units) {
    // Each continuation byte is read only after the one before it passed, and the terminator is no
    // continuation. So for a short or broken sequence only the lead byte is consumed, as '?', and
    // decoding resumes at the next byte: "\xE2\x82" gives two '?'.
    const unsigned char b0 = p[0];
    *units = 1;
    if (b0 < 0x80) {
        out[0] = b0;
        return 1;
    }
    if (b0 >= 0xC0 && b0 <= 0xDF && IsContinuation(p[1])) {
        out[0] = static_cast<char16_t>(((b0 & 0x1F) << 6) | (p[1] & 0x3F));
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && IsContinuation(p[1]) && IsContinuation(p[2])) {
        // Example: E2 82 AC gives (0x2 << 12) | (0x02 << 6) | 0x2C = 0x20AC.
        out[0] = static_cast<char16_t>(((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
        return 3;
    }
    // Leads F5 to F7 fail this range and fall through to '?' one byte at a time.
    if (b0 >= 0xF0 && b0 <= 0xF4 && IsContinuation(p[1]) && IsContinuation(p[2]) &&
        IsContinuation(p[3])) {
        const uint32_t c =
            ((b0 & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        if (c < 0x10000) {
            out[0] = static_cast<char16_t>(c);
        } else if (c > 0x10FFFF) {
            // No UTF-16 form exists; one replacement for the whole sequence.
            out[0] = u'?';
        } else {
            // Surrogate pair for U+1F600: c - 0x10000 = 0xF600, so the high unit is 0xD800 + 0x3D
            // = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
            out[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            *units = 2;
        }
        return 4;
    }
    out[0] = u'?';
    return 1;
}

}  // namespace

int Utf8ToUtf16(const char* utf8, char16_t* buffer, int* count) {
    if (utf8 == nullptr || count == nullptr) return InvalidParam;
    // The continuation checks stop at the terminator (it is no continuation byte), so a
    // truncated sequence never reads past the end.
    const auto* text = reinterpret_cast<const unsigned char*>(utf8);
    // Starts at 1 for the terminator. It is a long long so the count cannot overflow before it is
    // capped for *count.
    long long needed = 1;
    for (size_t i = 0; text[i] != 0;) {
        char16_t units[2];
        int n = 0;
        i += DecodeOne(text + i, units, &n);
        needed += n;
    }
    const long long capacity = (buffer == nullptr || *count < 0) ? 0 : *count;
    *count = needed > 0x7fffffff ? 0x7fffffff : static_cast<int>(needed);
    // Nothing is written unless the whole result, terminator included, fits.
    if (capacity < needed) return BufferTooSmall;
    size_t out = 0;
    for (size_t i = 0; text[i] != 0;) {
        int n = 0;
        i += DecodeOne(text + i, buffer + out, &n);
        out += n;
    }
    // The first pass proved that out + 1 <= capacity, so the terminator lands inside the buffer.
    buffer[out] = 0;
    return Ok;
}

std::string TrimWhitespace(const std::string& text) {
    constexpr const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // An empty text or one made only of blanks gives an empty string.
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

void SplitString(const std::string& text, const char* separators, std::vector<std::string>* parts) {
    // Null separators act like none, so the whole text becomes one piece.
    const std::string seps = separators != nullptr ? separators : "";
    size_t start = 0;
    // The loop stops once start reaches the end, so a trailing separator adds no empty piece and
    // an empty text adds nothing.
    while (start < text.size()) {
        const size_t hit = seps.empty() ? std::string::npos : text.find_first_of(seps, start);
        if (hit == std::string::npos) {
            parts->push_back(text.substr(start));
            return;
        }
        parts->push_back(text.substr(start, hit - start));
        start = hit + 1;
    }
}

std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string EscapeXmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string EscapeXml(std::string& text) {
    // The argument is replaced with its escaped form, and the return is a second copy of it.
    text = EscapeXmlText(text);
    return text;
}

size_t WellFormedCharacterBytes(std::string_view text, size_t at) {
    // The caller must pass at < text.size(): byte(0) is read before any length check.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char b0 = byte(0);
    size_t length = 0;
    // low and high bound the second byte. E0 needs at least A0 to rule out overlong forms, ED at
    // most 9F to rule out surrogates, F0 at least 90 to rule out overlong forms, and F4 at most 8F
    // to stay within U+10FFFF. C0, C1 and F5 and above are never leads.
    unsigned char low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    }
    // The size check comes before any continuation byte is read, so a truncated character at the
    // end returns 0 without reading past it.
    if (length == 0 || text.size() - at < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (!IsContinuation(byte(i))) return 0;
    return length;
}

std::string EncodeFileNameUrl(std::string_view name) {
    static const char hex[] = "0123456789ABCDEF";
    static constexpr std::string_view reserved = " \"#%':<>?\\^`{|}";
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            // The page is UTF-8, where a byte of no character (a Latin-1 name) would be read as
            // U+FFFD; as %XX a browser looks up that very byte on the disk.
            if (const size_t bytes = WellFormedCharacterBytes(name, i); bytes != 0) {
                out.append(name.substr(i, bytes));
                // Adds bytes - 1 because the loop's ++i supplies the last step.
                i += bytes - 1;
                continue;
            }
        }
        // Bytes that start no well-formed character reach this test as well, and since they are
        // 0x80 or more they are always encoded.
        if (byte < 0x20 || byte >= 0x7F || reserved.find(c) != std::string_view::npos) {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::string UrlEncode(const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // Every byte may grow to three characters.
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if (c == ' ') {
            out += '+';
        } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}
