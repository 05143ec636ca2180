#include <FreeImage.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/editing/dot_editing.h"
#include "engine/editing/editing_state.h"
#include "engine/editing/line_editing.h"
#include "engine/model/layout.h"
#include "render/views/picture_view_drawing.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"

// A picture window shows what it had plus the blocks the engine asks it to redraw. After a dot
// move with the triangles shown, that must be the very view a full redraw gives, in the window
// dragged in and in the other picture's window, whose triangles follow the move.

namespace {

constexpr int PictureWidth = 300;
constexpr int PictureHeight = 200;

struct Redraw {
    int side = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool whole = false;
};

std::vector<Redraw>& Requests() {
    static std::vector<Redraw> requests;
    return requests;
}

// A whole view, top-down rows.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Draws the block (x, y, width, height) of the morph's side into the screen, as the window's
// paint copies it.
void Paint(Screen& screen, int side, int x, int y, int width, int height) {
    uint32_t* pixels = nullptr;
    ASSERT_EQ(RenderPictureView(0, side, NoLocation, &x, &y, &width, &height, &pixels), 0);
    for (int row = 0; row < height; ++row)
        std::copy_n(pixels + static_cast<size_t>(height - 1 - row) * width, width,
                    screen.pixels.begin() + static_cast<size_t>(y + row) * screen.width + x);
}

Screen FullView(int side) {
    Screen screen;
    int x = 0, y = 0, width = 0, height = 0;
    uint32_t* pixels = nullptr;
    EXPECT_EQ(RenderPictureView(0, side, NoLocation, &x, &y, &width, &height, &pixels), 0);
    screen.width = width;
    screen.height = height;
    screen.pixels.resize(static_cast<size_t>(width) * height);
    Paint(screen, side, 0, 0, width, height);
    return screen;
}

// The requests for the window of that side, as the window carries them out.
void ApplyRequests(Screen& screen, int side) {
    for (const Redraw& r : Requests()) {
        if (r.side != side) continue;
        if (r.whole) {
            screen = FullView(side);
            continue;
        }
        const int left = std::max(r.x, 0);
        const int top = std::max(r.y, 0);
        const int right = std::min(r.x + r.width, screen.width);
        const int bottom = std::min(r.y + r.height, screen.height);
        if (left < right && top < bottom)
            Paint(screen, side, left, top, right - left, bottom - top);
    }
}

class PictureViewRedrawTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SetRefreshViewsCallback([](int kind, int morph, int side, int location) {
            if (kind == ToInt(ViewRefreshKind::PictureViews) && morph == 0 &&
                location == NoLocation)
                Requests().push_back({side, 0, 0, 0, 0, true});
            return 0;
        });
        SetInvalidatePictureRectCallback(
            [](int morph, int side, int location, int x, int y, int width, int height) {
                if (morph == 0 && location == NoLocation)
                    Requests().push_back({side, x, y, width, height, false});
            });
    }

    // Dots scattered over both pictures, joined in pairs by lines of several widths, drawn
    // with dots, lines and triangles at a zoom that does not divide the picture.
    void Install(std::mt19937& rng, int dotCount) {
        LayoutBuilder builder(PictureWidth, PictureHeight);
        builder.AddMorph();
        for (int side = 0; side < 2; ++side) {
            builder.AddBitmap(side, PictureWidth, PictureHeight);
            FIBITMAP* bitmap = builder.CurrentMorph().Pictures[side].Bitmap.get();
            for (int row = 0; row < PictureHeight; ++row) {
                auto* line = reinterpret_cast<uint32_t*>(FreeImage_GetScanLine(bitmap, row));
                for (int column = 0; column < PictureWidth; ++column) line[column] = rng();
            }
        }
        std::uniform_real_distribution<float> x(0, PictureWidth - 1), y(0, PictureHeight - 1);
        for (int i = 0; i < dotCount; ++i) builder.AddDot(x(rng), y(rng), x(rng), y(rng));
        for (int i = 0; i + 1 < dotCount; i += 3) builder.AddLine(i, i + 1);
        Morph& morph = builder.CurrentMorph();
        for (size_t i = 0; i < morph.Lines.size(); ++i) morph.Lines[i].Size = i % 3 == 0 ? 5 : -1;
        MorphOptions& o = builder.CurrentOptions();
        o.DotsInPictures = o.LinesInPictures = o.TrianglesInPictures = 1;
        o.LineSize = 3;
        o.TriangleSize = 2;
        o.TriangleOpacity = 160;
        o.DotBorder[0] = o.DotBorder[1] = 4;
        Engine().CurrentLayout = builder.Build();
        Morph& installed = *Engine().CurrentLayout->morphs[0];
        installed.RebuildLinkGroupMeshes();
        for (int side = 0; side < 2; ++side)
            ASSERT_TRUE(installed.ApplyPictureZoom(side, NoLocation, 137));
    }
};

