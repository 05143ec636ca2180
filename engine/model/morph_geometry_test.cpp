/*
 * Unit tests pin down morph geometry and validation using fresh LayoutBuilder fixtures. They cover
 * how a picture's frame is found: from its bitmap, from its kept header size, from its option
 * rectangle, or from the previous morph of a linked group. They also cover how positions are
 * scaled and clamped into frames, how key frames gain and interpolate key dots, and how
 * Morph::Validate repairs types, key frame locations, lines and old delays. Each test changes
 * options or pictures, calls one geometry method, then checks the numbers it gives.
 */
#include <FreeImage.h>
#include <gtest/gtest.h>

#include "engine/core/bitmap_handle.h"
#include "engine/model/layout.h"
#include "tests/support/layout_builder.h"

namespace {

// Wraps GetPictureFrameSize for tests that only check width and height; the border it reports is
// dropped.
void FrameOf(const Morph& morph, int side, int location, int& w, int& h) {
    int border = 0;
    morph.GetPictureFrameSize(side, location, w, h, border);
}

}  // namespace

TEST(MorphGeometry, MorphLevelFrameInterpolatesThePictureBounds) {
    LayoutBuilder builder;
    builder.AddMorph();
    MorphOptions& o = builder.CurrentOptions();
    o.X2[1] = 639;
    o.Y2[1] = 479;
    int w = 0, h = 0;
    // Picture 0 keeps the default 320 x 240 frame and picture 1 is now 640 x 480, so location 5000
    // sits halfway: 320 + 0.5 × 320 = 480 and 240 + 0.5 × 240 = 360.
    FrameOf(builder.CurrentMorph(), MorphSide, 5000, w, h);
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 360);
    // At location 0 the morph-level frame equals picture 0's frame.
    FrameOf(builder.CurrentMorph(), MorphSide, 0, w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    // A picture without a bitmap has the frame 320 x 240; a bitmap gives its own size.
    FrameOf(builder.CurrentMorph(), 1, NoLocation, w, h);
    EXPECT_EQ(w, 320);
    builder.AddBitmap(1, 64, 48);
    FrameOf(builder.CurrentMorph(), 1, NoLocation, w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
}

TEST(MorphGeometry, LinkedMorphStartsFromThePreviousPictureTwo) {
    LayoutBuilder builder;
    builder.AddMorph().AddBitmap(1, 100, 80);
    builder.CurrentOptions().DotBorder[1] = 6;
    builder.CurrentOptions().X2[1] = 99;
    // The linked morph's first picture is expected to take its frame and dot border from the first
    // morph's picture 2, which holds the 100 x 80 bitmap and DotBorder 6.
    builder.AddMorph(MorphTypeLinked);
    int w = 0, h = 0, border = 0;
    builder.CurrentMorph().GetPictureFrameSize(0, NoLocation, w, h, border);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 80);
    // At location 0 the morph-level frame and border come from the start picture, so the inherited
    // width 100 and border 6 show here too.
    builder.CurrentMorph().GetPictureFrameSize(MorphSide, 0, w, h, border);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(border, 6);
}

TEST(MorphGeometry, ScalingAndClamping) {
    // The expected values fit pixel-centre scaling, (p + 0.5) × to / from − 0.5: 10.5 × 200 / 100
    // − 0.5 = 20.5.
    EXPECT_FLOAT_EQ(ScalePosition(10.0f, 100, 200), 20.5f);
    EXPECT_EQ(ScalePosition(10.0f, 0, 200), 10.0f);  // no extent to scale from
    LayoutBuilder builder;
    builder.AddMorph().AddDot(-3, 5, 400, 250);
    Morph& morph = builder.CurrentMorph();
    // The dot lies outside both 320 x 240 frames, so each coordinate is pulled to within 0.495
    // past the outermost pixel: −3 becomes −0.495, 400 becomes 319 + 0.495 and 250 becomes 239 +
    // 0.495.
    morph.ClampAllDots();
    EXPECT_FLOAT_EQ(morph.Dots[0].X[0], -0.495f);
    EXPECT_FLOAT_EQ(morph.Dots[0].X[1], 319.495f);
    EXPECT_FLOAT_EQ(morph.Dots[0].Y[1], 239.495f);
    // A dot border widens the allowed range on that side only: with border 2 the lower limit is −2
    // − 0.495.
    builder.CurrentOptions().DotBorder[0] = 2;
    morph.Dots[0].X[0] = -10;
    morph.ClampDots(0, NoLocation);
    EXPECT_FLOAT_EQ(morph.Dots[0].X[0], -2.495f);
}

