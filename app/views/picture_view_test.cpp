/*
 * Drives a PictureView against fake engines that record their calls as strings. It checks what the
 * view paints, which picture block it asks the engine to render, and how the scroll bars and zoom
 * respond. It also checks how mouse, wheel and keys become dot edits and commands. ZoomingEngine
 * sizes the content from the current zoom text, and the fixture installs it through
 * ScopedEngineApi; the drag and command tests build their own engines and scopes. Most checks read
 * the last entry of calls, so a test clears the list or reads it right after the step it checks.
 */
#include "app/views/picture_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

#include "app/views/picture_geometry.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/commands/command_ids.h"
#include "ui/widgets/theme_colors.h"

namespace {

// The view size follows the zoom, as the engine's does: a 200 x 100 picture.
class ZoomingEngine : public FakeEngineApi {
public:
    // Content is 200 x 100 scaled by the zoom percent and truncated: zoom text 400 gives 800 x
    // 400, and 1000 gives 2000 x 1000. The zoom text is always read here with a point as the
    // separator, whatever UNITS_DECSEP holds, and the size is also kept in viewWidth and
    // viewHeight.
    int GetPictureViewSize(int, int, int, int* width, int* height) override {
        const double zoom = ReadZoomText(zoomText, ".");
        *width = static_cast<int>(200 * zoom / 100);
        *height = static_cast<int>(100 * zoom / 100);
        viewWidth = *width;
        viewHeight = *height;
        return 0;
    }
};

class PictureViewTest : public ::testing::Test {
protected:
    // m_engine is declared before m_scope, so it is built before the scope takes it and outlives
    // it. A picture layout is marked open, and the fake answers two text keys: the decimal
    // separator and the caption of the fit-in-window zoom.
    PictureViewTest() : m_scope(m_engine) {
        m_engine.layoutOpen = 1;
        m_engine.texts = {{"UNITS_DECSEP", "."}, {"PICTURE_ZOOM_WINDOW", "Fit in Window"}};
    }
    ZoomingEngine m_engine;
    ScopedEngineApi m_scope;
};

QRgb At(const QImage& image, QPoint p) {
    return image.pixel(p);
}

}  // namespace

TEST_F(PictureViewTest, SmallPictureIsCentredInsideItsFrameOnTheDarkenedBackground) {
    PictureView view(PictureRef{0, 0, -1});
    view.resize(400, 300);
    view.show();
    const QImage grab = view.viewport()->grab().toImage();
    ASSERT_EQ(grab.size(), QSize(400, 300));
    const QPoint origin = view.pictureOrigin();
    // The 200 x 100 picture at zoom 100 is centred: ((400 - 200) / 2, (300 - 100) / 2) = (100,
    // 100).
    EXPECT_EQ(origin, QPoint(100, 100));
    // Content pixel (cx, cy) holds red cx and green cy, made opaque on the way.
    for (const QPoint c : {QPoint(0, 0), QPoint(199, 0), QPoint(37, 61), QPoint(199, 99)}) {
        // Blue is always 0x40 in the fake's content.
        EXPECT_EQ(At(grab, origin + c), qRgb(c.x(), c.y(), 0x40)) << c.x() << "," << c.y();
    }
    const int style = CurrentVisualStyle();
    const QColor frame = ThemeColor(style, 18);
    // One pixel beyond the top-left corner and one beyond the bottom-right corner is the frame,
    // drawn in theme colour 18.
    EXPECT_EQ(At(grab, origin + QPoint(-1, -1)), frame.rgb());
    EXPECT_EQ(At(grab, origin + QPoint(200, 100)), frame.rgb());
    const QColor base = ThemeColor(style, ThemeBase);
    // Outside the picture, each component of the theme base colour is scaled by 0.95 and
    // truncated.
    const QRgb darkened =
        qRgb(static_cast<int>(base.red() * 0.95), static_cast<int>(base.green() * 0.95),
             static_cast<int>(base.blue() * 0.95));
    EXPECT_EQ(At(grab, QPoint(0, 0)), darkened);
    EXPECT_EQ(At(grab, QPoint(399, 299)), darkened);
    // The content fits, so there is nothing to scroll.
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
}

