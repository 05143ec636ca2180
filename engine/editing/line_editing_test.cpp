/*
 * Checks the line functions on small layouts: hit bands and segment tests, rectangle and single
 * selection, attribute setters, redraw areas, adding, moving and deleting lines, and focus steps.
 * Each test builds its morphs, dots and lines with LayoutBuilder and opens them through the
 * EditingTest fixture. It then calls the functions and compares their result codes, the morph's
 * Dots and Lines, the Editing() state, or the host calls the fixture records. Changing calls run
 * inside ExpectRoundTrip, and their outcome is checked after it returns.
 */
#include "engine/editing/line_editing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/editing/dot_editing.h"
#include "engine/editing/editing_state.h"
#include "engine/undo/undo_manager.h"
#include "tests/support/editing_fixture.h"

namespace {

using Calls = std::vector<std::string>;

class LineEditingTest : public EditingTest {
protected:
    // A horizontal line from view point (10, 10) to (30, 10) at zoom 100 %.
    void OpenHorizontalLine(int width) {
        LayoutBuilder builder;
        builder.AddMorph().AddDot(9.5f, 9.5f).AddDot(29.5f, 9.5f).AddLine(0, 1);
        builder.CurrentOptions().LineSize = width;
        Open(builder.Build());
    }
};

TEST_F(LineEditingTest, HitTestLineBand) {
    struct Case {
        int width;
        float x;
        float y;
        int hit;
    };
    // Each case reads as line width, point, and expected hit (0) or miss (-1). With width 1, (20,
    // 11) one pixel off the line still hits but (20, 12) misses. The pairs 13/13.5 at width 5 and
    // 12.2/12.3 at width 4 bracket the band's edge. x 9.9 and 31 fall just past the ends.
    const Case cases[] = {
        {1, 20, 11, 0}, {1, 20, 12, -1},    {1, 31, 10, -1}, {1, 10, 10, 0},    {1, 9.9f, 10, -1},
        {5, 20, 13, 0}, {5, 20, 13.5f, -1}, {4, 20, 12, 0},  {4, 20, 12.2f, 0}, {4, 20, 12.3f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " at " << c.x << "," << c.y);
        OpenHorizontalLine(c.width);
        EXPECT_EQ(HitTestLine(0, 0, -1, c.x, c.y), c.hit);
    }
    // Ends on one view point: only within k of it.
    OpenHorizontalLine(1);
    // Both stored ends become 9.5, which is drawn at view point 10, so the line shrinks to the
    // single point (10, 10).
    MorphAt(0).Dots[1].X[0] = 9.5f;
    EXPECT_EQ(HitTestLine(0, 0, -1, 11, 10), 0);
    // (11, 11) lies about 1.41 from that point, while (11, 10) at distance 1 still hits.
    EXPECT_EQ(HitTestLine(0, 0, -1, 11, 11), -1);
    EXPECT_EQ(HitTestLine(0, 3, -1, 10, 10), -1);
}

TEST_F(LineEditingTest, SegmentTests) {
    EXPECT_TRUE(SegmentsIntersect(0, 0, 10, 10, 0, 10, 10, 0));
    EXPECT_FALSE(SegmentsIntersect(0, 0, 10, 10, 20, 0, 30, 10));
    // A horizontal segment 1.5 pixels above a rectangle's top, spanning its width.
    EXPECT_TRUE(SegmentMeetsRect(-10, 8.5f, 30, 8.5f, 3, 0, 10, 20, 20));
    EXPECT_FALSE(SegmentMeetsRect(-10, 8.5f, 30, 8.5f, 1, 0, 10, 20, 20));
    // Exactly on the grown rectangle's top edge with both ends outside: not detected.
    EXPECT_FALSE(SegmentMeetsRect(-10, 9, 30, 9, 1, 0, 10, 20, 20));
    // This segment starts at (5, 15), inside the rectangle, so it meets it although it leaves far
    // past the corner.
    EXPECT_TRUE(SegmentMeetsRect(5, 15, 100, 100, 1, 0, 10, 20, 20));
}

TEST_F(LineEditingTest, RectangleSelectionFindsALongDiagonalThroughIt) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(0, 0).AddDot(200, 200).AddDot(300, 0).AddDot(310, 0);
    builder.AddLine(0, 1).AddLine(2, 3);
    Open(builder.Build());
    ASSERT_EQ(SelectLinesInRect(0, 0, -1, 90, 90, 20, 20), 0);
    EXPECT_EQ(Editing().LineSelection, (std::set<int>{0}));
    ASSERT_EQ(ToggleLinesInRect(0, 0, -1, 0, 0, 400, 5), 0);
    EXPECT_EQ(Editing().LineSelection, (std::set<int>{1}));
    ASSERT_EQ(AddLinesInRect(0, 0, -1, 0, 0, 400, 400), 0);
    EXPECT_EQ(Editing().LineSelection, (std::set<int>{0, 1}));
    ASSERT_EQ(DeselectLinesInRect(0, 0, -1, 305, 0, 2, 2), 0);
    EXPECT_EQ(Editing().LineSelection, (std::set<int>{0}));
    EXPECT_EQ(AreAllLinesSelected(0, 0, -1), 0);
    ASSERT_EQ(SelectAllLines(0, 1, -1), 0);
    EXPECT_EQ(AreAllLinesSelected(0, 1, -1), -1);
    EXPECT_EQ(IsLineSelected(0, 1, -1, 1), 1);
    int lines[2] = {};
    EXPECT_EQ(GetSelectedLines(lines), 0);
    EXPECT_EQ(lines[1], 1);
    ASSERT_EQ(ToggleLineSelection(0, 1, -1, 1), 0);
    ASSERT_EQ(DeselectLine(0, 1, -1, 0), 0);
    // Once both lines are deselected this gives 2, the code SelectLine also gives for index 2, one
    // past the two lines.
    EXPECT_EQ(GetSelectedLines(lines), 2);
    EXPECT_EQ(SelectLine(0, 1, -1, 2), 2);
}

