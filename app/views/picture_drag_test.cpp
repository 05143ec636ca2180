#include "app/views/picture_drag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "app/bridge/fake_engine_api.h"

namespace {

// Dots at view positions, a selection and a focus, with every editing call recorded.
class DotEngine : public FakeEngineApi {
public:
    std::vector<QPointF> dots{{10, 10}, {50, 50}, {90, 20}};
    std::set<int> selection;
    PictureRef focus{0, 0, -1};
    int focusDot = -1;

    int HitTestDot(int, int, int, float x, float y) override {
        for (size_t i = 0; i < dots.size(); ++i)
            if (std::abs(dots[i].x() - x) <= 3 && std::abs(dots[i].y() - y) <= 3)
                return static_cast<int>(i);
        return -1;
    }
    int AddDot(int, int, int, float x, float y) override {
        calls.push_back(Text("AddDot", x, y));
        dots.emplace_back(x, y);
        return 0;
    }
    int GetDotViewPosition(int, int, int, int dot, float* x, float* y) override {
        if (dot < 0 || dot >= static_cast<int>(dots.size())) return 2;
        *x = static_cast<float>(dots[static_cast<size_t>(dot)].x());
        *y = static_cast<float>(dots[static_cast<size_t>(dot)].y());
        return 0;
    }
    int SetDotFocus(int, int, int, int dot) override {
        calls.push_back("SetDotFocus " + std::to_string(dot));
        focusDot = dot;
        return 0;
    }
    void GetDotFocus(int* morph, int* side, int* location, int* dot) override {
        *morph = focus.morph;
        *side = focus.side;
        *location = focus.location;
        *dot = focusDot;
    }
    int SelectDot(int, int, int, int dot) override {
        calls.push_back("SelectDot " + std::to_string(dot));
        selection.insert(dot);
        return 0;
    }
    int DeselectDot(int, int, int, int dot) override {
        calls.push_back("DeselectDot " + std::to_string(dot));
        selection.erase(dot);
        return 0;
    }
    void ClearDotSelection() override {
        calls.push_back("ClearDotSelection");
        selection.clear();
    }
    int IsDotSelected(int, int, int, int dot) override { return selection.count(dot) ? 1 : 0; }
    int GetDotSelectionCount(int* morph, int* side, int* location) override {
        *morph = focus.morph;
        *side = focus.side;
        *location = focus.location;
        return static_cast<int>(selection.size());
    }
    int GetSelectedDots(int* out) override {
        if (selection.empty()) return 2;
        std::copy(selection.begin(), selection.end(), out);
        return 0;
    }
    int MoveDot(int, int, int, int dot, float x, float y) override {
        calls.push_back(Text("MoveDot " + std::to_string(dot), x, y));
        dots[static_cast<size_t>(dot)] = QPointF(x, y);
        return 0;
    }
    int MoveDots(int, int, int, int count, const int* moved, const float* xs,
                 const float* ys) override {
        std::string text = "MoveDots";
        for (int i = 0; i < count; ++i) {
            text += Text(" " + std::to_string(moved[i]), xs[i], ys[i]);
            dots[static_cast<size_t>(moved[i])] = QPointF(xs[i], ys[i]);
        }
        calls.push_back(text);
        return 0;
    }
    int SelectDotsInRect(int, int, int, float x, float y, float w, float h) override {
        calls.push_back(Rect("SelectDotsInRect", x, y, w, h));
        return 0;
    }
    int AddDotsInRect(int, int, int, float x, float y, float w, float h) override {
        calls.push_back(Rect("AddDotsInRect", x, y, w, h));
        return 0;
    }
    int ToggleDotsInRect(int, int, int, float x, float y, float w, float h) override {
        calls.push_back(Rect("ToggleDotsInRect", x, y, w, h));
        return 0;
    }

private:
    static std::string Text(const std::string& name, float x, float y) {
        std::ostringstream out;
        out << name << " " << x << "," << y;
        return out.str();
    }
    static std::string Rect(const std::string& name, float x, float y, float w, float h) {
        std::ostringstream out;
        out << name << " " << x << "," << y << " " << w << "x" << h;
        return out.str();
    }
};

constexpr QPoint Origin(100, 200);
const QRect Visible(100, 200, 300, 200);

class PictureDragTest : public ::testing::Test {
protected:
    PictureDragTest() : m_scope(m_engine) {}
    // A client point over view point (x, y).
    static QPoint At(int x, int y) { return Origin + QPoint(x, y); }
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
        {1134, 0, {10, 10}, D::Pan, {}},
        {1135, 0, {10, 10}, D::None, {}},
        // Move dots: a dot drags, beside it pans, Ctrl only focuses, Alt adds on empty picture.
        {1136, 0, {11, 9}, D::MoveDots, {"SetDotFocus 0"}},
        {1136, 0, {30, 30}, D::Pan, {"SetDotFocus -1"}},
        {1136, D::Ctrl, {50, 50}, D::None, {"SetDotFocus 1"}},
        {1136, D::Alt, {30, 30}, D::None, {"AddDot 30,30"}},
        {1136, D::Alt, {50, 50}, D::None, {}},
        // Select dots: empty picture starts a band; a dot selects and drags the selection.
        {1137, 0, {30, 30}, D::DotBand, {"SetDotFocus -1"}},
        {1137, 0, {50, 50}, D::MoveDots, {"SetDotFocus 1", "ClearDotSelection", "SelectDot 1"}},
        {1137, D::Shift, {50, 50}, D::MoveDots, {"SetDotFocus 1", "SelectDot 1"}},
        {1137, D::Alt, {30, 30}, D::None, {"AddDot 30,30"}},
        // Add dots: only on empty picture.
        {1138, 0, {30, 31}, D::None, {"AddDot 30,31"}},
        {1138, 0, {10, 10}, D::None, {}},
    };
    for (const Case& c : cases) {
        m_engine.calls.clear();
        m_engine.selection.clear();
        m_engine.dots.resize(3);
        PictureDrag drag(PictureRef{0, 0, -1});
        const PictureDrag::Reply reply =
            drag.Press(At(c.view.x(), c.view.y()), Origin, Visible, c.tool, c.keys);
        EXPECT_EQ(drag.mode(), c.mode) << c.tool << " keys " << c.keys;
        EXPECT_EQ(m_engine.calls, c.calls) << c.tool << " keys " << c.keys;
        EXPECT_EQ(reply.capture, c.mode != D::None) << c.tool << " keys " << c.keys;
        if (c.tool == 1135) {
            EXPECT_EQ(reply.zoomFactor, 2.0);
        }
    }
}

