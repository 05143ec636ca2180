/*
 * Tests for placing, picking, selecting, moving, changing and deleting the dots of a morph. Each
 * test builds a small layout with LayoutBuilder, opens it through the EditingTest fixture, calls
 * the dot API and then checks several things: the layout's dot, line and key frame fields, the
 * editing state, the host calls recorded for redraws, and the undo list. Most changes run inside
 * ExpectRoundTrip. Some tests then call EndEdit to close the open undo group before counting undo
 * steps with GetUndoCount. Results are compared as EngineResult codes: 0 for success, 2 for an
 * index that names nothing, and 4 without a layout.
 */
#include "engine/editing/dot_editing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/editing/editing_state.h"
#include "engine/editing/line_editing.h"
#include "engine/undo/undo_manager.h"
#include "tests/support/editing_fixture.h"

namespace {

using Calls = std::vector<std::string>;

// Adds nothing to EditingTest; through TEST_F it gives these tests their own suite name.
class DotEditingTest : public EditingTest {};

// Each row places a point just inside or just outside a dot's square. At zoom 100 and size 5, (12,
// 8) lies in the squares of both dot 0 and dot 1 and reports 0, so the lower index wins an
// overlap. (13, 10) is too far from dot 0 but close enough to dot 1. (14, 10) misses both.
TEST_F(DotEditingTest, HitTestDotAtSeveralZoomsBordersAndSizes) {
    struct Case {
        float zoom;
        int border;
        int size;
        float x;
        float y;
        int hit;
    };
    // One dot at picture (10, 10); dot 1 overlaps it at (11, 10).
    const Case cases[] = {
        {100, 0, 5, 10, 10, 0},  {100, 0, 5, 12, 8, 0},   {100, 0, 5, 13, 10, 1},
        {100, 0, 5, 14, 10, -1}, {100, 0, 1, 10, 10, 0},  {100, 0, 1, 10.5f, 10, -1},
        {200, 10, 5, 31, 31, 0}, {200, 10, 5, 29, 33, 0}, {200, 10, 5, 28, 31, -1},
        {50, 3, 9, 8, 12, 0},    {50, 3, 9, 4, 8, 0},     {50, 3, 9, 3, 8, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << "% border " << c.border << " size " << c.size
                                        << " at " << c.x << "," << c.y);
        // The layout is rebuilt for every row because size, zoom and border must be set before
        // Build.
        LayoutBuilder builder;
        builder.AddMorph().AddDot(10, 10).AddDot(11, 10);
        builder.CurrentOptions().DotSize = c.size;
        builder.CurrentMorph().Pictures[0].Zoom = c.zoom;
        builder.CurrentMorph().Pictures[0].ZoomedBorder = c.border;
        Open(builder.Build());
        EXPECT_EQ(HitTestDot(0, 0, -1, c.x, c.y), c.hit);
    }
    // Side 2 and location 1234 name no picture, so the hit test finds nothing rather than failing.
    EXPECT_EQ(HitTestDot(0, 2, -1, 10, 10), -1);
    EXPECT_EQ(HitTestDot(0, -1, 1234, 10, 10), -1);
}

// (20.5, 10.5) is equally far from both dots and picks dot 0. At (21, 500), dot 1 is nearer by x
// alone. The second morph has no dots, so the result is -1.
TEST_F(DotEditingTest, FindNearestDotPrefersTheLowerIndexOnTies) {
    Open(LayoutBuilder().AddMorph().AddDot(10, 10).AddDot(30, 10).AddMorph().Build());
    EXPECT_EQ(FindNearestDot(0, 0, -1, 20.5f, 10.5f), 0);
    EXPECT_EQ(FindNearestDot(0, 0, -1, 21.0f, 500.0f), 1);
    EXPECT_EQ(FindNearestDot(1, 0, -1, 0, 0), -1);
}

// Each row writes a starting value straight into the dot, runs the setter and compares the stored
// field. Packed colours mask each component to a byte, so 256 stores 0, and any -1 component
// stores -1. Stepping from a colour outside the cycle goes to red. Out-of-range opacity, style 11
// and an even size all store -1. Styles wrap between 0 and 10 in both directions, and automatic
// (-1) steps to 0 going forward and 10 going back.
TEST_F(DotEditingTest, AttributeSettersStoreTheirValueTable) {
    Open(LayoutBuilder().AddMorph().AddDot(10, 10).Build());
    struct Case {
        const char* what;
        std::function<int()> set;
        int Dot::*field;
        int before;
        int expected;
    };
    const Case cases[] = {
        {"colour with a -1", [] { return SetDotColor(0, 0, 255, -1, 0); }, &Dot::Color, 5, -1},
        {"colour low bytes", [] { return SetDotColor(0, 0, 256, 0, 0); }, &Dot::Color, 5, 0},
        {"colour", [] { return SetDotColor(0, 0, 1, 2, 3); }, &Dot::Color, -1, 0x010203},
        {"next colour from white", [] { return NextDotColor(0, 0); }, &Dot::Color, 0xFFFFFF, 0},
        {"next colour from other", [] { return NextDotColor(0, 0); }, &Dot::Color, 0x123456,
         0xFF0000},
        {"next colour from auto", [] { return NextDotColor(0, 0); }, &Dot::Color, -1, 0xFF0000},
        {"prev colour from black", [] { return PrevDotColor(0, 0); }, &Dot::Color, 0, 0xFFFFFF},
        {"prev colour from auto", [] { return PrevDotColor(0, 0); }, &Dot::Color, -1, 0xFFFFFF},
        {"opacity", [] { return SetDotOpacity(0, 0, 255); }, &Dot::Opacity, -1, 255},
        {"opacity out of range", [] { return SetDotOpacity(0, 0, 256); }, &Dot::Opacity, 3, -1},
        {"style", [] { return SetDotStyle(0, 0, 11); }, &Dot::Style, 3, -1},
        {"next style from 10", [] { return NextDotStyle(0, 0); }, &Dot::Style, 10, 0},
        {"next style from auto", [] { return NextDotStyle(0, 0); }, &Dot::Style, -1, 0},
        {"prev style from 0", [] { return PrevDotStyle(0, 0); }, &Dot::Style, 0, 10},
        {"prev style from auto", [] { return PrevDotStyle(0, 0); }, &Dot::Style, -1, 10},
        {"even size", [] { return SetDotSize(0, 0, 4); }, &Dot::Size, 3, -1},
        {"size", [] { return SetDotSize(0, 0, 9); }, &Dot::Size, -1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Writing through the member pointer bypasses undo, so each row starts from its own known
        // value.
        MorphAt(0).Dots[0].*c.field = c.before;
        ExpectRoundTrip(c.set);
        EXPECT_EQ(MorphAt(0).Dots[0].*c.field, c.expected);
    }
    // Dot 1 and morph 1 do not exist in this layout, so both calls report 2.
    EXPECT_EQ(SetDotColor(0, 1, 0, 0, 0), 2);
    EXPECT_EQ(SetDotColor(1, 0, 0, 0, 0), 2);
}

// Setting a colour on the linked morph writes the dot of morph 0, the link head. The linked
// morph's own field stays -1, and GetDotColor reads back through the head.
TEST_F(DotEditingTest, AttributesLiveOnTheLinkHead) {
    Open(LayoutBuilder().AddMorph().AddDot(1, 1).AddMorph(MorphTypeLinked).AddDot(2, 2).Build());
    ExpectRoundTrip([] { return SetDotColor(1, 0, 0, 0, 255); });
    EXPECT_EQ(MorphAt(0).Dots[0].Color, 0x0000FF);
    EXPECT_EQ(MorphAt(1).Dots[0].Color, -1);
    int r = 0, g = 0, b = 0;
    EXPECT_EQ(GetDotColor(1, 0, &r, &g, &b), 0);
    EXPECT_EQ(b, 255);
}

// Three steps on the same attribute, while the group stays open, become a single undo step ending
// at 0xFFFF00. Undoing it goes back to the value before the first step.
TEST_F(DotEditingTest, ChangesOfOneAttributeMergeWhileTheGroupIsOpen) {
    Open(LayoutBuilder().AddMorph().AddDot(1, 1).Build());
    ASSERT_EQ(NextDotColor(0, 0), 0);
    ASSERT_EQ(NextDotColor(0, 0), 0);
    ASSERT_EQ(NextDotColor(0, 0), 0);
    EndEdit();
    EXPECT_EQ(GetUndoCount(), 1);
    EXPECT_EQ(MorphAt(0).Dots[0].Color, 0xFFFF00);
    PerformUndo(0);
    EXPECT_EQ(MorphAt(0).Dots[0].Color, -1);
}

// The dot's automatic size comes from the options (9). Shrinking it must invalidate the old,
// larger square, once for each side of the picture.
TEST_F(DotEditingTest, ShrinkingFromAnAutomaticSizeRedrawsTheOldSquare) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(50, 50);
    builder.CurrentOptions().DotSize = 9;
    Open(builder.Build());
    ASSERT_EQ(SetDotSize(0, 0, 1), 0);
    // The old square was 9 + 8 wide around (50, 50): 46 - 4 .. 54 + 4.
    EXPECT_EQ(host.CallsStartingWith("InvalidatePictureRect"),
              (Calls{"InvalidatePictureRect(0,0,-1,42,42,17,17)",
                     "InvalidatePictureRect(0,1,-1,42,42,17,17)"}));
}

TEST_F(DotEditingTest, MoveDotsShiftsTheGroupBackInside) {
    Open(LayoutBuilder().AddMorph().AddDot(10, 10).AddDot(20, 10).AddDot(30, 30).Build());
    // Picture coordinates -3.495 and 4.505 (left is -0.495): both shift by +3.
    const int dots[] = {0, 1};
    const float xs[] = {-3.0f, 5.0f};
    const float ys[] = {10.5f, 20.5f};
    ExpectRoundTrip([&] { return MoveDots(0, 0, -1, 2, dots, xs, ys); });
    EXPECT_FLOAT_EQ(MorphAt(0).Dots[0].X[0], -0.495f);
    EXPECT_FLOAT_EQ(MorphAt(0).Dots[1].X[0], 7.505f);
    // The view's y of 20.5 is stored as the picture's 20, the same half-unit offset seen in the x
    // values.
    EXPECT_FLOAT_EQ(MorphAt(0).Dots[1].Y[0], 20.0f);
    ExpectRoundTrip([] { return MoveDot(0, 0, -1, 1, -3.0f, 10.5f); });
    EXPECT_FLOAT_EQ(MorphAt(0).Dots[1].X[0], -0.495f);  // clamped by itself
}

// Ten moves of the hovered dot, with highlight ticks in between, make a drag. Moving clears the
// hover. The moves collapse into one UndoDotsMove group holding one move command and one selection
// snapshot. The final x is 10.5 + 10 in view coordinates, which is 20 in the picture.
TEST_F(DotEditingTest, ADragIsOneStepOfOneCommandPerDot) {
    Open(LayoutBuilder().AddMorph().AddDot(10, 10).AddDot(40, 40).Build());
    ASSERT_EQ(SetDotHover(0, 0, -1, 0), 0);
    for (int i = 1; i <= 10; ++i) {
        ASSERT_EQ(MoveDot(0, 0, -1, 0, 10.5f + i, 10.5f), 0);
        TickFocusHighlight();
    }
    EXPECT_EQ(Editing().HoverDot.index, -1);
    EndEdit();
    EXPECT_EQ(GetUndoCount(), 1);
    ASSERT_EQ(UndoManager().undoList.size(), 1u);
    const auto* group = dynamic_cast<const UndoGroup*>(UndoManager().undoList[0].get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->type, UndoDotsMove);
    EXPECT_EQ(group->undoList.size(), 2u);  // one move and one selection snapshot
    EXPECT_FLOAT_EQ(MorphAt(0).Dots[0].X[0], 20.0f);
    PerformUndo(0);
    EXPECT_FLOAT_EQ(MorphAt(0).Dots[0].X[0], 10.0f);
}

// Every call here has at least one bad index, a bad side or a bad location. Each must answer 2
// before touching anything, so the layout, the undo list and the selection all stay as they were.
TEST_F(DotEditingTest, IndexChecksAnswerBeforeAnythingChanges) {
    Open(LayoutBuilder().AddMorph().AddDot(10, 10).AddDot(20, 20).AddLine(0, 1).Build());
    ASSERT_EQ(SelectAllDots(0, 0, -1), 0);
    const Layout before(Current());
    const int bad[] = {0, 2};
    const int negative[] = {-1};
    const float xs[] = {1, 2};
    EXPECT_EQ(MoveDots(0, 0, -1, 2, bad, xs, xs), 2);
    EXPECT_EQ(DeleteDots(0, 0, -1, 2, bad), 2);
    EXPECT_EQ(DeleteDots(0, 0, -1, 1, negative), 2);
    EXPECT_EQ(SetDotPositions(0, 0, -1, 2, bad, xs, xs, true), 2);
    EXPECT_EQ(MoveDot(0, 0, -1, 2, 1, 1), 2);
    EXPECT_EQ(DeleteDot(0, 1, -1, 5), 2);
    EXPECT_EQ(MoveDots(0, 5, -1, 1, negative, xs, xs), 2);
    EXPECT_EQ(AddDot(0, -1, 5000, 1, 1), 2);
    EXPECT_EQ(InterpolateKeyFrameDots(0, -1, -1, -1, -1, 1, bad), 2);
    EXPECT_TRUE(LayoutsDeepEqual(before, Current()));
    EXPECT_EQ(GetUndoCount(), 0);
    EXPECT_EQ(Editing().DotSelection, (std::set<int>{0, 1}));
    // Once the layout is dropped, a call with valid indices reports 4 instead of 2.
    Engine().CurrentLayout.reset();
    EXPECT_EQ(MoveDot(0, 0, -1, 0, 1, 1), 4);
    EXPECT_EQ(InterpolateKeyFrameDot(0, 0, -1, -1, -1, 0), 2);  // location -1 first
}

// Morph 0 has key frames at 2500 and 7500, and one at 4000 on side 1. Morph 1 is linked to it and
// has its own key frame at 5000. Adding a dot in the 2500 frame gives both morphs a new dot and
// every key frame a new key dot. The new key dot's view x of 100.5 is stored as 100.
TEST_F(DotEditingTest, AddingAKeyFrameDotReachesTheWholeLinkGroup) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(10, 10).AddKeyFrame(2500).AddKeyDot(10, 10).AddKeyFrame(7500);
    builder.AddKeyDot(12, 12).AddKeyFrame(4000, 1).AddKeyDot(9, 9);
    builder.AddMorph(MorphTypeLinked).AddDot(20, 20).AddKeyFrame(5000).AddKeyDot(20, 20);
    Open(builder.Build());
    ASSERT_EQ(SelectDot(0, -1, 7500, 0), 0);
    ExpectRoundTrip([] { return AddDot(0, -1, 2500, 100.5f, 50.5f); });
    for (int i = 0; i < 2; ++i) EXPECT_EQ(MorphAt(i).Dots.size(), 2u);
    EXPECT_FLOAT_EQ(MorphAt(0).FindKeyFrame(-1, 2500)->KeyDots[1].X, 100.0f);
    EXPECT_EQ(MorphAt(0).FindKeyFrame(0 + 1, 4000)->KeyDots.size(), 2u);
    EXPECT_EQ(MorphAt(1).FindKeyFrame(-1, 5000)->KeyDots.size(), 2u);
}

