/*
 * Keeps one process-wide sorted map from keys to raw texts, refilled by parsing KEY=Text lines
 * from a file, a stream or text held in memory. Every parse clears the map first. The file and
 * memory loads then write the application texts over whatever was parsed: built-in defaults first,
 * then texts derived from them. Lookups expand macros against the same map, then backslash
 * escapes, both bounded by MaxExpandedTextBytes. The Copy functions check that the key exists
 * before handing the result to CopyTextOut.
 */
#include "engine/text/language_table.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>

#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/core/regular_file.h"
#include "engine/core/text_out.h"

namespace {

using TextMap = std::map<std::string, std::string, std::less<>>;

// A function-local static, so the map exists on first use. std::less<> lets find take a
// string_view without building a string.
TextMap& Table() {
    static TextMap table;
    return table;
}

// Printed in fixed notation with two decimals into APP_TITLE_VER, so it reads "3.16".
constexpr double ProgramVersion = 3.16;
// Bounds the expansion loop, so a macro that names itself stops after this many rounds; its
// leftover "\#" then prints the recursion marker.
constexpr int MaxMacroExpansions = 5000;

// Written into the table on every derive, so these keys never keep a language file's text.
const std::pair<const char*, const char*> AppInfoDefaults[] = {
    {"APP_NAME", "Tavrolin"},
    {"APP_COMPANY", "Tavrolin Software"},
    {"APP_TITLE_SUITE", "Tavrolin Photo Morpher"},
    {"APP_TAGLINE_SUITE", "Bring your pictures to life"},
    {"URL_BASE", "https://www.tavrolin.example/"},
    {"URL_BASE_INFO", "https://info.tavrolin.example/"},
    {"URL_PATH_SUITE", "tavrolin"},
    {"URL_HOME_SUF", "/"},
    {"URL_FORUMS_SUF", "/forums.php"},
    {"URL_DOWNLOAD_SUF", "/download.php"},
    {"URL_FEATURES_SUF", "/about.php"},
    {"URL_FRIEND_SUF", "/share.php"},
    {"URL_GETINFO_SUF", "/info.php"},
    {"URL_INFO_SUF", "/submitinfo.php"},
    {"URL_SENDMORPH_SUF", "/sharemorph.php"},
    {"URL_BLOG", "https://blog.tavrolin.example/"},
    {"URL_GALLERY", "https://gallery.tavrolin.example/"},
};

// SetAppInfoText stores these texts whatever value it is given, so these two displayed addresses
// never take the derived ones.
const std::pair<const char*, const char*> FixedDisplayUrls[] = {
    {"URL_HOME_DISPLAY", "www.tavrolin.example"},
    {"URL_FORUMS_DISPLAY", "www.tavrolin.example/forums"},
};

// The raw text stored under the key, or an empty text.
std::string RawText(std::string_view key) {
    // Unlike GetLanguageText, this expands nothing, and an absent key gives empty text rather than
    // the key.
    const auto it = Table().find(key);
    return it != Table().end() ? it->second : std::string();
}

std::string VersionText() {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, ProgramVersion, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

// The table is cleared before anything is read, so even empty input drops the previous content. A
// later line with the same key replaces the earlier one. Keys and texts are not trimmed around
// '=': "K = v" stores key "K " with text " v".
void ParseLanguageLines(std::string_view input) {
    TextMap& table = Table();
    table.clear();
    std::string lastKey;
    size_t start = 0;
    while (start < input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        std::string_view line = input.substr(start, end - start);
        // Moves past the newline; on the last line without one, end equals the size and the loop
        // ends.
        start = end + 1;

        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        // Files joined from several saved in an editor carry a byte-order mark on any line.
        if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        // Leading blanks are stripped before the '#' test, so indented comment lines are skipped
        // too.
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (!line.empty() && line.front() == '#') continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // A line starting with '=' continues the last key: "A=one" then "=two" gives A the text
        // "onetwo". Before any key, it appends to the empty key.
        if (equals == 0) {
            table[lastKey].append(line.substr(1));
        } else {
            lastKey.assign(line.substr(0, equals));
            table[lastKey].assign(line.substr(equals + 1));
        }
    }
}

// Works on the expanded text. "&Open..." becomes "Open" and "Name:" becomes "Name". A lone "..."
// or ":" is kept, because the size checks need something before it. A '&' at the very end is
// dropped.
std::string PlainText(std::string_view key) {
    const std::string text = GetLanguageText(key);
    std::string plain;
    plain.reserve(text.size());
    // An '&' marks the accelerator letter; "&&" stands for one ampersand.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (++i < text.size()) plain += text[i];
        } else {
            plain += text[i];
        }
    }
    // The ellipsis is removed before the colon, so "Name:..." loses both.
    if (plain.size() >= 4 && plain.compare(plain.size() - 3, 3, "...") == 0)
        plain.resize(plain.size() - 3);
    if (plain.size() >= 2 && plain.back() == ':') plain.pop_back();
    return plain;
}