TEST_F(LineEditingTest, AttributeSettersStoreTheirValueTable) {
    Open(LayoutBuilder().AddMorph().AddDot(1, 1).AddDot(9, 9).AddLine(0, 1).Build());
    struct Case {
        const char* what;
        std::function<int()> set;
        int Line::*field;
        int before;
        int expected;
    };
    const Case cases[] = {
        {"colour", [] { return SetLineColor(0, 0, 255, 0, 1); }, &Line::Color, -1, 0xFF0001},
        {"colour with a -1", [] { return SetLineColor(0, 0, -1, 0, 1); }, &Line::Color, 1, -1},
        {"next colour from auto", [] { return NextLineColor(0, 0); }, &Line::Color, -1, 0xFF0000},
        {"prev colour from other", [] { return PrevLineColor(0, 0); }, &Line::Color, 0x123,
         0xFFFFFF},
        {"opacity", [] { return SetLineOpacity(0, 0, -2); }, &Line::Opacity, 5, -1},
        {"size 6", [] { return SetLineSize(0, 0, 6); }, &Line::Size, 3, -1},
        {"size 5", [] { return SetLineSize(0, 0, 5); }, &Line::Size, -1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case first sets its field, so its result does not hang on the case before it.
        MorphAt(0).Lines[0].*c.field = c.before;
        ExpectRoundTrip(c.set);
        EXPECT_EQ(MorphAt(0).Lines[0].*c.field, c.expected);
    }
    EXPECT_EQ(SetLineSize(0, 1, 1), 2);
    int dot1 = 0, dot2 = 0, size = 0;
    EXPECT_EQ(GetLineDots(0, 0, &dot1, &dot2), 0);
    EXPECT_EQ(dot2, 1);
    EXPECT_EQ(GetLineSize(0, 0, &size), 0);
    EXPECT_EQ(size, 5);
}

TEST_F(LineEditingTest, ThinningFromAnAutomaticWidthRedrawsTheOldBand) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(50, 50).AddDot(60, 50).AddLine(0, 1);
    builder.CurrentOptions().LineSize = 5;
    builder.CurrentOptions().DotSize = 1;
    Open(builder.Build());
    // The old width of 5 sets the area even though the new line is 1 wide, and both sides 0 and 1
    // get the same rectangle. Vertically the 9-pixel squares around y 50 span 46..54, and growing
    // by 2 gives 44 and a height of 13.
    ASSERT_EQ(SetLineSize(0, 0, 1), 0);
    // End squares 9 wide from 46 to 64 horizontally, grown by (5 - 1 + 1) / 2 = 2.
    EXPECT_EQ(host.CallsStartingWith("InvalidatePictureRect"),
              (Calls{"InvalidatePictureRect(0,0,-1,44,44,23,13)",
                     "InvalidatePictureRect(0,1,-1,44,44,23,13)"}));
}