TEST_F(PictureViewTest, OnlyTheExposedBlockIsRenderedAndAFailureShowsTheWindowColour) {
    PictureView view(PictureRef{0, 0, -1});
    view.resize(400, 300);
    view.show();
    // Cleared so that the render call read next can only come from this grab.
    m_engine.calls.clear();
    view.viewport()->grab(QRect(110, 120, 10, 5));
    ASSERT_FALSE(m_engine.calls.empty());
    // The exposed viewport rectangle at (110, 120), less the origin (100, 100), asks for picture
    // block (10, 20) of 10 x 5 and no more.
    EXPECT_EQ(m_engine.calls.back(), "RenderPictureView 10,20,10x5");

    // A non-zero render result makes the view fill the block with theme colour 5 instead of the
    // picture.
    m_engine.renderResult = 2;
    const QImage grab = view.viewport()->grab().toImage();
    EXPECT_EQ(At(grab, QPoint(150, 150)), ThemeColor(CurrentVisualStyle(), 5).rgb());
}

TEST_F(PictureViewTest, LargePictureScrollsAndZoomKeepsThePointUnderTheMouse) {
    m_engine.zoomText = "400";  // 800 x 400 content
    PictureView view(PictureRef{0, 1, -1});
    view.resize(300, 200);
    view.show();
    // 800 x 400 content in a 300 x 200 viewport is no longer centred, so it starts at the top left
    // and scrolls.
    EXPECT_EQ(view.pictureOrigin(), QPoint(0, 0));
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
    view.horizontalScrollBar()->setValue(100);
    view.verticalScrollBar()->setValue(50);
    // The origin moves opposite to the scroll values.
    EXPECT_EQ(view.pictureOrigin(), QPoint(-100, -50));

    // The picture pixel under (120, 70) before and after a zoom in.
    const QPoint mouse(120, 70);
    // Maps the mouse to picture pixels at a given zoom: before the zoom, (120 + 100, 70 + 50) *
    // 100 / 400 = (55, 30).
    const auto pictureAt = [&](double zoom) {
        const QPoint v = mouse - view.pictureOrigin();
        return QPointF(v.x() * 100.0 / zoom, v.y() * 100.0 / zoom);
    };
    const QPointF before = pictureAt(400);
    // The new zoom goes to the engine as text, and the view then scrolls so that the picture point
    // under the mouse stays put.
    view.zoomAtPoint(440, mouse.x(), mouse.y());
    EXPECT_EQ(m_engine.calls.back(), "SetPictureZoomText 0,1,-1,440");
    EXPECT_DOUBLE_EQ(view.currentZoom(), 440);
    const QPointF after = pictureAt(440);
    // Scroll values are whole view pixels, so the point may drift by up to one view pixel, which
    // is 1 / 4.4 of a picture pixel at zoom 440.
    EXPECT_LE(std::abs(after.x() - before.x()) * 4.4, 1.0);
    EXPECT_LE(std::abs(after.y() - before.y()) * 4.4, 1.0);
}

TEST_F(PictureViewTest, ZoomCommandsPassTheLanguagesSeparator) {
    // The language uses a comma, so the view writes its zoom texts with one.
    m_engine.texts["UNITS_DECSEP"] = ",";
    PictureView view(PictureRef{0, 0, -1});
    view.resize(300, 200);
    view.zoomOut();
    // Zoom out divides by 1.1: 100 / 1.1 = 90.90909..., written with four decimals and the comma.
    EXPECT_EQ(m_engine.calls.back(), "SetPictureZoomText 0,0,-1,90,9091");
    m_engine.zoomText = "33,33";
    // Reading back parses the engine's text with the same separator.
    EXPECT_DOUBLE_EQ(view.currentZoom(), 33.33);
    view.zoom100();
    EXPECT_EQ(m_engine.zoomText, "100");
    // A window not shown yet has no size to fit: it fits once it is shown and laid out.
    view.setZoomFromBox(QStringLiteral("Fit in Window"));
    EXPECT_EQ(m_engine.zoomText, "100");
    view.show();
    // Processing events lets the pending fit run once the viewport has its 300 x 200 size.
    QCoreApplication::processEvents();
    EXPECT_NE(std::find(m_engine.calls.begin(), m_engine.calls.end(), "GetFitZoomText 300x200"),
              m_engine.calls.end());
    // The fit zoom the fake returns for that size becomes the zoom.
    EXPECT_EQ(m_engine.zoomText, "50");
    m_engine.fitZoomText = "75";
    // Once the view is shown, a fit applies at once, with no event processing.
    view.setZoomFromBox(QStringLiteral("Fit in Window"));
    EXPECT_EQ(m_engine.zoomText, "75");
}

