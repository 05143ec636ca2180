/*
 * Renders one frame of a morph into a render slot's scratch buffer. It first turns a frame number
 * or key location into a time t. It then fetches the two source pictures (both from picture 2 for
 * a linked morph and its previous morph), moves the mesh through the picture and morph key frames,
 * and hands the triangles to the mesh kernel before drawing optional triangle, line and dot
 * overlays. Every entry point funnels into RenderVariant, which reads the current layout;
 * RenderMorphFrame picks the kernel variant from the layout's options, while the macro-made entry
 * points fix it. Output rows are bottom-up, so y values counted from the top are flipped
 * throughout.
 */
#include "render/frame/morph_frame.h"

#include <FreeImage.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/render_slot.h"
#include "engine/core/rounding.h"
#include "engine/model/layout.h"
#include "engine/timeline/dot_interpolation.h"
#include "engine/timeline/movie_frame_cache.h"
#include "render/frame/frame_overlays.h"
#include "render/kernel/mesh_kernel.h"

namespace {

// Thread count handed to the mesh kernel on each render; SetFrameRenderThreads keeps it at 0 or
// above.
std::atomic<int> g_frameRenderThreads{0};
// SIMD lane setting: 8, 16, -1 or 0, as SetFrameRenderLanes stores it.
std::atomic<int> g_frameRenderLanes{0};

// Kernel choice; with blocks the caller's speed reaches the kernel, otherwise the kernel gets
// speed 1.
struct KernelVariant {
    bool alpha;
    bool bilinear;
    bool blocks;
};

// One source picture as the kernel sees it. Without a usable picture, pixels stays null and the
// size stays 320×240, so the source positions still have a frame to be scaled from.
struct Side {
    FramePicture bitmap;  // keeps a movie frame alive while it is drawn
    const uint32_t* pixels = nullptr;
    int width = 320;
    int height = 240;
    bool draw = false;
};

// Fetches side 0 or 1 of owner at movieTime from the global frame cache; draw is only stored, and
// a missing picture still yields a Side.
Side FetchSide(const Morph& owner, int side, double movieTime, bool draw) {
    Side result;
    result.draw = draw;
    result.bitmap = GlobalMovieFrameCache().GetPicture(owner, side, movieTime);
    FIBITMAP* bitmap = result.bitmap.get();
    if (bitmap == nullptr) return result;
    result.width = static_cast<int>(FreeImage_GetWidth(bitmap));
    result.height = static_cast<int>(FreeImage_GetHeight(bitmap));
    // Pictures are kept at 32 bits per pixel; anything else is drawn as missing.
    if (FreeImage_GetBPP(bitmap) == 32 && result.width > 0 && result.height > 0)
        result.pixels = reinterpret_cast<const uint32_t*>(FreeImage_GetBits(bitmap));
    return result;
}

// Only a linked morph morphs on from a previous morph; any other type gets null.
const Morph* PreviousOfLinked(const Morph& morph) {
    return morph.Type == MorphTypeLinked ? morph.Previous() : nullptr;
}

// Maps a frame to t in 0..1, a local movie frame and a key location in 0..10000. A negative frame
// uses the given keyLocation instead: 2500 gives t 0.25 and a movie time of (frames-1)*0.25/fps.
MorphFrameTime FrameTime(const Layout& layout, const Morph& morph, int frame, int keyLocation) {
    const int frames = morph.Options.Frames;
    const float fps = layout.settings.fps;
    MorphFrameTime time{0.0, keyLocation, 0, 0.0};
    if (frame < 0) {
        time.t = keyLocation * 0.01 * 0.01;
        time.movieTime = (frames - 1) * time.t / fps;
        return time;
    }
    // Until the hold frames end (frame below HoldFrames[0]), t and the local frame stay 0.
    int local = 0;
    if (morph.Type == MorphTypeComposite) {
        // A composite is fixed in time: CompositeAmount 40 gives t 0.4 at local frame 0.
        time.t = morph.Options.CompositeAmount * 0.01;
    } else if (morph.Type == MorphTypeLinked && PreviousOfLinked(morph) != nullptr) {
        // Frame 0 already gives t 1/frames, so 10 frames run t 0.1..1.0; t 0 is the previous
        // morph's last frame.
        if (frame < frames) {
            local = frame;
            time.t = static_cast<double>(frame + 1) / frames;
        } else {
            local = frames - 1;
            time.t = 1.0;
        }
    } else if (frame >= morph.Options.HoldFrames[0]) {
        local = frame - morph.Options.HoldFrames[0];
        if (local >= frames) {
            local = frames - 1;
            time.t = 1.0;
        } else if (frames >= 2) {
            time.t = static_cast<double>(local) / (frames - 1);
        }
    }
    time.localFrame = local;
    // Rounded to nearest, so t 0.5 gives 5000.
    time.keyLocation = static_cast<int>(time.t * 100 * 100 + 0.5);
    time.movieTime = local / static_cast<double>(fps);
    return time;
}

// Key locations 0..10000 stand for t 0..1.
double LocationFraction(int location) {
    return location / 10000.0;
}

// Position of a picture's points at time t along its input-movie key frames. The picture's
// own positions stand at location 0 for picture 1 and at location 1 for picture 2.
MeshPointList PicturePositions(const MeshPointList& start, const KeyFrameMap& keyFrames,
                               int keyLocation, double t, bool endPicture) {
    // With no key frames, the picture's own positions hold for the whole morph.
    if (keyFrames.empty()) return start;
    MeshPointList out;
    // First key strictly after the location; a key exactly at the location counts as the one
    // before.
    const auto next = keyFrames.upper_bound(keyLocation);
    if (next == keyFrames.begin()) {
        // Picture 2 takes its first key's positions before that key. Picture 1 moves toward the
        // key: a key at 4000 with t 0.2 gives fraction 0.5.
        if (endPicture) return next->second.MeshPoints;
        InterpolateDots(start, next->second.MeshPoints, t / LocationFraction(next->first), out);
    } else if (next == keyFrames.end()) {
        const auto& last = *std::prev(next);
        // After the last key, picture 1 keeps that key's positions. Picture 2 moves from the key
        // back to its own positions, reaching them at t 1; a last key at 10000 gives u 0.
        if (!endPicture) return last.second.MeshPoints;
        const double u = last.first == 10000 ? 0.0
                                             : (t - LocationFraction(last.first)) /
                                                   (1 - LocationFraction(last.first));
        InterpolateDots(last.second.MeshPoints, start, u, out);
    } else {
        // Between two keys the fraction is linear in t across their locations.
        const auto& before = *std::prev(next);
        const double from = LocationFraction(before.first);
        InterpolateDots(before.second.MeshPoints, next->second.MeshPoints,
                        (t - from) / (LocationFraction(next->first) - from), out);
    }
    return out;
}

// Output pixels are ints; a vertex from a damaged position is kept within reach.
int TruncateCoordinate(double v) {
    // Values are clamped to ±2^26; NaN fails the first test and gets the lower bound. Values in
    // range truncate toward zero.
    constexpr double Limit = 1 << 26;
    if (!(v > -Limit)) return -(1 << 26);
    if (v >= Limit) return 1 << 26;
    return static_cast<int>(v);
}

// Returns 0 with *pixels on the slot's buffer, 2 when frame and keyLocation are both negative, and
// 1 when the scratch buffer cannot be had. *width and *height are in/out: unless exact, they
// shrink to the layout's aspect ratio.
int RenderVariant(KernelVariant variant, int slot, int morphIndex, int frame, int keyLocation,
                  int* width, int* height, int regionX, int regionY, int regionWidth,
                  int regionHeight, int speed, int exact, int drawDots, int drawLines,
                  int drawTriangles, uint32_t** pixels) {
    const Layout& layout = *CurrentLayout();
    const OutputSettings& settings = layout.settings;
    const Morph& morph = *layout.morphs[static_cast<size_t>(morphIndex)];
    const Morph& head = morph.GetLinkHead();
    const Morph* previous = PreviousOfLinked(morph);

    // 1, 2: fitting and the update region.
    int W = *width, H = *height;
    double scale = 1.0;
    // Layout 640×480 in an 800×480 view: 1.333 ≤ 1.667, so the fit is height-limited with scale 1.
    // The fitted width is 640 and regionX moves left by 80, keeping the region on the same pixels
    // of the fitted frame.
    if (!exact && W > 0 && H > 0) {
        const int layoutWidth = std::max(settings.width, 1),
                  layoutHeight = std::max(settings.height, 1);
        if (static_cast<double>(layoutWidth) / layoutHeight <= static_cast<double>(W) / H) {
            scale = static_cast<double>(H) / layoutHeight;
            const int fitted = static_cast<int>(layoutWidth * scale + 0.5);
            regionX -= (W - fitted) / 2;
            W = fitted;
        } else {
            scale = static_cast<double>(W) / layoutWidth;
            const int fitted = static_cast<int>(layoutHeight * scale + 0.5);
            regionY -= (H - fitted) / 2;
            H = fitted;
        }
    }
    W = std::max(W, 0);
    H = std::max(H, 0);
    *width = W;
    *height = H;
    // The region, with y counted from the top, is clipped to the output; its width or height may
    // end up zero or negative, which empties the fill loop and the clip below.
    if (regionY < 0) {
        regionHeight += regionY;
        regionY = 0;
    }
    regionHeight = std::min(regionHeight, H - regionY);
    if (regionX < 0) {
        regionWidth += regionX;
        regionX = 0;
    }
    regionWidth = std::min(regionWidth, W - regionX);

    // 3: time.
    if (frame < 0 && keyLocation < 0) return 2;
    const MorphFrameTime time = FrameTime(layout, morph, frame, keyLocation);
    const double t = time.t;

    // 4, 5: pictures and draw flags.
    Side a, b;
    // Linked: both sides are picture 2, of the previous morph and of this one, at this morph's
    // picture-2 start time plus the movie time.
    if (previous != nullptr) {
        const double at = morph.Options.MovieStartTime[1] + time.movieTime;
        a = FetchSide(*previous, 1, at, previous->Options.DrawPicture[1] != 0);
        b = FetchSide(morph, 1, at, morph.Options.DrawPicture[1] != 0);
    } else {
        a = FetchSide(morph, 0, morph.Options.MovieStartTime[0] + time.movieTime,
                      morph.Options.DrawPicture[0] != 0);
        b = FetchSide(morph, 1, morph.Options.MovieStartTime[1] + time.movieTime,
                      morph.Options.DrawPicture[1] != 0);
        // A warp draws one picture: picture 2 is dropped whenever picture 1 is drawn.
        if (morph.Type == MorphTypeWarp && a.draw) b.draw = false;
    }

    // 6: picture rectangle.
    int x1 = 0, y1 = 0, rw = W, rh = H;
    // Picture rectangle in layout pixels, interpolated at t between the start and end rectangles;
    // corners are inclusive, so X1 10 and X2 109 give width 100. In exact mode the rectangle is
    // the whole output.
    if (!exact) {
        const MorphOptions& start = previous != nullptr ? previous->Options : morph.Options;
        const int s = previous != nullptr ? 1 : 0;
        const MorphOptions& end = morph.Options;
        auto lerp = [t](int from, int to) { return from * (1 - t) + to * t; };
        const float x1f = static_cast<float>(lerp(start.X1[s], end.X1[1]));
        const float y1f = static_cast<float>(lerp(start.Y1[s], end.Y1[1]));
        x1 = RoundToInt(x1f);
        y1 = RoundToInt(y1f);
        rw = RoundToInt(lerp(start.X2[s], end.X2[1]) - x1f + 1);
        rh = RoundToInt(lerp(start.Y2[s], end.Y2[1]) - y1f + 1);
    }

    // 7: the slot.
    if (EnsureScratchBuffer(slot, static_cast<uint64_t>(W) * static_cast<uint64_t>(H) * 4) != 0)
        return 1;
    // The slot becomes an unscaled W×H target once its W*H*4-byte buffer exists.
    RenderSlot& target = GetRenderSlot(slot);
    target.originX = 0;
    target.originY = 0;
    target.rowLength = W;
    target.height = H;
    target.viewScale = 1.0;
    target.viewOffset = 0.5;
    // Clip is the scaled picture rectangle, cut to the output and the region. Rows are flipped, so
    // the rectangle's top y1 sets clipYMax = H - y1*scale.
    target.clipXMin = std::max({RoundToInt(x1 * scale), 0, regionX});
    target.clipXMax = std::min({RoundToInt((x1 + rw) * scale), W, regionX + regionWidth});
    target.clipYMin = std::max({H - RoundToInt((y1 + rh) * scale), 0, H - regionY - regionHeight});
    target.clipYMax = std::min({H - RoundToInt(y1 * scale), H, H - regionY});

    // 8, 9: source positions in both pictures.
    const MeshPointList& startA =
        previous != nullptr ? previous->Pictures[1].MeshPoints : morph.Pictures[0].MeshPoints;
    // Source positions in picture pixels, y downward, following each picture's movie key frames.
    MeshPointList pa =
        PicturePositions(startA, morph.PictureKeyFrames[0], time.keyLocation, t, false);
    MeshPointList pb = PicturePositions(morph.Pictures[1].MeshPoints, morph.PictureKeyFrames[1],
                                        time.keyLocation, t, true);

    // 10: shape and fades.
    const int dotCount = static_cast<int>(head.Dots.size());
    // The morph's own key frames in location order, as the fade evaluation takes them.
    std::vector<const KeyFrame*> own;
    own.reserve(morph.KeyFrames.size());
    for (const auto& [location, keyFrame] : morph.KeyFrames) own.push_back(&keyFrame);
    MeshPointList shape, scaledA, scaledB;
    std::vector<float> fades;
    // The shape is in rectangle coordinates, 0..rw by 0..rh. Picture positions are scaled from
    // their picture's size to the rectangle before they are mixed with key frames.
    if (morph.Type != MorphTypeComposite && !own.empty()) {
        const auto next = morph.KeyFrames.upper_bound(time.keyLocation);
        // Before the first key the shape moves from picture 1's scaled positions to that key.
        if (next == morph.KeyFrames.begin()) {
            ScaleDots(scaledA, rw, rh, pa, a.width, a.height);
            InterpolateDots(scaledA, next->second.MeshPoints, t / LocationFraction(next->first),
                            shape);
            EvaluateDotFades(own, nullptr, &next->second, t, dotCount, fades);
        } else if (next == morph.KeyFrames.end()) {
            const auto& last = *std::prev(next);
            const double u = last.first == 10000 ? 0.0
                                                 : (t - LocationFraction(last.first)) /
                                                       (1 - LocationFraction(last.first));
            ScaleDots(scaledB, rw, rh, pb, b.width, b.height);
            InterpolateDots(last.second.MeshPoints, scaledB, u, shape);
            EvaluateDotFades(own, &last.second, nullptr, t, dotCount, fades);
        } else {
            const auto& before = *std::prev(next);
            const double from = LocationFraction(before.first);
            InterpolateDots(before.second.MeshPoints, next->second.MeshPoints,
                            (t - from) / (LocationFraction(next->first) - from), shape);
            EvaluateDotFades(own, &before.second, &next->second, t, dotCount, fades);
        }
    } else {
        // Composite, or no key frames: a straight mix of the two scaled position sets. A composite
        // gives its first key frame to the fades.
        ScaleDots(scaledA, rw, rh, pa, a.width, a.height);
        ScaleDots(scaledB, rw, rh, pb, b.width, b.height);
        InterpolateDots(scaledA, scaledB, t, shape);
        const KeyFrame* first =
            morph.Type == MorphTypeComposite && !own.empty() ? own.front() : nullptr;
        EvaluateDotFades(own, first, nullptr, t, dotCount, fades);
    }

    // 11: output vertices, and the source rows turned bottom-up.
    const int pointCount = static_cast<int>(std::min({shape.size(), pa.size(), pb.size()}));
    std::vector<FramePoint> vertices(static_cast<size_t>(pointCount));
    std::vector<float> sourceA(2 * static_cast<size_t>(pointCount)),
        sourceB(2 * static_cast<size_t>(pointCount));
    for (int i = 0; i < pointCount; ++i) {
        const size_t k = static_cast<size_t>(i);
        // Adding half a scale step centres the vertex in its output pixel: scale 2, x1 0 and X 10
        // give 21.
        vertices[k].x =
            TruncateCoordinate((x1 + static_cast<double>(shape[k].X)) * scale + scale * 0.5);
        vertices[k].y =
            H - 1 -
            TruncateCoordinate((y1 + static_cast<double>(shape[k].Y)) * scale + scale * 0.5);
        sourceA[2 * k] = pa[k].X;
        // Source y flipped to bottom-up rows: in a 240-row picture, y 0 becomes 239.
        sourceA[2 * k + 1] = static_cast<float>(a.height - 1) - pa[k].Y;
        sourceB[2 * k] = pb[k].X;
        sourceB[2 * k + 1] = static_cast<float>(b.height - 1) - pb[k].Y;
    }

    // 12: background over the update region. The mesh kernel fills the clip rectangle
    // itself, row by row just before it draws there (while the rows are in the cache, and on
    // every thread); only the rest of the region is filled here.
    const uint32_t background = static_cast<uint32_t>(head.Options.BackgroundColor) & 0xFFFFFFu;
    // The region covers bottom-up rows H-regionY-regionHeight up to H-regionY, filled with the
    // background colour after its top byte is cleared.
    const int fillLeft = std::max(regionX, 0), fillRight = std::min(regionX + regionWidth, W);
    // With an empty clip the kernel does not run, so each region row is filled whole here.
    const bool clipFilledByKernel =
        target.clipXMin < target.clipXMax && target.clipYMin < target.clipYMax;
    for (int row = std::max(H - regionY - regionHeight, 0);
         fillLeft < fillRight && row < std::min(H - regionY, H); ++row) {
        uint32_t* line = target.pixels + static_cast<int64_t>(row) * W;
        if (clipFilledByKernel && row >= target.clipYMin && row < target.clipYMax) {
            // The clip rectangle lies inside the region.
            std::fill(line + fillLeft, line + target.clipXMin, background);
            std::fill(line + target.clipXMax, line + fillRight, background);
        } else {
            std::fill(line + fillLeft, line + fillRight, background);
        }
    }

    // 13: the mesh (with neither picture drawn the kernel only fills the clip rectangle).
    if (clipFilledByKernel) {
        // Triangles and vertices are flattened to the index and coordinate arrays the kernel
        // reads.
        std::vector<int> triangles;
        triangles.reserve(head.MeshTriangles.size() * 3);
        for (const MeshTriangle& tri : head.MeshTriangles)
            triangles.insert(triangles.end(), {tri.A, tri.B, tri.C});
        MeshKernelInput in;
        in.buffer = target.pixels;
        in.pitch = W;
        in.rows = H;
        in.clipLeft = target.clipXMin;
        in.clipRight = target.clipXMax;
        in.clipTop = target.clipYMin;
        in.clipBottom = target.clipYMax;
        in.pictureA = KernelPicture{a.pixels, a.width, a.height, a.draw};
        in.pictureB = KernelPicture{b.pixels, b.width, b.height, b.draw};
        in.sourceA = sourceA.data();
        in.sourceB = sourceB.data();
        std::vector<int> vertexCoordinates;
        vertexCoordinates.reserve(vertices.size() * 2);
        for (const FramePoint& v : vertices)
            vertexCoordinates.insert(vertexCoordinates.end(), {v.x, v.y});
        in.vertices = vertexCoordinates.data();
        in.pointCount = pointCount;
        in.triangles = triangles.data();
        in.triangleCount = static_cast<int>(head.MeshTriangles.size());
        in.fades = fades.data();
        // The kernel is never told of more dots than there are fades.
        in.dotCount = std::min(dotCount, static_cast<int>(fades.size()));
        in.t = t;
        in.options.alpha = variant.alpha;
        in.options.bilinear = variant.bilinear;
        in.options.warp = morph.Type == MorphTypeWarp;
        // Only the block variants let the caller's speed through.
        in.options.speed = variant.blocks ? speed : 1;
        in.options.alphaThreshold = settings.treshhold;
        in.options.background = background;
        in.options.threads = g_frameRenderThreads.load();
        // Lanes -1 turns SIMD off; any other stored value allows it with that width, which is 0
        // unless 8 or 16 was set.
        const int lanes = g_frameRenderLanes.load();
        in.options.allowSimd = lanes >= 0;
        in.options.simdWidth = std::max(lanes, 0);
        in.options.fillClip = true;
        RasteriseMesh(in);
    }

    // 14: overlays on the head's mesh, corner points never drawn as dots.
    if (drawDots || drawLines || drawTriangles) {
        // Overlays use the link head's options and mesh and go over the kernel's output: triangle
        // edges first, then lines, then dots on top.
        const OverlayOptions options = OverlayOptionsOf(head.Options);
        std::vector<OverlayEdge> edges;
        edges.reserve(head.MeshEdges.size());
        for (const MeshEdge& e : head.MeshEdges) edges.push_back({e.V1, e.V2, 0});
        // The edge list starts with the lines whose dots exist, in line order.
        std::vector<LineAttributes> lines;
        // Only lines whose two dots exist get attributes; the i-th of these pairs with the i-th
        // edge.
        for (const Line& line : head.Lines)
            if (line.Dot1 >= 0 && line.Dot1 < dotCount && line.Dot2 >= 0 && line.Dot2 < dotCount)
                lines.push_back({line.Color, line.Opacity, line.Size});
        const int edgeCount = static_cast<int>(edges.size());
        const int lineCount = std::min(static_cast<int>(lines.size()), edgeCount);
        // When lines are drawn, the triangle pass starts after the line edges, so no edge is drawn
        // twice.
        if (drawTriangles)
            DrawFrameTriangles(slot, options, vertices.data(), pointCount, edges.data(),
                               drawLines ? lineCount : 0, edgeCount);
        if (drawLines)
            DrawFrameLines(slot, options, lines.data(), vertices.data(), pointCount, edges.data(),
                           0, lineCount);
        if (drawDots) {
            std::vector<DotAttributes> dots;
            dots.reserve(head.Dots.size());
            for (const Dot& dot : head.Dots)
                dots.push_back({dot.Color, dot.Opacity, dot.Style, dot.Size});
            // Only the first dotCount points are drawn as dots; mesh points after them are not.
            DrawFrameDots(slot, options, dots.data(), vertices.data(), pointCount, 0, dotCount);
        }
    }

    // 15.
    *pixels = target.pixels;
    return 0;
}

}  // namespace

