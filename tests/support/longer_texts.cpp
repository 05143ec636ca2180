/*
 * Lengthens the value of each key=value line of a text: the letters, digits and spaces after the
 * first '=' are collected, skipping each backslash and the character after it, and about two
 * fifths more, rounded up, is appended by cycling through them. Lines without '=' or with a UNITS_
 * key pass through unchanged, and CRLF line ends become LF.
 */
#include "tests/support/longer_texts.h"

#include <cctype>

std::string LongerTexts(const std::string& english) {
    std::string out;
    size_t start = 0;
    while (start < english.size()) {
        size_t end = english.find('\n', start);
        if (end == std::string::npos) end = english.size();
        std::string line = english.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t equals = line.find('=');
        if (equals != std::string::npos && line.compare(0, 6, "UNITS_") != 0) {
            std::string letters;
            for (size_t i = equals + 1; i < line.size(); ++i) {
                const char c = line[i];
                if (c == '\\' && i + 1 < line.size()) {
                    ++i;  // an escape (\n, \#NAME#) adds no letters of its own
                } else if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ') {
                    letters += c;
                }
            }
            // For "Open file", 9 letters give (18 + 4) / 5 = 4 extra, appending "Open"; with no
            // letters the extra is 0, so the modulo below never divides by zero.
            const size_t extra = (letters.size() * 2 + 4) / 5;
            for (size_t i = 0; i < extra; ++i) line += letters[i % letters.size()];
        }
        out += line;
        out += '\n';
        start = end + 1;
    }
    return out;
}