// Side 0's bitmap is 100 by 100 and side 1's is 200 by 50. The expected values on side 1 match
// scaling pixel centres: (10 + 0.5) * 2 - 0.5 = 20.5 for x and (10 + 0.5) * 0.5 - 0.5 = 4.75 for
// y.
TEST_F(DotEditingTest, APictureDotIsPlacedProportionallyOnTheOtherSide) {
    Open(LayoutBuilder().AddMorph().AddBitmap(0, 100, 100).AddBitmap(1, 200, 50).Build());
    ASSERT_EQ(SelectAllDots(0, 0, -1), 0);
    ExpectRoundTrip([] {
        const int result = AddDot(0, 0, -1, 10.5f, 10.5f);
        // The new dot is the focus picture's active dot.
        EXPECT_EQ(Editing().ActiveDot, 0);
        return result;
    });
    const Dot& dot = MorphAt(0).Dots[0];
    EXPECT_FLOAT_EQ(dot.X[0], 10.0f);
    EXPECT_FLOAT_EQ(dot.X[1], 20.5f);
    EXPECT_FLOAT_EQ(dot.Y[1], 4.75f);
}

// Six dots with lines (1,2), (3,4) and (0,5). Deleting dot 2 removes line (1,2), and every higher
// dot index drops by one. So (3,4) becomes (2,3) and (0,5) becomes (0,4). The hover on side 1 and
// the line focus are set as well, so the round trip also covers them.
TEST_F(DotEditingTest, DeleteDotRenumbersLinesAndTheSelection) {
    LayoutBuilder builder;
    builder.AddMorph();
    for (int i = 0; i < 6; ++i) builder.AddDot(10.0f * i, 5);
    builder.AddLine(1, 2).AddLine(3, 4).AddLine(0, 5);
    Open(builder.Build());
    ASSERT_EQ(SelectDot(0, 0, -1, 1), 0);
    ASSERT_EQ(SelectDot(0, 0, -1, 2), 0);
    ASSERT_EQ(SelectDot(0, 0, -1, 4), 0);
    ASSERT_EQ(SetLineFocus(0, 0, -1, 2), 0);
    ASSERT_EQ(SetDotHover(0, 1, -1, 5), 0);
    ExpectRoundTrip([] { return DeleteDot(0, 0, -1, 2); });
    const std::vector<Line>& lines = MorphAt(0).Lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Dot1, 2);
    EXPECT_EQ(lines[0].Dot2, 3);
    EXPECT_EQ(lines[1].Dot2, 4);
    // After the undo the same deletion is repeated without ExpectRoundTrip, so the editing state
    // can be checked: selection {1, 2, 4} loses 2 and renumbers 4 to 3.
    PerformUndo(0);
    ClearDotSelection();
    for (int dot : {1, 2, 4}) ASSERT_EQ(SelectDot(0, 0, -1, dot), 0);
    ASSERT_EQ(SetLineFocus(0, 0, -1, 2), 0);
    ASSERT_EQ(DeleteDot(0, 0, -1, 2), 0);
    EXPECT_EQ(Editing().DotSelection, (std::set<int>{1, 3}));
    EXPECT_EQ(Editing().ActiveLine, 1);  // line (0, 5) moved down with the deleted line gone
}

