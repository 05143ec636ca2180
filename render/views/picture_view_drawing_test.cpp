/*
 * Tests for drawing picture windows. Each test builds a small layout with LayoutBuilder and
 * installs it into the engine through Install, which also rebuilds the link group meshes. It then
 * sets zoom, flags or an editing state and reads pixels back, mostly through Draw, which calls
 * DrawPictureView and copies the block out of slot 0. Picture pixels come from a pattern that puts
 * each pixel's column and scan line into its value, so the source position of any view pixel can
 * be worked out apart from the drawing code. The tests cover view geometry, block clamping, result
 * codes, mark flags, highlight forms, stale canvases and previews.
 */
#include "render/views/picture_view_drawing.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/render_slot.h"
#include "engine/model/layout.h"
#include "render/frame/morph_frame.h"
#include "render/frame/raster_draw.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"

namespace {

// Its top byte is 0, so it can never equal a pattern pixel, whose top byte is 0xAB.
constexpr uint32_t Background = 0x123456;
constexpr uint32_t DotRed = 0xFF0000;

uint32_t PatternPixel(int column, int scanLine) {
    return 0xAB000000u | static_cast<uint32_t>(column) << 8 | static_cast<uint32_t>(scanLine);
}

void FillPattern(FIBITMAP* bitmap) {
    for (unsigned row = 0; row < FreeImage_GetHeight(bitmap); ++row) {
        auto* line = reinterpret_cast<uint32_t*>(FreeImage_GetScanLine(bitmap, row));
        for (unsigned column = 0; column < FreeImage_GetWidth(bitmap); ++column)
            line[column] = PatternPixel(static_cast<int>(column), static_cast<int>(row));
    }
}

// A whole view copied out of slot 0, addressed top-down as the window shows it.
struct View {
    // Width and height are those the draw reported; both stay 0 when the draw failed.
    int width = 0;
    int height = 0;
    std::vector<uint32_t> bottomUp;

    // Flips the bottom-up storage to window order: with height 30, y 0 reads stored row 29.
    uint32_t at(int x, int y) const {
        return bottomUp[static_cast<size_t>(height - 1 - y) * width + x];
    }
};

// The tests share the engine through EngineTest; each one installs its own layout.
class PictureViewTest : public EngineTest {
protected:
    // One morph with a 16 x 12 pattern picture on side 0, drawn dots as single red pixels.
    LayoutBuilder MakeBuilder(int pictureWidth = 16, int pictureHeight = 12) {
        // One side-0 bitmap, solid square one-pixel red dots at full opacity, and lines and
        // triangles turned off, so only the pattern, the background and single dot pixels can
        // appear.
        LayoutBuilder builder(pictureWidth, pictureHeight);
        builder.AddMorph().AddBitmap(0, pictureWidth, pictureHeight);
        FillPattern(builder.CurrentMorph().Pictures[0].Bitmap.get());
        MorphOptions& o = builder.CurrentOptions();
        o.BackgroundColor = Background;
        o.DotScheme = ToInt(DotColorScheme::DotSchemeSolid);
        o.DotColor = DotRed;
        o.DotStyle = ToInt(DotStyle::DotStyleSquare);
        o.DotSize = 1;
        o.DotOpacity = 255;
        o.DotsInPictures = 1;
        o.LinesInPictures = 0;
        o.TrianglesInPictures = 0;
        return builder;
    }

    // The built layout goes to the engine. The returned reference points into the engine's layout,
    // so it stays valid only until another layout is installed.
    Layout& Install(LayoutBuilder& builder) {
        Engine().CurrentLayout = builder.Build();
        Layout& layout = *Engine().CurrentLayout;
        for (auto& morph : layout.morphs) morph->RebuildLinkGroupMeshes();
        return layout;
    }

    // The defaults ask for the block at the origin with sizes below 1, which reaches to the
    // content's edges and so gives the whole view.
    static View Draw(const EditingState& highlights, int morph, int side, int location, int x = 0,
                     int y = 0, int width = 0, int height = 0, int* result = nullptr) {
        uint32_t* pixels = nullptr;
        const int r =
            DrawPictureView(highlights, morph, side, location, &x, &y, &width, &height, &pixels);
        if (result != nullptr) *result = r;
        View view;
        // A failed draw gives an empty View, so the callers' size checks fail instead of reading
        // an unset buffer.
        if (r != 0) return view;
        view.width = width;
        view.height = height;
        // Copied because every draw goes into slot 0, and a later draw would overwrite the same
        // pixels.
        view.bottomUp.assign(pixels, pixels + static_cast<size_t>(width) * height);
        return view;
    }
};

}  // namespace

