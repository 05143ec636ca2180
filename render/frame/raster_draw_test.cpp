#include "render/frame/raster_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/render_slot.h"
#include "engine/model/dot.h"
#include "render/frame/frame_overlays.h"
#include "tests/support/engine_fixture.h"

namespace {

// Slot 0 as a w x h drawing space filled with one colour, clipped to the whole buffer.
class RasterTest : public EngineTest {
protected:
    void Canvas(int w, int h, uint32_t fill) {
        ASSERT_EQ(EnsureScratchBuffer(0, static_cast<uint64_t>(w) * h * 4), 0);
        RenderSlot& s = GetRenderSlot(0);
        s.rowLength = w;
        s.height = h;
        s.originX = 0;
        s.originY = 0;
        s.clipXMin = 0;
        s.clipXMax = w;
        s.clipYMin = 0;
        s.clipYMax = h;
        s.viewScale = 1.0;
        s.viewOffset = 0.5;
        std::fill(s.pixels, s.pixels + w * h, fill);
        m_width = w;
        m_height = h;
    }
    uint32_t At(int x, int y) const { return *GetRenderSlot(0).pixelAt(x, y); }
    std::vector<uint32_t> Snapshot() const {
        const RenderSlot& s = GetRenderSlot(0);
        return std::vector<uint32_t>(s.pixels, s.pixels + m_width * m_height);
    }
    int m_width = 0, m_height = 0;
};

}  // namespace

TEST_F(RasterTest, DotStampsFollowTheMasks) {
    Canvas(20, 20, 0xFF000000);
    StampDot(0, 10, 10, ToInt(DotStyle::DotStyleSquare), 4, 0xFFFFFF, 255);
    const std::vector<uint32_t> four = Snapshot();
    Canvas(20, 20, 0xFF000000);
    StampDot(0, 10, 10, ToInt(DotStyle::DotStyleSquare), 5, 0xFFFFFF, 255);
    EXPECT_EQ(Snapshot(), four);  // size 4 draws the 5-pixel mask
    EXPECT_EQ(At(8, 8), 0xFFFFFFu);
    EXPECT_EQ(At(12, 12), 0xFFFFFFu);
    EXPECT_EQ(At(13, 10), 0xFF000000u);

    // The circle's corner cells have coverage 0: unchanged colour, fourth byte cleared.
    Canvas(20, 20, 0xFF336699);
    StampDot(0, 10, 10, ToInt(DotStyle::DotStyleCircle), 9, 0xFFFFFF, 255);
    EXPECT_EQ(At(6, 6), 0x00336699u);
    EXPECT_EQ(At(10, 10), 0x00FFFFFFu);
    EXPECT_EQ(At(8, 6), BlendColour(0x336699, 0xFFFFFF, 0x74));
    // At opacity 127 a cell of coverage 0x74 gets a = 127 x 116 / 255 = 57.
    Canvas(20, 20, 0x336699);
    StampDot(0, 10, 10, ToInt(DotStyle::DotStyleCircle), 9, 0xFFFFFF, 127);
    EXPECT_EQ(At(8, 6), BlendColour(0x336699, 0xFFFFFF, 57));
    EXPECT_EQ(BlendColour(0x336699, 0xFFFFFF, 57),
              static_cast<uint32_t>((255 * 57 / 255 + 0x33 * 198 / 255) << 16 |
                                    (255 * 57 / 255 + 0x66 * 198 / 255) << 8 |
                                    (255 * 57 / 255 + 0x99 * 198 / 255)));

    // The heart's tip is on the lowest row of the stamp.
    Canvas(20, 20, 0);
    StampDot(0, 10, 10, ToInt(DotStyle::DotStyleHeart), 11, 0xFFFFFF, 255);
    EXPECT_EQ(At(10, 5), BlendColour(0, 0xFFFFFF, 0x4B));
    EXPECT_EQ(At(10, 15), BlendColour(0, 0xFFFFFF, 0x1C));

    // A dot at the corner of the clip rectangle draws only its cells inside.
    Canvas(20, 20, 0);
    GetRenderSlot(0).clipXMin = 5;
    GetRenderSlot(0).clipYMin = 5;
    StampDot(0, 5, 5, ToInt(DotStyle::DotStyleSquare), 5, 0xFFFFFF, 255);
    EXPECT_EQ(At(4, 5), 0u);
    EXPECT_EQ(At(5, 4), 0u);
    EXPECT_EQ(At(5, 5), 0xFFFFFFu);
    EXPECT_EQ(At(7, 7), 0xFFFFFFu);
}