// A picture kept without its pixels has the frame its header gave; without one its positions,
// those of its movie key frames and those of a linked morph starting on it are never clamped
// or rescaled, and a picture loaded there later takes them as they are.
TEST(MorphGeometry, PicturesKeptWithoutPixelsKeepTheirPositions) {
    LayoutBuilder builder(1600, 1200);
    builder.AddMorph().AddDot(700, 500, 350, 250).AddDot(1500, 1100, 530, 350);
    builder.AddKeyFrame(2000, 1).AddKeyDot(360, 260).AddKeyDot(500, 330);
    builder.AddMorph(MorphTypeLinked).AddDot(350, 250, 10, 10).AddDot(530, 350, 20, 20);
    Layout& layout = builder.layout();
    Morph& morph = *layout.morphs[0];
    Morph& linked = *layout.morphs[1];
    morph.Pictures[0].PicturePath = "refused.jpg";
    morph.Pictures[0].KeptWidth = 1600;
    morph.Pictures[0].KeptHeight = 1200;
    morph.Pictures[1].PicturePath = "missing.jpg";
    int w = 0, h = 0;
    FrameOf(morph, 0, NoLocation, w, h);
    EXPECT_EQ(w, 1600);
    EXPECT_EQ(h, 1200);
    EXPECT_FALSE(morph.HasUnknownFrame(0));
    EXPECT_TRUE(morph.HasUnknownFrame(1));
    EXPECT_TRUE(linked.HasUnknownFrame(0));
    EXPECT_FALSE(linked.HasUnknownFrame(1));
    // A picture with an unknown frame reports a zero-width frame to rescale from, and the rescales
    // below rely on that to leave its positions untouched.
    morph.GetFrameToRescaleFrom(1, NoLocation, w, h);
    EXPECT_EQ(w, 0);

    // Snapshots of the dots and of picture 2's movie key dots; they are compared after the clamps,
    // rescales and link sync below to show that nothing moved.
    const std::vector<Dot> dots = morph.Dots;
    const std::vector<KeyDot> keyDots = morph.PictureKeyFrames[1].at(2000).KeyDots;
    morph.ClampAllDots();
    morph.RescalePicture(1, 320, 240);
    morph.RescalePicture(0, 1600, 1200);
    linked.ClampAllDots();
    // Copies the first morph's picture 2 positions into the linked morph's start, checked below
    // against the saved dots' X[1] and Y[1].
    linked.SyncLinkedStart();
    for (size_t i = 0; i < dots.size(); ++i) {
        EXPECT_TRUE(morph.Dots[i].Equals(dots[i])) << i;
        EXPECT_FALSE(morph.PictureKeyFrames[1].at(2000).KeyDots[i].Differs(keyDots[i])) << i;
        EXPECT_EQ(linked.Dots[i].X[0], dots[i].X[1]) << i;
        EXPECT_EQ(linked.Dots[i].Y[0], dots[i].Y[1]) << i;
    }

    // The missing picture turns up smaller than its dots: loaded there, they are taken as they
    // are and only clamped into it, not scaled from any frame.
    morph.Pictures[1].Bitmap = AllocateBitmap32(400, 300);
    // Dot 0 at 350, 250 already fits the 400 x 300 bitmap and is kept; dot 1 at 530, 350 is
    // clamped to 399 + 0.495, 299 + 0.495.
    morph.RescalePicture(1, 0, 0);
    EXPECT_EQ(morph.Dots[0].X[1], 350.0f);
    EXPECT_EQ(morph.Dots[0].Y[1], 250.0f);
    EXPECT_FLOAT_EQ(morph.Dots[1].X[1], 399.495f);
    EXPECT_FLOAT_EQ(morph.Dots[1].Y[1], 299.495f);
}