// Every view pixel checked against the mapping worked out independently: view column vx
// shows picture column trunc((vx - border) / scale), view row vy the picture row that many
// zoomed rows below the top, and the dot lands at border + trunc(p x scale + scale / 2).
TEST_F(PictureViewTest, ViewAtZoomShowsPictureBorderAndDotWhereTheMappingSays) {
    struct Case {
        float zoom;
        int dotBorder;  // picture pixels
        float dotX, dotY;
    };
    // The cases cover zooming in and out, fractional dot positions, several border widths and a
    // zoom with no round scale.
    const Case cases[] = {
        {100, 2, 10, 10}, {50, 2, 10, 10}, {400, 1, 3.4f, 7.6f}, {200, 5, 0, 11}, {37, 3, 15, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        LayoutBuilder builder = MakeBuilder();
        builder.AddDot(c.dotX, c.dotY);
        builder.CurrentOptions().DotBorder[0] = c.dotBorder;
        Layout& layout = Install(builder);
        Morph& morph = *layout.morphs[0];
        // Zoom is applied to side 0 of the picture itself, not to a key frame, which sets the
        // zoomed sizes and border read below.
        ASSERT_TRUE(morph.ApplyPictureZoom(0, NoLocation, c.zoom));
        const MorphPicture& picture = morph.Pictures[0];
        const double scale = c.zoom * 0.01;
        // The border is in picture pixels, so it is scaled and truncated: zoom 37 with border 3
        // gives trunc(1.11) = 1 view pixel.
        const int b = static_cast<int>(std::trunc(c.dotBorder * scale));
        const int dw = static_cast<int>(std::trunc(16 * scale));
        const int dh = static_cast<int>(std::trunc(12 * scale));
        ASSERT_EQ(picture.ZoomedBorder, b);

        // An empty editing state, so no highlight changes a pixel.
        const View view = Draw({}, 0, 0, NoLocation);
        ASSERT_EQ(view.width, dw + 2 * b);
        ASSERT_EQ(view.height, dh + 2 * b);
        // With zoom 37, border 3 and a dot at (15, 0), the dot lands at x = 1 + trunc(5.55 +
        // 0.185) = 6 and y = 1 + trunc(0.185) = 1. The picture is trunc(5.92) = 5 pixels wide, so
        // this dot lies in the right border.
        const int dotX = b + static_cast<int>(c.dotX * scale + scale / 2);
        const int dotY = b + static_cast<int>(c.dotY * scale + scale / 2);
        int wrong = 0;
        for (int vy = 0; vy < view.height; ++vy)
            for (int vx = 0; vx < view.width; ++vx) {
                uint32_t expected = Background;
                const int px = vx - b;
                const int zoomedRowFromTop = vy - b;
                if (px >= 0 && px < dw && zoomedRowFromTop >= 0 && zoomedRowFromTop < dh) {
                    // Zoomed rows count from the top but scan lines from the bottom. At zoom 200,
                    // dh is 24, so the top view row 0 becomes drawing row 23 and scan line
                    // trunc(23 / 2) = 11.
                    const int drawingRow = dh - 1 - zoomedRowFromTop;
                    expected = PatternPixel(static_cast<int>(px / scale),
                                            static_cast<int>(drawingRow / scale));
                }
                // The one-pixel dot is checked last, so it covers the picture and the border
                // alike.
                if (vx == dotX && vy == dotY) expected = DotRed;
                // Mismatches are counted rather than asserted one by one, which keeps a failure to
                // one line.
                wrong += view.at(vx, vy) != expected;
            }
        // With trunc-based sizes, a border and the dot both checked, this covers every pixel of
        // the view.
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(view.at(dotX, dotY), DotRed);
    }
}

TEST_F(PictureViewTest, ZoomTwoHundredBorderTenCoversTwoByTwoViewPixels) {
    // Zoom 200 makes border 5 into 10 view pixels and the 16 x 12 picture into 32 x 24, giving a
    // 52 x 44 view.
    LayoutBuilder builder = MakeBuilder();
    builder.CurrentOptions().DotBorder[0] = 5;
    Morph& morph = *Install(builder).morphs[0];
    ASSERT_TRUE(morph.ApplyPictureZoom(0, NoLocation, 200));
    const View view = Draw({}, 0, 0, NoLocation);
    // Picture pixel (3, 4) counted from the top is scan line 12 - 1 - 4.
    for (int vy = 18; vy <= 19; ++vy)
        for (int vx = 16; vx <= 17; ++vx) EXPECT_EQ(view.at(vx, vy), PatternPixel(3, 7));
    // The left, top and right border strips are checked along row 20 and column 20, both of which
    // lie inside the picture area.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(view.at(i, 20), Background);
        EXPECT_EQ(view.at(20, i), Background);
        EXPECT_EQ(view.at(view.width - 1 - i, 20), Background);
    }
    EXPECT_EQ(view.at(10, 10), PatternPixel(0, 11));
}

