#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

// The table of language texts: KEY=Text lines from a language file, completed by the
// application texts the engine derives itself. Texts are stored raw; "\#KEY#" macros and
// backslash escapes are expanded each time a text is asked for.

// Reads a language file into the table: 0; 101 when it cannot be opened and 102 when it
// cannot be read or is implausibly large (the table then keeps its content), with the file and
// the reason recorded (file_failure.h). The application texts are derived again in every case.
int LoadLanguageFile(const char* path);

// Reads a NUL-terminated language text held in memory (the built-in one) into the table: 0.
int LoadLanguageText(const char* text);

// The expanded text of the key by the size-query-then-fill protocol: 0, 2 unknown key (size
// untouched), 3 buffer too small.
int CopyLanguageText(const char* key, char* buffer, int* size);

// As CopyLanguageText, without the accelerator '&'s, a trailing "..." and a trailing ':'.
int CopyPlainLanguageText(const char* key, char* buffer, int* size);

// The key's "_SHORT" companion when there is one, else its plain text; 2 for an unknown key.
int CopyShortLanguageText(const char* key, char* buffer, int* size);

// The key's "_LONG" companion when there is one, else its plain text; 2 for an unknown key.
int CopyLongLanguageText(const char* key, char* buffer, int* size);

// The expanded text of the key, or the key itself when it is not in the table.
std::string GetLanguageText(std::string_view key);

// A count as people read it in the language: its thousands set apart by UNITS_SEP ("10,000").
std::string GroupedCountText(long long count);

// Whether the key is in the table.
bool HasLanguageKey(std::string_view key);

// Replaces the table's content by the lines of a language file.
void ParseLanguageText(std::istream& input);

// Adds the application texts (product name and title, version, the maker's addresses),
// overriding what a language file says about them.
void DeriveAppInfoTexts();

// Stores one derived text; the displayed home and forum addresses keep their fixed texts.
void SetAppInfoText(const std::string& key, const std::string& text);

// Empties the table.
void ClearLanguageTable();

// Language files larger than this are refused with 102.
constexpr long long MaxLanguageFileBytes = 16LL << 20;
// No expanded text grows beyond this: a macro whose expansion would pass it stays unexpanded
// (and reads as recursion, as after 5000 expansions), and escapes stop at it.
constexpr size_t MaxExpandedTextBytes = 64 * 1024;
