/*
 * Checks MorphOptions, mostly through the options of a morph inside a layout built with
 * LayoutBuilder, so that the owner's output size and morph type reach SetDefaults and Validate.
 * The tests cover defaults that follow the owner's frame, the replacement Validate puts in for
 * each value out of range, the fields Equals ignores, and reading, writing and copying fields by
 * option id.
 */
#include <gtest/gtest.h>

#include "engine/model/layout.h"
#include "tests/support/layout_builder.h"

TEST(MorphOptions, DefaultBoundsFollowTheOwnersOutputSize) {
    auto layout = LayoutBuilder(640, 480).AddMorph().Build();
    const MorphOptions& options = layout->morphs[0]->Options;
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(options.X1[side], 0);
        EXPECT_EQ(options.Y1[side], 0);
        // The right and bottom bounds are inclusive, so a 640 x 480 frame ends at 639 and 479.
        EXPECT_EQ(options.X2[side], 639);
        EXPECT_EQ(options.Y2[side], 479);
    }
    EXPECT_EQ(options.Frames, 15);
    EXPECT_EQ(options.DotScheme, ToInt(DotColorScheme::DotScheme8Colors));
    EXPECT_EQ(options.LineColor, 0x00FF00);
    EXPECT_EQ(options.TriangleColor, 0x0000FF);
    EXPECT_EQ(options.CompositeAmount, 50.0f);
}

TEST(MorphOptions, ValidateRepairsEachFieldWithItsReplacement) {
    LayoutBuilder builder;
    builder.AddMorph();
    MorphOptions& o = builder.CurrentOptions();
    // Each value set below is out of its range, and the checks further down expect that field's
    // default back.
    o.Frames = 0;
    o.HoldFrames[1] = -3;
    o.DotSize = 4;
    o.LineSize = 0;
    o.BackgroundColor = -1;
    o.TriangleColor = 0x1000000;
    o.DotScheme = 7;
    o.DotOpacity = 256;
    o.Smooth = 2;
    o.CompositeAmount = 100.5f;
    // Inverted bounds are expected to be swapped within each axis, not reset: 300,200 to 10,20
    // becomes 10,20 to 300,200.
    o.X1[0] = 300;
    o.Y1[0] = 200;
    o.X2[0] = 10;
    o.Y2[0] = 20;
    o.DotBorder[1] = -2;
    o.Validate();
    EXPECT_EQ(o.Frames, 15);
    EXPECT_EQ(o.HoldFrames[1], 0);
    EXPECT_EQ(o.DotSize, 5);
    EXPECT_EQ(o.LineSize, 1);
    EXPECT_EQ(o.BackgroundColor, 0xFFFFFF);
    EXPECT_EQ(o.TriangleColor, 0x0000FF);
    EXPECT_EQ(o.DotScheme, ToInt(DotColorScheme::DotScheme8Colors));
    EXPECT_EQ(o.DotOpacity, 255);
    EXPECT_EQ(o.Smooth, 1);
    EXPECT_EQ(o.CompositeAmount, 50.0f);
    EXPECT_EQ(o.X1[0], 10);
    EXPECT_EQ(o.Y1[0], 20);
    EXPECT_EQ(o.X2[0], 300);
    EXPECT_EQ(o.Y2[0], 200);
    EXPECT_EQ(o.DotBorder[1], 0);
}

TEST(MorphOptions, CompositeAlwaysHasOneFrameAndNoRenderFlagsMeansBothPictures) {
    LayoutBuilder builder;
    // A composite morph is expected to get one frame, and both draw flags turned back on when
    // neither is set.
    builder.AddMorph(MorphTypeComposite);
    MorphOptions& o = builder.CurrentOptions();
    o.Frames = 40;
    o.DrawPicture[0] = 0;
    o.DrawPicture[1] = 0;
    o.Validate();
    EXPECT_EQ(o.Frames, 1);
    EXPECT_EQ(o.DrawPicture[0], 1);
    EXPECT_EQ(o.DrawPicture[1], 1);
}

TEST(MorphOptions, EqualsIgnoresOnlyTheInPictureViewFlags) {
    MorphOptions a;
    MorphOptions b;
    // The three in-picture view flags may differ and the options still compare equal; a movie
    // start time or a single picture bound is enough to make them differ.
    b.LinesInPictures = 0;
    b.DotsInPictures = 0;
    b.TrianglesInPictures = 1;
    EXPECT_TRUE(a.Equals(b));
    b.MovieStartTime[1] = 1.5f;
    EXPECT_TRUE(a.Differs(b));
    MorphOptions c;
    c.Y2[1] = 10;
    EXPECT_TRUE(a.Differs(c));
}

TEST(MorphOptions, AccessByIdAndCopyOfDrawingOptions) {
    MorphOptions source;
    // Every id gets a value that shows its number, 1000 plus the id for ints and 1.25 times the id
    // for floats, so a field reached by the wrong id would show up.
    for (int id = 0; id < MorphOptionIdCount; ++id) {
        if (IsFloatMorphOption(id))
            source.SetFloat(id, 1.25f * id);
        else
            source.SetInt(id, 1000 + id);
    }
    EXPECT_EQ(source.DotBorder[1], 1031);
    EXPECT_EQ(source.HideCornerDots, 1026);
    EXPECT_EQ(source.CompositeAmount, 1.25f * 29);
    // Reading a float id as an int gives 0, not the stored 36.25.
    EXPECT_EQ(source.GetInt(ToInt(MorphOptionId::OptCompositeAmount)), 0);

    MorphOptions target;
    target.CopyDrawingOptions(source);
    // After the copy, ids 5 to 26 carry the source's values and every other id keeps the value of
    // a fresh MorphOptions.
    for (int id = 0; id < MorphOptionIdCount; ++id) {
        const bool drawing = id >= FirstDrawingOptionId && id <= LastDrawingOptionId;
        if (IsFloatMorphOption(id))
            EXPECT_EQ(target.GetFloat(id), MorphOptions{}.GetFloat(id)) << id;
        else
            EXPECT_EQ(target.GetInt(id), drawing ? 1000 + id : MorphOptions{}.GetInt(id)) << id;
    }
}
