#pragma once

#include <string>
#include <string_view>
#include <vector>

// Converts a NUL-terminated UTF-8 text to UTF-16 units, terminator included. *count is the
// buffer's capacity in units on entry and receives the units needed; 3 when they do not fit
// (nothing written), else 0. A null buffer or a negative capacity counts as capacity 0.
// Malformed bytes become '?' one lead byte at a time, as do code points above U+10FFFF.
int Utf8ToUtf16(const char* utf8, char16_t* buffer, int* count);

// The bytes of the well-formed UTF-8 character of two to four bytes at `at` (no overlong form,
// surrogate or value past U+10FFFF); 0 where none starts there, an ASCII byte included.
size_t WellFormedCharacterBytes(std::string_view text, size_t at);

// A copy without leading and trailing spaces, TABs, CRs and LFs.
std::string TrimWhitespace(const std::string& text);

// Appends the pieces of text between bytes of `separators` to *parts (not cleared first).
// Adjacent separators give an empty piece; a trailing separator gives none.
void SplitString(const std::string& text, const char* separators, std::vector<std::string>* parts);

// The text with & < > " ' as HTML character references (' as &#39;, which HTML 4 knows).
std::string EscapeHtml(std::string_view text);

// The text with & < > ' " as XML character references.
std::string EscapeXmlText(std::string_view text);

// Escapes & < > ' " as XML entities in place and returns a copy of the result.
std::string EscapeXml(std::string& text);

// A file name as a relative URL that names the file beside the page linking it: controls,
// DEL, the space and " # % ' : < > ? \ ^ ` { | } become %XX (upper-case hex), so that no name
// reads as a scheme, a query, a fragment or a folder step, and so does each byte that is no part
// of a well-formed UTF-8 character. Other bytes, UTF-8 characters included, stay.
std::string EncodeFileNameUrl(std::string_view name);

// Form encoding: a space becomes '+', ASCII letters and digits stay, every other byte
// becomes %xx in lower-case hex.
std::string UrlEncode(const std::string& text);
