/*
 * Drives the picture-tool functions against a DotEngine with its three dots and two lines, and
 * checks, case by case, the return value and the exact sequence of logged engine calls. The cursor
 * test needs no engine and checks ChoosePictureCursor alone.
 */
#include "app/views/picture_tools.h"

#include <gtest/gtest.h>

#include "app/views/picture_drag.h"
#include "app/views/picture_test_engine.h"
#include "ui/commands/command_ids.h"

namespace {

class PictureToolsTest : public ::testing::Test {
protected:
    // m_engine is declared before m_scope, so it is built before the scope receives it and is
    // destroyed after the scope goes.
    PictureToolsTest() : m_scope(m_engine) {}
    DotEngine m_engine;
    ScopedEngineApi m_scope;
    // The picture passed as ref to every call; the fake ignores these picture arguments.
    const PictureRef m_ref{0, 0, -1};
};

}  // namespace

TEST_F(PictureToolsTest, HoverPicksWhatTheToolWorksOn) {
    struct Case {
        int tool;
        QPointF at;
        bool inside;
        bool hovered;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {ID_TOOLS_MOVEDOTS, {50, 50}, true, true, {"SetDotHover 1"}},
        {ID_TOOLS_SELECTDOTS, {30, 60}, true, false, {"SetDotHover -1"}},
        {ID_TOOLS_CONNECTDOTS, {10, 10}, true, true, {"SetDotHover 0"}},
        {ID_TOOLS_DRAWLINES, {90, 20}, true, true, {"SetDotHover 2"}},
        {ID_TOOLS_MOVELINES, {30, 30}, true, true, {"SetLineHover 0"}},
        {ID_TOOLS_SELECTLINES, {30, 60}, true, false, {"SetLineHover -1"}},
        {ID_TOOLS_PAN, {50, 50}, true, false, {}},
        {ID_TOOLS_ZOOM, {50, 50}, true, false, {}},
        {ID_TOOLS_ADDDOTS, {50, 50}, true, false, {}},
        {ID_TOOLS_MOVEDOTS, {50, 50}, false, false, {"SetDotHover -1", "SetLineHover -1"}},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that each expected list covers only that call.
        m_engine.calls.clear();
        EXPECT_EQ(HoverPictureAt(m_ref, c.tool, c.at, c.inside), c.hovered) << c.tool;
        EXPECT_EQ(m_engine.calls, c.calls) << c.tool;
    }
    m_engine.calls.clear();
    LeavePicture(m_ref);
    EXPECT_EQ(m_engine.calls, (std::vector<std::string>{"SetDotHover -1", "SetLineHover -1"}));
}

TEST_F(PictureToolsTest, RightPressFocusesOrSelectsWhatIsUnderTheMouse) {
    struct Case {
        int tool;
        QPointF at;
        std::set<int> selected;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {ID_TOOLS_MOVEDOTS, {50, 50}, {}, {"SetDotFocus 1"}},
        {ID_TOOLS_SELECTDOTS, {50, 50}, {0}, {"SetDotFocus 1", "ClearDotSelection", "SelectDot 1"}},
        {ID_TOOLS_SELECTDOTS, {50, 50}, {1, 2}, {"SetDotFocus 1"}},
        {ID_TOOLS_SELECTDOTS, {30, 60}, {1}, {"SetDotFocus -1", "ClearDotSelection"}},
        {ID_TOOLS_MOVELINES, {70, 35}, {}, {"SetLineFocus 1"}},
        {ID_TOOLS_SELECTLINES,
         {70, 35},
         {0},
         {"SetLineFocus 1", "ClearLineSelection", "SelectLine 1"}},
        {ID_TOOLS_SELECTLINES, {30, 60}, {0}, {"SetLineFocus -1", "ClearLineSelection"}},
        {ID_TOOLS_ADDDOTS, {50, 50}, {}, {}},
    };
    for (const Case& c : cases) {
        m_engine.calls.clear();
        m_engine.selection = c.selected;
        // Both sets get the same ids because each case uses only one of them.
        m_engine.lineSelection = c.selected;
        EXPECT_EQ(RightPressPicture(m_ref, c.tool, c.at), 0.0);
        EXPECT_EQ(m_engine.calls, c.calls) << c.tool;
    }
    // The zoom tool alone returns a nonzero factor.
    EXPECT_EQ(RightPressPicture(m_ref, ID_TOOLS_ZOOM, {50, 50}), 0.5);
}

