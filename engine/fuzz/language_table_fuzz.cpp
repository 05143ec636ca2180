/*
 * Fuzzes the language table. The bytes are loaded as language text. Up to sixteen keys taken from
 * the input's own lines, plus one fixed key, are then looked up through every accessor before the
 * table is cleared.
 */
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "engine/text/language_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Copying into a std::string adds the terminating NUL that the fuzzer's buffer lacks, so c_str
    // can be passed on.
    const std::string text(reinterpret_cast<const char*>(data), size);
    LoadLanguageText(text.c_str());
    // Expand the keys the input names on its first lines, and a few fixed ones.
    int expanded = 0;
    size_t start = 0;
    while (start < text.size() && expanded < 16) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t equals = line.find('=');
        // Without '=', find returns npos and substr takes the whole line as the key.
        const std::string key = line.substr(0, equals);
        GetLanguageText(key);
        char buffer[64];
        int capacity = sizeof buffer;
        CopyPlainLanguageText(key.c_str(), buffer, &capacity);
        // A zero capacity with a null buffer asks for no output at all, a separate path from the
        // sized copy above.
        capacity = 0;
        CopyShortLanguageText(key.c_str(), nullptr, &capacity);
        ++expanded;
        start = end + 1;
    }
    GetLanguageText("APP_TITLE_VER");
    // Clearing here makes every run start from an empty table.
    ClearLanguageTable();
    return 0;
}
