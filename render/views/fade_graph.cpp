/*
 * Lays out the fade-graph points, draws the chart into render slot 0 and reports the points' hit
 * rectangles. DrawFadeGraph and GetFadeGraphDotRects both run LayoutFadeGraph on a local array of
 * n + 2 points, so each of them writes interpolated fades back into the caller's fades array.
 * Pixel positions keep a 3-pixel margin on every side. That is why the chart extents are width - 7
 * and height - 7, and why the frame runs at 3 and at size - 4.
 */
#include "render/views/fade_graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/render_slot.h"
#include "engine/model/dot.h"
#include "engine/model/key_frame.h"
#include "render/frame/raster_draw.h"

namespace {

constexpr uint32_t GridGrey = 0xC0C0C0;
constexpr uint32_t FrameBlack = 0x000000;
constexpr uint32_t PolylineBlue = 0x0000C0;
constexpr uint32_t EndPointWhite = 0xFFFFFF;
constexpr uint32_t SelectedOrange = 0xFF9900;
constexpr uint32_t UntypedWhite = 0xFFFFFF;
constexpr uint32_t TypedCyan = 0x00CCFF;
constexpr int PointSize = 7;
constexpr int Margin = 3;

// trunc(extent x percent / 100) with a fade far outside the chart (or not a number) kept
// to a position that is merely clipped, never an integer overflow.
int ChartOffset(int extent, float percent) {
    // Computed in double so a large extent times a percent cannot overflow; extent 200 and 50 %
    // give 100.
    const double v = static_cast<double>(extent) * percent / 100.0;
    // NaN is the only value unequal to itself; a NaN position lands on the margin.
    if (!(v == v)) return 0;
    // The cast truncates toward zero, so 10.8 becomes 10 and -0.5 becomes 0.
    return static_cast<int>(std::clamp(v, -1.0e6, 1.0e6));
}

int PointCount(int n, const float* locations, const int* fadeTypes, const float* fades) {
    // A negative count or any missing array leaves the graph empty: just the two end points.
    if (n < 0 || locations == nullptr || fadeTypes == nullptr || fades == nullptr) return 0;
    return n;
}

void DrawSegment(const FadeGraphPoint& a, const FadeGraphPoint& b) {
    DrawLine(0, a.column, a.row, b.column, b.row, 1, PolylineBlue, 255);
}

}  // namespace

void LayoutFadeGraph(int n, const float* locations, const int* fadeTypes, float* fades, int width,
                     int height, FadeGraphPoint* points) {
    // The caller's points go to indices 1 .. n, so points must hold n + 2 entries.
    n = PointCount(n, locations, fadeTypes, fades);
    const int count = n + 2;
    // The end points are typed while laid out, so the neighbour searches below stop at them at
    // worst.
    points[0] = {0.0f, ToInt(FadeType::FadeTypeLine), 0.0f, 0, 0};
    for (int i = 1; i <= n; ++i)
        points[i] = {locations[i - 1], fadeTypes[i - 1], fades[i - 1], 0, 0};
    points[count - 1] = {100.0f, ToInt(FadeType::FadeTypeLine), 100.0f, 0, 0};

    for (int i = 0; i < count; ++i) {
        FadeGraphPoint& p = points[i];
        // At width 207 the extent is 200, so location 50 gives column 3 + 100 = 103.
        p.column = Margin + ChartOffset(width - 7, p.location);
        // Point 0 is typed, so i is at least 1 here and fades[i - 1] is this point's caller entry.
        if (p.type < 1) {
            int before = i - 1;
            while (points[before].type < 1) --before;
            int after = i + 1;
            while (points[after].type < 1) ++after;
            const FadeGraphPoint& a = points[before];
            const FadeGraphPoint& b = points[after];
            // Two typed neighbours at one location leave no slope; take the earlier fade.
            const float span = b.location - a.location;
            // Linear interpolation: at 50 between 40 at 25 and 80 at 75 the fade is 40 + 40 x 25 /
            // 50 = 60.
            p.fade = span != 0.0f ? a.fade + (b.fade - a.fade) * (p.location - a.location) / span
                                  : a.fade;
            fades[i - 1] = p.fade;
        }
        // Rows count upward from the bottom; an untyped point uses the fade just interpolated.
        p.row = Margin + ChartOffset(height - 7, p.fade);
    }
    // The end points are marked untyped only after the loop, because until then they had to count
    // as typed neighbours.
    points[0].type = ToInt(FadeType::FadeTypeNone);
    points[count - 1].type = ToInt(FadeType::FadeTypeNone);
}