TEST_F(PictureViewTest, BlocksAreClampedToTheContentAndMatchTheWholeView) {
    LayoutBuilder builder = MakeBuilder();
    // The two dots make the blocks cover both pattern and dot pixels.
    builder.AddDot(4, 5).AddDot(12, 2);
    builder.CurrentOptions().DotBorder[0] = 2;
    Morph& morph = *Install(builder).morphs[0];
    // Zoom 150 with border 2 gives border 3 and a 24 x 18 picture, so W is 30 and H is 24. The
    // last block then becomes 23 x 18.
    ASSERT_TRUE(morph.ApplyPictureZoom(0, NoLocation, 150));
    const View whole = Draw({}, 0, 0, NoLocation);
    struct Block {
        int x, y, width, height;      // asked
        int ex, ey, ewidth, eheight;  // given
    };
    const int W = whole.width, H = whole.height;
    // An x or y outside the content becomes 0, and a negative x inside the range is outside too,
    // so -5 and -1 both reset. Sizes keep their value unless they are below 1 or pass the edge.
    const Block blocks[] = {
        {3, 2, 5, 4, 3, 2, 5, 4},
        {W, 1, 4, 4, 0, 1, 4, 4},  // x beyond the content resets to 0
        {-5, -1, 2, 3, 0, 0, 2, 3},
        {-5, 5, 2, 3, 0, 5, 2, 3},                   // inside the left border, beside the picture
        {W - 3, H - 2, 50, 50, W - 3, H - 2, 3, 2},  // cut to the content's edge
        {7, 6, 0, -4, 7, 6, W - 7, H - 6},           // below 1: to the edge
    };
    for (const Block& b : blocks) {
        int x = b.x, y = b.y, width = b.width, height = b.height;
        uint32_t* pixels = nullptr;
        // Nothing is written past the block: the buffer beyond it keeps a marker.
        RenderSlot& slot = GetRenderSlot(0);
        // The capacity is in bytes, 4 per pixel.
        const size_t capacity = slot.capacityBytes / 4;
        std::fill(slot.pixels, slot.pixels + capacity, 0xDEADBEEFu);
        ASSERT_EQ(DrawPictureView({}, 0, 0, NoLocation, &x, &y, &width, &height, &pixels), 0);
        // The draw must not grow slot 0 here, or the marker count below would not fit the new
        // buffer.
        ASSERT_EQ(slot.capacityBytes / 4, capacity);
        // No pattern, background or red pixel equals the marker, so exactly width x height pixels
        // must have changed, all at the buffer's start.
        EXPECT_EQ(std::count(pixels, pixels + capacity, 0xDEADBEEFu),
                  static_cast<long>(capacity) - width * height);
        EXPECT_EQ(x, b.ex);
        EXPECT_EQ(y, b.ey);
        ASSERT_EQ(width, b.ewidth);
        ASSERT_EQ(height, b.eheight);
        int wrong = 0;
        // The block is bottom-up: buffer row 0 is window row y + height - 1.
        for (int row = 0; row < height; ++row)  // bottom-up: the block's bottom row first
            for (int column = 0; column < width; ++column)
                wrong += pixels[row * width + column] != whole.at(x + column, y + height - 1 - row);
        EXPECT_EQ(wrong, 0) << b.x << "," << b.y;
    }
}