// The deletion goes through linked morph 1 with dot 5 named twice. It removes two distinct dots
// from both morphs and from the key frame, which drops from 8 key dots to 6. On the head's lines,
// (6,2) goes with dot 2, and (7,1) becomes (5,1).
TEST_F(DotEditingTest, DeleteDotsRecordsLinesAsTheyWere) {
    LayoutBuilder builder;
    builder.AddMorph();
    for (int i = 0; i < 8; ++i) builder.AddDot(10.0f * i, 5);
    builder.AddLine(6, 2).AddLine(7, 1);
    builder.AddMorph(MorphTypeLinked);
    for (int i = 0; i < 8; ++i) builder.AddDot(5, 10.0f * i);
    builder.AddKeyFrame(5000);
    for (int i = 0; i < 8; ++i) builder.AddKeyDot(5, 10.0f * i);
    Open(builder.Build());
    const int dots[] = {5, 2, 5};
    ExpectRoundTrip([&] { return DeleteDots(1, 0, -1, 3, dots); });
    ASSERT_EQ(MorphAt(0).Lines.size(), 1u);
    EXPECT_EQ(MorphAt(0).Lines[0].Dot1, 5);
    EXPECT_EQ(MorphAt(0).Lines[0].Dot2, 1);
    EXPECT_EQ(MorphAt(1).FindKeyFrame(-1, 5000)->KeyDots.size(), 6u);
}

