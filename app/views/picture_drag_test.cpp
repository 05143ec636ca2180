/*
 * Tests PictureDrag against DotEngine, a fake whose dots, selections and focus the tests set
 * directly and whose calls are recorded as strings. The fixture installs the fake through
 * ScopedEngineApi and places the content's origin at client (100, 200), so at(x, y) turns view
 * coordinates into client points. The table tests check, for each tool and key combination, the
 * mode after the press, the exact engine calls and whether the mouse is captured. The other tests
 * run press, move and captureLost in sequence and compare the recorded calls, which carry the
 * coordinates the drag computed. The expected numbers imply dots 0, 1 and 2 at view (10, 10), (50,
 * 50) and (90, 20).
 */
#include "app/views/picture_drag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "app/views/picture_test_engine.h"
#include "ui/commands/command_ids.h"

namespace {

// Visible starts at Origin, so any view point inside 300 x 200 counts as inside the picture.
constexpr QPoint Origin(100, 200);
const QRect Visible(100, 200, 300, 200);

class PictureDragTest : public ::testing::Test {
protected:
    // m_scope is declared after m_engine, so the fake exists before it is installed and outlives
    // the scope that removes it.
    PictureDragTest() : m_scope(m_engine) {}
    // A client point over view point (x, y).
    static QPoint at(int x, int y) { return Origin + QPoint(x, y); }
    DotEngine m_engine;
    ScopedEngineApi m_scope;
    PictureDrag m_drag{PictureRef{0, 0, -1}};
};

}  // namespace

TEST_F(PictureDragTest, PressTableOfTheDotTools) {
    struct Case {
        int tool;
        int keys;
        QPoint view;
        int mode;
        std::vector<std::string> calls;
    };
    using D = PictureDrag;
    const Case cases[] = {
        {ID_TOOLS_PAN, 0, {10, 10}, D::Pan, {}},
        {ID_TOOLS_ZOOM, 0, {10, 10}, D::None, {}},
        // Move dots: a dot drags, beside it pans, Ctrl only focuses, Alt adds on empty picture.
        {ID_TOOLS_MOVEDOTS, 0, {11, 9}, D::MoveDots, {"SetDotFocus 0"}},
        {ID_TOOLS_MOVEDOTS, 0, {30, 30}, D::Pan, {"SetDotFocus -1"}},
        {ID_TOOLS_MOVEDOTS, D::Ctrl, {50, 50}, D::None, {"SetDotFocus 1"}},
        {ID_TOOLS_MOVEDOTS, D::Alt, {30, 30}, D::None, {"AddDot 30,30"}},
        {ID_TOOLS_MOVEDOTS, D::Alt, {50, 50}, D::None, {}},
        // Select dots: empty picture starts a band; a dot selects and drags the selection.
        {ID_TOOLS_SELECTDOTS, 0, {30, 30}, D::DotBand, {"SetDotFocus -1"}},
        {ID_TOOLS_SELECTDOTS,
         0,
         {50, 50},
         D::MoveDots,
         {"SetDotFocus 1", "ClearDotSelection", "SelectDot 1"}},
        {ID_TOOLS_SELECTDOTS, D::Shift, {50, 50}, D::MoveDots, {"SetDotFocus 1", "SelectDot 1"}},
        {ID_TOOLS_SELECTDOTS, D::Alt, {30, 30}, D::None, {"AddDot 30,30"}},
        // Add dots: only on empty picture.
        {ID_TOOLS_ADDDOTS, 0, {30, 31}, D::None, {"AddDot 30,31"}},
        {ID_TOOLS_ADDDOTS, 0, {10, 10}, D::None, {}},
    };
    for (const Case& c : cases) {
        m_engine.calls.clear();
        m_engine.selection.clear();
        // Each case starts from three dots, no selection and a fresh PictureDrag, so no case leaks
        // into the next.
        m_engine.dots.resize(3);
        PictureDrag drag(PictureRef{0, 0, -1});
        const PictureDrag::Reply reply =
            drag.press(at(c.view.x(), c.view.y()), Origin, Visible, c.tool, c.keys);
        EXPECT_EQ(drag.mode(), c.mode) << c.tool << " keys " << c.keys;
        EXPECT_EQ(m_engine.calls, c.calls) << c.tool << " keys " << c.keys;
        // Capture is expected exactly when a drag starts; zoom clicks and Alt adds reply without
        // it.
        EXPECT_EQ(reply.capture, c.mode != D::None) << c.tool << " keys " << c.keys;
        if (c.tool == ID_TOOLS_ZOOM) {
            // With no keys held, the zoom tool doubles.
            EXPECT_EQ(reply.zoomFactor, 2.0);
        }
    }
}

