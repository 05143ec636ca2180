/*
 * Draws morph overlays into a render slot: a dot for each point in a range, a line for each edge,
 * and triangle edges. Colour, opacity, style and size come from per-item attributes where these
 * are not -1, and otherwise from the OverlayOptions built by OverlayOptionsOf. The frame variants
 * take points already in frame pixels and draw no highlights. The picture variants map each
 * picture point through the slot's view scale and offset and flip it to rows, then draw in two
 * passes so that items with highlight flags come after the plain ones. DrawHighlight stamps hover,
 * focus and selection marks beneath a highlighted item, which is then drawn smaller on top.
 */
#include "render/frame/frame_overlays.h"

#include <algorithm>

#include "engine/core/render_slot.h"
#include "render/frame/raster_draw.h"

namespace {

// Holds seven colours for the bright scheme, chosen by index modulo 7, so the eighth point repeats
// the first colour.
const uint32_t BrightDotColours[7] = {0xFF5E69, 0xFFA579, 0xFFFF8C, 0x8CFF8C,
                                      0x00FFFF, 0x8C8CFF, 0xFF80FF};
const uint32_t DarkDotColours[7] = {0xC80000, 0x934900, 0xB5B015, 0x008000,
                                    0x009797, 0x000097, 0x800080};

// A dot with every attribute resolved. flags holds the highlight marks of its point and is 0 in
// frame drawing.
struct DotItem {
    int x, y;
    uint32_t colour;
    bool inverse;
    int opacity, style, size;
    unsigned flags;
};

struct LineItem {
    int x1, y1, x2, y2;
    uint32_t colour;
    bool inverse;
    int opacity, width;
    unsigned flags;
};

int Bit(int value, int n) {
    return (value >> n) & 1;
}

// Without a per-dot array, a default DotAttributes{} is used, and each attribute of -1 falls back
// to the options. Only a scheme colour can make the dot inverse; an explicit colour is drawn as
// given, masked to 24 bits.
DotItem ResolveDot(const OverlayOptions& options, const DotAttributes* dots, int index, int x,
                   int y, unsigned flags) {
    const DotAttributes own = dots != nullptr ? dots[index] : DotAttributes{};
    DotItem item{x, y, 0, false, 0, 0, 0, flags};
    if (own.colour != -1) {
        item.colour = static_cast<uint32_t>(own.colour) & 0xFFFFFFu;
    } else {
        item.colour = SchemeDotColour(options.dotScheme, index, options.dotColour, &item.inverse);
    }
    item.opacity = own.opacity != -1 ? own.opacity : options.dotOpacity;
    item.style = own.style != -1 ? own.style : options.dotStyle;
    item.size = own.size != -1 ? own.size : options.dotSize;
    return item;
}

// Works as for dots, except that the fallback colour is the single option colour, and the line is
// inverse when the line scheme is the inverse one. A line's own size sets its width.
LineItem ResolveLine(const OverlayOptions& options, const LineAttributes* lines, int index, int x1,
                     int y1, int x2, int y2, unsigned flags) {
    const LineAttributes own = lines != nullptr ? lines[index] : LineAttributes{};
    LineItem item{x1, y1, x2, y2, 0, false, 0, 0, flags};
    if (own.colour != -1) {
        item.colour = static_cast<uint32_t>(own.colour) & 0xFFFFFFu;
    } else {
        item.colour = options.lineColour & 0xFFFFFFu;
        item.inverse = options.lineScheme == ToInt(LineColorScheme::LineSchemeInverse);
    }
    item.opacity = own.opacity != -1 ? own.opacity : options.lineOpacity;
    item.width = own.size != -1 ? own.size : options.lineSize;
    return item;
}

// The size is passed apart from the item so that a highlighted dot can be drawn smaller than its
// resolved size. Inverse dots use the marked stamp with MarkInverse and phase 0.
void DrawDotItem(int slot, const DotItem& dot, int size) {
    if (dot.inverse)
        StampMarkedDot(slot, dot.x, dot.y, dot.style, size, dot.colour, dot.opacity, MarkInverse,
                       0);
    else
        StampDot(slot, dot.x, dot.y, dot.style, size, dot.colour, dot.opacity);
}

void DrawLineItem(int slot, const LineItem& line, int width) {
    if (line.inverse)
        DrawMarkedLine(slot, line.x1, line.y1, line.x2, line.y2, width, line.colour, line.opacity,
                       MarkInverse, 0);
    else
        DrawLine(slot, line.x1, line.y1, line.x2, line.y2, width, line.colour, line.opacity);
}

// The highlight rules shared by dots and lines: rings for hovering, the blinking focus and
// the selection are drawn with `mark` (size, mode); the item itself follows at the size
// returned, or not at all when that is below 1.
template <typename Mark>
int DrawHighlight(unsigned flags, int size, HighlightPhases phases, Mark mark) {
    // Rings come first so that the item drawn afterwards lies on top. Hovering here gets a
    // colour-cycling ring two units larger, hovering elsewhere a grey one; only one of the two is
    // drawn.
    bool ring = false;
    if (flags & MarkHoveredHere) {
        mark(size + 2, MarkColourCycle);
        ring = true;
    } else if (flags & MarkHoveredElsewhere) {
        mark(size + 2, MarkGreyCycle);
        ring = true;
    }
    // Items flagged MarkOtherPicture get grey-cycling focus and selection marks instead of
    // colour-cycling ones.
    const int mode = (flags & MarkOtherPicture) ? MarkGreyCycle : MarkColourCycle;
    bool reduced = false;
    // While the blink phase is below 10, the focus mark takes the item's own size and the item
    // shrinks. In the other phase the mark grows to size + 2, unless a hover ring already
    // surrounds the item.
    if (flags & MarkFocused) {
        if (phases.blink < 10) {
            mark(size, mode);
            reduced = true;
        } else if (!ring) {
            mark(size + 2, mode);
        }
    }
    if (flags & MarkSelected) {
        mark(size, mode);
        reduced = true;
    }
    // For example, a selected item of size 5 gets a mark of size 5 and is redrawn at 3 over it. At
    // size 2 the item comes back as 0, and only the mark shows.
    return reduced ? size - 2 : size;
}

void DrawMarkedDotItem(int slot, const DotItem& dot, HighlightPhases phases) {
    // The lambda draws each mark with the item's position, style, colour and opacity, at the size
    // DrawHighlight asks for, cycling with phases.highlight.
    const int size = DrawHighlight(dot.flags, dot.size, phases, [&](int s, int mode) {
        StampMarkedDot(slot, dot.x, dot.y, dot.style, s, dot.colour, dot.opacity, mode,
                       phases.highlight);
    });
    if (size >= 1) DrawDotItem(slot, dot, size);
}

void DrawMarkedLineItem(int slot, const LineItem& line, HighlightPhases phases) {
    const int width = DrawHighlight(line.flags, line.width, phases, [&](int w, int mode) {
        DrawMarkedLine(slot, line.x1, line.y1, line.x2, line.y2, w, line.colour, line.opacity, mode,
                       phases.highlight);
    });
    if (width >= 1) DrawLineItem(slot, line, width);
}

// Both axes share one scale and offset, and rows are flipped so that picture y grows upward. With
// scale 2, offset 0.5 and height 100, the point (10, 3) maps to column int(20.5) = 20 and row 99 -
// int(6.5) = 93. The cast truncates toward zero.
FramePoint MapPicturePoint(const RenderSlot& target, const PicturePoint& p) {
    const int column = static_cast<int>(p.x * target.viewScale + target.viewOffset);
    const int row =
        target.height - 1 - static_cast<int>(p.y * target.viewScale + target.viewOffset);
    return {column, row};
}

// An edge with a negative or too large point index is skipped rather than read from outside the
// points array.
bool EdgeInside(const OverlayEdge& edge, int pointCount) {
    return edge.first >= 0 && edge.first < pointCount && edge.second >= 0 &&
           edge.second < pointCount;
}

// Triangle edges have no per-edge attributes or highlights; one size, colour and opacity from the
// options serve all of them. The edge range is not clamped, so edges must hold at least `last`
// entries.
void DrawTriangleEdges(int slot, const OverlayOptions& options, const FramePoint* points,
                       int pointCount, const OverlayEdge* edges, int first, int last) {
    const bool inverse = options.triangleScheme == ToInt(LineColorScheme::LineSchemeInverse);
    for (int i = first; i < last; ++i) {
        if (!EdgeInside(edges[i], pointCount)) continue;
        const FramePoint a = points[edges[i].first];
        const FramePoint b = points[edges[i].second];
        if (inverse)
            DrawMarkedLine(slot, a.x, a.y, b.x, b.y, options.triangleSize, options.triangleColour,
                           options.triangleOpacity, MarkInverse, 0);
        else
            DrawLine(slot, a.x, a.y, b.x, b.y, options.triangleSize,
                     options.triangleColour & 0xFFFFFFu, options.triangleOpacity);
    }
}

}  // namespace