TEST_F(PictureViewTest, WheelZoomsOnWholeNotchesOnly) {
    // The remainder is static and shared by every view, so it is reset before the view is made.
    PictureView::mouseWheelRemainder() = 0;
    PictureView view(PictureRef{0, 0, -1});
    view.resize(300, 200);
    const auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(150, 100), QPointF(150, 100), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &event);
    };
    // 60 is half of a standard 120-unit wheel notch: it is kept as remainder, and the zoom stays
    // at 100.
    wheel(60);
    EXPECT_EQ(m_engine.zoomText, "100");
    wheel(60);
    // The second half completes a notch: one zoom-in step, 100 * 1.1 = 110, with nothing left
    // over.
    EXPECT_EQ(m_engine.zoomText, "110");
    EXPECT_EQ(PictureView::mouseWheelRemainder(), 0);
}

namespace {

// One dot at view point (20, 30) that the move-dots tool can drag.
class OneDotEngine : public ZoomingEngine {
public:
    QPointF dot{20, 30};
    int focus = -1;
    // A hit lies within 3 units of the dot on each axis and returns dot index 0; anything else
    // returns -1.
    int HitTestDot(int, int, int, float x, float y) override {
        return std::abs(x - dot.x()) <= 3 && std::abs(y - dot.y()) <= 3 ? 0 : -1;
    }
    int GetDotViewPosition(int, int, int, int, float* x, float* y) override {
        *x = static_cast<float>(dot.x());
        *y = static_cast<float>(dot.y());
        return 0;
    }
    int SetDotFocus(int morph, int side, int location, int d) override {
        focus = d;
        // Forwarded to the base so that the call is still recorded in calls.
        return FakeEngineApi::SetDotFocus(morph, side, location, d);
    }
    // Reports the focus as morph 0, side 0, location -1, which matches the PictureRef the tests
    // give their views.
    void GetDotFocus(int* morph, int* side, int* location, int* d) override {
        *morph = 0;
        *side = 0;
        *location = -1;
        *d = focus;
    }
    int MoveDot(int, int, int, int, float x, float y) override {
        dot = QPointF(x, y);
        return 0;
    }
};

}  // namespace

TEST(PictureViewDrag, AMouseDragWithTheMoveDotsToolMovesTheDot) {
    OneDotEngine engine;
    ScopedEngineApi scope(engine);
    PictureView view(PictureRef{0, 0, -1});
    view.setToolProvider([] { return ID_TOOLS_MOVEDOTS; });
    view.resize(400, 300);
    view.show();
    const QPoint origin = view.pictureOrigin();
    // The press lands one pixel off the dot but inside the hit square, so a move-dots drag starts.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, origin + QPoint(21, 31));
    EXPECT_EQ(view.drag().mode(), PictureDrag::MoveDots);
    QTest::mouseMove(view.viewport(), origin + QPoint(61, 41));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, origin + QPoint(61, 41));
    EXPECT_FALSE(view.drag().dragging());
    // The dot moves by the mouse travel of (40, 10), not to the mouse, so (20, 30) becomes (60,
    // 40).
    EXPECT_EQ(engine.dot, QPointF(60, 40));
    // Releasing closes the edit on the engine.
    EXPECT_EQ(engine.calls.back(), "EndEdit");
}

