/*
 * Checks the editing state and the requests DirtyRect sends through the recording host. It covers
 * view mapping, rectangle merging and whole-view refreshes, link-group redraws, highlight phases
 * and ticks, directional focus steps, pruning, and focus moves between link groups. Each test
 * builds a layout with LayoutBuilder, installs it through the fixture's Open, then compares the
 * host's recorded call strings or the fields of Editing().
 */
#include "engine/editing/editing_state.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/editing/dirty_rect.h"
#include "engine/editing/dot_editing.h"
#include "engine/editing/line_editing.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"
#include "tests/support/recording_callbacks.h"

namespace {

using Calls = std::vector<std::string>;

// Open installs the layout as the engine's current one and clears the calls recorded while
// building it, so each expectation sees only the calls of the code under test.
class EditingStateTest : public ::testing::Test {
protected:
    void Open(std::unique_ptr<Layout> layout) {
        Engine().CurrentLayout = std::move(layout);
        host.Clear();
    }
    Morph& MorphAt(int i) { return *CurrentLayout()->morphs[i]; }
    EngineSession engine;
    // Host callbacks are recorded in host.calls as text, in call order.
    RecordingCallbacks host;
};

TEST_F(EditingStateTest, ViewMappingAtSeveralZoomsAndBorders) {
    struct Case {
        float zoom;
        int border;
        float position;
        float viewPoint;
        int viewPixel;
    };
    // Worked row: zoom 50, border 4, p -0.495 gives scale 0.5 and half 0.25, so -0.2475 + 0.25 + 4
    // = 4.0025, and the pixel is trunc(0.0025) + 4 = 4. The last row shows truncation toward zero,
    // with -1.5 becoming -1 and pixel 2.
    const Case cases[] = {
        {100.0f, 0, 0.0f, 0.5f, 0},      {200.0f, 10, 0.0f, 11.0f, 11},
        {200.0f, 10, 3.25f, 17.5f, 17},  {50.0f, 0, 10.0f, 5.25f, 5},
        {50.0f, 4, -0.495f, 4.0025f, 4}, {300.0f, 6, 1.0f, 10.5f, 10},
        {100.0f, 3, -2.0f, 1.5f, 2},
    };
    Open(LayoutBuilder().AddMorph().Build());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "zoom " << c.zoom << " border " << c.border << " p " << c.position);
        MorphPicture& picture = MorphAt(0).Pictures[1];
        picture.Zoom = c.zoom;
        picture.ZoomedBorder = c.border;
        const ViewTransform t = PictureViewTransform(MorphAt(0), 1, nullptr);
        EXPECT_FLOAT_EQ(ViewPoint(c.position, t), c.viewPoint);
        EXPECT_EQ(ViewPixel(c.position, t), c.viewPixel);
        // Each view point maps back to its position through the 0.001 rounding.
        EXPECT_FLOAT_EQ(PictureFromView(c.viewPoint, t), c.position);
    }
}

TEST_F(EditingStateTest, KeyFramesMapWithTheirOwnZoomAndMovieKeyFramesWithTheirPicture) {
    LayoutBuilder builder;
    builder.AddMorph();
    builder.AddKeyFrame(2500).AddKeyFrame(4000, 0);
    Open(builder.Build());
    Morph& morph = MorphAt(0);
    morph.Pictures[0].Zoom = 200.0f;
    morph.Pictures[0].ZoomedBorder = 10;
    KeyFrame* keyFrame = morph.FindKeyFrame(MorphSide, 2500);
    keyFrame->Zoom = 50.0f;
    keyFrame->ZoomedBorder = 2;
    // With key-frame zoom 50 and border 2, 4 x 0.5 + 0.25 + 2 = 4.25. The input-movie key frame
    // below takes picture 0's zoom 200 and border 10, giving 0 x 2 + 1 + 10 = 11.
    EXPECT_FLOAT_EQ(ViewPoint(4.0f, PictureViewTransform(morph, MorphSide, keyFrame)), 4.25f);
    // An input-movie key frame has no geometry of its own.
    EXPECT_FLOAT_EQ(ViewPoint(0.0f, PictureViewTransform(morph, 0, morph.FindKeyFrame(0, 4000))),
                    11.0f);
}