// Colours keep only their low 24 bits, the 0xRRGGBB part; the other settings are copied as they
// are.
OverlayOptions OverlayOptionsOf(const MorphOptions& o) {
    OverlayOptions result;
    result.dotScheme = o.DotScheme;
    result.dotColour = static_cast<uint32_t>(o.DotColor) & 0xFFFFFFu;
    result.dotOpacity = o.DotOpacity;
    result.dotStyle = o.DotStyle;
    result.dotSize = o.DotSize;
    result.lineScheme = o.LineScheme;
    result.lineColour = static_cast<uint32_t>(o.LineColor) & 0xFFFFFFu;
    result.lineOpacity = o.LineOpacity;
    result.lineSize = o.LineSize;
    result.triangleScheme = o.TriangleScheme;
    result.triangleColour = static_cast<uint32_t>(o.TriangleColor) & 0xFFFFFFu;
    result.triangleOpacity = o.TriangleOpacity;
    result.triangleSize = o.TriangleSize;
    return result;
}

// Negative indexes are treated as 0. The inverse scheme returns 0 and sets *inverse, leaving the
// colour to the inverse drawing mode.
uint32_t SchemeDotColour(int scheme, int index, uint32_t morphColour, bool* inverse) {
    *inverse = false;
    const int i = index < 0 ? 0 : index;
    switch (scheme) {
        case ToInt(DotColorScheme::DotSchemeSolid):
            return morphColour & 0xFFFFFFu;
        case ToInt(DotColorScheme::DotSchemeInverse):
            *inverse = true;
            return 0;
        // Each channel takes two index bits, high and low, times 85, giving 0, 85, 170 or 255. Red
        // comes from bits 3 and 0, green from 4 and 1, blue from 5 and 2. Index 9 (bits 3 and 0
        // set) gives 0xFF0000. Bits above 5 are ignored, so index 64 repeats index 0.
        case ToInt(DotColorScheme::DotScheme64Colors):
            return static_cast<uint32_t>(85 * (2 * Bit(i, 3) + Bit(i, 0)) << 16 |
                                         85 * (2 * Bit(i, 4) + Bit(i, 1)) << 8 |
                                         85 * (2 * Bit(i, 5) + Bit(i, 2)));
        // Red and green take three bits each, with weights 146, 73 and 36; blue takes two bits,
        // with weights 170 and 85. Each channel thus reaches 255 with all its bits set: index 255
        // gives 0xFFFFFF and index 0 gives black.
        case ToInt(DotColorScheme::DotScheme256Colors):
            return static_cast<uint32_t>((146 * Bit(i, 6) + 73 * Bit(i, 3) + 36 * Bit(i, 0)) << 16 |
                                         (146 * Bit(i, 7) + 73 * Bit(i, 4) + 36 * Bit(i, 1)) << 8 |
                                         (170 * Bit(i, 5) + 85 * Bit(i, 2)));
        case ToInt(DotColorScheme::DotSchemeBright):
            return BrightDotColours[i % 7];
        case ToInt(DotColorScheme::DotSchemeDark):
            return DarkDotColours[i % 7];
        // Any other scheme uses the three lowest index bits as full red, green and blue: 1 gives
        // 0xFF0000, 2 gives 0x00FF00 and 4 gives 0x0000FF. The eight colours repeat from index 8.
        default:
            return static_cast<uint32_t>(255 * Bit(i, 0) << 16 | 255 * Bit(i, 1) << 8 |
                                         255 * Bit(i, 2));
    }
}

