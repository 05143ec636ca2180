#pragma once

#include <string>
#include <vector>

// Unicode's own data files, as Debian's unicode-data package installs them (scripts/deps.sh), for
// the tests that hold the program's tables of characters to them.

// The code points of a data line's first field: one ("00AD"), a range ("2060..2064") or a
// sequence ("0023 FE0F").
using CodePointField = std::vector<char32_t>;

struct UnicodeDataLine {
    // A range as its first and last code point; a sequence as its code points.
    CodePointField codePoints;
    bool range = false;
    // The fields after the first, trimmed; what follows a "#" is no field.
    std::vector<std::string> fields;
};

// Where the files are: /usr/share/unicode.
std::string UnicodeDataFolder();
// The data lines of a file there ("DerivedCoreProperties.txt", "emoji/..."); none where it cannot
// be read.
std::vector<UnicodeDataLine> ReadUnicodeData(const std::string& name);
// Whether the file gives each code point, U+0000 to U+10FFFF, the property: those of
// "Default_Ignorable_Code_Point" in "DerivedCoreProperties.txt". None has it where the file cannot
// be read.
std::vector<bool> CodePointsWithProperty(const std::string& file, const std::string& property);