int DrawFadeGraph(int n, int selected, const float* locations, const int* fadeTypes, float* fades,
                  int width, int height, uint32_t** pixels) {
    // Negative sizes fail before slot 0 is touched, so pixels is left as it was.
    if (width < 0 || height < 0) return 1;
    const uint64_t bytes =
        uint64_t{static_cast<unsigned>(width)} * static_cast<unsigned>(height) * 4;
    if (EnsureScratchBuffer(0, bytes) != 0) return 1;
    RenderSlot& slot = GetRenderSlot(0);
    slot.originX = 0;
    slot.originY = 0;
    slot.rowLength = width;
    slot.height = height;
    slot.clipXMin = 0;
    slot.clipXMax = width;
    slot.clipYMin = 0;
    slot.clipYMax = height;
    slot.viewScale = 1.0;
    slot.viewOffset = 0.5;
    // Every byte 0xFF makes untouched pixels 0xFFFFFFFF, distinct from drawn white 0x00FFFFFF with
    // its zero top byte.
    std::memset(slot.pixels, 0xFF, bytes);

    n = PointCount(n, locations, fadeTypes, fades);
    std::vector<FadeGraphPoint> points(static_cast<size_t>(n) + 2);
    LayoutFadeGraph(n, locations, fadeTypes, fades, width, height, points.data());

    const int top = height - 4;
    const int right = width - 4;
    // One grey vertical line through every point, end points included; the frame drawn next covers
    // the lines at the edges.
    for (const FadeGraphPoint& p : points)
        DrawLine(0, p.column, Margin, p.column, top, 1, GridGrey, 255);
    DrawLine(0, Margin, Margin, right, Margin, 1, FrameBlack, 255);
    DrawLine(0, Margin, top, right, top, 1, FrameBlack, 255);
    DrawLine(0, Margin, Margin, Margin, top, 1, FrameBlack, 255);
    DrawLine(0, right, Margin, right, top, 1, FrameBlack, 255);

    // The first segment goes in before point 0's fill; every later segment is drawn inside the
    // loop.
    DrawSegment(points[0], points[1]);
    StampDot(0, points[0].column, points[0].row, ToInt(DotStyle::DotStyleDiamond), PointSize,
             EndPointWhite, 255);
    // Both segments that meet at a point are drawn before its fill and outline.
    for (int i = 1; i <= n + 1; ++i) {
        const FadeGraphPoint& previous = points[i - 1];
        // Each point's outline goes on after its fill and both its segments; point 0 takes the
        // diamond outline.
        StampDot(0, previous.column, previous.row,
                 i == 1 ? ToInt(DotStyle::DotStyleDiamondOutline)
                        : ToInt(DotStyle::DotStyleCircleOutline),
                 PointSize, FrameBlack, 255);
        // With n = 0 the loop only outlines point 0.
        if (i == n + 1) break;
        DrawSegment(points[i], points[i + 1]);
        // selected counts caller points from 0, one less than their index here; the selected
        // colour wins over the type colours.
        const uint32_t colour = i - 1 == selected    ? SelectedOrange
                                : points[i].type < 1 ? UntypedWhite
                                                     : TypedCyan;
        StampDot(0, points[i].column, points[i].row, ToInt(DotStyle::DotStyleCircle), PointSize,
                 colour, 255);
    }
    // The last point gets its fill and outline after the final segment drawn in the loop.
    const FadeGraphPoint& last = points[n + 1];
    StampDot(0, last.column, last.row, ToInt(DotStyle::DotStyleDiamond), PointSize, EndPointWhite,
             255);
    StampDot(0, last.column, last.row, ToInt(DotStyle::DotStyleDiamondOutline), PointSize,
             FrameBlack, 255);

    *pixels = slot.pixels;
    return 0;
}

void GetFadeGraphDotRects(int n, const float* locations, const int* fadeTypes, float* fades,
                          int width, int height, int x[], int y[], int w[], int h[]) {
    n = PointCount(n, locations, fadeTypes, fades);
    std::vector<FadeGraphPoint> points(static_cast<size_t>(n) + 2);
    LayoutFadeGraph(n, locations, fadeTypes, fades, width, height, points.data());
    // x, y, w and h must each hold n entries; the end points get none.
    for (int i = 0; i < n; ++i) {
        // Centres the 7 x 7 rectangle, 3 pixels either side of the point.
        x[i] = points[i + 1].column - 3;
        // Turns the bottom-up row into the top-down y of the rectangle's top: at height 107, row
        // 53 gives 107 - 53 - 4 = 50.
        y[i] = height - points[i + 1].row - 4;
        w[i] = PointSize;
        h[i] = PointSize;
    }
}