void DrawFrameTriangles(int slot, const OverlayOptions& options, const FramePoint* points,
                        int pointCount, const OverlayEdge* edges, int first, int last) {
    DrawTriangleEdges(slot, options, points, pointCount, edges, first, last);
}

// Attributes are looked up by edge index, so a non-null lines array must hold at least `last`
// entries. Flags of 0 mean no highlighting.
void DrawFrameLines(int slot, const OverlayOptions& options, const LineAttributes* lines,
                    const FramePoint* points, int pointCount, const OverlayEdge* edges, int first,
                    int last) {
    for (int i = first; i < last; ++i) {
        if (!EdgeInside(edges[i], pointCount)) continue;
        const FramePoint a = points[edges[i].first];
        const FramePoint b = points[edges[i].second];
        const LineItem line = ResolveLine(options, lines, i, a.x, a.y, b.x, b.y, 0);
        DrawLineItem(slot, line, line.width);
    }
}

void DrawFrameDots(int slot, const OverlayOptions& options, const DotAttributes* dots,
                   const FramePoint* points, int pointCount, int first, int last) {
    // The dot range is clamped to the points array, unlike the edge ranges, which only skip edges
    // with bad endpoints.
    for (int i = std::max(first, 0); i < std::min(last, pointCount); ++i) {
        const DotItem dot = ResolveDot(options, dots, i, points[i].x, points[i].y, 0);
        DrawDotItem(slot, dot, dot.size);
    }
}

