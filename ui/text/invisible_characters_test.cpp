#include "ui/text/invisible_characters.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/unicode_data.h"

namespace {

// What draws nothing is what Unicode's own data lists as Default_Ignorable_Code_Point, every one
// of them, unassigned ones included, and besides them only the braille blank.
TEST(IsDrawnAsNothing, IsUnicodesDefaultIgnorableCodePointsAndTheBrailleBlank) {
    std::vector<bool> listed =
        CodePointsWithProperty("DerivedCoreProperties.txt", "Default_Ignorable_Code_Point");
    ASSERT_TRUE(listed[0x00AD]) << "no Default_Ignorable_Code_Point read from "
                                << UnicodeDataFolder()
                                << "/DerivedCoreProperties.txt (Debian's unicode-data)";
    listed[0x2800] = true;
    std::vector<char32_t> differing;
    for (char32_t c = 0; c < listed.size(); ++c)
        if (IsDrawnAsNothing(c) != listed[c]) differing.push_back(c);
    EXPECT_TRUE(differing.empty()) << differing.size() << " differ, the first U+" << std::hex
                                   << static_cast<unsigned>(differing.front());
}

}  // namespace
