#pragma once

#include <string>
#include <string_view>

#include "render/writers/html_escape.h"

// Texts of the HTML page come from the language table; a key that is missing there gives
// the built-in English text.
std::string HtmlText(const char* key, const char* fallback);

// Escapes for the contexts a name or text is written into. Ordinary names pass unchanged.

// Text between tags, and the inside of a comment: & < > " ' as character references.
std::string EscapeHtmlText(std::string_view text);
// A double-quoted attribute value: the same references.
std::string EscapeHtmlAttribute(std::string_view text);
// The inside of a double-quoted JavaScript string inside a script element.
std::string EscapeJsString(std::string_view text);
// A file name as a relative URL beside the page (EncodeFileNameUrl).
std::string EncodeUrlPath(std::string_view path);
// A complete address from the language table: characters never valid in a URL as %XX;
// an address with a scheme other than http, https or mailto gives "#".
std::string EncodeLinkUrl(std::string_view url);
