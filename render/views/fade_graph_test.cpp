/*
 * Checks the fade graph through its public calls: layout positions and hit rectangles, fades
 * written back for untyped points, colours at chosen pixels, whole-picture hashes, and the answers
 * for negative sizes and extreme inputs. Each drawing is copied out of render slot 0 into a
 * Picture, so a later draw cannot change it. Sketch turns a picture into text for failure
 * messages.
 */
#include "render/views/fade_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/model/key_frame.h"
#include "tests/support/engine_fixture.h"

namespace {

class FadeGraphTest : public EngineTest {
protected:
    // A copy of a drawn picture, with rows bottom-up as DrawFadeGraph leaves them.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> bottomUp;
        uint32_t at(int column, int row) const {  // row from the bottom
            return bottomUp[static_cast<size_t>(row) * width + column];
        }
    };

    // fades is taken by reference so each case can inspect the values the layout writes back.
    static Picture Draw(std::vector<float> locations, std::vector<int> types,
                        std::vector<float>& fades, int width, int height, int selected = -1) {
        uint32_t* pixels = nullptr;
        Picture p;
        EXPECT_EQ(DrawFadeGraph(static_cast<int>(locations.size()), selected, locations.data(),
                                types.data(), fades.data(), width, height, &pixels),
                  0);
        p.width = width;
        p.height = height;
        // Copies the slot's pixels, since a later drawing into slot 0 works in that same buffer.
        p.bottomUp.assign(pixels, pixels + static_cast<size_t>(width) * height);
        return p;
    }

    // FNV-1a over the pixels, as a short golden of a whole picture.
    static std::string Hash(const Picture& p) {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t v : p.bottomUp)
            for (int i = 0; i < 4; ++i) {
                // Each pixel feeds its four bytes into the hash, lowest byte first.
                h ^= (v >> (8 * i)) & 0xFF;
                h *= 1099511628211ull;
            }
        // Sixteen hex digits plus the terminating null.
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
        return text;
    }

    // One character per pixel, top row first, for reading a picture in a failure message.
    static std::string Sketch(const Picture& p) {
        std::string out = "\n";
        for (int row = p.height - 1; row >= 0; --row) {
            for (int column = 0; column < p.width; ++column) {
                switch (p.at(column, row)) {
                    // Untouched background: the chart clears its buffer to all ones.
                    case 0xFFFFFFFF:
                        out += '.';
                        break;
                    case 0x00FFFFFF:
                        // Drawn white, whose top byte is zero, unlike the background.
                        out += 'w';
                        break;
                    case 0x00C0C0C0:
                        out += '|';
                        break;
                    case 0x00000000:
                        out += '#';
                        break;
                    case 0x000000C0:
                        out += 'b';
                        break;
                    case 0x0000CCFF:
                        out += 'c';
                        break;
                    case 0x00FF9900:
                        out += 'o';
                        break;
                    default:
                        // Any colour not listed above.
                        out += '+';
                }
            }
            out += '\n';
        }
        return out;
    }
};

}  // namespace

// At 207 x 107 the chart extents are 200 and 100, so percents map to whole pixels.
TEST_F(FadeGraphTest, PointsAndHitRectanglesOnTheChart) {
    std::vector<float> locations{50.0f};
    std::vector<int> types{ToInt(FadeType::FadeTypeLine)};
    std::vector<float> fades{50.0f};
    std::vector<FadeGraphPoint> points(3);
    LayoutFadeGraph(1, locations.data(), types.data(), fades.data(), 207, 107, points.data());
    // 3 + 200 x 50 / 100.
    EXPECT_EQ(points[1].column, 103);
    // 3 + 100 x 50 / 100.
    EXPECT_EQ(points[1].row, 53);
    EXPECT_EQ(points[0].column, 3);
    EXPECT_EQ(points[0].row, 3);
    EXPECT_EQ(points[2].column, 203);
    EXPECT_EQ(points[2].row, 103);
    // The end points read as untyped once they are laid out.
    EXPECT_EQ(points[0].type, ToInt(FadeType::FadeTypeNone));
    EXPECT_EQ(points[2].type, ToInt(FadeType::FadeTypeNone));
    int x = 0, y = 0, w = 0, h = 0;
    GetFadeGraphDotRects(1, locations.data(), types.data(), fades.data(), 207, 107, &x, &y, &w, &h);
    // 103 - 3, the point's column minus half the rectangle.
    EXPECT_EQ(x, 100);
    // 107 - 53 - 4: the rectangle's top edge in top-down rows.
    EXPECT_EQ(y, 50);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 7);
}

