/*
 * Reads Unicode data files line by line: comments and blank lines are dropped, the first field
 * becomes code points and the rest become trimmed strings, and CodePointsWithProperty turns one
 * property's lines into a table indexed by code point.
 */
#include "tests/support/unicode_data.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace {

std::string Trimmed(const std::string& text) {
    // Only spaces and tabs count as blanks, and an all-blank text gives an empty string.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

char32_t CodePoint(const std::string& hex) {
    unsigned value = 0;
    // Hex without a prefix: "2060" gives 0x2060, and text that does not parse leaves 0.
    std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    return static_cast<char32_t>(value);
}

UnicodeDataLine ReadLine(const std::string& line) {
    UnicodeDataLine read;
    std::istringstream fields(line);
    std::string field;
    std::getline(fields, field, ';');
    field = Trimmed(field);
    // A ".." marks a range; otherwise whitespace separates a sequence's code points.
    const size_t dots = field.find("..");
    read.range = dots != std::string::npos;
    if (read.range) {
        read.codePoints = {CodePoint(field.substr(0, dots)), CodePoint(field.substr(dots + 2))};
    } else {
        std::istringstream points(field);
        for (std::string point; points >> point;) read.codePoints.push_back(CodePoint(point));
    }
    while (std::getline(fields, field, ';')) read.fields.push_back(Trimmed(field));
    return read;
}

}  // namespace

std::string UnicodeDataFolder() {
    return "/usr/share/unicode";
}

std::vector<UnicodeDataLine> ReadUnicodeData(const std::string& name) {
    std::vector<UnicodeDataLine> lines;
    std::ifstream file(UnicodeDataFolder() + '/' + name);
    for (std::string line; std::getline(file, line);) {
        line = Trimmed(line.substr(0, line.find('#')));
        if (!line.empty()) lines.push_back(ReadLine(line));
    }
    return lines;
}

std::vector<bool> CodePointsWithProperty(const std::string& file, const std::string& property) {
    std::vector<bool> with(0x110000, false);
    for (const UnicodeDataLine& line : ReadUnicodeData(file)) {
        if (line.fields.empty() || line.fields[0] != property) continue;
        // A single code point has equal front and back, so one entry is set, while "2060..2064"
        // sets five.
        for (char32_t c = line.codePoints.front(); c <= line.codePoints.back(); ++c) with[c] = true;
    }
    return with;
}