TEST_F(RasterTest, InverseStampsInvertWhatTheyCover) {
    Canvas(10, 10, 0xFFFFFF);
    StampMarkedDot(0, 2, 2, ToInt(DotStyle::DotStyleSquare), 3, 0, 255, MarkInverse, 0);
    EXPECT_EQ(At(2, 2), 0u);
    Canvas(10, 10, 0x000000);
    StampMarkedDot(0, 2, 2, ToInt(DotStyle::DotStyleSquare), 3, 0, 255, MarkInverse, 0);
    EXPECT_EQ(At(3, 3), 0xFFFFFFu);
    EXPECT_EQ(At(4, 4), 0u);
}

TEST_F(RasterTest, LinesCoverTheirDistance) {
    // Width 1 horizontal: the centre row only.
    Canvas(10, 10, 0);
    DrawLine(0, 1, 5, 8, 5, 1, 0xFFFFFF, 255);
    EXPECT_EQ(At(4, 5), 0xFFFFFFu);
    EXPECT_EQ(At(4, 4), 0u);
    EXPECT_EQ(At(4, 6), 0u);
    EXPECT_EQ(At(0, 5), 0u);
    EXPECT_EQ(At(8, 5), 0xFFFFFFu);
    // Width 2: neighbours at distance 1 get 255 - trunc(255 x 0.5) = 128.
    Canvas(10, 10, 0);
    DrawLine(0, 1, 5, 8, 5, 2, 0xFFFFFF, 255);
    EXPECT_EQ(At(4, 4), 0x808080u);
    EXPECT_EQ(At(4, 6), 0x808080u);
    EXPECT_EQ(At(4, 3), 0u);
    // (0, 0) to (4, 1): at x = 1 the centre is 2 / (2 sqrt 17) off the line.
    Canvas(10, 10, 0);
    DrawLine(0, 0, 0, 4, 1, 1, 0xFFFFFF, 255);
    const double n = 1 / std::sqrt(17.0);
    const int centre = 255 - static_cast<int>(255 * n);
    const int beside = 255 - static_cast<int>(255 * (4 / std::sqrt(17.0) - n));
    EXPECT_EQ(At(1, 0), static_cast<uint32_t>(centre * 0x010101));
    EXPECT_EQ(At(1, 1), static_cast<uint32_t>(beside * 0x010101));
    // A point to itself draws nothing.
    Canvas(10, 10, 0xFF123456);
    DrawLine(0, 3, 3, 3, 3, 3, 0xFFFFFF, 255);
    EXPECT_EQ(At(3, 3), 0xFF123456u);
}

TEST_F(RasterTest, MarkedLinesMarchThroughTheCycle) {
    Canvas(30, 3, 0);
    DrawMarkedLine(0, 0, 1, 29, 1, 1, 0, 255, MarkColourCycle, 5);
    for (int x = 0; x < 30; ++x) EXPECT_EQ(At(x, 1), HighlightColours[(18 + x) % 24]) << x;
    Canvas(30, 3, 0);
    DrawMarkedLine(0, 0, 1, 29, 1, 1, 0, 255, MarkGreyCycle | MarkInverse, 0);
    EXPECT_EQ(At(0, 1), HighlightGreys[23] * 0x010101u);
}

TEST_F(RasterTest, DotHighlightWheelsCentreOnTheCycles) {
    for (int phase = 0; phase < 24; ++phase) {
        EXPECT_EQ(DotHighlightColours(phase)[60], HighlightColours[phase]);
        EXPECT_EQ(DotHighlightGreys(phase)[60], HighlightGreys[phase]);
    }
    // Each phase turns the grey wheel by 15 degrees: the cell right of the centre (0 degrees)
    // at phase k + 6 shows what the cell above it (90 degrees) shows at phase k.
    EXPECT_EQ(DotHighlightGreys(8)[5 * 11 + 6], DotHighlightGreys(2)[6 * 11 + 5]);
}