namespace {

class ToolStateEngine : public ZoomingEngine {
public:
    int dotsShown = 1;
    int linesShown = 0;
    int GetMorphDotsInPictures(int, int* on) override {
        *on = dotsShown;
        return 0;
    }
    int GetMorphLinesInPictures(int, int* on) override {
        *on = linesShown;
        return 0;
    }
};

}  // namespace

TEST(PictureViewCommands, ZoomBoxAndToolsGoThroughTheRoute) {
    ToolStateEngine engine;
    engine.layoutOpen = 1;
    engine.texts = {{"UNITS_DECSEP", ","}, {"PICTURE_ZOOM_WINDOW", "Fit in Window"}};
    engine.zoomText = "33,33";
    ScopedEngineApi scope(engine);
    PictureView view(PictureRef{0, 0, -1});
    view.setToolProvider([] { return ID_TOOLS_SELECTDOTS; });
    view.resize(300, 200);

    CommandUpdate box;
    box.id = 1066;
    EXPECT_TRUE(view.onUpdateCommand(box));
    // The zoom box shows the engine's zoom text as it stands, separator included, followed by a
    // percent sign.
    EXPECT_EQ(box.text, QStringLiteral("33,33%"));
    // Command 1066 carries the text chosen or typed in the zoom box.
    EXPECT_TRUE(view.onCommand(1066, CommandArgs{0, -1, QStringLiteral("150")}));
    EXPECT_EQ(engine.zoomText, "150");
    EXPECT_TRUE(view.onCommand(1155, {}));
    // Command 1155 multiplies the zoom by 1.1 (150 to 165), and 1280 sets it back to 100.
    EXPECT_EQ(engine.zoomText, "165");
    EXPECT_TRUE(view.onCommand(1280, {}));
    EXPECT_EQ(engine.zoomText, "100");

    // Dot tools follow the dots being shown, line tools the lines; the current one is pressed.
    const std::tuple<int, bool, bool> tools[] = {
        {ID_TOOLS_PAN, true, false},        {ID_TOOLS_ZOOM, true, false},
        {ID_TOOLS_SELECTDOTS, true, true},  {ID_TOOLS_ADDDOTS, true, false},
        {ID_TOOLS_MOVELINES, false, false}, {ID_TOOLS_DRAWLINES, false, false}};
    // With dots shown and lines hidden, pan, zoom and the dot tools are enabled and the line tools
    // are not; only the tool the provider returns is checked.
    for (const auto& [id, enabled, checked] : tools) {
        CommandUpdate update;
        update.id = id;
        EXPECT_TRUE(view.onUpdateCommand(update));
        EXPECT_EQ(update.enabled, enabled) << id;
        // checked may be left empty, and empty counts as not checked.
        EXPECT_EQ(update.checked.value_or(false), checked) << id;
    }
    // Choosing a tool is the main frame's.
    EXPECT_FALSE(view.onCommand(ID_TOOLS_MOVEDOTS, {}));

    // A view outside a workspace window has nothing to snap.
    CommandUpdate snap;
    snap.id = 1129;
    EXPECT_TRUE(view.onUpdateCommand(snap));
    EXPECT_FALSE(snap.enabled);
}

TEST(PictureViewDrag, ADragNearTheEdgeKeepsScrollingThroughPostedMoves) {
    OneDotEngine engine;
    engine.layoutOpen = 1;
    engine.zoomText = "1000";  // 2000 x 1000 content
    ScopedEngineApi scope(engine);
    PictureView view(PictureRef{0, 0, -1});
    view.setToolProvider([] { return ID_TOOLS_SELECTDOTS; });
    view.resize(300, 200);
    view.show();
    view.horizontalScrollBar()->setValue(500);
    view.verticalScrollBar()->setValue(300);
    // singleStep is the amount that one edge-scroll step moves.
    const int line = view.horizontalScrollBar()->singleStep();
    ASSERT_GT(line, 0);
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    // A press on empty picture with the select-dots tool starts a rubber band, not a dot move.
    ASSERT_EQ(view.drag().mode(), PictureDrag::DotBand);
    QTest::mouseMove(view.viewport(), QPoint(295, 100));
    // Five pixels from the right edge, the move scrolls one step to the right at once.
    EXPECT_EQ(view.horizontalScrollBar()->value(), 500 + line);
    // The posted move repeats the step while the mouse rests near the edge.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // A posted move scrolls one more step while the mouse stays near the edge; two rounds of event
    // processing give at least one more.
    EXPECT_GE(view.horizontalScrollBar()->value(), 500 + 2 * line);
    // The mouse is at mid-height, so nothing scrolls vertically.
    EXPECT_EQ(view.verticalScrollBar()->value(), 300);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    EXPECT_FALSE(view.drag().dragging());
}

