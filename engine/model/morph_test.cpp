/*
 * Tests copying, comparison, link groups, key frame creation and movie cleanup of Morph on layouts
 * built with LayoutBuilder. SampleLayout gives one morph with three dots, a line, two key frames,
 * picture paths, view values, mesh points, delay values and a bitmap on side 0, so the copy tests
 * can check what carries over and what stays behind. The movie test counts calls of the host's
 * close callback through a counter it resets at its start.
 */
#include <gtest/gtest.h>

#include "engine/core/engine_callbacks.h"
#include "engine/model/layout.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"

namespace {

std::unique_ptr<Layout> SampleLayout() {
    LayoutBuilder builder(320, 240);
    builder.AddMorph()
        .AddDot(10, 20, 30, 40)
        .AddDot(50, 60, 70, 80)
        .AddDot(90, 100, 110, 120)
        .AddLine(0, 1)
        .AddKeyFrame(2500)
        .AddKeyDot(1, 2)
        .AddKeyDot(3, 4, 70.0f, ToInt(FadeType::FadeTypeLine))
        .AddKeyDot(5, 6)
        .AddKeyFrame(4000, 0)
        .AddKeyDot(7, 8)
        .AddKeyDot(9, 10)
        .AddKeyDot(11, 12);
    builder.CurrentMorph().Pictures[0].PicturePath = "a.jpg";
    builder.CurrentMorph().Pictures[1].PicturePath = "b.jpg";
    builder.CurrentMorph().Pictures[1].Zoom = 50.0f;
    builder.CurrentMorph().Pictures[1].MovieTime = 2.5;
    builder.CurrentMorph().Pictures[0].MeshPoints.resize(7);
    builder.CurrentMorph().DelayStart = {1.0f, 2.0f, 3.0f};
    builder.AddBitmap(0, 8, 8);
    return builder.Build();
}

int g_closed = 0;
void CountClose(MovieHandle) {
    ++g_closed;
}

}  // namespace

TEST(Morph, CopyComparesEqualAndCarriesNoBitmapsMeshOrOwner) {
    auto layout = SampleLayout();
    const Morph& source = *layout->morphs[0];
    const Morph copy(source);
    EXPECT_TRUE(copy.Equals(source));
    EXPECT_TRUE(MorphsDeepEqual(source, copy));
    // The copy belongs to no layout, yet its options point back at the copy itself rather than at
    // the source.
    EXPECT_EQ(copy.Owner, nullptr);
    EXPECT_EQ(copy.Options.Owner, &copy);
    // The bitmap, the mesh points and the delay values are expected to stay with the source.
    EXPECT_EQ(copy.Pictures[0].Bitmap, nullptr);
    EXPECT_TRUE(copy.Pictures[0].MeshPoints.empty());
    EXPECT_TRUE(copy.DelayStart.empty());
    EXPECT_EQ(copy.Pictures[1].Zoom, 50.0f);
    EXPECT_EQ(copy.Pictures[1].MovieTime, 2.5);
}

TEST(Morph, ViewStateTakesNoPartInComparisonButAFadeDoes) {
    auto layout = SampleLayout();
    Morph other(*layout->morphs[0]);
    // Zoom, the stale flags, the clamp flag and the in-picture flag are view state; a change of
    // one percent in the fade of one key dot is enough to make the morphs differ.
    other.Pictures[0].Zoom = 300.0f;
    other.Pictures[1].MeshStale = 1;
    other.DotsNeedClamp = 1;
    other.Options.DotsInPictures = 0;
    EXPECT_TRUE(other.Equals(*layout->morphs[0]));
    other.KeyFrames.at(2500).KeyDots[1].Fade = 71.0f;
    EXPECT_TRUE(other.Differs(*layout->morphs[0]));
}

TEST(Morph, LinkGroups) {
    LayoutBuilder builder;
    builder.AddMorph(MorphTypeMorph)
        .AddMorph(MorphTypeLinked)
        .AddMorph(MorphTypeLinked)
        .AddMorph(MorphTypeWarp)
        .AddMorph(MorphTypeLinked);
    Layout& layout = builder.layout();
    struct Case {
        int index, first, last;
    };
    // Each case holds a morph index and the first and last index of its group: linked morphs join
    // the group of the morph before them, and a warp starts a new group.
    for (Case c : {Case{0, 0, 2}, Case{1, 0, 2}, Case{2, 0, 2}, Case{3, 3, 3}, Case{4, 3, 4}}) {
        // Both outputs start at -5, so a call that left them unset would fail.
        int first = -5;
        int last = -5;
        layout.morphs[c.index]->GetLinkGroup(first, last);
        EXPECT_EQ(first, c.first) << c.index;
        EXPECT_EQ(last, c.last) << c.index;
    }
    EXPECT_EQ(&layout.morphs[2]->GetLinkHead(), layout.morphs[0].get());
    // A morph outside any layout has index -1 and heads its own group.
    Morph loose(nullptr);
    EXPECT_EQ(loose.GetIndex(), -1);
    EXPECT_EQ(&loose.GetLinkHead(), &loose);
}

TEST(Morph, GetOrCreateKeyFrameRoundsThePercentAndFillsKeyDots) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(10, 20, 30, 40);
    Morph& morph = builder.CurrentMorph();
    // 50.004 percent rounds to location 5000 and 50.006 to 5001, one hundredth of a percent apart.
    KeyFrame& a = morph.GetOrCreateKeyFrame(50.004f, MorphSide);
    EXPECT_EQ(a.Location, 5000);
    EXPECT_EQ(&morph.GetOrCreateKeyFrame(50.0f, 5), &a);  // any other side is the morph's own
    EXPECT_EQ(morph.GetOrCreateKeyFrame(50.006f, MorphSide).Location, 5001);
    EXPECT_TRUE(morph.HasKeyFrame(50.01f, MorphSide));
    EXPECT_FALSE(morph.HasKeyFrame(50.0f, 0));
    ASSERT_EQ(a.KeyDots.size(), 1u);
    // The new key frame gets a key dot for the existing dot, halfway between its two pictures: x
    // from 10 to 30 gives 20, y from 20 to 40 gives 30.
    EXPECT_FLOAT_EQ(a.KeyDots[0].X, 20.0f);
    EXPECT_FLOAT_EQ(a.KeyDots[0].Y, 30.0f);
    EXPECT_EQ(a.Zoom, 100.0f);
}

class MorphMovieTest : public EngineTest {};

TEST_F(MorphMovieTest, DestroyingAMorphClosesItsMovieOnce) {
    g_closed = 0;
    SetCloseMovieCallback(CountClose);
    int token = 0;
    {
        auto layout = SampleLayout();
        // The handle is the address of a local int, only compared and counted, never opened.
        layout->morphs[0]->Pictures[1].Movie = &token;
        Layout copy(*layout);
        // The layout copy does not take the movie, so only the original's destruction calls the
        // callback, once.
        EXPECT_EQ(copy.morphs[0]->Pictures[1].Movie, nullptr);
    }
    EXPECT_EQ(g_closed, 1);
}