TEST(MorphGeometry, CompleteKeyFramesPlacesNewKeyDotsAlongThePath) {
    LayoutBuilder builder;
    builder.AddMorph()
        .AddDot(0, 0, 100, 100)
        .AddDot(0, 0, 100, 100)
        .AddDot(0, 0, 100, 100)
        .AddDot(10, 20, 50, 60)
        .AddDot(100, 200, 20, 40)
        .AddKeyFrame(2500)
        .AddKeyDot(1, 1)
        .AddKeyDot(2, 2)
        .AddKeyDot(3, 3);
    Morph& morph = builder.CurrentMorph();
    // Key frame 2500 lacks key dots for dots 3 and 4, so they are placed 25% along each dot's
    // path: 10 + 0.25 × 40 = 20, 20 + 0.25 × 40 = 30; 100 + 0.25 × (20 − 100) = 80, 200 + 0.25 ×
    // (40 − 200) = 160. Existing key dots such as X = 1 stay.
    morph.CompleteKeyFrames();
    const auto& keyDots = morph.KeyFrames.at(2500).KeyDots;
    ASSERT_EQ(keyDots.size(), 5u);
    EXPECT_FLOAT_EQ(keyDots[0].X, 1.0f);
    EXPECT_FLOAT_EQ(keyDots[3].X, 20.0f);
    EXPECT_FLOAT_EQ(keyDots[3].Y, 30.0f);
    EXPECT_FLOAT_EQ(keyDots[4].X, 80.0f);
    EXPECT_FLOAT_EQ(keyDots[4].Y, 160.0f);
}

TEST(MorphGeometry, KeyFrameWithExtraKeyDotsAddsDotsEverywhere) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(10, 10).AddKeyFrame(5000).AddKeyDot(10, 10).AddKeyDot(30, 40);
    builder.AddKeyFrame(7000).AddKeyDot(11, 11);
    Morph& morph = builder.CurrentMorph();
    // Key frame 5000 holds one more key dot than there are dots. Syncing from it adds a dot at 30,
    // 40 on both pictures and gives key frame 7000 a matching key dot at the same place.
    morph.SyncDotsFromKeyFrame(MorphSide, 5000);
    ASSERT_EQ(morph.Dots.size(), 2u);
    EXPECT_FLOAT_EQ(morph.Dots[1].X[0], 30.0f);
    EXPECT_FLOAT_EQ(morph.Dots[1].Y[1], 40.0f);
    ASSERT_EQ(morph.KeyFrames.at(7000).KeyDots.size(), 2u);
    EXPECT_FLOAT_EQ(morph.KeyFrames.at(7000).KeyDots[1].X, 30.0f);
}

TEST(MorphGeometry, NewDotsReachTheWholeLinkGroup) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(1, 2, 3, 4).AddDot(5, 6, 70, 80);
    builder.AddMorph(MorphTypeLinked).AddDot(9, 9, 9, 9).AddKeyFrame(5000).AddKeyDot(9, 9);
    builder.AddMorph(MorphTypeLinked).AddDot(9, 9, 9, 9);
    Layout& layout = builder.layout();
    // Morph 0 has one more dot than its linked followers. Each follower gets the new dot at morph
    // 0's picture 2 position, 70, 80, on both sides, and morph 1's key frame gains a key dot too.
    layout.morphs[0]->ExtendLinkGroupDots();
    for (int i : {1, 2}) {
        const Morph& m = *layout.morphs[i];
        ASSERT_EQ(m.Dots.size(), 2u);
        EXPECT_FLOAT_EQ(m.Dots[1].X[0], 70.0f);
        EXPECT_FLOAT_EQ(m.Dots[1].Y[1], 80.0f);
    }
    EXPECT_EQ(layout.morphs[1]->KeyFrames.at(5000).KeyDots.size(), 2u);
    // After the meshes of the whole group are rebuilt, LayoutInvariantsHold checks that the layout
    // is still consistent.
    layout.morphs[0]->RebuildLinkGroupMeshes();
    EXPECT_TRUE(LayoutInvariantsHold(layout));
}