// The base key must exist even when its companion does. A companion is returned expanded but not
// made plain.
int CopyCompanionText(const char* key, const char* suffix, char* buffer, int* size) {
    if (key == nullptr || !HasLanguageKey(key)) return BadIndex;
    const std::string companion = std::string(key) + suffix;
    if (HasLanguageKey(companion)) return CopyTextOut(GetLanguageText(companion), buffer, size);
    return CopyTextOut(PlainText(key), buffer, size);
}

// Reads the file into the table; a failure leaves the table as it was. Only a regular file is
// read: a FIFO would wait for a writer and /dev/zero would never end (and seems empty).
int ReadLanguageFile(const char* path) {
    if (path == nullptr) return FileOpenFailed;
    int error = 0;
    FilePtr file = OpenRegularFileForReading(path, &error);
    if (!file) return FileFailed(FileOpenFailed, path, error);
    std::string content;
    char buffer[65536];
    for (;;) {
        // Chunks are read until a short read, which means end of file or an error; ferror below
        // tells them apart.
        const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        // The size is checked before appending, so the content never grows past
        // MaxLanguageFileBytes.
        if (static_cast<long long>(content.size() + got) > MaxLanguageFileBytes)
            return FileFailed(FileReadFailed, path, EFBIG);
        content.append(buffer, got);
        if (got < sizeof buffer) break;
    }
    if (std::ferror(file.get())) return FileFailed(FileReadFailed, path, errno);
    // The table is parsed only after the whole file has been read without failure; every earlier
    // return leaves it untouched.
    ParseLanguageLines(content);
    return Ok;
}

}  // namespace