TEST_F(RasterTest, SchemeColoursOfDots) {
    bool inverse = false;
    EXPECT_EQ(SchemeDotColour(ToInt(DotColorScheme::DotScheme64Colors), 9, 0, &inverse), 0xFF0000u);
    EXPECT_EQ(SchemeDotColour(ToInt(DotColorScheme::DotSchemeBright), 9, 0, &inverse), 0xFFFF8Cu);
    EXPECT_EQ(SchemeDotColour(ToInt(DotColorScheme::DotScheme8Colors), 9, 0, &inverse), 0xFF0000u);
    EXPECT_EQ(SchemeDotColour(42, 6, 0, &inverse), 0x00FFFFu);
    EXPECT_EQ(SchemeDotColour(ToInt(DotColorScheme::DotScheme256Colors), 0xFF, 0, &inverse),
              0xFFFFFFu);
    EXPECT_EQ(SchemeDotColour(ToInt(DotColorScheme::DotSchemeSolid), 3, 0x123456, &inverse),
              0x123456u);
    EXPECT_FALSE(inverse);
    SchemeDotColour(ToInt(DotColorScheme::DotSchemeInverse), 3, 0, &inverse);
    EXPECT_TRUE(inverse);
}

TEST_F(RasterTest, FrameDotsUseOwnColoursOverTheScheme) {
    OverlayOptions options;
    options.dotScheme = ToInt(DotColorScheme::DotSchemeInverse);
    options.dotStyle = ToInt(DotStyle::DotStyleSquare);
    options.dotSize = 3;
    const FramePoint points[2] = {{3, 3}, {10, 3}};
    DotAttributes dots[2];
    dots[1].colour = 0x00FF00;
    Canvas(15, 8, 0xFFFFFF);
    DrawFrameDots(0, options, dots, points, 2, 0, 2);
    EXPECT_EQ(At(3, 3), 0u);          // inverted white
    EXPECT_EQ(At(10, 3), 0x00FF00u);  // its own colour
    EXPECT_EQ(At(6, 3), 0xFFFFFFu);
}

TEST_F(RasterTest, PictureDotsShowTheirMarks) {
    OverlayOptions options;
    options.dotScheme = ToInt(DotColorScheme::DotSchemeSolid);
    options.dotColour = 0xFF0000;
    options.dotStyle = ToInt(DotStyle::DotStyleSquare);
    options.dotSize = 5;
    // Picture point (9.6, 10.4) maps to column 10, row 20 - 1 - 10 = 9.
    const PicturePoint selected[1] = {{9.6f, 10.4f, MarkSelected}};
    Canvas(20, 20, 0);
    DrawPictureDots(0, options, nullptr, selected, 1, 0, 1, HighlightPhases{3, 0});
    EXPECT_EQ(At(10, 9), 0xFF0000u);  // the dot itself, at size 3
    EXPECT_EQ(At(11, 10), 0xFF0000u);
    EXPECT_EQ(At(12, 9), DotHighlightColours(3)[5 * 11 + 5 + 2]);  // the selection ring at size 5
    EXPECT_EQ(At(13, 9), 0u);

    const PicturePoint hovered[1] = {{9.6f, 10.4f, MarkHoveredHere}};
    Canvas(20, 20, 0);
    DrawPictureDots(0, options, nullptr, hovered, 1, 0, 1, HighlightPhases{3, 0});
    EXPECT_EQ(At(12, 9), 0xFF0000u);                               // the dot at full size
    EXPECT_EQ(At(13, 9), DotHighlightColours(3)[5 * 11 + 5 + 3]);  // the hover ring at size 7

    // Focused with the blink off and selected: reduced once, not twice.
    const PicturePoint both[1] = {{9.6f, 10.4f, MarkFocused | MarkSelected | MarkOtherPicture}};
    Canvas(20, 20, 0);
    DrawPictureDots(0, options, nullptr, both, 1, 0, 1, HighlightPhases{0, 2});
    EXPECT_EQ(At(11, 9), 0xFF0000u);
    EXPECT_EQ(At(12, 9), DotHighlightGreys(0)[5 * 11 + 5 + 2] * 0x010101u);
}