TEST_F(PictureViewTest, ResultsForBadAddresses) {
    int x = 0, y = 0, width = 0, height = 0;
    uint32_t* pixels = nullptr;
    // This runs before any layout is installed, which gives result 4.
    EXPECT_EQ(RenderPictureView(0, 0, -1, &x, &y, &width, &height, &pixels), 4);
    LayoutBuilder builder = MakeBuilder();
    // The key frames sit at 2500 and 4000. The expectations below show the one at 4000 drawn with
    // side 0 and refused with side 1.
    builder.AddKeyFrame(2500).AddKeyFrame(4000, 0);
    Install(builder);
    // Morph 1 doesn't exist in a one-morph layout.
    EXPECT_EQ(RenderPictureView(1, 0, -1, &x, &y, &width, &height, &pixels), 2);
    EXPECT_EQ(RenderPictureView(-1, 0, -1, &x, &y, &width, &height, &pixels), 2);
    EXPECT_EQ(RenderPictureView(0, 2, -1, &x, &y, &width, &height, &pixels), 2);
    EXPECT_EQ(RenderPictureView(0, -2, -1, &x, &y, &width, &height, &pixels), 2);
    // Side -1 needs a key-frame location: it fails with none and with 5000, where no key frame is.
    EXPECT_EQ(RenderPictureView(0, -1, -1, &x, &y, &width, &height, &pixels), 2);
    EXPECT_EQ(RenderPictureView(0, -1, 5000, &x, &y, &width, &height, &pixels), 2);
    EXPECT_EQ(RenderPictureView(0, 1, 4000, &x, &y, &width, &height, &pixels), 2);
    // None of the failing calls set the pixel pointer.
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(RenderPictureView(0, 0, 4000, &x, &y, &width, &height, &pixels), 0);
    EXPECT_NE(pixels, nullptr);
    // The sizes are reset so the next call asks for the whole content and not the block the
    // previous call returned.
    x = y = width = height = 0;
    EXPECT_EQ(RenderPictureView(0, -1, 2500, &x, &y, &width, &height, &pixels), 0);
}

TEST_F(PictureViewTest, ZoomOutsideItsRangeAndEmptyContentAreSafe) {
    LayoutBuilder builder = MakeBuilder();
    builder.AddDot(3, 3);
    Morph& morph = *Install(builder).morphs[0];
    MorphPicture& picture = morph.Pictures[0];
    // The zooms include zero, negative, NaN, infinite and huge values. None of them may make the
    // drawing read the picture out of range.
    for (float zoom : {0.0f, -50.0f, NAN, INFINITY, 1e9f}) {
        picture.Zoom = zoom;
        // The stored display size disagrees with the zoom: the picture is read only where
        // it exists.
        picture.ZoomedWidth = 40;
        picture.ZoomedHeight = 30;
        const View view = Draw({}, 0, 0, NoLocation);
        EXPECT_EQ(view.width, 40);
        EXPECT_EQ(view.height, 30);
    }
    // With zero content, a block asked at (5, 5) with size 10 still gives result 0 and a buffer,
    // but a 0 x 0 size.
    picture.Zoom = 100;
    picture.ZoomedWidth = 0;
    picture.ZoomedHeight = 0;
    picture.ZoomedBorder = 0;
    int x = 5, y = 5, width = 10, height = 10, result = -1;
    uint32_t* pixels = nullptr;
    result = DrawPictureView({}, 0, 0, NoLocation, &x, &y, &width, &height, &pixels);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_NE(pixels, nullptr);
}

