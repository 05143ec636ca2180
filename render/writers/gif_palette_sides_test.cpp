/*
 * Builds a four-morph layout and checks how many sides each morph type adds, in what order, and
 * with which picture widths and backgrounds.
 */
#include "render/writers/gif_palette_sides.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include "engine/core/engine_globals.h"
#include "engine/model/morph.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"

using GifPaletteSidesTest = EngineTest;

TEST_F(GifPaletteSidesTest, ListsTheSidesEachMorphTypeLends) {
    LayoutBuilder builder(40, 30);
    builder.AddMorph(MorphTypeMorph).AddBitmap(0, 8, 6).AddBitmap(1, 9, 6);
    builder.CurrentOptions().BackgroundColor = 0x112233;
    builder.AddMorph(MorphTypeLinked).AddBitmap(1, 10, 6);
    builder.AddMorph(MorphTypeWarp).AddBitmap(0, 11, 6).AddBitmap(1, 12, 6);
    builder.CurrentOptions().DrawPicture[0] = 0;
    builder.CurrentOptions().DrawPicture[1] = 1;
    builder.AddMorph(MorphTypeComposite);
    builder.CurrentOptions().BackgroundColor = 0x445566;
    Engine().CurrentLayout = builder.Build();

    const std::vector<GifPaletteSide> sides = LayoutGifPaletteSides();
    // A morph gives 2 sides, a linked morph 1, a warp 1 and a composite 2, so six in all.
    ASSERT_EQ(sides.size(), 6u);
    // The expected widths are 8 and 9 (the morph), 10 (the linked morph's side 1) and 12 (the
    // warp's drawn side 1). The warp's side 0, of width 11, must not appear.
    const int widths[] = {8, 9, 10, 12};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(sides[i].picture, nullptr) << i;
        EXPECT_EQ(static_cast<int>(FreeImage_GetWidth(sides[i].picture.get())), widths[i]) << i;
    }
    // The linked morph's head lends the background; a side without picture contributes it.
    EXPECT_EQ(sides[2].background, 0x112233u);
    // Entries 4 and 5 are the composite's two sides, which have no bitmap and so lend only the
    // background.
    EXPECT_EQ(sides[4].picture, nullptr);
    EXPECT_EQ(sides[5].background, 0x445566u);
}

TEST_F(GifPaletteSidesTest, NoLayoutListsNothing) {
    EXPECT_TRUE(LayoutGifPaletteSides().empty());
}