// Dot 0 lies at 0 on one side and 100 on the other. With start and end -1, interpolation puts its
// key dot in frame 5000 at 50, halfway between. The key dot's x is then reset to 3 so the group
// call has something to move again.
TEST_F(DotEditingTest, InterpolateMovesAKeyFrameDotBetweenItsNeighbours) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(0, 0, 100, 100).AddDot(10, 10, 10, 10);
    builder.AddKeyFrame(5000).AddKeyDot(3, 3).AddKeyDot(10, 10);
    Open(builder.Build());
    ExpectRoundTrip([] { return InterpolateKeyFrameDot(0, -1, 5000, -1, -1, 0); });
    EXPECT_FLOAT_EQ(MorphAt(0).FindKeyFrame(-1, 5000)->KeyDots[0].X, 50.0f);
    const int dots[] = {0, 1};
    MorphAt(0).FindKeyFrame(-1, 5000)->KeyDots[0].X = 3.0f;
    ExpectRoundTrip([&] { return InterpolateKeyFrameDots(0, -1, 5000, -1, -1, 2, dots); });
    EXPECT_FLOAT_EQ(MorphAt(0).FindKeyFrame(-1, 5000)->KeyDots[0].Y, 50.0f);
    EXPECT_EQ(InterpolateKeyFrameDot(0, -1, 5000, 2500, -1, 0), 2);  // no key frame at 2500
}