TEST_F(LineEditingTest, AddLineChecksAndUndo) {
    LayoutBuilder builder;
    builder.AddMorph();
    for (int i = 0; i < 6; ++i) builder.AddDot(10.0f * i, 5);
    builder.AddLine(2, 5);
    builder.AddMorph(MorphTypeLinked);
    for (int i = 0; i < 6; ++i) builder.AddDot(5, 10.0f * i);
    Open(builder.Build());
    // A dot to itself gives 7. The next call gives 7 because 5, 2 repeats the existing 2, 5 in
    // reverse order. Dot 9 does not exist, so that call gives 2.
    EXPECT_EQ(AddLineInGroup(1, 0, -1, 3, 3, 600), 7);
    EXPECT_EQ(AddLineInGroup(1, 0, -1, 5, 2, 600), 7);
    EXPECT_EQ(AddLineInGroup(1, 0, -1, 9, 2, 600), 2);
    EXPECT_EQ(GetUndoCount(), 0);
    host.editMode = ToInt(EditMode::EditModeLines);
    ASSERT_EQ(SetLineFocus(1, 0, -1, 0), 0);
    // Morph 1 is linked, so the new line lands in morph 0's Lines and morph 1 keeps none.
    ExpectRoundTrip([] { return AddLine(1, 0, -1, 1, 4); });
    EXPECT_EQ(MorphAt(0).Lines.size(), 2u);
    EXPECT_TRUE(MorphAt(1).Lines.empty());
    EXPECT_EQ(Editing().ActiveLine, 1);
    PerformUndo(0);
    EXPECT_EQ(Editing().ActiveLine, -1);  // the selection command recorded no active line
}

TEST_F(LineEditingTest, NewEndDotsAndTheirLineAreOneStep) {
    Open(LayoutBuilder().AddMorph().AddDot(10, 10).Build());
    ExpectRoundTrip([] {
        // The new dot becomes index 1 beside the existing dot 0, so AddLine joins the two.
        if (AddDotForLine(0, 0, -1, 50.5f, 50.5f) != 0) return -1;
        return AddLine(0, 0, -1, 0, 1);
    });
    EXPECT_EQ(MorphAt(0).Dots.size(), 2u);
    EXPECT_EQ(MorphAt(0).Lines.size(), 1u);
}

TEST_F(LineEditingTest, MovesCarryTheEndDots) {
    Open(LayoutBuilder()
             .AddMorph()
             .AddDot(10, 10)
             .AddDot(20, 10)
             .AddDot(20, 30)
             .AddLine(0, 1)
             .AddLine(1, 2)
             .Build());
    const int ends[] = {0, 1};
    const float xs[] = {15.5f, 25.5f};
    const float ys[] = {40.5f, 40.5f};
    // Only side 1 moves. View 25.5 is stored as 25, as 9.5 was drawn at 10 above, and side 0 keeps
    // 20.
    ExpectRoundTrip([&] { return MoveLine(0, 1, -1, 0, ends, xs, ys); });
    EXPECT_FLOAT_EQ(MorphAt(0).Dots[1].X[1], 25.0f);
    EXPECT_FLOAT_EQ(MorphAt(0).Dots[1].X[0], 20.0f);
    const int lines[] = {0, 1};
    int size = 0;
    EXPECT_EQ(GetDotsOfLines(0, 2, lines, &size, nullptr), 3);
    ASSERT_EQ(size, 3);
    int dots[3] = {};
    ASSERT_EQ(GetDotsOfLines(0, 2, lines, &size, dots), 0);
    const float mx[] = {1.5f, 2.5f, 3.5f};
    // The same array serves as both xs and ys, so dot 2 goes to view (3.5, 3.5), stored as 3.
    ExpectRoundTrip([&] { return MoveLines(0, 0, -1, 2, lines, 3, dots, mx, mx); });
    EXPECT_FLOAT_EQ(MorphAt(0).Dots[2].Y[0], 3.0f);
    const int badLines[] = {0, 2};
    EXPECT_EQ(MoveLines(0, 0, -1, 2, badLines, 3, dots, mx, mx), 2);
    const int badDots[] = {0, 3};
    EXPECT_EQ(MoveLine(0, 0, -1, 0, badDots, xs, ys), 2);
    EXPECT_EQ(MoveLine(0, 0, -1, 2, ends, xs, ys), 2);
    EXPECT_EQ(GetDotsOfLines(0, 2, badLines, &size, dots), 2);
}