TEST_F(PictureViewTest, MarkFlagsFollowHoverFocusAndLinkGroup) {
    // Morphs 0-1 form a link group, morph 2 starts another.
    const PictureRef view{1, 0, -1};
    const PictureRef sameGroup{0, 1, -1};
    const PictureRef otherGroup{2, 0, -1};
    struct Case {
        HoverItem hover;
        PictureRef focus;
        int active;
        std::set<int> selection;
        std::vector<unsigned> expected;
    };
    // Flag bits as the cases show: 0x01 hovered in this picture, 0x02 hovered in another picture
    // of the group, 0x04 active, 0x08 selected. 0x10 appears only when the focus is in another
    // picture of the group. Hover index 9 and selected index 7 lie past count 4 and mark nothing.
    const Case cases[] = {
        {{view, 1}, {}, -1, {}, {0, 0x01, 0, 0}},
        {{sameGroup, 2}, {}, -1, {}, {0, 0, 0x02, 0}},
        {{otherGroup, 2}, {}, -1, {}, {0, 0, 0, 0}},
        {{view, 9}, view, 0, {2, 3, 7}, {0x04, 0, 0x08, 0x08}},
        {{}, sameGroup, 3, {0, 3}, {0x18, 0, 0, 0x1C}},
        {{}, otherGroup, 3, {0, 3}, {0, 0, 0, 0}},
        {{view, 0}, view, 0, {0}, {0x0D, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The flags are prefilled with 0xFF, so an item left unwritten would show. Items with no
        // mark must come back 0 even when the focus is elsewhere.
        std::vector<unsigned> flags(4, 0xFFu);
        ComputeMarkFlags(view, 0, 1, c.hover, c.focus, c.active, c.selection, 4, flags.data());
        EXPECT_EQ(flags, c.expected);
    }
}

// The active dot of the focus picture: below blink phase 10 a ring of highlight colours
// inside the dot (the dot itself two pixels smaller), from 10 on a ring around the dot.
TEST_F(PictureViewTest, ActiveDotFormSwitchesAtBlinkPhaseTen) {
    // There is no bitmap and the background is black, so only the dot and its highlight pixels are
    // non-zero.
    LayoutBuilder builder = MakeBuilder(24, 24);
    builder.AddDot(12, 12);
    builder.CurrentOptions().DotSize = 5;
    builder.CurrentOptions().BackgroundColor = 0;
    builder.CurrentMorph().Pictures[0].Bitmap.reset();
    Install(builder);
    EditingState highlights;
    highlights.FocusPicture = {0, 0, -1};
    highlights.ActiveDot = 0;
    highlights.HighlightPhase = 5;
    // The highlight colours come for the same HighlightPhase value, 5, that the drawing uses.
    const uint32_t* wheel = DotHighlightColours(5);
    // View (12, 12) is the dot's centre; wheel cells are addressed upward from the centre.
    auto wheelAt = [&](int dx, int dyDown) {
        // The wheel is 11 cells wide with its centre at cell (5, 5), and its rows run upward. A
        // step down in the view is a step back in rows: wheelAt(0, -3) reads index 8 x 11 + 5 =
        // 93. The top byte is dropped to compare RGB.
        return wheel[(5 - dyDown) * 11 + 5 + dx] & 0xFFFFFFu;
    };
    for (int blink : {0, 9, 10, 19}) {
        SCOPED_TRACE(blink);
        highlights.BlinkPhase = blink;
        const View view = Draw(highlights, 0, 0, NoLocation);
        // Blink 0 and 9 give the inner form, 10 and 19 the outer one.
        const bool inner = blink < 10;
        EXPECT_EQ(view.at(12, 12), DotRed);
        EXPECT_EQ(view.at(13, 11), DotRed);
        // Distance 2 from the centre: highlight (inner form) or dot (outer form).
        EXPECT_EQ(view.at(14, 12), inner ? wheelAt(2, 0) : DotRed);
        EXPECT_EQ(view.at(10, 10), inner ? wheelAt(-2, -2) : DotRed);
        // Distance 3: background (inner form) or the ring around the dot.
        EXPECT_EQ(view.at(15, 12), inner ? 0u : wheelAt(3, 0));
        EXPECT_EQ(view.at(12, 9), inner ? 0u : wheelAt(0, -3));
        // Distance 4 lies outside both forms, so it stays black in either.
        EXPECT_EQ(view.at(16, 12), 0u);
    }
    // Without the focus in this group the dot is plain.
    highlights.FocusPicture = {};
    const View plain = Draw(highlights, 0, 0, NoLocation);
    EXPECT_EQ(plain.at(14, 12), DotRed);
    EXPECT_EQ(plain.at(15, 12), 0u);
}

// Highlights are drawn from flags made for one draw; the mesh records that every window of
// the link group shares keep no flags.
TEST_F(PictureViewTest, HighlightsLeaveSharedMeshRecordsUnflagged) {
    LayoutBuilder builder = MakeBuilder(24, 24);
    // The head has three dots and a line. The linked morph adds its own dots and a key frame at
    // 5000, so both the head's picture and a key frame are drawn.
    builder.AddDot(4, 4).AddDot(18, 18).AddDot(4, 18).AddLine(0, 1);
    builder.AddMorph(MorphTypeLinked).AddDot(5, 5).AddDot(17, 17).AddDot(5, 17);
    builder.AddKeyFrame(5000).AddKeyDot(6, 6).AddKeyDot(16, 16).AddKeyDot(6, 16);
    Layout& layout = Install(builder);
    Morph& head = *layout.morphs[0];
    head.Options.LinesInPictures = 1;
    head.Options.TrianglesInPictures = 1;
    head.Options.LineSize = 1;
    // The meshes are rebuilt because line and triangle options changed after Install had built
    // them.
    for (auto& morph : layout.morphs) morph->RebuildLinkGroupMeshes();
    for (auto& morph : layout.morphs)
        for (auto& [location, keyFrame] : morph->KeyFrames) morph->BuildMesh(MorphSide, location);
    // Without edges the edge-flag loop below would check nothing.
    ASSERT_FALSE(head.MeshEdges.empty());

    EditingState highlights;
    // The focus, hover, active and selected items spread over both morphs, so every kind of mark
    // reaches a drawn picture.
    highlights.FocusPicture = {0, 1, -1};
    highlights.HoverDot = {{0, 0, -1}, 1};
    highlights.HoverLine = {{1, 1, -1}, 0};
    highlights.ActiveDot = 2;
    highlights.DotSelection = {0, 1};
    highlights.ActiveLine = 0;
    highlights.LineSelection = {0};
    const View plainHead = Draw({}, 0, 0, NoLocation);
    const View markedHead = Draw(highlights, 0, 0, NoLocation);
    // Highlights must change the pixels, which shows the flags were in use during the draw.
    EXPECT_NE(plainHead.bottomUp, markedHead.bottomUp);
    const View plainKey = Draw({}, 1, -1, 5000);
    const View markedKey = Draw(highlights, 1, -1, 5000);
    EXPECT_NE(plainKey.bottomUp, markedKey.bottomUp);

    for (auto& morph : layout.morphs) {
        for (const MeshEdge& e : morph->MeshEdges) EXPECT_EQ(e.Flags, 0);
        for (const MorphPicture& picture : morph->Pictures)
            for (const MeshPoint& p : picture.MeshPoints) EXPECT_EQ(p.Flags, 0);
        for (const auto& [location, keyFrame] : morph->KeyFrames)
            for (const MeshPoint& p : keyFrame.MeshPoints) EXPECT_EQ(p.Flags, 0);
    }
    // Drawn again without highlights, the views are as before: nothing was left behind.
    EXPECT_EQ(Draw({}, 0, 0, NoLocation).bottomUp, plainHead.bottomUp);
    EXPECT_EQ(Draw({}, 1, -1, 5000).bottomUp, plainKey.bottomUp);
}

TEST_F(PictureViewTest, StaleWarpCanvasIsRenderedOnceThenKept) {
    LayoutBuilder builder(20, 14);
    builder.AddMorph(MorphTypeWarp).AddBitmap(0, 20, 14).AddDot(5, 5).AddDot(12, 8);
    FillPattern(builder.CurrentMorph().Pictures[0].Bitmap.get());
    // Frame and hold settings are given so the direct render below produces a real frame.
    builder.CurrentOptions().Frames = 4;
    builder.CurrentOptions().HoldFrames[0] = 2;
    Layout& layout = Install(builder);
    Morph& morph = *layout.morphs[0];
    const int side = 1;
    // Side 1 has no bitmap of its own, so its canvas must come from rendering.
    morph.Pictures[side].CanvasStale = 1;
    ASSERT_TRUE(morph.ApplyPictureZoom(side, NoLocation, 100));

    int fw = 0, fh = 0, border = 0;
    morph.GetPictureFrameSize(side, NoLocation, fw, fh, border);
    ASSERT_GT(fw, 0);
    uint32_t* direct = nullptr;
    int w = fw, h = fh;
    // The same frame rendered directly gives the expected canvas pixels. Its arguments are used as
    // they stand.
    ASSERT_EQ(RenderMorphFrame(0, 0, 2 + 3, -1, &w, &h, 0, 0, fw, fh, 0, 1, 1, 0, 0, 0, &direct),
              0);
    const std::vector<uint32_t> expected(direct, direct + static_cast<size_t>(w) * h);

    const View first = Draw({}, 0, side, NoLocation);
    // Drawing the view renders the stale canvas and clears the flag.
    EXPECT_EQ(morph.Pictures[side].CanvasStale, 0);
    FIBITMAP* canvas = morph.Pictures[side].Bitmap.get();
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(static_cast<int>(FreeImage_GetWidth(canvas)), w);
    ASSERT_EQ(static_cast<int>(FreeImage_GetHeight(canvas)), h);
    const auto* bits = reinterpret_cast<const uint32_t*>(FreeImage_GetBits(canvas));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bits));

    // Not stale any more: a change to the canvas shows, it is not rendered over.
    reinterpret_cast<uint32_t*>(FreeImage_GetScanLine(canvas, h - 1))[0] = 0x00ABCDEF;
    const View second = Draw({}, 0, side, NoLocation);
    // The kept canvas is the same bitmap, not a new render.
    EXPECT_EQ(morph.Pictures[side].Bitmap.get(), canvas);
    EXPECT_EQ(second.at(border, border), 0x00ABCDEFu);
}