TEST_F(EditingStateTest, DirtyRectSendsOneRequestPerRunOfOnePicture) {
    Open(LayoutBuilder().AddMorph().AddDot(10, 10).Build());
    {
        DirtyRect dirty;
        dirty.AddRect(0, 0, -1, 0, 0, 10, 10);
        dirty.AddRect(0, 0, -1, 2, 2, 3, 3);  // inside: unchanged
        // A rectangle for another picture sends the pending one, ending the run of picture (0, 0).
        dirty.AddRect(0, 1, -1, 5, 5, 2, 2);
        // This starts a new run for picture (0, 0).
        dirty.AddRect(0, 0, -1, 20, 30, 5, 5);
        // Inflate widens only the pending run, by 1 on each side, so 20, 30, 5, 5 becomes 19, 29,
        // 7, 7; leaving the scope sends it.
        dirty.Inflate(1);
    }
    EXPECT_EQ(host.calls, (Calls{"InvalidatePictureRect(0,0,-1,0,0,10,10)",
                                 "InvalidatePictureRect(0,1,-1,5,5,2,2)",
                                 "InvalidatePictureRect(0,0,-1,19,29,7,7)"}));
    host.Clear();
    // An empty DirtyRect sends nothing, whether inflated or flushed.
    DirtyRect empty;
    empty.Inflate(3);
    empty.Flush();
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(EditingStateTest, DotSquaresFollowSizeAndDefault) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(10, 10).AddDot(50, 60);
    builder.CurrentOptions().DotSize = 9;
    builder.CurrentMorph().Dots[1].Size = 5;
    Open(builder.Build());
    {
        DirtyRect dirty;
        dirty.AddDot(0, 0, -1, 0);  // size -1 takes the default 9: 17 pixels
    }
    {
        DirtyRect dirty;
        dirty.AddDot(0, 0, -1, 1);  // size 5: 13 pixels centred on (50, 60)
    }
    // Each corner is the centre less half the side rounded down: 10 - 8 = 2, and 50 - 6 = 44, 60 -
    // 6 = 54.
    EXPECT_EQ(host.calls, (Calls{"InvalidatePictureRect(0,0,-1,2,2,17,17)",
                                 "InvalidatePictureRect(0,0,-1,44,54,13,13)"}));
}

TEST_F(EditingStateTest, FlushRefreshesWholeWindowsWhereThePictureIsRedrawnWhole) {
    LayoutBuilder builder;
    builder.AddMorph(MorphTypeWarp).AddDot(10, 10).AddKeyFrame(5000);
    builder.AddKeyDot(10, 10);
    Open(builder.Build());
    MorphAt(0).Options.DrawPicture[0] = 1;
    const auto flushDot = [](int side, int location) {
        DirtyRect dirty;
        dirty.AddDot(0, side, location, 0);
    };
    // The key-frame picture and side 1 get whole-view refreshes, while side 0 gets a 13-pixel
    // square at (4, 4).
    flushDot(MorphSide, 5000);
    flushDot(1, -1);
    flushDot(0, -1);
    EXPECT_EQ(host.calls, (Calls{"RefreshViews(1,0,-1,5000)", "RefreshViews(1,0,1,-1)",
                                 "InvalidatePictureRect(0,0,-1,4,4,13,13)"}));
    host.Clear();
    // Triangles in the pictures turn side 0's square into a whole-view refresh as well.
    MorphAt(0).Options.TrianglesInPictures = 1;
    flushDot(0, -1);
    EXPECT_EQ(host.calls, (Calls{"RefreshViews(1,0,0,-1)"}));
}

