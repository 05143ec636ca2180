#include "ui/text/variation_sequences.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/unicode_data.h"

namespace {

std::string Named(char32_t base, char32_t selector) {
    char text[32];
    std::snprintf(text, sizeof text, "U+%04X U+%04X", unsigned(base), unsigned(selector));
    return text;
}

// The selectors are the characters Unicode gives the property Variation_Selector.
TEST(VariationSequences, TheSelectorsAreUnicodesVariationSelectors) {
    const std::vector<bool> listed = CodePointsWithProperty("PropList.txt", "Variation_Selector");
    ASSERT_TRUE(listed[0xFE0F]) << "no Variation_Selector read from " << UnicodeDataFolder()
                                << "/PropList.txt (Debian's unicode-data)";
    for (char32_t c = 0; c < listed.size(); ++c)
        EXPECT_EQ(IsVariationSelector(c), listed[c]) << "U+" << std::hex << unsigned(c);
}

// Every sequence that Unicode lists picks a look: the standardized variants and the emoji drawn
// as text or as pictures.
TEST(VariationSequences, EverySequenceUnicodeListsPicksALook) {
    for (const char* file : {"StandardizedVariants.txt", "emoji/emoji-variation-sequences.txt"}) {
        SCOPED_TRACE(file);
        const std::vector<UnicodeDataLine> lines = ReadUnicodeData(file);
        ASSERT_GT(lines.size(), 300u)
            << "not read from " << UnicodeDataFolder() << " (Debian's unicode-data)";
        for (const UnicodeDataLine& line : lines) {
            ASSERT_EQ(line.codePoints.size(), 2u);
            EXPECT_TRUE(IsVariationSequence(line.codePoints[0], line.codePoints[1]))
                << Named(line.codePoints[0], line.codePoints[1]);
        }
    }
}

// An ideograph takes the selectors of its variants, registered or standardized; any other
// character takes only the selectors listed for it, and a selector after a selector is none.
TEST(VariationSequences, ASelectorPicksALookOnlyOfACharacterItIsMadeFor) {
    const struct {
        char32_t base;
        char32_t selector;
        bool picks;
    } cases[] = {
        {U'a', 0xFE00, false},    {U'a', 0xFE0F, false},    {U'a', 0xE0100, false},
        {U'a', 0x180B, false},    {0x2764, 0xFE0F, true},   {0xFE0F, 0xFE0F, false},
        {0x1F600, 0xFE0F, false}, {0x2268, 0xFE00, true},   {0x2268, 0xFE01, false},
        {0x1820, 0x180B, true},   {0x1820, 0x180F, false},  {0x4E00, 0xE0100, true},
        {0x323AF, 0xE01EF, true}, {0x4E00, 0xFE02, true},   {0x4E00, 0xFE03, false},
        {0x4E00, 0xFE0F, false},  {0x3000, 0xE0100, false}, {0x1F3F3, 0xE0100, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsVariationSequence(c.base, c.selector), c.picks) << Named(c.base, c.selector);
}

}  // namespace
