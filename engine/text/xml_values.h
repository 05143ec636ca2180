#pragma once

#include <span>
#include <string>
#include <string_view>

class XmlElement;

// Attribute values as every writer of the engine formats them (layout file, clipboard). Each
// result carries its own double quotes.

// Escapes & < > ' and the double quote and wraps the text in double quotes.
std::string QuoteXmlValue(std::string_view text);
std::string FormatXmlInt(int value);
// Rounded to a multiple of 0.001, then as printf's %.6g gives it: 12.3456 -> "12.346".
std::string FormatXmlFloat(float value);
// "#rrggbb" in lower case from 0xRRGGBB.
std::string FormatXmlColor(int color);
// A keyword in plain double quotes.
std::string FormatXmlKeyword(std::string_view keyword);

// "#rrggbb", "#rgb" (each digit times 17) or a decimal integer masked to 24 bits; any other
// text starting with '#' gives 0.
int ParseColor(std::string_view text);
// Index of the first entry equal to the text (case-sensitive), or `fallback`.
int LookupKeyword(std::string_view text, std::span<const char* const> table, int fallback);

// Reading attributes of an element: a missing attribute reads as the empty text, integers as
// atoi reads them and floats as atof does, rounded to a multiple of 0.001. A float that does
// not fit a finite single-precision value reads as 0.
int ReadXmlInt(const XmlElement& element, std::string_view attribute);
float ReadXmlFloat(const XmlElement& element, std::string_view attribute);
int ReadXmlColor(const XmlElement& element, std::string_view attribute);
int ReadXmlKeyword(const XmlElement& element, std::string_view attribute,
                   std::span<const char* const> table, int fallback);
// The first child of that name, or nullptr.
const XmlElement* FindXmlChild(const XmlElement& element, std::string_view name);

// Builds one element line of an indented XML document: TABs, "<name", the attributes and
// "/>" with LF, or ">" with LF for a start tag whose children follow.
class XmlLineWriter {
public:
    XmlLineWriter(std::string& out, int indent, std::string_view name);
    // `value` is an already formatted (quoted) value.
    XmlLineWriter& Attribute(std::string_view name, const std::string& value);
    void End();   // an element without children
    void Open();  // a start tag
private:
    std::string& m_out;
};

// "</name>" at the indent, with LF.
void WriteXmlEndTag(std::string& out, int indent, std::string_view name);