// The toggle over x 90..120 adds dot 2 and the toggle over 0..15 removes dot 0. The deselect over
// 0..30 then removes dot 1.
TEST_F(DotEditingTest, SelectionOperationsAndQueries) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(10, 10).AddDot(20, 10).AddDot(100, 100).AddKeyFrame(5000);
    builder.AddKeyDot(10, 10).AddKeyDot(20, 10).AddKeyDot(100, 100);
    Open(builder.Build());
    ASSERT_EQ(SelectDotsInRect(0, 0, -1, 12, 0, 8, 20), 0);  // squares of 0 and 1 meet it
    EXPECT_EQ(Editing().DotSelection, (std::set<int>{0, 1}));
    ASSERT_EQ(ToggleDotsInRect(0, 0, -1, 90, 0, 30, 200), 0);
    ASSERT_EQ(ToggleDotsInRect(0, 0, -1, 0, 0, 15, 15), 0);
    EXPECT_EQ(Editing().DotSelection, (std::set<int>{1, 2}));
    ASSERT_EQ(DeselectDotsInRect(0, 0, -1, 0, 0, 30, 30), 0);
    EXPECT_EQ(Editing().DotSelection, (std::set<int>{2}));
    EXPECT_EQ(IsDotSelected(0, 0, -1, 2), 1);
    // The selection belongs to side 0, so the same dot index asked about on side 1 is not
    // selected.
    EXPECT_EQ(IsDotSelected(0, 1, -1, 2), 0);
    ASSERT_EQ(AddDotsInRect(0, -1, 5000, 0, 0, 30, 30), 0);  // another picture: starts afresh
    EXPECT_EQ(Editing().DotSelection, (std::set<int>{0, 1}));
    EXPECT_EQ(AreAllDotsSelected(0, -1, 5000), 0);
    ASSERT_EQ(SelectAllDots(0, -1, 5000), 0);
    // AreAllDotsSelected reports -1 for yes and 0 for no.
    EXPECT_EQ(AreAllDotsSelected(0, -1, 5000), -1);
    int m = 0, s = 0, l = 0;
    EXPECT_EQ(GetDotSelectionCount(&m, &s, &l), 3);
    EXPECT_EQ(l, 5000);
    int selected[3] = {};
    // GetSelectedDots answers 0 when it fills the array and 2 when the selection is empty.
    EXPECT_EQ(GetSelectedDots(selected), 0);
    EXPECT_EQ(selected[2], 2);
    ClearDotSelection();
    EXPECT_EQ(GetSelectedDots(selected), 2);
    ASSERT_EQ(ToggleDotSelection(0, 0, -1, 1), 0);
    ASSERT_EQ(ToggleDotSelection(0, 0, -1, 1), 0);
    EXPECT_TRUE(Editing().DotSelection.empty());
    // Only dots 0 to 2 exist, so index 3 is rejected with 2.
    EXPECT_EQ(SelectDot(0, 0, -1, 3), 2);
    Current().morphs[0]->Dots.clear();
    Current().morphs[0]->FindKeyFrame(-1, 5000)->KeyDots.clear();
    ASSERT_EQ(SelectAllDots(0, 0, -1), 0);
    EXPECT_EQ(AreAllDotsSelected(0, 0, -1), -1);  // no dots at all
}