// A negative thread count is stored as 0.
void SetFrameRenderThreads(int threads) {
    g_frameRenderThreads = std::max(threads, 0);
}

// Any value other than 8, 16 or -1 is stored as 0.
void SetFrameRenderLanes(int lanes) {
    g_frameRenderLanes = lanes == 8 || lanes == 16 || lanes == -1 ? lanes : 0;
}

// Gives the time of a frame of a morph in the current layout without rendering it.
MorphFrameTime ComputeMorphFrameTime(int morph, int frame, int keyLocation) {
    const Layout& layout = *CurrentLayout();
    return FrameTime(layout, *layout.morphs[static_cast<size_t>(morph)], frame, keyLocation);
}

// A nonzero useOptions replaces speed and the three draw flags with the layout's and the link
// head's settings. Bilinear sampling happens only then, and only with the head's Smooth set.
// Blocks are used when speed exceeds 1.
int RenderMorphFrame(int slot, int morph, int frame, int keyLocation, int* width, int* height,
                     int regionX, int regionY, int regionWidth, int regionHeight, int useOptions,
                     int speed, int exact, int drawDots, int drawLines, int drawTriangles,
                     uint32_t** pixels) {
    const Layout& layout = *CurrentLayout();
    const Morph& head = layout.morphs[static_cast<size_t>(morph)]->GetLinkHead();
    if (useOptions) {
        speed = layout.settings.render_speed;
        drawDots = head.Options.DrawDots;
        drawLines = head.Options.DrawLines;
        drawTriangles = head.Options.DrawTriangles;
    }
    const KernelVariant variant{layout.settings.morph_alpha != 0,
                                useOptions != 0 && head.Options.Smooth != 0, speed > 1};
    return RenderVariant(variant, slot, morph, frame, keyLocation, width, height, regionX, regionY,
                         regionWidth, regionHeight, speed, exact, drawDots, drawLines,
                         drawTriangles, pixels);
}