TEST_F(EditingStateTest, LinkGroupRedrawVisitsPicturesInOrder) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(10, 10).AddKeyFrame(2500);
    builder.AddKeyDot(10, 10).AddKeyFrame(3000, 1).AddKeyDot(10, 10);
    // The linked morph 1 joins morph 0's group; morph 2 stays outside and gets no request.
    builder.AddMorph(MorphTypeLinked).AddDot(20, 20);
    builder.AddMorph().AddDot(5, 5);
    Open(builder.Build());
    {
        DirtyRect dirty;
        // The visit covers morph 0's sides, then its key frames in order, with 2500 on the morph
        // side refreshed whole and 3000 on side 1 as a rectangle, and then morph 1's sides.
        dirty.AddDotInLinkGroup(1, 0);
    }
    EXPECT_EQ(
        host.calls,
        (Calls{"InvalidatePictureRect(0,0,-1,4,4,13,13)", "InvalidatePictureRect(0,1,-1,4,4,13,13)",
               "RefreshViews(1,0,-1,2500)", "InvalidatePictureRect(0,1,3000,4,4,13,13)",
               "InvalidatePictureRect(1,0,-1,14,14,13,13)",
               "InvalidatePictureRect(1,1,-1,14,14,13,13)"}));
}

TEST_F(EditingStateTest, PhasesWrap) {
    Editing().HighlightPhase = 22;
    Editing().BlinkPhase = 18;
    // Two ticks take each phase to its last value and then wrap both to 0.
    TickHighlight();
    EXPECT_EQ(Editing().HighlightPhase, 23);
    EXPECT_EQ(Editing().BlinkPhase, 19);
    TickFocusHighlight();
    EXPECT_EQ(Editing().HighlightPhase, 0);
    EXPECT_EQ(Editing().BlinkPhase, 0);
    // ResetDotSelection zeroes the phases too.
    ResetDotSelection();
    EXPECT_EQ(Editing().HighlightPhase, 0);
}

TEST_F(EditingStateTest, TickHighlightRedrawsTheFocusGroupAndAHoverElsewhere) {
    Open(LayoutBuilder().AddMorph().AddDot(10, 10).AddMorph().AddDot(40, 40).Build());
    TickHighlight();
    EXPECT_TRUE(host.calls.empty());  // nothing highlighted

    // A hover dot on morph 1 at (40, 40) gives 13-pixel squares at (34, 34) on both sides.
    ASSERT_EQ(SetDotHover(1, 0, -1, 0), 0);
    host.Clear();
    TickHighlight();  // no focus picture: only the hover dot's group
    EXPECT_EQ(host.calls, (Calls{"InvalidatePictureRect(1,0,-1,34,34,13,13)",
                                 "InvalidatePictureRect(1,1,-1,34,34,13,13)"}));

    // Selecting dot 0 of morph 0 makes (0, 0, -1) the focus; the hover on morph 1 lies outside its
    // group and is redrawn separately.
    ASSERT_EQ(SelectDot(0, 0, -1, 0), 0);
    host.Clear();
    TickHighlight();
    EXPECT_EQ(host.calls, (Calls{"InvalidatePictureRect(0,0,-1,4,4,13,13)",
                                 "InvalidatePictureRect(0,1,-1,4,4,13,13)",
                                 "InvalidatePictureRect(1,0,-1,34,34,13,13)",
                                 "InvalidatePictureRect(1,1,-1,34,34,13,13)"}));
    host.Clear();
    TickFocusHighlight();  // the focus picture redraws itself during a drag
    // Only side 1 of morph 0 is requested: the focus picture and the hover item are left out.
    EXPECT_EQ(host.calls, (Calls{"InvalidatePictureRect(0,1,-1,4,4,13,13)"}));
}