// Setting the hover also starts the highlight at phase 1. Moving the focus to dot 1 on side 1
// first redraws the new focus dot at (40, 40) on both sides, then the old hover dot at (10, 10),
// and clears the hover.
TEST_F(DotEditingTest, HoverAndFocusRedrawOldAndNew) {
    Open(LayoutBuilder().AddMorph().AddDot(10, 10).AddDot(40, 40).Build());
    ASSERT_EQ(SetDotHover(0, 0, -1, 0), 0);
    EXPECT_EQ(Editing().HighlightPhase, 1);
    host.Clear();
    ASSERT_EQ(SetDotFocus(0, 1, -1, 1), 0);
    EXPECT_EQ(host.calls, (Calls{"InvalidatePictureRect(0,0,-1,34,34,13,13)",
                                 "InvalidatePictureRect(0,1,-1,34,34,13,13)",
                                 "InvalidatePictureRect(0,0,-1,4,4,13,13)",
                                 "InvalidatePictureRect(0,1,-1,4,4,13,13)"}));
    EXPECT_EQ(Editing().HoverDot.index, -1);
    int m = 0, s = 0, l = 0, d = 0;
    GetDotFocus(&m, &s, &l, &d);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(d, 1);
    // Focusing with all -1 drops the active dot but keeps the last focus picture.
    ASSERT_EQ(SetDotFocus(-1, -1, -1, -1), 0);
    EXPECT_EQ(Editing().ActiveDot, -1);
    EXPECT_EQ(Editing().FocusPicture, (PictureRef{0, 1, -1}));
    float x = 0, y = 0;
    EXPECT_EQ(GetDotViewPosition(0, 1, -1, 1, &x, &y), 0);
    // Picture x 40 is reported at view x 40.5.
    EXPECT_FLOAT_EQ(x, 40.5f);
    EXPECT_EQ(GetDotCount(0), 2);
    EXPECT_EQ(GetDotCount(1), -1);
}

