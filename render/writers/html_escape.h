#pragma once

#include <string>
#include <string_view>

// Text for a double-quoted HTML attribute value: & " ' < > become character references;
// every other byte is kept, so ordinary names come out unchanged.
std::string HtmlAttributeText(std::string_view text);

// The text with control bytes, DEL and every byte of `reserved` as %XX.
std::string PercentEncode(std::string_view text, const char* reserved);

// A file name used as a relative URL inside a double-quoted attribute (src, value): the bytes
// that would end the path or change what it points to (controls, space excepted, and
// " # % : < > ? \ ^ ` { | }) are percent-encoded, then the result is escaped for the
// attribute. A name thus always names a file beside the page.
std::string HtmlUrlAttribute(std::string_view fileName);

// An integer in plain decimal digits, whatever locale the page's stream carries.
std::string DecimalText(long long value);