TEST_F(EditingStateTest, DirectionalStepTakesTheNearestInTheCone) {
    // Dots: 0 at (10, 10) active; 1 at (20, 20) on the cone's edge; 2 at (20, 21) outside;
    // 3 at (30, 10) farther ahead than 1.
    Open(LayoutBuilder()
             .AddMorph()
             .AddDot(10, 10)
             .AddDot(20, 20)
             .AddDot(20, 21)
             .AddDot(30, 10)
             .Build());
    ASSERT_EQ(SetDotFocus(0, 0, -1, 0), 0);
    // Stepping right from (10, 10), dot 1 at distance 10 with lateral 10 sits on the cone's edge
    // and wins; dot 3 at distance 20 is farther.
    ASSERT_EQ(MoveDotFocus(0, 0, -1, 1, 0), 0);
    EXPECT_EQ(Editing().ActiveDot, 1);
    ASSERT_EQ(SetDotFocus(0, 0, -1, 0), 0);
    MorphAt(0).Dots[1].Y[0] = 19.0f;
    MorphAt(0).Dots[1].X[0] = 20.0f;
    ASSERT_EQ(MoveDotFocus(0, 0, -1, 1, 0), 0);
    EXPECT_EQ(Editing().ActiveDot, 1);  // (20, 19) beats (30, 10)
    // Two steps at once: 1, then 3.
    ASSERT_EQ(SetDotFocus(0, 0, -1, 0), 0);
    MorphAt(0).Dots[2].X[0] = 0.0f;
    // With dot 2 moved to (0, 21), behind the start, the two steps go (10, 10) to (20, 19) to (30,
    // 10).
    ASSERT_EQ(MoveDotFocus(0, 0, -1, 2, 0), 0);
    EXPECT_EQ(Editing().ActiveDot, 3);
    // Repeat counts up to the int limits end as soon as nothing lies ahead, at once.
    for (const auto [dx, dy, to] : {std::array{INT_MAX, 0, 3}, std::array{INT_MIN, 0, 0},
                                    std::array{0, INT_MAX, 2}, std::array{0, INT_MIN, 0}}) {
        // From dot 3 nothing lies right, and left goes 3 to 1 to 0. Down from 0 reaches dot 2 at
        // (0, 21), and up from there returns to 0.
        ASSERT_EQ(MoveDotFocus(0, 0, -1, dx, dy), 0);
        EXPECT_EQ(Editing().ActiveDot, to) << dx << " " << dy;
    }
    // With no lines the step finds nothing and still returns 0.
    EXPECT_EQ(MoveLineFocus(0, 0, -1, INT_MAX, 0), 0);
}

TEST_F(EditingStateTest, DirectionalStepWalksStackedDotsInIndexOrder) {
    LayoutBuilder builder;
    builder.AddMorph();
    for (int i = 0; i < 6; ++i)
        builder.AddDot(i == 3 || i == 5 ? 50.0f : 300.0f, i == 3 || i == 5 ? 50.0f : 300.0f);
    Open(builder.Build());
    struct Step {
        int from;
        int dx;
        int dy;
        int to;
    };
    // Forward steps from 3 reach the stacked 5 before the farther dots, and backward steps from 5
    // reach 3. Up from 3 finds nothing above, so 3 stays active.
    const Step steps[] = {{3, 1, 0, 5}, {3, 0, 1, 5}, {5, -1, 0, 3}, {5, 0, -1, 3}, {3, 0, -1, 3}};
    for (const Step& step : steps) {
        ASSERT_EQ(SetDotFocus(0, 0, -1, step.from), 0);
        ASSERT_EQ(MoveDotFocus(0, 0, -1, step.dx, step.dy), 0);
        EXPECT_EQ(Editing().ActiveDot, step.to) << step.from << " " << step.dx << " " << step.dy;
    }
}

