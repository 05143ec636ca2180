/*
 * Draws a picture window's view into render slot 0: a morph's side picture or a key-frame picture
 * at its zoom, framed by a border, with the mesh triangles, lines and dots laid over it.
 * DrawPictureView finds the morph and key frame and re-renders a stale image through
 * RenderMorphFrame. It then gathers size, border and zoom with SourceOf, cuts the requested window
 * rectangle to the content and sets slot 0's origin and clip. FillPicture writes the pixels, and
 * the overlay drawing gets copies of the mesh points with mark flags from ComputeMarkFlags.
 * RenderPicturePreview separately scales a side bitmap into a box.
 */
#include "render/views/picture_view_drawing.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/render_slot.h"
#include "engine/model/layout.h"
#include "render/frame/morph_frame.h"

namespace {

// The zoom range a picture window can be given; anything else stored is brought into it.
constexpr float MinZoom = 0.1f;
constexpr float MaxZoom = 9999.99f;
// Content sizes beyond this are cut, so that positions and sizes stay within int.
constexpr int64_t MaxContentExtent = 1 << 28;

// What a view draws from: the bitmap, its size at the view's zoom, the border around it and the
// factor from bitmap pixels to view pixels.
struct ImageSource {
    FIBITMAP* bitmap = nullptr;  // 32-bit, or none
    int displayWidth = 0;
    int displayHeight = 0;
    int border = 0;
    double scale = 1.0;
};

// The bitmap when it can be drawn: 32 bits per pixel and not empty. The image library
// takes no const bitmaps, though nothing here writes to it.
FIBITMAP* Usable32(const FIBITMAP* bitmap) {
    FIBITMAP* b = const_cast<FIBITMAP*>(bitmap);
    if (b == nullptr || FreeImage_GetBPP(b) != 32 || FreeImage_GetWidth(b) == 0 ||
        FreeImage_GetHeight(b) == 0)
        return nullptr;
    return b;
}

// Percent to factor: a zoom of 250 gives 2.5. A non-finite zoom counts as 100, and any other is
// first clamped to 0.1 .. 9999.99.
double ViewScale(float zoom) {
    if (!std::isfinite(zoom)) zoom = 100.0f;
    return static_cast<double>(std::clamp(zoom, MinZoom, MaxZoom)) * 0.01;
}

int StartHold(const Morph& morph) {
    // Linked morphs start at frame 0, others after their leading hold frames.
    return morph.Type == MorphTypeLinked ? 0 : morph.Options.HoldFrames[0];
}

// Renders a frame of the morph at the frame size of (side, location) and keeps it in
// `bitmap`, which is replaced only when its size differs. False when the render fails; the
// old bitmap then stays.
template <typename Bitmap>
bool RenderInto(Morph& morph, int morphIndex, int side, int location, int frame, int key,
                Bitmap& bitmap) {
    int width = 0;
    int height = 0;
    int border = 0;
    // The frame size for this side or key frame; an empty size renders nothing.
    morph.GetPictureFrameSize(side, location, width, height, border);
    if (width < 1 || height < 1) return false;
    uint32_t* pixels = nullptr;
    // A failed render, or one that hands back no pixels, leaves the bitmap as it was.
    if (RenderMorphFrame(0, morphIndex, frame, key, &width, &height, 0, 0, width, height, 0, 1, 1,
                         0, 0, 0, &pixels) != 0 ||
        pixels == nullptr || width < 1 || height < 1)
        return false;
    FIBITMAP* current = bitmap.get();
    // A bitmap that already has 32 bits at this size is reused; otherwise a new one replaces it.
    if (current == nullptr || FreeImage_GetBPP(current) != 32 ||
        static_cast<int>(FreeImage_GetWidth(current)) != width ||
        static_cast<int>(FreeImage_GetHeight(current)) != height) {
        BitmapHandle fresh = AllocateBitmap32(width, height);
        // Allocation failure returns before bitmap is replaced, so the old image stays.
        if (!fresh) return false;
        bitmap = std::move(fresh);
    }
    FIBITMAP* target = WritableBitmap(bitmap);
    if (target == nullptr) return false;
    // Row by row, each scan line fetched through FreeImage_GetScanLine.
    for (int row = 0; row < height; ++row)
        std::memcpy(FreeImage_GetScanLine(target, row), pixels + static_cast<size_t>(row) * width,
                    static_cast<size_t>(width) * 4);
    return true;
}

// Brings a stale warp canvas or morph key-frame picture up to date before it is shown.
void RefreshStaleImage(Morph& morph, int morphIndex, int side, KeyFrame* keyFrame) {
    // Reached only with a key frame, since DrawPictureView requires one for MorphSide.
    if (side == MorphSide) {
        // A key frame that never had its picture drawn needs one as much as a stale one.
        const bool stale = keyFrame->CachedPictureStale || !keyFrame->CachedPicture;
        // Rendered with frame -1 and the key frame's location as key. The stale flag is cleared
        // only on success, so a failure is retried on the next draw.
        if (stale && RenderInto(morph, morphIndex, MorphSide, keyFrame->Location, -1,
                                keyFrame->Location, keyFrame->CachedPicture))
            keyFrame->CachedPictureStale = 0;
        return;
    }
    MorphPicture& picture = morph.Pictures[side];
    if (!picture.CanvasStale) return;
    // Side 0 shows the first frame after the hold and side 1 the last: with 2 hold frames and 10
    // frames, frames 2 and 11.
    const int frame = StartHold(morph) + (side == 0 ? 0 : std::max(morph.Options.Frames - 1, 0));
    if (RenderInto(morph, morphIndex, side, NoLocation, frame, -1, picture.Bitmap))
        picture.CanvasStale = 0;
}

ImageSource SourceOf(const Morph& morph, int side, const KeyFrame* keyFrame) {
    ImageSource source;
    float zoom = 100.0f;
    if (side == MorphSide) {
        source.bitmap = Usable32(keyFrame->CachedPicture.get());
        source.displayWidth = keyFrame->ZoomedWidth;
        source.displayHeight = keyFrame->ZoomedHeight;
        source.border = keyFrame->ZoomedBorder;
        zoom = keyFrame->Zoom;
    } else {
        const MorphPicture& picture = morph.Pictures[side];
        source.bitmap = Usable32(morph.SideBitmap(side));
        source.displayWidth = picture.ZoomedWidth;
        source.displayHeight = picture.ZoomedHeight;
        source.border = picture.ZoomedBorder;
        zoom = picture.Zoom;
    }
    // Clamped to 0 .. 2^28, so display size plus two borders, at most 3 x 2^28, stays within int.
    source.displayWidth =
        static_cast<int>(std::clamp<int64_t>(source.displayWidth, 0, MaxContentExtent));
    source.displayHeight =
        static_cast<int>(std::clamp<int64_t>(source.displayHeight, 0, MaxContentExtent));
    source.border = static_cast<int>(std::clamp<int64_t>(source.border, 0, MaxContentExtent));
    source.scale = ViewScale(zoom);
    return source;
}

// Picture pixels at the view's zoom, background where the picture has none.
void FillPicture(RenderSlot& slot, const ImageSource& source, uint32_t background) {
    const int imageWidth = source.bitmap ? static_cast<int>(FreeImage_GetWidth(source.bitmap)) : 0;
    const int imageHeight =
        source.bitmap ? static_cast<int>(FreeImage_GetHeight(source.bitmap)) : 0;
    const double scale = source.scale;
    // The source column of each view column, worked out once per draw instead of once per
    // pixel: the division dominated the drawing of large views.
    const int imageLeft = std::max(slot.clipXMin, 0);
    const int imageEnd = std::min(slot.clipXMax, source.displayWidth);
    std::vector<int> columns(static_cast<size_t>(std::max(imageEnd - imageLeft, 0)));
    for (int c = imageLeft; c < imageEnd; ++c) {
        const int column = static_cast<int>(c / scale);
        // At scale 2 view column 7 reads bitmap column 3; columns past the bitmap's width are
        // marked -1 and show background.
        columns[static_cast<size_t>(c - imageLeft)] = column < imageWidth ? column : -1;
    }
    for (int r = slot.clipYMin; r < slot.clipYMax; ++r) {
        // Each row is written contiguously from clipXMin, which relies on rowLength equalling the
        // clip width, as DrawPictureView sets it.
        uint32_t* out = slot.pixelAt(slot.clipXMin, r);
        const uint32_t* line = nullptr;
        if (source.bitmap != nullptr && r >= 0 && r < source.displayHeight) {
            // Rows scale the same way as columns.
            const int scan = static_cast<int>(r / scale);
            // A bitmap smaller than the view's display size shows background beyond its end.
            if (scan < imageHeight)
                line =
                    reinterpret_cast<const uint32_t*>(FreeImage_GetScanLine(source.bitmap, scan));
        }
        int c = slot.clipXMin;
        if (line != nullptr) {
            // Left border first, then the precomputed image columns, then whatever lies to their
            // right.
            for (; c < std::min(imageLeft, slot.clipXMax); ++c) *out++ = background;
            for (const int column : columns) *out++ = column >= 0 ? line[column] : background;
            // When the clip starts right of the content, columns is empty and c stays at clipXMin.
            c = std::max(c, imageEnd);
        }
        // Rows with no bitmap line become all background here.
        for (; c < slot.clipXMax; ++c) *out++ = background;
    }
}

}  // namespace