TEST_F(PictureDragTest, PressOutsideThePictureIsIgnored) {
    // (50, 50) lies left of Visible's x of 100, so nothing starts and the engine is not called.
    EXPECT_FALSE(m_drag.press(QPoint(50, 50), Origin, Visible, ID_TOOLS_PAN, 0).capture);
    EXPECT_EQ(m_drag.mode(), PictureDrag::None);
    EXPECT_TRUE(m_engine.calls.empty());
}

TEST_F(PictureDragTest, SingleMoveKeepsTheGrabOffsetAndShiftLocksAnAxis) {
    // The press at (12, 8) grabs dot 0 at an offset of (-2, 2), so the move to (22, 18) puts it at
    // (20, 20).
    m_drag.press(at(12, 8), Origin, Visible, ID_TOOLS_MOVEDOTS, 0);
    m_engine.calls.clear();
    m_drag.move(at(22, 18), Origin);
    m_drag.move(at(22, 18), Origin);  // same point: nothing
    EXPECT_EQ(m_engine.calls, std::vector<std::string>{"MoveDot 0 20,20"});
    m_drag.captureLost(Origin);
    EXPECT_EQ(m_engine.calls.back(), "EndEdit");
    EXPECT_FALSE(m_drag.dragging());

    // Under Shift, the travel (3, 20) keeps x at 50, and then (30, 2) keeps y at 50.
    m_drag.press(at(50, 50), Origin, Visible, ID_TOOLS_MOVEDOTS, PictureDrag::Shift);
    m_engine.calls.clear();
    m_drag.move(at(53, 70), Origin);  // mostly vertical: x stays
    m_drag.move(at(80, 52), Origin);  // mostly horizontal: y stays
    EXPECT_EQ(m_engine.calls, (std::vector<std::string>{"MoveDot 1 50,70", "MoveDot 1 80,50"}));
}

TEST_F(PictureDragTest, GroupMoveDragsTheSelectionAndCtrlDropsTheClickedDot) {
    m_engine.selection = {0, 1, 2};
    // Ctrl drops the clicked dot 1 from {0, 1, 2}, yet dots 0 and 2 still move as a group.
    m_drag.press(at(50, 50), Origin, Visible, ID_TOOLS_SELECTDOTS, PictureDrag::Ctrl);
    EXPECT_EQ(m_drag.mode(), PictureDrag::MoveDots);
    EXPECT_TRUE(m_drag.flags() & PictureDrag::FollowOn);
    m_engine.calls.clear();
    m_drag.move(at(55, 45), Origin);
    // A move by (5, -5) takes the dots at (10, 10) and (90, 20) to (15, 5) and (95, 15).
    EXPECT_EQ(m_engine.calls, std::vector<std::string>{"MoveDots 0 15,5 2 95,15"});
    m_drag.captureLost(Origin);
    EXPECT_EQ(m_engine.calls.back(), "EndEdit");
}

TEST_F(PictureDragTest, GroupMoveEndsCleanlyWhenTheSelectionChangesUnderIt) {
    m_engine.selection = {0, 1};
    m_drag.press(at(50, 50), Origin, Visible, ID_TOOLS_SELECTDOTS, 0);
    m_drag.move(at(52, 50), Origin);
    // An undo during the drag takes a dot out of the selection.
    m_engine.selection = {1};
    m_engine.calls.clear();
    m_drag.move(at(60, 50), Origin);
    // This move finds one selected dot instead of two, so it only ends the edit and moves nothing.
    EXPECT_EQ(m_engine.calls, std::vector<std::string>{"EndEdit"});
    EXPECT_FALSE(m_drag.dragging());
    m_drag.move(at(70, 50), Origin);
    // Once the drag has ended, further moves make no engine calls.
    EXPECT_EQ(m_engine.calls.size(), 1u);
}