TEST_F(EditingStateTest, DirectionalStepFromAnUnfocusedPictureStartsAtTheOrigin) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(-1.0f, 0.5f).AddDot(5, 5);
    builder.CurrentOptions().DotBorder[0] = 4;
    Open(builder.Build());
    // With no focus the step starts at the origin: dot 0 at (-1, 0.5) is 1 to the left with
    // lateral 0.5, inside the cone.
    ASSERT_EQ(MoveDotFocus(0, 0, -1, -1, 0), 0);
    EXPECT_EQ(Editing().FocusPicture, (PictureRef{0, 0, -1}));
    EXPECT_EQ(Editing().ActiveDot, 0);
    Editing().FocusPicture = PictureRef{};
    ASSERT_EQ(MoveDotFocus(0, 0, -1, 0, -1), 0);  // nothing has y < 0 within the cone
    EXPECT_EQ(Editing().ActiveDot, -1);
    // The picture is entered even when the step finds nothing.
    EXPECT_EQ(Editing().FocusPicture, (PictureRef{0, 0, -1}));
}

TEST_F(EditingStateTest, PruneDropsIndicesThatNameNothing) {
    Open(LayoutBuilder().AddMorph().AddDot(1, 1).AddDot(2, 2).AddDot(3, 3).AddLine(0, 2).Build());
    ASSERT_EQ(SelectAllDots(0, 1, -1), 0);
    ASSERT_EQ(SetDotFocus(0, 1, -1, 2), 0);
    ASSERT_EQ(SetDotHover(0, 0, -1, 2), 0);
    ASSERT_EQ(SetLineFocus(0, 1, -1, 0), 0);
    ASSERT_EQ(SetLineHover(0, 1, -1, 0), 0);
    MorphAt(0).Dots.pop_back();
    MorphAt(0).Lines.clear();
    PruneEditingState();
    EXPECT_EQ(Editing().DotSelection, (std::set<int>{0, 1}));
    EXPECT_EQ(Editing().ActiveDot, -1);
    EXPECT_EQ(Editing().HoverDot.index, -1);
    EXPECT_EQ(Editing().ActiveLine, -1);
    EXPECT_EQ(Editing().HoverLine.index, -1);
    // With no morphs, the focus picture fails the check and its selections go with it.
    Engine().CurrentLayout->morphs.clear();
    PruneEditingState();
    EXPECT_TRUE(Editing().FocusPicture.IsNone());
    EXPECT_TRUE(Editing().DotSelection.empty());
}

TEST_F(EditingStateTest, FocusOnAnotherLinkGroupEmptiesTheOldGroupsState) {
    Open(LayoutBuilder()
             .AddMorph()
             .AddDot(1, 1)
             .AddDot(2, 2)
             .AddLine(0, 1)
             .AddMorph()
             .AddDot(5, 5)
             .Build());
    ASSERT_EQ(SelectAllLines(0, 0, -1), 0);
    ASSERT_EQ(SetLineFocus(0, 0, -1, 0), 0);
    ASSERT_EQ(SelectDot(0, 1, -1, 1), 0);  // same group: the line state stays
    EXPECT_EQ(Editing().LineSelection, (std::set<int>{0}));
    ASSERT_EQ(SetDotFocus(1, 0, -1, 0), 0);  // another group: nothing of morph 0 stays
    EXPECT_TRUE(Editing().LineSelection.empty());
    EXPECT_EQ(Editing().ActiveLine, -1);
    EXPECT_TRUE(Editing().DotSelection.empty());
    EXPECT_EQ(Editing().ActiveDot, 0);
    // An undone selection in the pan tool keeps the dot state only within the group.
    ASSERT_EQ(SelectDot(0, 0, -1, 1), 0);
    // In the same group the pan tool takes none of the snapshot's selection, so {1} survives.
    ApplyDotSelectionSnapshot(0, 1, -1, 0, {0});
    EXPECT_EQ(Editing().DotSelection, (std::set<int>{1}));
    // A snapshot in morph 1's group empties the dot state and moves the focus there.
    ApplyDotSelectionSnapshot(1, 1, -1, 0, {0});
    EXPECT_TRUE(Editing().DotSelection.empty());
    EXPECT_EQ(Editing().FocusPicture, (PictureRef{1, 1, -1}));
}

}  // namespace