TEST_F(FadeGraphTest, UntypedPointsTakeTheInterpolatedFadeIntoTheCallersArray) {
    struct Case {
        std::vector<float> locations;
        std::vector<int> types;
        std::vector<float> fades;
        std::vector<float> expected;
    };
    // Each case gives caller points and the fades expected afterwards. In the first case, 40 + 40
    // x 25 / 50 = 60. In the third, 75 falls between 80 at 50 and the end point 100 at 100, which
    // gives 90.
    const Case cases[] = {
        {{25, 50, 75}, {1, 0, 2}, {40, -7, 80}, {40, 60, 80}},
        // Between the end points (0 %, 0) and (100 %, 100).
        {{20, 70}, {0, 0}, {5, 5}, {20, 70}},
        {{50, 75}, {1, 0}, {80, 0}, {80, 90}},
        // Typed neighbours at one location leave no slope: the earlier fade, never NaN.
        {{50, 50, 50}, {1, 0, 1}, {40, 0, 80}, {40, 40, 80}},
    };
    for (const Case& c : cases) {
        // A fresh copy each time, since the layout overwrites the untyped entries.
        std::vector<float> fades = c.fades;
        Draw(c.locations, c.types, fades, 51, 31);
        for (size_t i = 0; i < fades.size(); ++i) EXPECT_NEAR(fades[i], c.expected[i], 1e-4);
        // Reset so that the hit-rectangle call is shown to write the fades back on its own.
        fades = c.fades;
        std::vector<int> x(fades.size()), y(fades.size()), w(fades.size()), h(fades.size());
        GetFadeGraphDotRects(static_cast<int>(fades.size()), c.locations.data(), c.types.data(),
                             fades.data(), 51, 31, x.data(), y.data(), w.data(), h.data());
        for (size_t i = 0; i < fades.size(); ++i) EXPECT_NEAR(fades[i], c.expected[i], 1e-4);
    }
}

// 31 x 31 gives extents of 24, so the end points sit at (3, 3) and (27, 27), where the frame lines
// also run.
TEST_F(FadeGraphTest, EmptyGraphIsOneDiagonalBetweenTheEndDiamonds) {
    std::vector<float> fades;
    const Picture p = Draw({}, {}, fades, 31, 31);
    SCOPED_TRACE(Sketch(p));
    // Columns 0 and 30 at row 12 lie outside the frame and away from both diamonds.
    EXPECT_EQ(p.at(0, 12), 0xFFFFFFFFu);
    EXPECT_EQ(p.at(30, 12), 0xFFFFFFFFu);
    // (15, 15) lies on the straight segment from (3, 3) to (27, 27).
    EXPECT_EQ(p.at(15, 15), 0x000000C0u);  // the blue diagonal
    EXPECT_EQ(p.at(3, 3), 0x00FFFFFFu);    // diamond centres white, outlines black
    EXPECT_EQ(p.at(27, 27), 0x00FFFFFFu);
    // The diamond outline reaches column 0, three pixels left of its centre.
    EXPECT_EQ(p.at(0, 3), 0x00000000u);
    EXPECT_EQ(p.at(30, 27), 0x00000000u);
    EXPECT_EQ(p.at(15, 3), 0x00000000u);  // frame
    EXPECT_EQ(p.at(27, 15), 0x00000000u);
    // The frame is drawn after the grey line through point 0 at column 3.
    EXPECT_EQ(p.at(3, 20), 0x00000000u);  // the left frame line over the grey key line
    EXPECT_EQ(p.at(15, 20), 0xFFFFFFFFu);
}