void DrawPictureTriangles(int slot, const OverlayOptions& options, const PicturePoint* points,
                          int pointCount, const OverlayEdge* edges, int first, int last) {
    // The slot is fetched once, but each endpoint is mapped again for every edge that uses it.
    const RenderSlot& target = GetRenderSlot(slot);
    const bool inverse = options.triangleScheme == ToInt(LineColorScheme::LineSchemeInverse);
    for (int i = first; i < last; ++i) {
        if (!EdgeInside(edges[i], pointCount)) continue;
        const FramePoint a = MapPicturePoint(target, points[edges[i].first]);
        const FramePoint b = MapPicturePoint(target, points[edges[i].second]);
        if (inverse)
            DrawMarkedLine(slot, a.x, a.y, b.x, b.y, options.triangleSize, options.triangleColour,
                           options.triangleOpacity, MarkInverse, 0);
        else
            DrawLine(slot, a.x, a.y, b.x, b.y, options.triangleSize,
                     options.triangleColour & 0xFFFFFFu, options.triangleOpacity);
    }
}

void DrawPictureLines(int slot, const OverlayOptions& options, const LineAttributes* lines,
                      const PicturePoint* points, int pointCount, const OverlayEdge* edges,
                      int first, int last, HighlightPhases phases) {
    const RenderSlot& target = GetRenderSlot(slot);
    // Pass 0 draws the unflagged lines and pass 1 the flagged ones, so highlighted lines and their
    // rings lie over the plain ones whatever their order in the edge array.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = first; i < last; ++i) {
            if (!EdgeInside(edges[i], pointCount)) continue;
            const bool marked = edges[i].flags != 0;
            if (marked != (pass == 1)) continue;
            const FramePoint a = MapPicturePoint(target, points[edges[i].first]);
            const FramePoint b = MapPicturePoint(target, points[edges[i].second]);
            const LineItem line =
                ResolveLine(options, lines, i, a.x, a.y, b.x, b.y, edges[i].flags);
            if (marked)
                DrawMarkedLineItem(slot, line, phases);
            else
                DrawLineItem(slot, line, line.width);
        }
}

void DrawPictureDots(int slot, const OverlayOptions& options, const DotAttributes* dots,
                     const PicturePoint* points, int pointCount, int first, int last,
                     HighlightPhases phases) {
    const RenderSlot& target = GetRenderSlot(slot);
    // Uses the same two passes as for lines: highlighted dots and their rings are stamped after
    // all the plain dots.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = std::max(first, 0); i < std::min(last, pointCount); ++i) {
            const bool marked = points[i].flags != 0;
            if (marked != (pass == 1)) continue;
            const FramePoint p = MapPicturePoint(target, points[i]);
            const DotItem dot = ResolveDot(options, dots, i, p.x, p.y, points[i].flags);
            if (marked)
                DrawMarkedDotItem(slot, dot, phases);
            else
                DrawDotItem(slot, dot, dot.size);
        }
}