TEST_F(PictureToolsTest, ArrowKeysMoveOrStepTheFocusByTool) {
    struct Case {
        int tool;
        bool ctrl;
        bool shift;
        std::string call;
    };
    const Case cases[] = {
        {ID_TOOLS_MOVEDOTS, false, false, "MoveDot 1 51,50"},
        {ID_TOOLS_MOVEDOTS, false, true, "MoveDot 1 60,50"},
        {ID_TOOLS_MOVEDOTS, true, false, "MoveDotFocus 1,0"},
        {ID_TOOLS_SELECTDOTS, false, false, "MoveDotFocus 1,0"},
        {ID_TOOLS_SELECTDOTS, true, true, "MoveDots 0 20,10 2 100,20"},
        {ID_TOOLS_MOVELINES, false, false, "MoveLine 1 1 51,50 2 91,20"},
        {ID_TOOLS_MOVELINES, true, false, "MoveLineFocus 1,0"},
        {ID_TOOLS_SELECTLINES, false, true, "MoveLineFocus 10,0"},
        {ID_TOOLS_SELECTLINES, true, false, "MoveLines 1 0 11,10 1 51,50"},
    };
    for (const Case& c : cases) {
        // Reset because MoveDot and MoveDots change stored positions, which would shift the next
        // case's expectations.
        m_engine.dots = {{10, 10}, {50, 50}, {90, 20}};
        m_engine.calls.clear();
        m_engine.focusDot = 1;
        m_engine.focusLine = 1;
        m_engine.selection = {0, 2};
        m_engine.lineSelection = {0};
        EXPECT_TRUE(ArrowKeyPicture(m_ref, c.tool, 1, 0, c.ctrl, c.shift));
        // Exactly one call is expected, since the focus and selection reads are not logged.
        ASSERT_EQ(m_engine.calls.size(), 1u) << c.tool;
        EXPECT_EQ(m_engine.calls[0], c.call) << c.tool << " ctrl " << c.ctrl;
    }
    m_engine.calls.clear();
    // Tools without arrow handling return false and touch nothing.
    EXPECT_FALSE(ArrowKeyPicture(m_ref, ID_TOOLS_PAN, 1, 0, false, false));
    EXPECT_FALSE(ArrowKeyPicture(m_ref, ID_TOOLS_ADDDOTS, 0, 1, true, false));
    EXPECT_TRUE(m_engine.calls.empty());
}

TEST(PictureCursorChoice, ByToolKeysHoverAndDrag) {
    using C = PictureCursor;
    using D = PictureDrag;
    struct Case {
        int tool, mode, keys;
        bool dot, line;
        C cursor;
    };
    // A LineBand drag with Ctrl still shows Remove, because only pan and move drags override the
    // tool; Shift with Ctrl gives Add; a hovered dot does not count for the line-selecting tool.
    const Case cases[] = {
        {ID_TOOLS_PAN, D::None, 0, false, false, C::Pan},
        {ID_TOOLS_MOVEDOTS, D::Pan, 0, false, false, C::Pan},
        {ID_TOOLS_ZOOM, D::None, 0, false, false, C::ZoomIn},
        {ID_TOOLS_ZOOM, D::None, D::Ctrl, false, false, C::ZoomOut},
        {ID_TOOLS_SELECTDOTS, D::None, 0, false, false, C::Select},
        {ID_TOOLS_SELECTDOTS, D::None, 0, true, false, C::Arrow},
        {ID_TOOLS_SELECTDOTS, D::None, D::Shift, false, false, C::Add},
        {ID_TOOLS_SELECTDOTS, D::None, D::Ctrl, false, false, C::Remove},
        {ID_TOOLS_SELECTDOTS, D::None, D::Shift | D::Ctrl, false, false, C::Add},
        {ID_TOOLS_SELECTLINES, D::None, 0, false, true, C::Arrow},
        {ID_TOOLS_SELECTLINES, D::None, 0, true, false, C::Select},
        {ID_TOOLS_SELECTLINES, D::LineBand, D::Ctrl, false, false, C::Remove},
        {ID_TOOLS_SELECTDOTS, D::MoveDots, 0, true, false, C::Hidden},
        {ID_TOOLS_MOVELINES, D::MoveLines, 0, false, true, C::Hidden},
        {ID_TOOLS_MOVEDOTS, D::None, 0, true, false, C::Arrow},
        {ID_TOOLS_DRAWLINES, D::DrawLine, 0, false, false, C::Arrow},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChoosePictureCursor(c.tool, c.mode, c.keys, c.dot, c.line), c.cursor)
            << c.tool << " mode " << c.mode << " keys " << c.keys;
    }
}
