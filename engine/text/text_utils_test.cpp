/*
 * Tests the text helpers and the MD5 digest. Utf8ToUtf16 is driven through its two-call capacity
 * protocol, both by a helper and directly with too small, negative and null capacities. Trimming,
 * splitting, XML escaping and form encoding are compared with fixed outputs. The MD5 cases check
 * known digests and that incremental and one-shot digests agree.
 */
#include "engine/text/text_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_result.h"
#include "engine/text/md5.h"

namespace {

// Queries with a null buffer, then fills a string of exactly the reported size. The last unit must
// be the terminator, so every case also checks that the count includes it exactly once.
std::u16string ToUtf16(const char* utf8) {
    int count = 0;
    EXPECT_EQ(Utf8ToUtf16(utf8, nullptr, &count), BufferTooSmall);
    // Filled with 'x' so that any unit left unwritten would show in the result.
    std::u16string units(static_cast<size_t>(count), u'x');
    int capacity = count;
    EXPECT_EQ(Utf8ToUtf16(utf8, units.data(), &capacity), Ok);
    EXPECT_EQ(capacity, count);
    EXPECT_EQ(units.back(), u'\0');
    units.pop_back();
    return units;
}

}  // namespace

// F5 is no lead byte, so "\xF5\x80\x80\x80" gives four '?', one for the lead and one for each lone
// continuation byte. An overlong C0 80 yields a NUL unit inside the result, which the helper keeps
// because it drops only the last unit.
TEST(Utf8ToUtf16Test, DecodesAndReplacesMalformedBytes) {
    struct Case {
        const char* utf8;
        std::u16string units;
    } cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", std::u16string{char16_t(0xD83D), char16_t(0xDE00)}},
        {"\xF4\x8F\xBF\xBF", std::u16string{char16_t(0xDBFF), char16_t(0xDFFF)}},
        {"\xC3", u"?"},
        {"\xC3"
         "A",
         u"?A"},
        {"\x80", u"?"},
        {"\xE2\x82", u"??"},
        {"\xE2\x82"
         "A",
         u"??A"},
        {"\xF5\x80\x80\x80", u"????"},
        {"\xFF", u"?"},
        // Overlong forms and encoded surrogates are not refused.
        {"\xC0\x80", std::u16string(1, u'\0')},
        {"\xED\xA0\x80", std::u16string(1, char16_t(0xD800))},
        {"\xF0\x80\x81\x81", u"A"},
        // Above U+10FFFF there is no UTF-16 form: one '?' for the whole sequence.
        {"\xF4\x90\x80\x80"
         "b",
         u"?b"},
        {"\xF7\xBF\xBF\xBF", u"????"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToUtf16(c.utf8), c.units) << c.utf8;
}

TEST(Utf8ToUtf16Test, CapacityProtocol) {
    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    int count = 2;  // "ab" needs 3 units
    EXPECT_EQ(Utf8ToUtf16("ab", buffer, &count), BufferTooSmall);
    EXPECT_EQ(count, 3);
    // Nothing is written when the call answers BufferTooSmall.
    EXPECT_EQ(buffer[0], u'x');
    count = -5;
    EXPECT_EQ(Utf8ToUtf16("ab", buffer, &count), BufferTooSmall);
    EXPECT_EQ(count, 3);
    count = 100;
    EXPECT_EQ(Utf8ToUtf16("ab", nullptr, &count), BufferTooSmall);
    EXPECT_EQ(count, 3);
    count = 3;
    EXPECT_EQ(Utf8ToUtf16("ab", buffer, &count), Ok);
    EXPECT_EQ(std::u16string(buffer), u"ab");
    // A null count is refused before anything is read.
    EXPECT_EQ(Utf8ToUtf16("ab", buffer, nullptr), InvalidParam);
}

TEST(TextUtilsTest, TrimWhitespace) {
    EXPECT_EQ(TrimWhitespace("\r\n\t  "), "");
    EXPECT_EQ(TrimWhitespace(" \ta b\r\n"), "a b");
    EXPECT_EQ(TrimWhitespace("\va\f"), "\va\f");  // only the four blanks count
}

TEST(TextUtilsTest, SplitString) {
    struct Case {
        const char* text;
        const char* separators;
        std::vector<std::string> parts;
    } cases[] = {
        {"a;;b", ";", {"a", "", "b"}},
        {"a;", ";", {"a"}},
        {";a", ";", {"", "a"}},
        {"a,b;c", ",;", {"a", "b", "c"}},
        {"", ";", {}},
        {"a;b", "", {"a;b"}},
        {";", ";", {""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> parts;
        SplitString(c.text, c.separators, &parts);
        EXPECT_EQ(parts, c.parts) << c.text;
    }
    // SplitString appends to the vector without clearing it, so the existing element stays first.
    std::vector<std::string> parts{"kept"};
    SplitString("x", ";", &parts);
    EXPECT_EQ(parts, (std::vector<std::string>{"kept", "x"}));
}

TEST(TextUtilsTest, EscapeXmlInPlace) {
    // An existing entity is escaped again: "&lt;" becomes "&amp;lt;".
    std::string text = "&lt; <a href='x'>\"&\"</a>";
    const std::string copy = EscapeXml(text);
    EXPECT_EQ(text, "&amp;lt; &lt;a href=&apos;x&apos;&gt;&quot;&amp;&quot;&lt;/a&gt;");
    EXPECT_EQ(copy, text);
}

TEST(TextUtilsTest, UrlEncode) {
    EXPECT_EQ(UrlEncode(" +/"), "+%2b%2f");
    EXPECT_EQ(UrlEncode("AZaz09"), "AZaz09");
    // Only ASCII letters and digits pass through, so even - . _ ~ are encoded, in lower-case hex.
    EXPECT_EQ(UrlEncode("-._~"), "%2d%2e%5f%7e");
    EXPECT_EQ(UrlEncode("\xC3\xA9"), "%c3%a9");
    EXPECT_EQ(UrlEncode(std::string(1, '\0')), "%00");
}

TEST(Md5Test, Rfc1321Suite) {
    struct Case {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {[] {
             // Eighty bytes, longer than one 64-byte block.
             std::string eight;
             for (int i = 0; i < 8; ++i) eight += "1234567890";
             return eight;
         }(),
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    for (const Case& c : cases) EXPECT_EQ(Md5HexDigest(c.text), c.digest) << c.text;
}

TEST(Md5Test, IncrementalMatchesOneShotAcrossBlockBoundaries) {
    std::string data;
    for (int i = 0; i < 300; ++i) data += static_cast<char>(i * 7 + 3);
    // At 55 bytes the padding byte and the 8-byte length still fit in one block, while 56 needs a
    // second block; the other lengths sit on or just past block edges. The 13-byte pieces never
    // line up with 64, so Add must join partial blocks.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 300u}) {
        uint8_t whole[16];
        ComputeMd5(data.data(), static_cast<unsigned>(length), whole);
        Md5 pieces;
        for (size_t i = 0; i < length; i += 13)
            pieces.Add(data.data() + i, std::min<size_t>(13, length - i));
        uint8_t split[16];
        pieces.Finish(split);
        EXPECT_EQ(std::string(whole, whole + 16), std::string(split, split + 16)) << length;
    }
    uint8_t digest[16];
    // A null pointer with length 0 must give the empty-text digest; its first and last bytes match
    // the first case above.
    ComputeMd5(nullptr, 0, digest);
    EXPECT_EQ(digest[0], 0xd4);
    EXPECT_EQ(digest[15], 0x7e);
}