TEST_F(PictureDragTest, PressOutsideThePictureIsIgnored) {
    EXPECT_FALSE(m_drag.Press(QPoint(50, 50), Origin, Visible, 1134, 0).capture);
    EXPECT_EQ(m_drag.mode(), PictureDrag::None);
    EXPECT_TRUE(m_engine.calls.empty());
}

TEST_F(PictureDragTest, SingleMoveKeepsTheGrabOffsetAndShiftLocksAnAxis) {
    m_drag.Press(At(12, 8), Origin, Visible, 1136, 0);
    m_engine.calls.clear();
    m_drag.Move(At(22, 18), Origin);
    m_drag.Move(At(22, 18), Origin);  // same point: nothing
    EXPECT_EQ(m_engine.calls, std::vector<std::string>{"MoveDot 0 20,20"});
    m_drag.CaptureLost(Origin);
    EXPECT_EQ(m_engine.calls.back(), "EndEdit");
    EXPECT_FALSE(m_drag.dragging());

    m_drag.Press(At(50, 50), Origin, Visible, 1136, PictureDrag::Shift);
    m_engine.calls.clear();
    m_drag.Move(At(53, 70), Origin);  // mostly vertical: x stays
    m_drag.Move(At(80, 52), Origin);  // mostly horizontal: y stays
    EXPECT_EQ(m_engine.calls, (std::vector<std::string>{"MoveDot 1 50,70", "MoveDot 1 80,50"}));
}

TEST_F(PictureDragTest, GroupMoveDragsTheSelectionAndCtrlDropsTheClickedDot) {
    m_engine.selection = {0, 1, 2};
    m_drag.Press(At(50, 50), Origin, Visible, 1137, PictureDrag::Ctrl);
    EXPECT_EQ(m_drag.mode(), PictureDrag::MoveDots);
    EXPECT_TRUE(m_drag.flags() & PictureDrag::FollowOn);
    m_engine.calls.clear();
    m_drag.Move(At(55, 45), Origin);
    EXPECT_EQ(m_engine.calls, std::vector<std::string>{"MoveDots 0 15,5 2 95,15"});
    m_drag.CaptureLost(Origin);
    EXPECT_EQ(m_engine.calls.back(), "EndEdit");
}

TEST_F(PictureDragTest, GroupMoveEndsCleanlyWhenTheSelectionChangesUnderIt) {
    m_engine.selection = {0, 1};
    m_drag.Press(At(50, 50), Origin, Visible, 1137, 0);
    m_drag.Move(At(52, 50), Origin);
    // An undo during the drag takes a dot out of the selection.
    m_engine.selection = {1};
    m_engine.calls.clear();
    m_drag.Move(At(60, 50), Origin);
    EXPECT_EQ(m_engine.calls, std::vector<std::string>{"EndEdit"});
    EXPECT_FALSE(m_drag.dragging());
    m_drag.Move(At(70, 50), Origin);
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
        drag.Press(At(60, 55), Origin, Visible, 1137, c.keys);
        ASSERT_EQ(drag.mode(), PictureDrag::DotBand);
        const PictureDrag::Reply reply = drag.Move(At(20, 25), Origin);
        EXPECT_EQ(reply.update, QRect(At(20, 25), QSize(41, 31)));
        drag.CaptureLost(Origin);
        EXPECT_EQ(m_engine.calls.back(), c.call);
    }
}

TEST_F(PictureDragTest, PanScrollsByTheMouseTravel) {
    m_drag.Press(At(100, 100), Origin, Visible, 1134, 0);
    EXPECT_EQ(m_drag.Move(At(90, 110), Origin).scrollBy, QPoint(10, -10));
    EXPECT_EQ(m_drag.Move(At(85, 110), Origin).scrollBy, QPoint(5, 0));
}
