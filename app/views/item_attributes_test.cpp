/*
 * Tests the attribute tables in both directions: opacity bands at each edge; styles, sizes and
 * schemes through their commands and back; and the packing, swapping and grid lookup of colours.
 */
#include "app/views/item_attributes.h"

#include <gtest/gtest.h>

#include "ui/commands/command_ids.h"

TEST(ItemAttributes, OpacityBandsAtTheirEdgesAndBack) {
    struct Case {
        int opacity, dot, line, back;
    };
    // Each row names the commands an opacity maps to and the value those commands give back, so
    // one row checks both directions. The mixed commands give ItemMixed.
    const Case cases[] = {
        {-5, ID_EDIT_DOTOPACITY_MIX, ID_EDIT_LINEOPACITY_MIX, ItemMixed},
        {-2, ID_EDIT_DOTOPACITY_MIX, ID_EDIT_LINEOPACITY_MIX, ItemMixed},
        {-1, ID_EDIT_DOTOPACITY_AUTO, ID_EDIT_LINEOPACITY_AUTO, -1},
        {0, ID_EDIT_DOTOPACITY_0, ID_EDIT_LINEOPACITY_0, 0},
        {1, ID_EDIT_DOTOPACITY_32, ID_EDIT_LINEOPACITY_32, 32},
        {32, ID_EDIT_DOTOPACITY_32, ID_EDIT_LINEOPACITY_32, 32},
        {33, ID_EDIT_DOTOPACITY_64, ID_EDIT_LINEOPACITY_64, 64},
        {128, ID_EDIT_DOTOPACITY_128, ID_EDIT_LINEOPACITY_128, 128},
        {129, ID_EDIT_DOTOPACITY_160, ID_EDIT_LINEOPACITY_160, 160},
        {224, ID_EDIT_DOTOPACITY_224, ID_EDIT_LINEOPACITY_224, 224},
        {225, ID_EDIT_DOTOPACITY_255, ID_EDIT_LINEOPACITY_255, 255},
        {255, ID_EDIT_DOTOPACITY_255, ID_EDIT_LINEOPACITY_255, 255},
        {256, ID_EDIT_DOTOPACITY_MIX, ID_EDIT_LINEOPACITY_MIX, ItemMixed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DotOpacityCommand(c.opacity), c.dot) << c.opacity;
        EXPECT_EQ(LineOpacityCommand(c.opacity), c.line) << c.opacity;
        EXPECT_EQ(OpacityOfCommand(c.dot), c.back) << c.opacity;
        EXPECT_EQ(OpacityOfCommand(c.line), c.back) << c.opacity;
    }
    // A command from another table is not an opacity command, so it reads as mixed.
    EXPECT_EQ(OpacityOfCommand(ID_EDIT_DOTSIZE_9), ItemMixed);
}