// The same undo of a selection snapshot behaves differently by edit mode. In dot selection mode
// the undo restores both selected dots. In pan and zoom mode, a redo and then an undo leave the
// selection empty.
TEST_F(DotEditingTest, UndoOfASelectionSnapshotFollowsTheEditMode) {
    Open(LayoutBuilder().AddMorph().AddDot(10, 10).AddDot(40, 40).Build());
    const int dots[] = {0, 1};
    host.editMode = ToInt(EditMode::EditModeSelectDots);
    ASSERT_EQ(SelectAllDots(0, 0, -1), 0);
    ASSERT_EQ(DeleteDots(0, 0, -1, 2, dots), 0);
    PerformUndo(0);
    EXPECT_EQ(Editing().DotSelection, (std::set<int>{0, 1}));
    host.editMode = ToInt(EditMode::EditModePanZoom);
    PerformRedo(0);
    PerformUndo(0);
    EXPECT_TRUE(Editing().DotSelection.empty());  // pruned by the redo, kept by the undo
}

}  // namespace

namespace {

// The dot added through the linked morph also exists in head morph 0, which is why the hover can
// name morph 0's dot 1. Undoing the addition must clear the active dot and the hover and drop
// index 1 from the selection. Deleting the remaining dot empties the selection and refreshes both
// sides of morph 1 before two further views.
TEST_F(DotEditingTest, StructuralChangesLeaveNoIndexBehind) {
    Open(
        LayoutBuilder().AddMorph().AddDot(10, 10).AddMorph(MorphTypeLinked).AddDot(20, 20).Build());
    ASSERT_EQ(SelectDot(1, 1, -1, 0), 0);
    ASSERT_EQ(AddDot(1, 1, -1, 50.5f, 50.5f), 0);
    ASSERT_EQ(SelectDot(1, 1, -1, 1), 0);
    ASSERT_EQ(SetDotHover(0, 0, -1, 1), 0);
    EXPECT_EQ(Editing().ActiveDot, 1);
    PerformUndo(0);  // the added dot goes: nothing may name it any more
    EXPECT_EQ(Editing().ActiveDot, -1);
    EXPECT_EQ(Editing().HoverDot.index, -1);
    EXPECT_EQ(Editing().DotSelection, (std::set<int>{0}));
    host.Clear();
    ASSERT_EQ(DeleteDot(1, 1, -1, 0), 0);
    EXPECT_TRUE(Editing().DotSelection.empty());
    EXPECT_EQ(host.CallsStartingWith("RefreshViews"),
              (Calls{"RefreshViews(1,0,-1,-1)", "RefreshViews(1,1,-1,-1)", "RefreshViews(3,0,0,0)",
                     "RefreshViews(2,0,0,0)"}));  // the timeline shows key frames at start
    EXPECT_TRUE(LayoutInvariantsHold(Current()));
}

}  // namespace