TEST_F(PictureViewTest, StaleOrMissingKeyFramePictureIsRenderedAtItsLocation) {
    // Flagged stale, or never drawn at all: both are drawn before the key frame is shown.
    for (const bool flagged : {true, false}) {
        LayoutBuilder builder(20, 14);
        builder.AddMorph().AddBitmap(0, 20, 14).AddBitmap(1, 20, 14).AddDot(5, 5);
        FillPattern(builder.CurrentMorph().Pictures[0].Bitmap.get());
        builder.AddKeyFrame(2500).AddKeyDot(6, 6);
        Layout& layout = Install(builder);
        Morph& morph = *layout.morphs[0];
        KeyFrame& keyFrame = morph.KeyFrames.at(2500);
        morph.BuildMesh(MorphSide, 2500);
        // The unflagged run has never drawn this key frame, so its picture must be rendered all
        // the same.
        keyFrame.CachedPictureStale = flagged ? 1 : 0;
        // Zoom 100 keeps the cached picture the same size as the direct render it is compared
        // with.
        ASSERT_TRUE(morph.ApplyPictureZoom(MorphSide, 2500, 100));

        int fw = 0, fh = 0, border = 0;
        morph.GetPictureFrameSize(MorphSide, 2500, fw, fh, border);
        uint32_t* direct = nullptr;
        int w = fw, h = fh;
        ASSERT_EQ(RenderMorphFrame(0, 0, -1, 2500, &w, &h, 0, 0, fw, fh, 0, 1, 1, 0, 0, 0, &direct),
                  0);
        const std::vector<uint32_t> expected(direct, direct + static_cast<size_t>(w) * h);

        Draw({}, 0, MorphSide, 2500);
        EXPECT_EQ(keyFrame.CachedPictureStale, 0);
        ASSERT_NE(keyFrame.CachedPicture, nullptr);
        const auto* bits =
            reinterpret_cast<const uint32_t*>(FreeImage_GetBits(keyFrame.CachedPicture.get()));
        // The cached key-frame picture must hold the frame rendered at location 2500.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bits));
    }
}