TEST_F(PictureViewTest, TheViewJoinsTheCommandRouteWithItsCommands) {
    PictureView view(PictureRef{0, 0, -1});
    view.setToolProvider([] { return ID_TOOLS_PAN; });
    // The view is reached as a CommandTarget through its QWidget base, as the command route
    // reaches it.
    auto* target = dynamic_cast<CommandTarget*>(static_cast<QWidget*>(&view));
    ASSERT_NE(target, nullptr);
    CommandUpdate paste;
    paste.id = 57637;  // ID_EDIT_PASTE: the pan tool pastes nothing
    // A handled update returns true even when it disables the command.
    EXPECT_TRUE(target->onUpdateCommand(paste));
    EXPECT_FALSE(paste.enabled);
    CommandUpdate other;
    other.id = 1032;  // a frame command
    // A command the view does not own returns false, so the route passes it on.
    EXPECT_FALSE(target->onUpdateCommand(other));
    EXPECT_TRUE(view.viewport()->acceptDrops());
}

TEST(PictureViewDrag, AFreeLineShowsItsDottedPreviewAndArrowKeysMoveTheFocusedDot) {
    OneDotEngine engine;
    engine.layoutOpen = 1;
    ScopedEngineApi scope(engine);
    int tool = ID_TOOLS_DRAWLINES;
    PictureView view(PictureRef{0, 0, -1});
    view.setToolProvider([&tool] { return tool; });
    view.resize(400, 300);
    view.show();
    const QPoint origin = view.pictureOrigin();
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, origin + QPoint(100, 20));
    QTest::mouseMove(view.viewport(), origin + QPoint(160, 20));
    // A drag with the line-drawing tool previews the line between the press and the mouse.
    ASSERT_TRUE(view.drag().showsLinePreview());
    const QImage grab = view.viewport()->grab().toImage();
    // Black dots on white along the line, nothing of the picture between them.
    int black = 0;
    int white = 0;
    // All 59 pixels strictly between the two ends, x 101 to 159 on row 20, must be preview
    // colours.
    for (int x = 101; x < 160; ++x) {
        const QRgb pixel = grab.pixel(origin + QPoint(x, 20));
        black += pixel == qRgb(0, 0, 0);
        white += pixel == qRgb(255, 255, 255);
    }
    EXPECT_GT(black, 15);
    EXPECT_GT(white, 30);
    EXPECT_EQ(black + white, 59);
    // The end under the mouse is black.
    EXPECT_EQ(grab.pixel(origin + QPoint(160, 20)), qRgb(0, 0, 0));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, origin + QPoint(160, 20));

    tool = ID_TOOLS_MOVEDOTS;
    // Dot 0 is the focused dot for the keys.
    engine.focus = 0;
    engine.calls.clear();
    QTest::keyPress(&view, Qt::Key_Right, Qt::ShiftModifier);
    // Shift+Right moves the focused dot 10 units, from (20, 30) to (30, 30).
    EXPECT_EQ(engine.dot, QPointF(30, 30));
    QTest::keyRelease(&view, Qt::Key_Right, Qt::ShiftModifier);
    // The edit ends on key release, not on each press.
    EXPECT_EQ(engine.calls.back(), "EndEdit");
    // Alt+arrows belong to the preview.
    QTest::keyClick(&view, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(engine.dot, QPointF(30, 30));
    // Escape empties the selection through the view's own command.
    QTest::keyClick(&view, Qt::Key_Escape);
    // Every part of the focus is set to -1.
    EXPECT_EQ(engine.calls.back(), "SetDotFocus -1,-1,-1,-1");
}