// Defines an entry point with fixed alpha and bilinear choices and no blocks, so the kernel always
// gets speed 1.
#define TAVROLIN_KERNEL(name, alpha, bilinear)                                                     \
    int name(int slot, int morph, int frame, int keyLocation, int* width, int* height,             \
             int regionX, int regionY, int regionWidth, int regionHeight, int exact, int drawDots, \
             int drawLines, int drawTriangles, uint32_t** pixels) {                                \
        return RenderVariant({alpha, bilinear, false}, slot, morph, frame, keyLocation, width,     \
                             height, regionX, regionY, regionWidth, regionHeight, 1, exact,        \
                             drawDots, drawLines, drawTriangles, pixels);                          \
    }
// Defines a block entry point that passes the caller's speed to the kernel.
#define TAVROLIN_BLOCK_KERNEL(name, alpha, bilinear)                                            \
    int name(int slot, int morph, int frame, int keyLocation, int* width, int* height,          \
             int regionX, int regionY, int regionWidth, int regionHeight, int speed, int exact, \
             int drawDots, int drawLines, int drawTriangles, uint32_t** pixels) {               \
        return RenderVariant({alpha, bilinear, true}, slot, morph, frame, keyLocation, width,   \
                             height, regionX, regionY, regionWidth, regionHeight, speed, exact, \
                             drawDots, drawLines, drawTriangles, pixels);                       \
    }

// The eight fixed variants: every combination of alpha and bilinear, with and without blocks.
TAVROLIN_KERNEL(MorphKernelNearest, false, false)
TAVROLIN_KERNEL(MorphKernelBilinear, false, true)
TAVROLIN_KERNEL(MorphKernelNearestAlpha, true, false)
TAVROLIN_KERNEL(MorphKernelBilinearAlpha, true, true)
TAVROLIN_BLOCK_KERNEL(MorphKernelNearestBlocks, false, false)
TAVROLIN_BLOCK_KERNEL(MorphKernelBilinearBlocks, false, true)
TAVROLIN_BLOCK_KERNEL(MorphKernelNearestBlocksAlpha, true, false)
TAVROLIN_BLOCK_KERNEL(MorphKernelBilinearBlocksAlpha, true, true)