// Random moves of one dot or of a few, near and far, so that triangles flip and dots pass
// over one another, on either picture, with the moved dots focused or selected and a line
// selected elsewhere, each followed by the highlight step of a drag. Both pictures' windows are
// open.
TEST_F(PictureViewRedrawTest, DotMovesRedrawExactlyWhatAFullRedrawChanges) {
    std::mt19937 rng(19);
    Install(rng, 40);
    int partial = 0;
    int flips = 0;
    int otherFlips = 0;
    constexpr int Moves = 150;
    for (int step = 0; step < Moves; ++step) {
        SCOPED_TRACE(step);
        const int side = static_cast<int>(rng() % 2);
        Screen screens[2];
        float vx = 0, vy = 0;
        const int dot = static_cast<int>(rng() % 40);
        ASSERT_EQ(GetDotViewPosition(0, side, NoLocation, dot, &vx, &vy), 0);
        const MeshEdgeList edgesBefore = CurrentLayout()->morphs[0]->MeshEdges;
        const bool far = rng() % 3 == 0;
        const int line = static_cast<int>(rng() % CurrentLayout()->morphs[0]->Lines.size());
        std::uniform_real_distribution<float> jitter(-8, 8);
        std::uniform_real_distribution<float> anywhere(0, 420);
        const float x = far ? anywhere(rng) : vx + jitter(rng);
        const float y = far ? anywhere(rng) : vy + jitter(rng);
        if (step % 4 == 3) {
            ClearDotSelection();
            const int dots[] = {dot, (dot + 7) % 40, (dot + 19) % 40};
            std::vector<float> xs, ys;
            for (int d : dots) {
                float dx = 0, dy = 0;
                ASSERT_EQ(GetDotViewPosition(0, side, NoLocation, d, &dx, &dy), 0);
                xs.push_back(dx + x - vx);
                ys.push_back(dy + y - vy);
                ASSERT_EQ(SelectDot(0, side, NoLocation, d), 0);
            }
            ASSERT_EQ(SelectLine(0, side, NoLocation, line), 0);
            for (int s = 0; s < 2; ++s) screens[s] = FullView(s);
            Requests().clear();
            ASSERT_EQ(MoveDots(0, side, NoLocation, 3, dots, xs.data(), ys.data()), 0);
        } else {
            ASSERT_EQ(SetDotFocus(0, side, NoLocation, dot), 0);
            ASSERT_EQ(SelectLine(0, side, NoLocation, line), 0);
            for (int s = 0; s < 2; ++s) screens[s] = FullView(s);
            Requests().clear();
            ASSERT_EQ(MoveDot(0, side, NoLocation, dot, x, y), 0);
        }
        // As after every step of a drag: the highlights move on a phase.
        TickFocusHighlight();
        const bool flipped = CurrentLayout()->morphs[0]->MeshEdges != edgesBefore;
        flips += flipped;
        for (int s = 0; s < 2; ++s) {
            SCOPED_TRACE(s == side ? "dragged picture" : "other picture");
            bool whole = false;
            for (const Redraw& r : Requests()) whole = whole || (r.side == s && r.whole);
            partial += whole ? 0 : 1;
            otherFlips += s != side && flipped;
            ApplyRequests(screens[s], s);
            const Screen expected = FullView(s);
            ASSERT_EQ(screens[s].width, expected.width);
            ASSERT_EQ(screens[s].height, expected.height);
            ASSERT_TRUE(screens[s].pixels == expected.pixels);
        }
    }
    // The moves must have taken the partial path in both windows and changed the triangulation
    // shown in the other window, or the comparison proves nothing.
    EXPECT_EQ(partial, 2 * Moves);
    EXPECT_GT(flips, Moves / 5);
    EXPECT_GT(otherFlips, Moves / 10);
}

}  // namespace