TEST_F(PictureViewTest, PreviewKeepsOrStretchesTheAspect) {
    LayoutBuilder builder(640, 480);
    builder.AddMorph().AddBitmap(0, 640, 480);
    FillPattern(builder.CurrentMorph().Pictures[0].Bitmap.get());
    builder.CurrentOptions().BackgroundColor = Background;
    Install(builder);
    struct Case {
        int side, width, height;
        bool keep;
        int ew, eh;
    };
    // With keepAspect a 640 x 480 picture in a 100 x 100 box gives 100 x 75, and in 64 x 200 it
    // gives 64 x 48 (scale 10). Side 1 has no bitmap, so its 320 x 240 background area also gives
    // 100 x 75. A zero or negative size gives 0 x 0.
    const Case cases[] = {{0, 100, 100, true, 100, 75}, {0, 100, 100, false, 100, 100},
                          {0, 64, 200, true, 64, 48},   {1, 100, 100, true, 100, 75},
                          {0, 0, 50, true, 0, 0},       {0, 50, -3, false, 0, 0}};
    for (const Case& c : cases) {
        int width = c.width, height = c.height;
        uint32_t* pixels = nullptr;
        ASSERT_EQ(RenderPicturePreview(0, c.side, &width, &height, c.keep, &pixels), 0);
        EXPECT_EQ(width, c.ew);
        EXPECT_EQ(height, c.eh);
        if (width == 0) continue;
        const float sx = 640.0f / c.width;
        const float sy = c.keep ? sx : 480.0f / c.height;
        // The last buffer pixel is checked, which is the top-right corner since the rows are
        // bottom-up.
        const int i = height - 1, j = width - 1;
        EXPECT_EQ(pixels[i * width + j],
                  c.side == 0 ? PatternPixel(static_cast<int>(static_cast<float>(j) * sx),
                                             static_cast<int>(static_cast<float>(i) * sy))
                              : Background);
    }
    int width = 10, height = 10;
    uint32_t* pixels = nullptr;
    // Side 2 and morph 3 are both out of range.
    EXPECT_EQ(RenderPicturePreview(0, 2, &width, &height, true, &pixels), 2);
    EXPECT_EQ(RenderPicturePreview(3, 0, &width, &height, true, &pixels), 2);
}

