/*
 * Checks e-mail addresses typed for a submission and adds up the bytes of the current layout file
 * and of every non-empty picture path its morphs hold. The address checks are ASCII only. Sizes
 * come from FileSizeOf, so a file that cannot be opened counts as 0.
 */
#include "sharing/requests/submission_checks.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "engine/text/text_utils.h"
#include "sharing/requests/file_bytes.h"

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsValidSingleAddress(const std::string& raw) {
    const std::string text = TrimWhitespace(raw);
    const size_t length = text.size();
    if (length < 3) return false;
    const size_t last = length - 3;  // the last position before the two-letter ending

    size_t at = std::string::npos;
    for (size_t i = 0; i <= last; ++i) {
        const char c = text[i];
        if (c == '@') {
            at = i;
            break;
        }
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '.' && c != '-' && c != '_') {
            return false;
        }
    }
    // The '@' must come before the two-letter ending and not at position last, so the domain has a
    // character there: "ab@cd" is refused.
    if (at == std::string::npos || at == last) return false;

    bool hasDot = false;
    for (size_t i = at + 1; i <= last; ++i) {
        const char c = text[i];
        if (c == '.') {
            // A dot may not follow the '@' or another dot.
            if (i == at + 1 || text[i - 1] == '.') return false;
            hasDot = true;
        } else if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '-') {
            return false;
        }
    }
    return hasDot && IsAsciiLetter(text[length - 2]) && IsAsciiLetter(text[length - 1]);
}

}  // namespace

int IsValidEmailAddress(const char* text, int allowList) {
    if (text == nullptr) return 0;
    if (allowList == 0) return IsValidSingleAddress(text) ? 1 : 0;
    std::string list = TrimWhitespace(text);
    for (char& c : list) {
        // Commas count as separators like semicolons. Each piece is trimmed and checked on its
        // own, and one bad piece fails the whole list.
        if (c == ',') c = ';';
    }
    std::vector<std::string> pieces;
    SplitString(list, ";", &pieces);
    if (pieces.empty()) return 0;
    for (const std::string& piece : pieces) {
        if (!IsValidSingleAddress(piece)) return 0;
    }
    return 1;
}

int GetSubmissionSize(int* tooLarge) {
    const EngineGlobals& globals = Engine();
    const Layout* layout = globals.CurrentLayout.get();
    if (layout == nullptr || !globals.CurrentLayoutPath) return 0;
    // *tooLarge is left untouched when no layout is loaded.
    if (tooLarge != nullptr) *tooLarge = 0;
    const auto count = [&](const std::string& path, bool* opened) {
        const long long size = FileSizeOf(path, opened);
        // Any single file over the limit sets *tooLarge, while the total is still returned.
        if (size > SubmissionSizeLimit && tooLarge != nullptr) *tooLarge = 1;
        return size;
    };
    bool opened = false;
    int64_t total = count(*globals.CurrentLayoutPath, &opened);
    // An unreadable layout file yields 0; an unreadable picture only adds 0.
    if (!opened) return 0;
    for (const auto& morph : layout->morphs) {
        for (const MorphPicture& picture : morph->Pictures) {
            if (!picture.PicturePath.empty()) total += count(picture.PicturePath, &opened);
        }
    }
    // The 64-bit sum is clamped to INT_MAX for the int result.
    return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}