TEST_F(PictureDragTest, BandSelectsAddsOrTogglesOnRelease) {
    struct Case {
        int keys;
        const char* call;
    };
    const Case cases[] = {{0, "SelectDotsInRect 20,25 41x31"},
                          {PictureDrag::Shift, "AddDotsInRect 20,25 41x31"},
                          {PictureDrag::Ctrl, "ToggleDotsInRect 20,25 41x31"}};
    for (const Case& c : cases) {
        PictureDrag drag(PictureRef{0, 0, -1});
        // Dragging from (60, 55) up and to the left to (20, 25) spans 41 x 31, with both corners
        // included.
        drag.press(at(60, 55), Origin, Visible, ID_TOOLS_SELECTDOTS, c.keys);
        ASSERT_EQ(drag.mode(), PictureDrag::DotBand);
        const PictureDrag::Reply reply = drag.move(at(20, 25), Origin);
        // The old band was the single press point, so the union that is repainted equals the new
        // band.
        EXPECT_EQ(reply.update, QRect(at(20, 25), QSize(41, 31)));
        drag.captureLost(Origin);
        // The engine call carries view coordinates, so Origin drops out of the numbers.
        EXPECT_EQ(m_engine.calls.back(), c.call);
    }
}

TEST_F(PictureDragTest, PanScrollsByTheMouseTravel) {
    m_drag.press(at(100, 100), Origin, Visible, ID_TOOLS_PAN, 0);
    // Each reply scrolls by the travel since the previous point, in the opposite direction.
    EXPECT_EQ(m_drag.move(at(90, 110), Origin).scrollBy, QPoint(10, -10));
    EXPECT_EQ(m_drag.move(at(85, 110), Origin).scrollBy, QPoint(5, 0));
}

TEST_F(PictureDragTest, PressTableOfTheLineTools) {
    struct Case {
        int tool;
        int keys;
        QPoint view;
        int mode;
        std::vector<std::string> calls;
    };
    using D = PictureDrag;
    const Case cases[] = {
        // Move lines: a line drags, beside it pans, Ctrl only focuses, Alt draws from a dot.
        {ID_TOOLS_MOVELINES, 0, {30, 30}, D::MoveLines, {"SetLineFocus 0"}},
        {ID_TOOLS_MOVELINES, 0, {20, 80}, D::Pan, {"SetLineFocus -1"}},
        {ID_TOOLS_MOVELINES, D::Ctrl, {30, 30}, D::None, {"SetLineFocus 0"}},
        {ID_TOOLS_MOVELINES,
         D::Alt,
         {50, 50},
         D::DrawLine,
         {"SetLineFocus -1", "SetLineHover -1", "SetDotFocus 1"}},
        // Select lines: empty picture starts a band; a line selects and drags the selection.
        {ID_TOOLS_SELECTLINES, 0, {20, 80}, D::LineBand, {"SetLineFocus -1"}},
        {ID_TOOLS_SELECTLINES,
         0,
         {30, 30},
         D::MoveLines,
         {"SetLineFocus 0", "ClearLineSelection", "SelectLine 0"}},
        {ID_TOOLS_SELECTLINES,
         D::Shift,
         {70, 35},
         D::MoveLines,
         {"SetLineFocus 1", "SelectLine 1"}},
        {ID_TOOLS_SELECTLINES,
         D::Alt,
         {20, 80},
         D::DrawLine,
         {"SetLineFocus -1", "SetLineHover -1", "SetDotFocus -1"}},
        // Connect dots needs a dot to start from; a free line starts anywhere.
        {ID_TOOLS_CONNECTDOTS, 0, {20, 80}, D::None, {"SetLineFocus -1", "SetDotFocus -1"}},
        {ID_TOOLS_CONNECTDOTS, 0, {10, 10}, D::ConnectDots, {"SetLineFocus -1", "SetDotFocus 0"}},
        {ID_TOOLS_DRAWLINES, 0, {20, 80}, D::DrawLine, {"SetLineFocus -1", "SetDotFocus -1"}},
    };
    for (const Case& c : cases) {
        m_engine.calls.clear();
        m_engine.lineSelection.clear();
        PictureDrag drag(PictureRef{0, 0, -1});
        const PictureDrag::Reply reply =
            drag.press(at(c.view.x(), c.view.y()), Origin, Visible, c.tool, c.keys);
        EXPECT_EQ(drag.mode(), c.mode) << c.tool << " keys " << c.keys;
        EXPECT_EQ(m_engine.calls, c.calls) << c.tool << " keys " << c.keys;
        EXPECT_EQ(reply.capture, c.mode != D::None) << c.tool << " keys " << c.keys;
    }
}

