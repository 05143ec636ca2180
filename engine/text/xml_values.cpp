/*
 * Turns values into quoted attribute text and indented element lines when writing XML, and reads
 * attribute values of a parsed XmlElement back as numbers, colours or keyword indexes. Each reader
 * goes through GetAttribute, so a missing attribute is read from "". XmlLineWriter appends to a
 * string the caller owns: the constructor writes "<name", Attribute calls follow, and then either
 * End closes an empty element or Open leaves it open for WriteXmlEndTag.
 */
#include "engine/text/xml_values.h"

#include <cmath>
#include <limits>

#include "engine/core/rounding.h"
#include "engine/text/number_text.h"
#include "engine/text/text_utils.h"
#include "engine/text/xml_reader.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The leading hexadecimal number of the text as strtol(.., 16) reads it, without sign or
// blanks (a colour's digit pairs are read one by one).
int LeadingHex(std::string_view digits) {
    // Stops at the first non-hex digit, so "1g" gives 1. The colour pairs have at most two digits,
    // which keeps each value within 255.
    int value = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) break;
        value = value * 16 + d;
    }
    return value;
}

void AppendIndent(std::string& out, int indent) {
    // An indent of zero or below writes no tabs.
    out.append(static_cast<size_t>(indent > 0 ? indent : 0), '\t');
}

}  // namespace

std::string QuoteXmlValue(std::string_view text) {
    std::string out = "\"";
    out += EscapeXmlText(text);
    out += '"';
    return out;
}

std::string FormatXmlInt(int value) {
    return QuoteXmlValue(FormatIntText(value));
}

std::string FormatXmlFloat(float value) {
    // A small negative value rounds to -0, which would be written as "-0"; adding 0 makes it 0.
    const double rounded = RoundToThousandth(static_cast<double>(value)) + 0.0;
    return QuoteXmlValue(FormatDoubleText(rounded));
}

std::string FormatXmlColor(int color) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"#";
    // Six nibbles from bit 20 downwards; higher bits are dropped, so 0x12ABCDEF is written as
    // "#abcdef".
    for (int shift = 20; shift >= 0; shift -= 4) out += kHex[(color >> shift) & 0xF];
    out += '"';
    return out;
}

// Unlike QuoteXmlValue, the keyword is put between quotes without being escaped.
std::string FormatXmlKeyword(std::string_view keyword) {
    std::string out;
    out.reserve(keyword.size() + 2);
    out += '"';
    out += keyword;
    out += '"';
    return out;
}

int ParseColor(std::string_view text) {
    // Text without '#' is read as a decimal integer and cut to its low 24 bits.
    if (text.empty() || text[0] != '#') return ParseLeadingInt(text) & 0xFFFFFF;
    const std::string_view digits = text.substr(1);
    if (digits.size() == 6) {
        // "#12ab3c" gives 0x12, 0xab and 0x3c as red, green and blue.
        return LeadingHex(digits.substr(0, 2)) << 16 | LeadingHex(digits.substr(2, 2)) << 8 |
               LeadingHex(digits.substr(4, 2));
    }
    if (digits.size() == 3) {
        // Times 17 repeats each digit: "#f80" gives 0xff, 0x88 and 0x00.
        return LeadingHex(digits.substr(0, 1)) * 17 << 16 |
               LeadingHex(digits.substr(1, 1)) * 17 << 8 | LeadingHex(digits.substr(2, 1)) * 17;
    }
    // Any other digit count gives black.
    return 0;
}

// The index of the first exact match, or fallback; a missing attribute is matched as "".
int LookupKeyword(std::string_view text, std::span<const char* const> table, int fallback) {
    for (size_t i = 0; i < table.size(); ++i)
        if (text == table[i]) return static_cast<int>(i);
    return fallback;
}

int ReadXmlInt(const XmlElement& element, std::string_view attribute) {
    return ParseLeadingInt(element.GetAttribute(attribute));
}

float ReadXmlFloat(const XmlElement& element, std::string_view attribute) {
    const double value = RoundToThousandth(ParseLeadingDouble(element.GetAttribute(attribute)));
    // A value that is not finite or does not fit a float reads as 0.
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return 0.0f;
    return static_cast<float>(value);
}

int ReadXmlColor(const XmlElement& element, std::string_view attribute) {
    return ParseColor(element.GetAttribute(attribute));
}

int ReadXmlKeyword(const XmlElement& element, std::string_view attribute,
                   std::span<const char* const> table, int fallback) {
    return LookupKeyword(element.GetAttribute(attribute), table, fallback);
}

// Unlike GetChild, an unknown name gives nullptr instead of throwing.
const XmlElement* FindXmlChild(const XmlElement& element, std::string_view name) {
    const auto it = element.children.indexByName.find(name);
    if (it == element.children.indexByName.end()) return nullptr;
    return element.children.values[static_cast<size_t>(it->second)].get();
}

XmlLineWriter::XmlLineWriter(std::string& out, int indent, std::string_view name) : m_out(out) {
    AppendIndent(m_out, indent);
    m_out += '<';
    m_out += name;
}

// The value is appended as given, so it has to be already quoted, as the Format functions make it.
XmlLineWriter& XmlLineWriter::Attribute(std::string_view name, const std::string& value) {
    m_out += ' ';
    m_out += name;
    m_out += '=';
    m_out += value;
    return *this;
}

void XmlLineWriter::End() {
    m_out += "/>\n";
}

void XmlLineWriter::Open() {
    m_out += ">\n";
}

void WriteXmlEndTag(std::string& out, int indent, std::string_view name) {
    AppendIndent(out, indent);
    out += "</";
    out += name;
    out += ">\n";
}