TEST(MorphGeometry, InterpolationBetweenKeyFramesAndPictures) {
    LayoutBuilder builder;
    builder.AddMorph()
        .AddDot(0, 0, 100, 200)
        .AddKeyFrame(2000)
        .AddKeyDot(10, 10)
        .AddKeyFrame(6000)
        .AddKeyDot(50, 90);
    const Morph& morph = builder.CurrentMorph();
    float x = 0, y = 0;
    // The arguments are side, location and dot, then the start and end locations, with NoLocation
    // meaning a picture. From key frame 2000 at (10, 10) to picture 2 at (100, 200), location 6000
    // is halfway.
    ASSERT_TRUE(morph.InterpolateKeyDotPosition(MorphSide, 6000, 0, 2000, NoLocation, x, y));
    EXPECT_FLOAT_EQ(x, 10 + 0.5f * 90);
    EXPECT_FLOAT_EQ(y, 10 + 0.5f * 190);
    // From picture 1 at (0, 0) to key frame 6000 at (50, 90), location 2000 is a third of the way,
    // so x = 50 / 3.
    ASSERT_TRUE(morph.InterpolateKeyDotPosition(MorphSide, 2000, 0, NoLocation, 6000, x, y));
    EXPECT_FLOAT_EQ(x, 50 * 2000.0f / 6000.0f);
    // There is no key frame at 1000, so the start position cannot be found and the call returns
    // false.
    EXPECT_FALSE(morph.InterpolateKeyDotPosition(MorphSide, 2000, 0, 1000, NoLocation, x, y));
    // Both ends at one location: no division by zero, the start is taken.
    ASSERT_TRUE(morph.InterpolateKeyDotPosition(MorphSide, 6000, 0, 2000, 2000, x, y));
    EXPECT_FLOAT_EQ(x, 10.0f);
}

TEST(MorphValidate, TypesOfLinkedMorphsWithoutAGroupBecomeMorphs) {
    LayoutBuilder builder;
    builder.AddMorph(MorphTypeLinked).AddMorph(MorphTypeWarp).AddMorph(MorphTypeLinked);
    builder.AddMorph(7);
    Layout& layout = builder.layout();
    // Index 0 has no morph before it and index 2 follows a warp. Both are expected to become plain
    // morphs, as is the unknown type 7.
    for (auto& morph : layout.morphs) morph->Validate();
    EXPECT_EQ(layout.morphs[0]->Type, MorphTypeMorph);
    EXPECT_EQ(layout.morphs[2]->Type, MorphTypeMorph);
    EXPECT_EQ(layout.morphs[3]->Type, MorphTypeMorph);
}

TEST(MorphValidate, CompositeKeepsItsFirstKeyFrameAtTheCompositeAmount) {
    LayoutBuilder builder;
    builder.AddMorph(MorphTypeComposite).AddDot(5, 5);
    builder.AddKeyFrame(2000).AddKeyDot(1, 1, 20.0f);
    builder.AddKeyFrame(5000).AddKeyDot(2, 2);
    builder.AddKeyFrame(8000).AddKeyDot(3, 3);
    builder.CurrentOptions().CompositeAmount = 30.0f;
    Morph& morph = builder.CurrentMorph();
    morph.Validate();
    ASSERT_EQ(morph.KeyFrames.size(), 1u);
    const KeyFrame& kept = morph.KeyFrames.begin()->second;
    // A composite keeps only its first key frame, refiled at CompositeAmount × 100 = 3000 with its
    // key dot fade of 20 unchanged; the frames at 5000 and 8000 are gone.
    EXPECT_EQ(morph.KeyFrames.begin()->first, 3000);
    EXPECT_EQ(kept.Location, 3000);
    EXPECT_EQ(kept.KeyDots[0].Fade, 20.0f);
}

TEST(MorphValidate, KeyFrameWithLocationOutOfRangeIsRefiledOrDropped) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(5, 5);
    builder.AddKeyFrame(12000).AddKeyDot(1, 1);
    builder.AddKeyFrame(-4, 0).AddKeyDot(2, 2);
    builder.AddKeyFrame(5000, 0).AddKeyDot(3, 3);
    Morph& morph = builder.CurrentMorph();
    // The morph key frame at 12000 is out of range and is refiled at 5000. The picture 1 key frame
    // read at −4 would also go to 5000, but that slot is already taken.
    morph.Validate();
    ASSERT_EQ(morph.KeyFrames.size(), 1u);
    EXPECT_EQ(morph.KeyFrames.begin()->first, 5000);
    EXPECT_EQ(morph.KeyFrames.begin()->second.Location, 5000);
    EXPECT_FLOAT_EQ(morph.KeyFrames.begin()->second.KeyDots[0].X, 1.0f);
    // Picture 1 already had a key frame at 5000: the one read at -4 is dropped.
    ASSERT_EQ(morph.PictureKeyFrames[0].size(), 1u);
    EXPECT_FLOAT_EQ(morph.PictureKeyFrames[0].at(5000).KeyDots[0].X, 3.0f);
}