TEST_F(PictureDragTest, SingleLineMoveCarriesBothEndsAndShiftLocksAnAxis) {
    m_drag.press(at(30, 30), Origin, Visible, ID_TOOLS_MOVELINES, 0);
    m_engine.calls.clear();
    m_drag.move(at(40, 32), Origin);
    // A move by (10, 2) takes the dots at (10, 10) and (50, 50) to (20, 12) and (60, 52).
    EXPECT_EQ(m_engine.calls, std::vector<std::string>{"MoveLine 0 0 20,12 1 60,52"});
    m_drag.captureLost(Origin);
    EXPECT_EQ(m_engine.calls.back(), "EndEdit");

    // Under Shift, the travel (3, 20) from the press keeps x, so both ends move by (0, 20).
    m_drag.press(at(30, 30), Origin, Visible, ID_TOOLS_MOVELINES, PictureDrag::Shift);
    m_engine.calls.clear();
    m_drag.move(at(33, 50), Origin);  // mostly vertical: x stays
    EXPECT_EQ(m_engine.calls, std::vector<std::string>{"MoveLine 0 0 10,30 1 50,70"});
    // Another line focused underneath (a callback, an undo): the drag ends, nothing moves.
    m_engine.focusLine = 1;
    m_engine.calls.clear();
    // The focused line no longer matches the one taken at the press, so this move only ends the
    // edit.
    m_drag.move(at(33, 60), Origin);
    EXPECT_EQ(m_engine.calls, std::vector<std::string>{"EndEdit"});
    EXPECT_FALSE(m_drag.dragging());
}

TEST_F(PictureDragTest, LineGroupMoveDragsTheEndDotsTakenAtThePress) {
    m_engine.lineSelection = {0, 1};
    m_drag.press(at(70, 35), Origin, Visible, ID_TOOLS_SELECTLINES, 0);
    ASSERT_EQ(m_drag.mode(), PictureDrag::MoveLines);
    m_engine.calls.clear();
    m_drag.move(at(75, 35), Origin);
    // The end dots 0, 1 and 2 of both lines all move by (5, 0).
    EXPECT_EQ(m_engine.calls, std::vector<std::string>{"MoveLines 2 0 15,10 1 55,50 2 95,20"});
    m_engine.lineSelection = {1};
    m_engine.calls.clear();
    // A smaller line selection ends the drag, with EndEdit as its only call.
    m_drag.move(at(80, 35), Origin);
    EXPECT_EQ(m_engine.calls, std::vector<std::string>{"EndEdit"});
    EXPECT_FALSE(m_drag.dragging());
}

TEST_F(PictureDragTest, LineBandSelectsAddsOrTogglesOnRelease) {
    const std::pair<int, const char*> cases[] = {
        {0, "SelectLinesInRect 20,25 41x31"},
        {PictureDrag::Shift, "AddLinesInRect 20,25 41x31"},
        {PictureDrag::Ctrl, "ToggleLinesInRect 20,25 41x31"}};
    for (const auto& [keys, call] : cases) {
        PictureDrag drag(PictureRef{0, 0, -1});
        drag.press(at(60, 55), Origin, Visible, ID_TOOLS_SELECTLINES, keys);
        ASSERT_EQ(drag.mode(), PictureDrag::LineBand);
        drag.move(at(20, 25), Origin);
        // The release applies the band with the keys that were held at the press.
        drag.captureLost(Origin);
        EXPECT_EQ(m_engine.calls.back(), call);
    }
}