TEST(ItemAttributes, StylesSizesAndSchemesBothWays) {
    EXPECT_EQ(DotStyleCommand(-1), ID_EDIT_DOTSTYLE_AUTO);
    EXPECT_EQ(DotStyleCommand(0), ID_EDIT_DOTSTYLE_SQUARE);
    EXPECT_EQ(DotStyleCommand(10), ID_EDIT_DOTSTYLE_XLINES);
    EXPECT_EQ(DotStyleCommand(11), ID_EDIT_DOTSTYLE_MIX);
    EXPECT_EQ(DotStyleCommand(-2), ID_EDIT_DOTSTYLE_MIX);
    // The loop also covers -1, so the automatic command round-trips to -1.
    for (int style = -1; style <= 10; ++style)
        EXPECT_EQ(StyleOfCommand(DotStyleCommand(style)), style);
    EXPECT_EQ(StyleOfCommand(ID_EDIT_DOTSTYLE_MIX), ItemMixed);

    struct Size {
        int value, dot, line;
    };
    const Size sizes[] = {{-1, ID_EDIT_DOTSIZE_AUTO, ID_EDIT_LINESIZE_AUTO},
                          {1, ID_EDIT_DOTSIZE_1, ID_EDIT_LINESIZE_1},
                          {2, ID_EDIT_DOTSIZE_MIX, ID_EDIT_LINESIZE_2},
                          {3, ID_EDIT_DOTSIZE_3, ID_EDIT_LINESIZE_3},
                          {5, ID_EDIT_DOTSIZE_5, ID_EDIT_LINESIZE_5},
                          {6, ID_EDIT_DOTSIZE_MIX, ID_EDIT_LINESIZE_MIX},
                          {9, ID_EDIT_DOTSIZE_9, ID_EDIT_LINESIZE_MIX},
                          {0, ID_EDIT_DOTSIZE_MIX, ID_EDIT_LINESIZE_MIX}};
    for (const Size& s : sizes) {
        EXPECT_EQ(DotSizeCommand(s.value), s.dot) << s.value;
        EXPECT_EQ(LineSizeCommand(s.value), s.line) << s.value;
    }
    EXPECT_EQ(SizeOfCommand(ID_EDIT_DOTSIZE_7), 7);
    EXPECT_EQ(SizeOfCommand(ID_EDIT_LINESIZE_4), 4);
    EXPECT_EQ(SizeOfCommand(ID_EDIT_LINESIZE_AUTO), -1);
    EXPECT_EQ(SizeOfCommand(ID_EDIT_LINESIZE_MIX), ItemMixed);

    for (int scheme = 0; scheme <= 6; ++scheme)
        EXPECT_EQ(SchemeOfCommand(DotSchemeCommand(scheme)), scheme);
    // 7 is past the last dot scheme, so it falls back to solid, whose scheme is 0.
    EXPECT_EQ(DotSchemeCommand(7), ID_EDIT_DOTSCHEME_SOLID);
    EXPECT_EQ(LineSchemeCommand(1), ID_EDIT_LINESCHEME_INVERSE);
    EXPECT_EQ(LineSchemeCommand(2), ID_EDIT_LINESCHEME_SOLID);
    EXPECT_EQ(SchemeOfCommand(ID_EDIT_LINESCHEME_INVERSE), 1);
    EXPECT_EQ(SchemeOfCommand(ID_EDIT_LINESCHEME_SOLID), 0);
    // A command that is not a scheme reads as scheme 0, not as mixed.
    EXPECT_EQ(SchemeOfCommand(ID_EDIT_DOTSIZE_9), 0);
}

TEST(ItemAttributes, ColoursPackRedLowAndTheGridHoldsTheListedColours) {
    EXPECT_EQ(PackItemBgr(0x11, 0x22, 0x33), 0x332211);
    EXPECT_EQ(PackItemBgr(-1, -1, -1), ItemAutomatic);
    int r = 0, g = 0, b = 0;
    UnpackItemBgr(0x332211, &r, &g, &b);
    EXPECT_EQ(r, 0x11);
    EXPECT_EQ(g, 0x22);
    EXPECT_EQ(b, 0x33);
    UnpackItemBgr(ItemAutomatic, &r, &g, &b);
    // All three channels become -1, so their sum is -3.
    EXPECT_EQ(r + g + b, -3);
    EXPECT_EQ(BgrToRgb(0x332211), 0x112233);
    EXPECT_EQ(RgbToBgr(0x112233), 0x332211);
    EXPECT_EQ(BgrToRgb(ItemMixed), ItemMixed);

    EXPECT_TRUE(IsGridColor(RgbToBgr(0x993300)));  // #993300
    EXPECT_TRUE(IsGridColor(0x0066FF));            // #FF6600 packed red-low
    // The same bytes as the first check but not swapped, so they read as a different colour that
    // is not on the grid.
    EXPECT_FALSE(IsGridColor(0x993300));           // #003399 is not in the grid
    EXPECT_FALSE(IsGridColor(ItemAutomatic));
    // One past 24 bits is refused before any lookup.
    EXPECT_FALSE(IsGridColor(0x1000000));
}