TEST_F(FadeGraphTest, PointColoursShowSelectionAndType) {
    std::vector<float> fades{30, 0, 70};
    // 61 x 41 gives extents of 54 and 34; selected 1 is the caller's middle point, the untyped
    // one.
    const Picture p = Draw({20, 50, 80}, {1, 0, 2}, fades, 61, 41, 1);
    SCOPED_TRACE(Sketch(p));
    // Point rows: 3 + trunc(34 x fade / 100); columns 3 + trunc(54 x location / 100).
    EXPECT_EQ(p.at(13, 13), 0x0000CCFFu);
    // Its fade is interpolated between 30 at 20 % and 70 at 80 %, giving 50: row 3 + 17 = 20,
    // column 3 + 27 = 30.
    EXPECT_EQ(p.at(30, 20), 0x00FF9900u);  // selected and untyped: orange, not white
    // Location 80 gives column 3 + trunc(43.2) = 46, and fade 70 gives row 3 + trunc(23.8) = 26.
    EXPECT_EQ(p.at(46, 26), 0x0000CCFFu);
    EXPECT_EQ(p.at(30, 35), 0x00C0C0C0u);  // grey key line above the point
    std::vector<float> again{30, 0, 70};
    // 7 matches no caller point, so nothing is selected.
    const Picture q = Draw({20, 50, 80}, {1, 0, 2}, again, 61, 41, 7);
    EXPECT_EQ(q.at(30, 20), 0x00FFFFFFu);  // untyped, not selected: white
}

// Both keys at 0, both at 100, or both untyped so their fades come from the end points instead of
// the 50 given.
TEST_F(FadeGraphTest, PresetPicturesMatchTheirGoldens) {
    // The three quick-fade presets over key frames at 25 % and 60 %.
    struct Case {
        float fade;
        int type;
        const char* golden;
    };
    const Case cases[] = {
        {0, ToInt(FadeType::FadeTypeLine), "2c886f858fc59dd6"},
        {100, ToInt(FadeType::FadeTypeLine), "438bd9174357b1dd"},
        {50, ToInt(FadeType::FadeTypeNone), "95ae345cc342706a"},
    };
    for (const Case& c : cases) {
        std::vector<float> fades{c.fade, c.fade};
        const Picture p = Draw({25, 60}, {c.type, c.type}, fades, 41, 25);
        // On a mismatch the sketch shows the picture behind the new hash.
        EXPECT_EQ(Hash(p), c.golden) << "\n" << Sketch(p);
    }
}

TEST_F(FadeGraphTest, NegativeSizeDrawsNothingAndOddInputsStaySafe) {
    std::vector<float> locations{50}, fades{50};
    std::vector<int> types{1};
    uint32_t* pixels = nullptr;
    // Negative sizes return 1 and do not write pixels.
    EXPECT_EQ(DrawFadeGraph(1, 0, locations.data(), types.data(), fades.data(), -1, 10, &pixels),
              1);
    EXPECT_EQ(DrawFadeGraph(1, 0, locations.data(), types.data(), fades.data(), 10, -1, &pixels),
              1);
    EXPECT_EQ(pixels, nullptr);
    // Fades far outside the chart or not numbers at all are clipped, not converted blindly.
    std::vector<float> wild{1e30f, NAN, -1e30f};
    std::vector<float> wildLocations{-1e30f, 50, INFINITY};
    std::vector<int> wildTypes{1, 1, 1};
    // Each of these values goes through the NaN test or the clamp in the position conversion.
    EXPECT_EQ(
        DrawFadeGraph(3, 0, wildLocations.data(), wildTypes.data(), wild.data(), 20, 20, &pixels),
        0);
    // Sizes below 7 give chart extents of zero or less, yet the draw still succeeds and hands back
    // a buffer.
    for (int size : {0, 1, 6, 7}) {
        EXPECT_EQ(
            DrawFadeGraph(1, 0, locations.data(), types.data(), fades.data(), size, size, &pixels),
            0);
        EXPECT_NE(pixels, nullptr);
    }
    // A negative count with no arrays draws the empty graph.
    EXPECT_EQ(DrawFadeGraph(-4, 0, nullptr, nullptr, nullptr, 20, 20, &pixels), 0);
}