// Unlike the two loads, this does not derive the application texts, so they are absent until
// DeriveAppInfoTexts is called.
void ParseLanguageText(std::istream& input) {
    std::string content((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    ParseLanguageLines(content);
}

int LoadLanguageFile(const char* path) {
    // Clearing first means any recorded failure belongs to this load.
    ClearFileFailure();
    const int result = ReadLanguageFile(path);
    // Derived even after a failure, so the kept table still gets its application texts.
    DeriveAppInfoTexts();
    return result;
}

int LoadLanguageText(const char* text) {
    // A null text is read as empty input, which still clears the table and leaves only the derived
    // texts.
    ParseLanguageLines(text != nullptr ? std::string_view(text) : std::string_view());
    DeriveAppInfoTexts();
    return Ok;
}

void SetAppInfoText(const std::string& key, const std::string& text) {
    for (const auto& [fixedKey, fixedText] : FixedDisplayUrls) {
        if (key == fixedKey) {
            Table()[key] = fixedText;
            return;
        }
    }
    Table()[key] = text;
}

// Order matters: the defaults go in first so the RawText reads find them, and APP_TITLE is set
// before APP_TITLE_VER reads it. For each listed key, e.g. URL_HOME, the _SUITE text is the base
// plus the path plus the _SUF suffix, the plain key copies it, and _DISPLAY copies that in turn.
void DeriveAppInfoTexts() {
    for (const auto& [key, text] : AppInfoDefaults) Table()[key] = text;
    SetAppInfoText("URL_PATH", RawText("URL_PATH_SUITE"));
    SetAppInfoText("APP_TITLE", RawText("APP_TITLE_SUITE"));
    SetAppInfoText("APP_TITLE_VER", RawText("APP_TITLE") + " v" + VersionText());
    SetAppInfoText("APP_TAGLINE", RawText("APP_TAGLINE_SUITE"));
    for (const char* x :
         {"URL_HOME", "URL_FORUMS", "URL_DOWNLOAD", "URL_FEATURES", "URL_FRIEND", "URL_GETINFO"}) {
        const std::string key = x;
        SetAppInfoText(key + "_SUITE",
                       RawText("URL_BASE") + RawText("URL_PATH_SUITE") + RawText(key + "_SUF"));
        SetAppInfoText(key, RawText(key + "_SUITE"));
        SetAppInfoText(key + "_DISPLAY", RawText(key));
    }
    // These two use the info base and get no _DISPLAY text.
    for (const char* x : {"URL_INFO", "URL_SENDMORPH"}) {
        const std::string key = x;
        SetAppInfoText(key + "_SUITE", RawText("URL_BASE_INFO") + RawText("URL_PATH_SUITE") +
                                           RawText(key + "_SUF"));
        SetAppInfoText(key, RawText(key + "_SUITE"));
    }
    // Set last, so it reads the URL_HOME derived above.
    SetAppInfoText("URL_HOME_UPLOADWIZARD", RawText("URL_HOME"));
}

void ClearLanguageTable() {
    Table().clear();
}

bool HasLanguageKey(std::string_view key) {
    return Table().find(key) != Table().end();
}

// Separators are inserted from the right, so earlier positions stay valid. For 1234567, inserting
// at 4 gives "1234,567", then inserting at 1 gives "1,234,567". Without UNITS_SEP a comma is used.
std::string GroupedCountText(long long count) {
    std::string digits = std::to_string(count < 0 ? -count : count);
    const std::string separator = HasLanguageKey("UNITS_SEP") ? GetLanguageText("UNITS_SEP") : ",";
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, separator);
    return count < 0 ? "-" + digits : digits;
}

std::string GetLanguageText(std::string_view key) {
    const TextMap& table = Table();
    const auto entry = table.find(key);
    // An absent key comes back as the key itself, with nothing expanded.
    if (entry == table.end()) return std::string(key);
    std::string text = entry->second;

    // Each expansion searches from the start again, so macros inside inserted texts expand
    // too; the bytes before the last hit hold no macro, except one made by joining a
    // backslash there with an inserted '#', hence the search resumes one byte early.
    size_t searchFrom = 0;
    for (int expansions = 0; expansions < MaxMacroExpansions; ++expansions) {
        const size_t macro = text.find("\\#", searchFrom);
        if (macro == std::string::npos) break;
        const size_t nameStart = macro + 2;
        // An unclosed macro runs to the end of the text, so "\#NAME" with no closing '#' still
        // expands.
        const size_t close = text.find('#', nameStart);
        const size_t macroEnd = close == std::string::npos ? text.size() : close + 1;
        const std::string name =
            text.substr(nameStart, (close == std::string::npos ? text.size() : close) - nameStart);
        const auto found = table.find(name);
        // An unknown name is replaced by the name itself, so "\#X#" becomes "X".
        const std::string& replacement = found != table.end() ? found->second : name;
        // An expansion that would pass the cap is left undone and reads as recursion.
        if (text.size() - (macroEnd - macro) + replacement.size() > MaxExpandedTextBytes) break;
        text.replace(macro, macroEnd - macro, replacement);
        searchFrom = macro > 0 ? macro - 1 : 0;
    }

    std::string out;
    out.reserve(std::min(text.size(), MaxExpandedTextBytes));
    // Escapes grow the text too ("\\#" becomes 23 bytes), so the cap is checked on the way.
    for (size_t i = 0; i < text.size() && out.size() < MaxExpandedTextBytes; ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end escapes nothing and is dropped.
        if (++i == text.size()) break;
        switch (text[i]) {
            // Any "\#" left after expansion stopped prints this marker followed by the rest of the
            // text.
            case '#':
                out += "RECURSION DETECTED IN #";
                break;
            case 'n':
                // Yields a CR LF pair, not a bare newline.
                out += "\r\n";
                break;
            case 't':
                out += '\t';
                break;
            // Any other escaped byte is kept as it is, so "\\" gives one backslash.
            default:
                out += text[i];
        }
    }
    // The loop above checks the cap only before each append, so out can pass it by the length of
    // the last append, at most the 23-byte marker.
    if (out.size() > MaxExpandedTextBytes) {
        size_t cut = MaxExpandedTextBytes;
        // Never inside a UTF-8 character.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

int CopyLanguageText(const char* key, char* buffer, int* size) {
    // Unlike GetLanguageText, an unknown key is refused here rather than echoed back.
    if (key == nullptr || !HasLanguageKey(key)) return BadIndex;
    return CopyTextOut(GetLanguageText(key), buffer, size);
}

int CopyPlainLanguageText(const char* key, char* buffer, int* size) {
    if (key == nullptr || !HasLanguageKey(key)) return BadIndex;
    return CopyTextOut(PlainText(key), buffer, size);
}

int CopyShortLanguageText(const char* key, char* buffer, int* size) {
    return CopyCompanionText(key, "_SHORT", buffer, size);
}

int CopyLongLanguageText(const char* key, char* buffer, int* size) {
    return CopyCompanionText(key, "_LONG", buffer, size);
}