TEST_F(LineEditingTest, GetDotsOfLinesIsAscendingAndDistinct) {
    LayoutBuilder builder;
    builder.AddMorph();
    for (int i = 0; i < 8; ++i) builder.AddDot(10.0f * i, 5);
    builder.AddLine(0, 3).AddLine(1, 4).AddLine(4, 7);
    Open(builder.Build());
    const int lines[] = {2, 1};
    int size = 2;
    int dots[3] = {};
    EXPECT_EQ(GetDotsOfLines(0, 2, lines, &size, dots), 3);
    EXPECT_EQ(size, 3);
    size = -1;  // no room, not a huge buffer
    EXPECT_EQ(GetDotsOfLines(0, 2, lines, &size, dots), 3);
    // The failed call above set size to 3, so this call fits.
    EXPECT_EQ(GetDotsOfLines(0, 2, lines, &size, dots), 0);
    EXPECT_EQ(dots[0], 1);
    EXPECT_EQ(dots[1], 4);
    EXPECT_EQ(dots[2], 7);
}

TEST_F(LineEditingTest, DeleteLinesKeepsTheOthersInOrder) {
    LayoutBuilder builder;
    builder.AddMorph();
    for (int i = 0; i < 6; ++i) builder.AddDot(10.0f * i, 5);
    for (int i = 0; i < 5; ++i) builder.AddLine(i, i + 1);
    Open(builder.Build());
    // The chain 0-1 through 4-5 loses 3-4 and 1-2, whatever the order of the list. The rest keep
    // their order: 0-1, 2-3, 4-5.
    const int lines[] = {3, 1};
    ExpectRoundTrip([&] { return DeleteLines(0, 0, -1, 2, lines); });
    ASSERT_EQ(MorphAt(0).Lines.size(), 3u);
    EXPECT_EQ(MorphAt(0).Lines[1].Dot1, 2);
    EXPECT_EQ(MorphAt(0).Lines[2].Dot1, 4);
}

TEST_F(LineEditingTest, DeleteLineUpdatesTheSelection) {
    LayoutBuilder builder;
    builder.AddMorph();
    for (int i = 0; i < 6; ++i) builder.AddDot(10.0f * i, 5);
    for (int i = 0; i < 5; ++i) builder.AddLine(i, i + 1);
    Open(builder.Build());
    for (int line : {0, 2, 4}) ASSERT_EQ(SelectLine(0, 0, -1, line), 0);
    ASSERT_EQ(SetLineHover(0, 1, -1, 3), 0);
    ExpectRoundTrip([] { return DeleteLine(0, 0, -1, 2); });
    PerformUndo(0);
    ClearLineSelection();
    for (int line : {0, 2, 4}) ASSERT_EQ(SelectLine(0, 0, -1, line), 0);
    ASSERT_EQ(DeleteLine(0, 0, -1, 2), 0);
    EXPECT_EQ(Editing().LineSelection, (std::set<int>{0, 3}));
    // Four lines remain, numbered 0..3.
    EXPECT_EQ(DeleteLine(0, 0, -1, 4), 2);
}

TEST_F(LineEditingTest, FocusStepUsesLineMidpoints) {
    Open(LayoutBuilder()
             .AddMorph()
             .AddDot(0, 0)
             .AddDot(20, 0)
             .AddDot(30, 0)
             .AddDot(50, 0)
             .AddDot(100, 0)
             .AddDot(110, 0)
             .AddLine(0, 1)
             .AddLine(4, 5)
             .AddLine(2, 3)
             .Build());
    ASSERT_EQ(MoveLineFocus(0, 0, -1, 1, 0), 0);  // from (0, 0): the nearest midpoint ahead
    EXPECT_EQ(Editing().ActiveLine, 0);
    ASSERT_EQ(MoveLineFocus(0, 0, -1, 1, 0), 0);
    EXPECT_EQ(Editing().ActiveLine, 2);
    ASSERT_EQ(MoveLineFocus(0, 0, -1, -1, 0), 0);
    EXPECT_EQ(Editing().ActiveLine, 0);
    int m = 0, s = 0, l = 0, line = 0;
    GetLineFocus(&m, &s, &l, &line);
    EXPECT_EQ(line, 0);
}

}  // namespace