// Sets the mark flags of count items in one view; only hover and focus from morphs in the link
// group first .. last count.
void ComputeMarkFlags(const PictureRef& view, int first, int last, const HoverItem& hover,
                      const PictureRef& focus, int active, const std::set<int>& selection,
                      int count, unsigned* flags) {
    // Every flag starts clear, and a negative count writes nothing.
    std::fill(flags, flags + std::max(count, 0), 0u);
    auto inGroup = [&](int morph) { return morph >= first && morph <= last; };
    if (inGroup(hover.picture.morph) && hover.index >= 0 && hover.index < count)
        flags[hover.index] |= hover.picture == view ? MarkHoveredHere : MarkHoveredElsewhere;
    // A focus outside the group means no focus or selection marks at all.
    if (!inGroup(focus.morph)) return;
    // Focus and selection held in another picture of the group carry this extra bit.
    const unsigned other = focus == view ? 0u : MarkOtherPicture;
    // Active or selected indices out of range are skipped.
    if (active >= 0 && active < count) flags[active] |= MarkFocused | other;
    for (int index : selection)
        if (index >= 0 && index < count) flags[index] |= MarkSelected | other;
}

int DrawPictureView(const EditingState& editing, int morphIndex, int side, int location, int* x,
                    int* y, int* width, int* height, uint32_t** pixels) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    Morph* morph = layout->MorphAt(morphIndex);
    // Sides run from -1 to 1; a bad morph index or side answers BadIndex.
    if (morph == nullptr || side < -1 || side > 1) return BadIndex;
    KeyFrame* keyFrame = nullptr;
    // Key-frame pictures, and any view at a location, need that key frame to exist.
    if (side == MorphSide || location != NoLocation) {
        keyFrame = morph->FindKeyFrame(side, location);
        if (keyFrame == nullptr) return BadIndex;
    }
    int first = 0;
    int last = 0;
    // The group range feeds the hover and focus tests; the head supplies options, mesh edges,
    // lines and dot attributes.
    morph->GetLinkGroup(first, last);
    const Morph& head = morph->GetLinkHead();

    // The refresh comes before SourceOf so that the source reads the new bitmap.
    RefreshStaleImage(*morph, morphIndex, side, keyFrame);
    const ImageSource source = SourceOf(*morph, side, side == MorphSide ? keyFrame : nullptr);

    const int border = source.border;
    const int W = source.displayWidth + 2 * border;
    const int H = source.displayHeight + 2 * border;
    // x and y outside the content fall back to 0, and width and height are then cut to what
    // remains: W 500, x 450 and width 100 give width 50.
    if (*x < 0 || *x >= W) *x = 0;
    if (*y < 0 || *y >= H) *y = 0;
    if (*width < 1 || W - *x < *width) *width = W - *x;
    if (*height < 1 || H - *y < *height) *height = H - *y;
    // An empty content still hands back a valid buffer, of no pixels.
    const uint64_t bytes =
        uint64_t{static_cast<unsigned>(*width)} * static_cast<unsigned>(*height) * 4;
    // At least 4 bytes, so even an empty view has a buffer.
    if (EnsureScratchBuffer(0, std::max<uint64_t>(bytes, 4)) != 0) return NoMemory;

    RenderSlot& slot = GetRenderSlot(0);
    // The window's columns in content coordinates, with border columns negative.
    slot.originX = slot.clipXMin = *x - border;
    slot.clipXMax = *x + *width - border;
    // The window's y counts from the top while slot rows count up: H 300, y 0, height 100 and
    // border 10 give rows 190 .. 289.
    slot.originY = slot.clipYMin = H - *y - *height - border;
    slot.clipYMax = H - *y - border;
    slot.rowLength = *width;
    slot.height = source.displayHeight;
    slot.viewScale = source.scale;
    slot.viewOffset = source.scale * 0.5;

    // Only the low 24 bits; the top byte is cleared.
    const uint32_t background = static_cast<uint32_t>(head.Options.BackgroundColor) & 0xFFFFFFu;
    FillPicture(slot, source, background);

    // The overlays read the view's mesh points with flags made for this draw alone: the
    // mesh records are shared by every window of the link group and are left untouched.
    const MeshPointList* meshPoints = morph->MeshPointsOf(side, location);
    const int pointCount = meshPoints != nullptr ? static_cast<int>(meshPoints->size()) : 0;
    const MorphOptions& o = head.Options;
    const OverlayOptions options = OverlayOptionsOf(o);
    const PictureRef view{morphIndex, side, location};
    const HighlightPhases phases{editing.HighlightPhase, editing.BlinkPhase};

    std::vector<PicturePoint> points(static_cast<size_t>(pointCount));
    for (int i = 0; i < pointCount; ++i) points[i] = {(*meshPoints)[i].X, (*meshPoints)[i].Y, 0u};

    if (o.TrianglesInPictures || o.LinesInPictures) {
        const int dotCount = static_cast<int>(morph->Dots.size());
        std::vector<OverlayEdge> edges;
        edges.reserve(head.MeshEdges.size());
        // Edges start with no flags; only line edges receive marks below.
        for (const MeshEdge& e : head.MeshEdges) edges.push_back({e.V1, e.V2, 0u});
        const int edgeCount = static_cast<int>(edges.size());
        // The edge list begins with the lines whose dots exist, in line order.
        std::vector<LineAttributes> lines;
        // Maps each line to its edge index, or -1 for a line skipped for a missing dot.
        std::vector<int> lineEdge(head.Lines.size(), -1);
        for (size_t i = 0; i < head.Lines.size(); ++i) {
            const Line& line = head.Lines[i];
            // Line dots are checked against this morph's dots, while the lines themselves come
            // from the head.
            if (line.Dot1 < 0 || line.Dot1 >= dotCount || line.Dot2 < 0 || line.Dot2 >= dotCount)
                continue;
            lineEdge[i] = static_cast<int>(lines.size());
            lines.push_back({line.Color, line.Opacity, line.Size});
        }
        // Lines beyond the end of the edge list are not drawn.
        const int lineCount = std::min(static_cast<int>(lines.size()), edgeCount);
        // Triangles are told of the line edges only when lines are drawn too.
        if (o.TrianglesInPictures)
            DrawPictureTriangles(0, options, points.data(), pointCount, edges.data(),
                                 o.LinesInPictures ? lineCount : 0, edgeCount);
        if (o.LinesInPictures) {
            std::vector<unsigned> lineFlags(head.Lines.size());
            ComputeMarkFlags(view, first, last, editing.HoverLine, editing.FocusPicture,
                             editing.ActiveLine, editing.LineSelection,
                             static_cast<int>(head.Lines.size()), lineFlags.data());
            for (size_t i = 0; i < lineFlags.size(); ++i)
                if (lineEdge[i] >= 0 && lineEdge[i] < lineCount)
                    edges[static_cast<size_t>(lineEdge[i])].flags = lineFlags[i];
            DrawPictureLines(0, options, lines.data(), points.data(), pointCount, edges.data(), 0,
                             lineCount, phases);
        }
    }

    if (o.DotsInPictures) {
        // Each dot needs a point, so the count is the smaller of the two.
        const int dotCount = std::min(static_cast<int>(morph->Dots.size()), pointCount);
        std::vector<unsigned> dotFlags(static_cast<size_t>(dotCount));
        ComputeMarkFlags(view, first, last, editing.HoverDot, editing.FocusPicture,
                         editing.ActiveDot, editing.DotSelection, dotCount, dotFlags.data());
        for (int i = 0; i < dotCount; ++i) points[i].flags = dotFlags[i];
        std::vector<DotAttributes> dots(static_cast<size_t>(dotCount));
        // Dots the head lacks keep value-initialized attributes.
        for (int i = 0; i < dotCount && i < static_cast<int>(head.Dots.size()); ++i) {
            const Dot& dot = head.Dots[i];
            dots[i] = {dot.Color, dot.Opacity, dot.Style, dot.Size};
        }
        DrawPictureDots(0, options, dots.data(), points.data(), pointCount, 0, dotCount, phases);
    }

    *pixels = slot.pixels;
    return Ok;
}