TEST(MorphValidate, LinesKeepOnlyTheLastOfEachPair) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(1, 1).AddDot(2, 2).AddDot(3, 3);
    builder.AddLine(0, 1).AddLine(1, 0).AddLine(2, 2).AddLine(1, 0);
    builder.CurrentMorph().Lines[3].Color = 0x123456;
    Morph& morph = builder.CurrentMorph();
    // (0, 1) and (1, 0) count as one pair, and its last copy is kept along with its color; the
    // line from dot 2 to itself is dropped.
    morph.Validate();
    ASSERT_EQ(morph.Lines.size(), 1u);
    EXPECT_EQ(morph.Lines[0].Dot1, 1);
    EXPECT_EQ(morph.Lines[0].Color, 0x123456);
}

TEST(MorphValidate, OldDelaysBecomeKeyFramesWithFades) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(0, 0, 100, 200).AddDot(10, 20, 110, 220);
    Morph& morph = builder.CurrentMorph();
    morph.DelayStart = {20.0f, 0.0f};
    morph.DelayEnd = {60.0f, 100.0f};
    morph.Validate();
    ASSERT_EQ(morph.KeyFrames.size(), 2u);
    // Each dot's delay start and end become key frames at percent × 100. Dot 0 waits until 20% and
    // reaches its end by 60%, fading from 0 to 100. Dot 1 has no delay, so its key dots lie on its
    // straight path, 10 + 0.2 × 100 = 30 and 10 + 0.6 × 100 = 70, with fades equal to the location
    // percent.
    const KeyFrame& at20 = morph.KeyFrames.at(2000);
    const KeyFrame& at60 = morph.KeyFrames.at(6000);
    ASSERT_EQ(at20.KeyDots.size(), 2u);
    ASSERT_EQ(at60.KeyDots.size(), 2u);
    EXPECT_FLOAT_EQ(at20.KeyDots[0].X, 0.0f);
    EXPECT_EQ(at20.KeyDots[0].Fade, 0.0f);
    EXPECT_EQ(at20.KeyDots[0].FadeType, ToInt(FadeType::FadeTypeLine));
    EXPECT_FLOAT_EQ(at20.KeyDots[1].X, 30.0f);
    EXPECT_FLOAT_EQ(at20.KeyDots[1].Y, 60.0f);
    EXPECT_FLOAT_EQ(at20.KeyDots[1].Fade, 20.0f);
    EXPECT_FLOAT_EQ(at60.KeyDots[0].X, 100.0f);
    EXPECT_FLOAT_EQ(at60.KeyDots[0].Y, 200.0f);
    EXPECT_EQ(at60.KeyDots[0].Fade, 100.0f);
    EXPECT_FLOAT_EQ(at60.KeyDots[1].X, 70.0f);
    EXPECT_FLOAT_EQ(at60.KeyDots[1].Fade, 60.0f);
}

TEST(MorphGeometry, SwappingTheDrawnPictureOfAWarpMovesTheCanvas) {
    LayoutBuilder builder(200, 100);
    builder.AddMorph(MorphTypeWarp).AddDot(10, 10, 50, 50).AddBitmap(0, 400, 200);
    Morph& morph = builder.CurrentMorph();
    // With both pictures drawn, the warp targets side 1; after side 1 gets a canvas and picture
    // 1's drawing is turned off, the target becomes side 0.
    ASSERT_EQ(morph.WarpTargetSide(), 1);
    morph.Pictures[1].Bitmap = AllocateBitmap32(200, 100);
    morph.Pictures[1].CanvasStale = 1;
    morph.Options.DrawPicture[0] = 0;
    ASSERT_EQ(morph.WarpTargetSide(), 0);
    // Swapping exchanges the bitmaps and CanvasStale flags of the two sides and rescales each
    // side's positions to the bitmap it now holds: 10.5 × 200 / 400 − 0.5 = 4.75 and 50.5 × 400 /
    // 200 − 0.5 = 100.5.
    morph.SwapWarpPictures(1, 0);
    EXPECT_EQ(morph.Pictures[1].CanvasStale, 0);
    EXPECT_EQ(morph.Pictures[0].CanvasStale, 1);
    ASSERT_NE(morph.Pictures[1].Bitmap, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(morph.Pictures[1].Bitmap.get()), 400u);
    ASSERT_NE(morph.Pictures[0].Bitmap, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(morph.Pictures[0].Bitmap.get()), 200u);
    // Side 0 went from the 400 x 200 picture to the 200 x 100 canvas; side 1 the other way.
    EXPECT_FLOAT_EQ(morph.Dots[0].X[0], 4.75f);
    EXPECT_FLOAT_EQ(morph.Dots[0].X[1], 100.5f);
}
