/*
 * Checks the attribute helpers against fixed tables: each formatter's output with its quotes,
 * colour and keyword parsing, and attribute reads from a parsed element with atoi and atof
 * semantics.
 */
#include "engine/text/xml_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/layout_files/layout_keywords.h"
#include "engine/text/xml_reader.h"

TEST(XmlValuesTest, FormatsValuesWithTheirQuotes) {
    struct FloatCase {
        float value;
        const char* text;
    } floats[] = {
        {15.0f, "\"15\""},
        {3.16f, "\"3.16\""},
        {12.3456f, "\"12.346\""},
        {0.0004f, "\"0\""},
        {-0.0004f, "\"0\""},  // rounds to -0, which is written as 0
        {-0.0f, "\"0\""},
        {1234.5678f, "\"1234.57\""},
        {-2.5f, "\"-2.5\""},
        {33.33f, "\"33.33\""},
        {0.0015f, "\"0.002\""},
        {-0.0015f, "\"-0.002\""},
        {std::numeric_limits<float>::quiet_NaN(), "\"0\""},
        {std::numeric_limits<float>::infinity(), "\"0\""},
    };
    // 1234.5678 rounds to 1234.568 and %.6g keeps six significant digits, giving 1234.57. The pair
    // 0.0015 and -0.0015 shows halves rounding away from zero, and NaN and infinity are both
    // written as 0.
    for (const FloatCase& c : floats) EXPECT_EQ(FormatXmlFloat(c.value), c.text) << c.value;

    EXPECT_EQ(FormatXmlInt(-42), "\"-42\"");
    EXPECT_EQ(FormatXmlColor(0xFF9900), "\"#ff9900\"");
    EXPECT_EQ(FormatXmlColor(0x00000A), "\"#00000a\"");
    EXPECT_EQ(FormatXmlKeyword("8colors"), "\"8colors\"");
    // Every & is escaped, even one that already starts an entity, so "&amp;" becomes "&amp;amp;".
    EXPECT_EQ(QuoteXmlValue("a&b \"c\" <d> 'e' &amp;"),
              "\"a&amp;b &quot;c&quot; &lt;d&gt; &apos;e&apos; &amp;amp;\"");
}

TEST(XmlValuesTest, ParsesColoursAndKeywords) {
    struct ColorCase {
        const char* text;
        int color;
    } colors[] = {
        {"#ff9900", 0xFF9900},
        {"#FF9900", 0xFF9900},
        {"#f90", 0xFF9900},
        {"#ff990", 0},
        {"#", 0},
        {"#ff99001", 0},
        {"16711680", 0xFF0000},
        {"-1", 0xFFFFFF},
        {"", 0},
        {"abc", 0},
        {"#gg0011", 0x000011},
        {"268435455", 0xFFFFFF},
    };
    // Five- and seven-digit forms give 0, "-1" and 268435455 keep only their low 24 bits, and
    // "#gg0011" shows that non-hex digits in the six-digit form count as 0.
    for (const ColorCase& c : colors) EXPECT_EQ(ParseColor(c.text), c.color) << c.text;

    EXPECT_EQ(LookupKeyword("warp", MorphTypeKeywords, 0), 2);
    EXPECT_EQ(LookupKeyword("Warp", MorphTypeKeywords, 0), 0);  // case-sensitive
    // The empty text matches an entry of this table, so the fallback 7 is not used.
    EXPECT_EQ(LookupKeyword("", MessageTriggerKeywords, 7), 0);
    EXPECT_EQ(LookupKeyword("at-close", MessageTriggerKeywords, 0), 2);
    EXPECT_EQ(LookupKeyword("nope", DotStyleKeywords, -1), -1);
    EXPECT_EQ(KeywordAt(DotStyleKeywords, 10), "xlines");
    // Indices outside the table on either side give the empty text.
    EXPECT_EQ(KeywordAt(DotStyleKeywords, 11), "");
    EXPECT_EQ(KeywordAt(DotStyleKeywords, -1), "");
}

TEST(XmlValuesTest, ReadsAttributesAsAtoiAndAtofWouldAndKeepsFloatsFinite) {
    XmlElement element;
    ASSERT_EQ(element.Parse("<?xml version=\"1.0\"?><e a=\" 12abc\" b=\"12.3456\" c=\"x\" "
                            "d=\"1e39\" e=\"-1e400\" f=\"3,5\" g=\"99999999999\" h=\"#f90\"/>"),
              0);
    // atoi skips the leading space and stops at 'a'. The expectation for 99999999999 is saturation
    // at INT_MAX.
    EXPECT_EQ(ReadXmlInt(element, "a"), 12);
    EXPECT_EQ(ReadXmlInt(element, "missing"), 0);
    EXPECT_EQ(ReadXmlInt(element, "g"), std::numeric_limits<int>::max());
    EXPECT_EQ(ReadXmlFloat(element, "b"), 12.346f);
    EXPECT_EQ(ReadXmlFloat(element, "c"), 0.0f);
    EXPECT_EQ(ReadXmlFloat(element, "d"), 0.0f);  // beyond single precision
    // -1e400 lies beyond even double precision and also reads as 0.
    EXPECT_EQ(ReadXmlFloat(element, "e"), 0.0f);
    // atof stops at the comma, so "3,5" reads as 3 rather than 3.5.
    EXPECT_EQ(ReadXmlFloat(element, "f"), 3.0f);
    EXPECT_EQ(ReadXmlColor(element, "h"), 0xFF9900);
    EXPECT_EQ(FindXmlChild(element, "none"), nullptr);
}