int RenderPictureView(int morph, int side, int location, int* x, int* y, int* width, int* height,
                      uint32_t** pixels) {
    // Draws with the engine's current editing state.
    return DrawPictureView(Editing(), morph, side, location, x, y, width, height, pixels);
}

int RenderPicturePreview(int morphIndex, int side, int* width, int* height, bool keepAspect,
                         uint32_t** pixels) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    const Morph* morph = layout->MorphAt(morphIndex);
    // Only the two side pictures; key frames are not previewed here.
    if (morph == nullptr || side < 0 || side > 1) return BadIndex;
    FIBITMAP* b = Usable32(morph->SideBitmap(side));
    // Without a usable bitmap the preview sizes itself as 320 x 240 and fills with the background.
    const int pw = b ? static_cast<int>(FreeImage_GetWidth(b)) : 320;
    const int ph = b ? static_cast<int>(FreeImage_GetHeight(b)) : 240;
    if (*width < 1 || *height < 1) {
        // No box, no image: the ratios below would divide by zero.
        if (EnsureScratchBuffer(0, 4) != 0) return NoMemory;
        *width = 0;
        *height = 0;
        *pixels = GetRenderSlot(0).pixels;
        return Ok;
    }
    float sy = static_cast<float>(ph) / static_cast<float>(*height);
    float sx = static_cast<float>(pw) / static_cast<float>(*width);
    if (keepAspect) {
        // With keepAspect the box shrinks along one axis: 640 x 480 into 200 x 200 gives sx 3.2
        // and height 150. Without it each axis keeps its own ratio and the picture stretches.
        if (static_cast<double>(*width) / *height < static_cast<double>(pw) / ph) {
            *height = static_cast<int>(ph / sx + 0.5f);
            sy = sx;
        } else {
            *width = static_cast<int>(pw / sy + 0.5f);
            sx = sy;
        }
    }
    const uint64_t bytes =
        uint64_t{static_cast<unsigned>(*width)} * static_cast<unsigned>(*height) * 4;
    if (EnsureScratchBuffer(0, std::max<uint64_t>(bytes, 4)) != 0) return NoMemory;
    uint32_t* out = GetRenderSlot(0).pixels;
    const uint32_t background =
        static_cast<uint32_t>(morph->GetLinkHead().Options.BackgroundColor) & 0xFFFFFFu;
    // Nearest-pixel sampling with clamped indices, rows in scan-line order.
    for (int i = 0; i < *height; ++i) {
        const uint32_t* line =
            b ? reinterpret_cast<const uint32_t*>(FreeImage_GetScanLine(
                    b, std::min(static_cast<int>(static_cast<float>(i) * sy), ph - 1)))
              : nullptr;
        for (int j = 0; j < *width; ++j)
            *out++ = line ? line[std::min(static_cast<int>(static_cast<float>(j) * sx), pw - 1)]
                          : background;
    }
    *pixels = GetRenderSlot(0).pixels;
    return Ok;
}