TEST_F(PictureDragTest, ConnectDotsSnapsToTheNearestDotAndWaitsWhenReleasedOnItsStart) {
    // The press on dot 0 starts the line at the dot's own position.
    m_drag.press(at(10, 10), Origin, Visible, ID_TOOLS_CONNECTDOTS, 0);
    EXPECT_EQ(m_drag.lineStart(), at(10, 10));
    m_engine.calls.clear();
    // Far from every dot, the preview still ends at the nearest one.
    m_drag.move(at(40, 44), Origin);
    EXPECT_EQ(m_engine.calls, (std::vector<std::string>{"SetDotHover 1"}));
    EXPECT_TRUE(m_drag.showsLinePreview());
    // The end snaps to dot 1 at view (50, 50).
    EXPECT_EQ(m_drag.lineEnd(), at(50, 50));
    m_drag.captureLost(Origin);
    EXPECT_FALSE(m_drag.dragging());
    EXPECT_EQ(m_engine.calls, (std::vector<std::string>{"SetDotHover 1", "AddLine 0,1",
                                                        "SetDotFocus -1", "SetDotHover -1"}));

    // Released on the start dot: the line waits, follows the mouse, and the next click ends it.
    m_drag.press(at(10, 10), Origin, Visible, ID_TOOLS_CONNECTDOTS, 0);
    // Released on its start dot, the line waits and the reply keeps the capture.
    EXPECT_TRUE(m_drag.captureLost(Origin).capture);
    EXPECT_TRUE(m_drag.waitingForSecondClick());
    m_drag.move(at(88, 22), Origin);
    m_engine.calls.clear();
    // The last move snapped to dot 2, so the second press connects 0 to 2 before anything else.
    m_drag.press(at(88, 22), Origin, Visible, ID_TOOLS_CONNECTDOTS, 0);
    EXPECT_FALSE(m_drag.dragging());
    EXPECT_EQ(m_engine.calls.front(), "AddLine 0,2");
}

TEST_F(PictureDragTest, FreeLineClickedInPlaceWaitsAndMakesBothEndDots) {
    m_drag.press(at(20, 80), Origin, Visible, ID_TOOLS_DRAWLINES, 0);
    m_drag.move(at(21, 82), Origin);  // within two pixels: still a click
    m_drag.captureLost(Origin);
    ASSERT_TRUE(m_drag.waitingForSecondClick());
    // While the line waits, moves keep updating its free end.
    m_drag.move(at(30, 90), Origin);
    m_engine.calls.clear();
    m_drag.press(at(30, 90), Origin, Visible, ID_TOOLS_DRAWLINES, 0);
    EXPECT_FALSE(m_drag.dragging());
    // Both ends become new dots 3 and 4 after the three existing ones, and then the line joins
    // them.
    EXPECT_EQ(m_engine.calls,
              (std::vector<std::string>{"AddDotForLine 20,80", "AddDotForLine 30,90", "AddLine 3,4",
                                        "SetDotFocus -1", "SetDotHover -1"}));
}

TEST_F(PictureDragTest, LineFromADotLocksItsAxisAndWaitsWhenReleasedOnIt) {
    // The press hits dot 1 at (50, 50), so the line starts there.
    m_drag.press(at(50, 50), Origin, Visible, ID_TOOLS_DRAWLINES, PictureDrag::Shift);
    m_drag.move(at(60, 80), Origin);  // mostly vertical: x stays at the dot's
    EXPECT_EQ(m_drag.lineEnd(), at(50, 80));
    m_engine.calls.clear();
    m_drag.captureLost(Origin);
    // The free end becomes dot 3, and the line joins dot 1 to it.
    EXPECT_EQ(m_engine.calls[0], "AddDotForLine 50,80");
    EXPECT_EQ(m_engine.calls[1], "AddLine 1,3");

    PictureDrag onItself(PictureRef{0, 0, -1});
    onItself.press(at(10, 10), Origin, Visible, ID_TOOLS_DRAWLINES, 0);
    // The end stays on dot 0, so the release on the start dot waits.
    onItself.move(at(11, 11), Origin);
    onItself.captureLost(Origin);
    EXPECT_TRUE(onItself.waitingForSecondClick());
}

TEST_F(PictureDragTest, ScrollingDuringABandKeepsItsStartOnTheContent) {
    m_drag.press(at(60, 55), Origin, Visible, ID_TOOLS_SELECTDOTS, 0);
    // The view scrolled one line down: the press point moved up on the screen.
    m_drag.scrolledBy(QPoint(0, 5));
    m_drag.move(at(20, 25), Origin + QPoint(0, -5));
    m_drag.captureLost(Origin + QPoint(0, -5));
    // The start, now at client (160, 250), and the end at (120, 225) span 41 x 26; minus the
    // scrolled origin (100, 195), that is view (20, 30).
    EXPECT_EQ(m_engine.calls.back(), "SelectDotsInRect 20,30 41x26");
}