// A line hovered in another picture of the link group gets a grey ring, one hovered in this
// picture a coloured one; lines of another group are not marked.
TEST_F(PictureViewTest, HoveredLineRingIsGreyWhenHoveredElsewhere) {
    LayoutBuilder builder = MakeBuilder(24, 24);
    // A horizontal green line along row 12. Dots are off so only the line and its ring can light
    // pixels.
    builder.AddDot(4, 12).AddDot(20, 12).AddLine(0, 1);
    builder.CurrentOptions().LinesInPictures = 1;
    builder.CurrentOptions().DotsInPictures = 0;
    builder.CurrentOptions().LineSize = 1;
    builder.CurrentOptions().LineColor = 0x00FF00;
    builder.CurrentOptions().BackgroundColor = 0;
    builder.CurrentMorph().Pictures[0].Bitmap.reset();
    // Morph 1 is linked into the head's group, and morph 2 starts a new group with the same dots.
    builder.AddMorph(MorphTypeLinked).AddDot(4, 12).AddDot(20, 12);
    builder.AddMorph().AddDot(4, 12).AddDot(20, 12);
    Install(builder);
    auto ringAbove = [&](const HoverItem& hover) {
        EditingState highlights;
        highlights.HoverLine = hover;
        highlights.HighlightPhase = 3;
        const View view = Draw(highlights, 0, 0, NoLocation);
        EXPECT_EQ(view.at(12, 12), 0x00FF00u);  // the line itself, drawn over its ring
        // Row 11 lies just above the one-pixel line, where only the ring can draw.
        return view.at(12, 11);
    };
    EXPECT_EQ(ringAbove({}), 0u);
    // A hover in morph 2's picture is outside the head's group and marks nothing.
    EXPECT_EQ(ringAbove({{2, 0, -1}, 0}), 0u);
    const uint32_t here = ringAbove({{0, 0, -1}, 0});
    const uint32_t elsewhere = ringAbove({{1, 1, -1}, 0});
    EXPECT_NE(here, 0u);
    EXPECT_NE(elsewhere, 0u);
    // Equal red, green and blue channels show the ring from another picture of the group is grey.
    EXPECT_EQ(elsewhere & 0xFF, elsewhere >> 8 & 0xFF);
    EXPECT_EQ(elsewhere & 0xFF, elsewhere >> 16 & 0xFF);
    EXPECT_NE(here, elsewhere);
}

TEST_F(PictureViewTest, WindowDrawingReadsTheEnginesEditingState) {
    LayoutBuilder builder = MakeBuilder(24, 24);
    builder.AddDot(12, 12);
    builder.CurrentOptions().DotSize = 5;
    Install(builder);
    auto drawWindow = [] {
        int x = 0, y = 0, width = 0, height = 0;
        uint32_t* pixels = nullptr;
        // RenderPictureView takes the editing state from the engine, not from the caller.
        EXPECT_EQ(RenderPictureView(0, 0, NoLocation, &x, &y, &width, &height, &pixels), 0);
        return std::vector<uint32_t>(pixels, pixels + static_cast<size_t>(width) * height);
    };
    const std::vector<uint32_t> plain = drawWindow();
    // The engine's editing state starts empty, so the window matches a draw with an empty state.
    EXPECT_EQ(plain, Draw({}, 0, 0, NoLocation).bottomUp);
    Editing().FocusPicture = {0, 0, -1};
    Editing().ActiveDot = 0;
    Editing().HighlightPhase = 7;
    // Blink 12 selects the outer ring form of the active dot.
    Editing().BlinkPhase = 12;
    const std::vector<uint32_t> marked = drawWindow();
    EXPECT_NE(marked, plain);
    EXPECT_EQ(marked, Draw(Editing(), 0, 0, NoLocation).bottomUp);
}
