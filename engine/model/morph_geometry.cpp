/*
 * Works out the frame that each side or key frame's dot positions live in and keeps those
 * positions consistent with it. Positions move between frames through ScalePosition and are
 * clamped into the frame's mesh rectangle. Missing key dots are filled by CompleteKeyFrames and
 * SyncDotsFromKeyFrame, and a link group's dot counts are evened out by ExtendLinkGroupDots. Warp
 * canvases are swapped, resized and reset here, and Validate repairs a morph read from a file,
 * turning old per-dot delays into key frames.
 */
#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/core/rounding.h"
#include "engine/model/layout.h"
#include "engine/model/morph.h"

// The rectangle reaches 0.495 past the outermost pixel centers, plus the border: 320 x 240 with
// border 0 gives left and top -0.495, right 319.495 and bottom 239.495.
MeshRectangle GetMeshRectangle(int width, int height, int border) {
    const float half = 0.495f;
    MeshRectangle rect{};
    rect.Left = static_cast<float>(-static_cast<double>(half) - border);
    rect.Top = rect.Left;
    rect.Right = static_cast<float>((width - 1 + border) + static_cast<double>(half));
    rect.Bottom = static_cast<float>((height - 1 + border) + static_cast<double>(half));
    return rect;
}

// Pixel edges are kept aligned, not pixel centers: 9.5 scaled from 20 to 40 gives 10 x 2 - 0.5 =
// 19.5. A from-extent of 0 returns the position unchanged, which is how frames of unknown size
// pass through.
float ScalePosition(float position, int fromExtent, int toExtent) {
    if (fromExtent <= 0) return position;
    return static_cast<float>(RoundToThousandth((position + 0.5) * toExtent / fromExtent - 0.5));
}

namespace {

void ClampInto(float& x, float& y, const MeshRectangle& rect) {
    if (x < rect.Left) x = rect.Left;
    if (x > rect.Right) x = rect.Right;
    if (y < rect.Top) y = rect.Top;
    if (y > rect.Bottom) y = rect.Bottom;
}

// Returns the rectangle and also hands back the frame's width and height for scaling.
MeshRectangle FrameRectangle(const Morph& morph, int side, int location, int& width, int& height) {
    int border = 0;
    morph.GetPictureFrameSize(side, location, width, height, border);
    return GetMeshRectangle(width, height, border);
}

}  // namespace

int Morph::WarpTargetSide() const {
    return Options.DrawPicture[0] == 0 && Options.DrawPicture[1] != 0 ? 0 : 1;
}

const MorphPicture& Morph::ShownPicture(int side) const {
    if (side == 0 && Type == MorphTypeLinked) {
        if (const Morph* previous = Previous()) return previous->Pictures[1];
    }
    return Pictures[side];
}

bool Morph::GetPictureSize(int side, int& width, int& height) const {
    return ShownPicture(side).GetSize(width, height);
}

bool Morph::HasUnknownFrame(int side) const {
    if (side != 0 && side != 1) return false;
    if (Type == MorphTypeWarp && side == WarpTargetSide()) return false;
    return ShownPicture(side).IsKeptWithoutSize();
}

void Morph::GetFrameToRescaleFrom(int side, int location, int& width, int& height) const {
    if (HasUnknownFrame(side)) {
        width = 0;
        height = 0;
        return;
    }
    int border = 0;
    GetPictureFrameSize(side, location, width, height, border);
}

// For a morph-level side the start and end bounds are blended by f = location / 10000. Example:
// start X 0..319, end X 0..639 at location 5000 give width round(159.5 + 319.5 + 1) = 480.
void Morph::GetPictureFrameSize(int side, int location, int& width, int& height,
                                int& border) const {
    if (side != 0 && side != 1) {
        const double f = location * 0.01 * 0.01;
        const double g = 1.0 - f;
        // A linked morph starts from the previous morph's picture 2.
        const MorphOptions* start = &Options;
        int startSide = 0;
        if (Type == MorphTypeLinked) {
            if (const Morph* previous = Previous()) {
                start = &previous->Options;
                startSide = 1;
            }
        }
        const MorphOptions& end = Options;
        width = RoundToInt(g * start->X2[startSide] + f * end.X2[1] -
                           (g * start->X1[startSide] + f * end.X1[1]) + 1);
        height = RoundToInt(g * start->Y2[startSide] + f * end.Y2[1] -
                            (g * start->Y1[startSide] + f * end.Y1[1]) + 1);
        border = RoundToInt(g * start->DotBorder[startSide] + f * end.DotBorder[1]);
        return;
    }
    // A warp's canvas side takes its size from the stored bounds, so it has a frame even before
    // its canvas bitmap exists.
    if (Type == MorphTypeWarp && side == WarpTargetSide()) {
        width = Options.X2[side] - Options.X1[side] + 1;
        height = Options.Y2[side] - Options.Y1[side] + 1;
    } else {
        GetPictureSize(side, width, height);
    }
    border = Options.DotBorder[side];
}

void Morph::GetMeshBounds(int side, int location, int& width, int& height, int& border, float& left,
                          float& right, float& top, float& bottom) const {
    GetPictureFrameSize(side, location, width, height, border);
    const MeshRectangle rect = GetMeshRectangle(width, height, border);
    left = rect.Left;
    right = rect.Right;
    top = rect.Top;
    bottom = rect.Bottom;
}

// A picture side without a location clamps that side's coordinate of every dot; otherwise the key
// dots of the addressed key frame are clamped, if it exists.
void Morph::ClampDots(int side, int location) {
    if (HasUnknownFrame(side)) return;
    int width = 0;
    int height = 0;
    const MeshRectangle rect = FrameRectangle(*this, side, location, width, height);
    if ((side == 0 || side == 1) && location == NoLocation) {
        for (Dot& dot : Dots) ClampInto(dot.X[side], dot.Y[side], rect);
        return;
    }
    if (KeyFrame* keyFrame = FindKeyFrame(side, location)) {
        for (KeyDot& keyDot : keyFrame->KeyDots) ClampInto(keyDot.X, keyDot.Y, rect);
    }
}

void Morph::ClampAllDots() {
    ClampDots(0, NoLocation);
    ClampDots(1, NoLocation);
    for (int side : {MorphSide, 0, 1}) {
        for (auto& [location, keyFrame] : KeyFramesOf(side)) ClampDots(side, location);
    }
}

// Appends key dots to every key frame that has fewer of them than there are dots, leaving existing
// key dots untouched. Each new one blends the dot's two positions by f = location / 10000,
// rescales the result from the blended picture size wt x ht into the key frame's frame wk x hk,
// and clamps it. Example: x0 100 and x1 200 at location 2500 give 125; with wt 320 and wk 640 that
// becomes 125.5 x 2 - 0.5 = 250.5.
void Morph::CompleteKeyFrames() {
    int w0 = 0, h0 = 0, w1 = 0, h1 = 0, border = 0;
    GetPictureFrameSize(0, NoLocation, w0, h0, border);
    GetPictureFrameSize(1, NoLocation, w1, h1, border);
    const size_t dotCount = Dots.size();
    for (int side : {MorphSide, 0, 1}) {
        for (auto& [location, keyFrame] : KeyFramesOf(side)) {
            if (keyFrame.KeyDots.size() >= dotCount) continue;
            const double f = location * 0.01 * 0.01;
            const double g = 1.0 - f;
            const int wt = static_cast<int>(std::trunc(w0 * g + w1 * f));
            const int ht = static_cast<int>(std::trunc(h0 * g + h1 * f));
            int wk = 0;
            int hk = 0;
            const MeshRectangle rect = FrameRectangle(*this, side, location, wk, hk);
            for (size_t i = keyFrame.KeyDots.size(); i < dotCount; ++i) {
                const Dot& dot = Dots[i];
                KeyDot keyDot;
                // A zero-sized blend of the two frames cannot occur with valid bounds; keep
                // the blended position unscaled rather than divide by zero.
                const double x = g * dot.X[0] + f * dot.X[1];
                const double y = g * dot.Y[0] + f * dot.Y[1];
                keyDot.X = static_cast<float>(wt != 0 ? RoundToThousandth((x + 0.5) * wk / wt - 0.5)
                                                      : RoundToThousandth(x));
                keyDot.Y = static_cast<float>(ht != 0 ? RoundToThousandth((y + 0.5) * hk / ht - 0.5)
                                                      : RoundToThousandth(y));
                ClampInto(keyDot.X, keyDot.Y, rect);
                keyFrame.KeyDots.push_back(keyDot);
            }
        }
    }
}

// Returns early when the frame is unknown, when its size still equals the old one, or when the key
// frame is missing; otherwise it scales, clamps into the new frame and rebuilds that mesh.
void Morph::RescaleDots(int side, int location, int oldWidth, int oldHeight) {
    if (HasUnknownFrame(side)) return;
    int width = 0;
    int height = 0;
    int border = 0;
    GetPictureFrameSize(side, location, width, height, border);
    if (width == oldWidth && height == oldHeight) return;
    if ((side == 0 || side == 1) && location == NoLocation) {
        for (Dot& dot : Dots) {
            dot.X[side] = ScalePosition(dot.X[side], oldWidth, width);
            dot.Y[side] = ScalePosition(dot.Y[side], oldHeight, height);
        }
    } else if (KeyFrame* keyFrame = FindKeyFrame(side, location)) {
        for (KeyDot& keyDot : keyFrame->KeyDots) {
            keyDot.X = ScalePosition(keyDot.X, oldWidth, width);
            keyDot.Y = ScalePosition(keyDot.Y, oldHeight, height);
        }
    } else {
        return;
    }
    ClampDots(side, location);
    BuildMesh(side, location);
}

// Locations are gathered first so that the map is not iterated while RescaleDots and BuildMesh
// run.
void Morph::RescalePicture(int side, int oldWidth, int oldHeight) {
    RescaleDots(side, NoLocation, oldWidth, oldHeight);
    std::vector<int> locations;
    for (const auto& [location, keyFrame] : PictureKeyFrames[side]) locations.push_back(location);
    for (int location : locations) RescaleDots(side, location, oldWidth, oldHeight);
}

// Only the dots both morphs have are synced. Side 0's mesh is rebuilt only when a position
// actually changed, so repeated syncs cost nothing.
void Morph::SyncLinkedStart() {
    const Morph* previous = Type == MorphTypeLinked ? Previous() : nullptr;
    if (previous == nullptr) return;
    const size_t count = std::min(Dots.size(), previous->Dots.size());
    bool changed = false;
    for (size_t i = 0; i < count; ++i) {
        changed |= Dots[i].X[0] != previous->Dots[i].X[1] || Dots[i].Y[0] != previous->Dots[i].Y[1];
        Dots[i].X[0] = previous->Dots[i].X[1];
        Dots[i].Y[0] = previous->Dots[i].Y[1];
    }
    ClampDots(0, NoLocation);
    if (changed) BuildMesh(0, NoLocation);
}

// With a location, that key frame is the source. Extra key dots beyond the dot count become new
// dots, rescaled into both pictures' frames; then each key frame of all three maps that is shorter
// than the source gets the source's extra key dots, rescaled from the source's frame into its own
// and clamped.
void Morph::SyncDotsFromKeyFrame(int side, int location) {
    if (location == NoLocation) {
        CompleteKeyFrames();
        return;
    }
    KeyFrame* source = FindKeyFrame(side, location);
    if (source == nullptr) return;
    int wk = 0;
    int hk = 0;
    FrameRectangle(*this, side, location, wk, hk);
    const std::vector<KeyDot>& keyDots = source->KeyDots;
    if (keyDots.size() > Dots.size()) {
        int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
        const MeshRectangle rect0 = FrameRectangle(*this, 0, NoLocation, w0, h0);
        const MeshRectangle rect1 = FrameRectangle(*this, 1, NoLocation, w1, h1);
        for (size_t i = Dots.size(); i < keyDots.size(); ++i) {
            Dot dot;
            dot.X[0] = ScalePosition(keyDots[i].X, wk, w0);
            dot.Y[0] = ScalePosition(keyDots[i].Y, hk, h0);
            dot.X[1] = ScalePosition(keyDots[i].X, wk, w1);
            dot.Y[1] = ScalePosition(keyDots[i].Y, hk, h1);
            ClampInto(dot.X[0], dot.Y[0], rect0);
            ClampInto(dot.X[1], dot.Y[1], rect1);
            Dots.push_back(dot);
        }
    }
    for (int mapSide : {MorphSide, 0, 1}) {
        for (auto& [at, frame] : KeyFramesOf(mapSide)) {
            if (frame.KeyDots.size() >= keyDots.size()) continue;
            int wf = 0;
            int hf = 0;
            const MeshRectangle rect = FrameRectangle(*this, mapSide, at, wf, hf);
            for (size_t i = frame.KeyDots.size(); i < keyDots.size(); ++i) {
                KeyDot keyDot;
                keyDot.X = ScalePosition(keyDots[i].X, wk, wf);
                keyDot.Y = ScalePosition(keyDots[i].Y, hk, hf);
                ClampInto(keyDot.X, keyDot.Y, rect);
                frame.KeyDots.push_back(keyDot);
            }
        }
    }
}

// Each other member of the group with fewer dots gets the missing ones, all placed at this morph's
// picture-2 positions, rescaled into that member's two frames and clamped; its key frames are then
// completed.
void Morph::ExtendLinkGroupDots() {
    if (Type == MorphTypeWarp || Type == MorphTypeComposite) return;
    int first = 0;
    int last = 0;
    GetLinkGroup(first, last);
    if (first < 0) return;
    int ws = 0;
    int hs = 0;
    GetPictureSize(1, ws, hs);
    for (int index = first; index <= last; ++index) {
        Morph& other = *Owner->morphs[index];
        if (&other == this || other.Dots.size() >= Dots.size()) continue;
        int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
        const MeshRectangle rect0 = FrameRectangle(other, 0, NoLocation, w0, h0);
        const MeshRectangle rect1 = FrameRectangle(other, 1, NoLocation, w1, h1);
        for (size_t i = other.Dots.size(); i < Dots.size(); ++i) {
            Dot dot;
            dot.X[0] = ScalePosition(Dots[i].X[1], ws, w0);
            dot.Y[0] = ScalePosition(Dots[i].Y[1], hs, h0);
            dot.X[1] = ScalePosition(Dots[i].X[1], ws, w1);
            dot.Y[1] = ScalePosition(Dots[i].Y[1], hs, h1);
            ClampInto(dot.X[0], dot.Y[0], rect0);
            ClampInto(dot.X[1], dot.Y[1], rect1);
            other.Dots.push_back(dot);
        }
        other.CompleteKeyFrames();
    }
}

// Returns false for an out-of-range dot or a missing or short key frame at either end. NoLocation
// as start means location 0 with the dot's start position (the previous morph's end for a linked
// morph that has the dot), and as end means 10000 with its end position. Both ends are rescaled
// into the target frame before the linear blend, e.g. start 0, end 10000 and location 2500 give a
// = 0.25.
bool Morph::InterpolateKeyDotPosition(int side, int location, int dot, int startLocation,
                                      int endLocation, float& x, float& y) const {
    if (dot < 0 || static_cast<size_t>(dot) >= Dots.size()) return false;
    int wt = 0, ht = 0, border = 0;
    GetPictureFrameSize(side, location, wt, ht, border);

    float sx = 0, sy = 0;
    int sw = 0, sh = 0, s = 0;
    if (startLocation == NoLocation) {
        GetPictureFrameSize(0, NoLocation, sw, sh, border);
        const Morph* previous = Type == MorphTypeLinked ? Previous() : nullptr;
        if (previous != nullptr && static_cast<size_t>(dot) < previous->Dots.size()) {
            sx = previous->Dots[dot].X[1];
            sy = previous->Dots[dot].Y[1];
        } else {
            sx = Dots[dot].X[0];
            sy = Dots[dot].Y[0];
        }
    } else {
        const KeyFrame* start = FindKeyFrame(side, startLocation);
        if (start == nullptr || static_cast<size_t>(dot) >= start->KeyDots.size()) return false;
        GetPictureFrameSize(side, startLocation, sw, sh, border);
        sx = start->KeyDots[dot].X;
        sy = start->KeyDots[dot].Y;
        s = startLocation;
    }

    float ex = 0, ey = 0;
    int ew = 0, eh = 0, e = 10000;
    if (endLocation == NoLocation) {
        GetPictureFrameSize(1, NoLocation, ew, eh, border);
        ex = Dots[dot].X[1];
        ey = Dots[dot].Y[1];
    } else {
        const KeyFrame* end = FindKeyFrame(side, endLocation);
        if (end == nullptr || static_cast<size_t>(dot) >= end->KeyDots.size()) return false;
        GetPictureFrameSize(side, endLocation, ew, eh, border);
        ex = end->KeyDots[dot].X;
        ey = end->KeyDots[dot].Y;
        e = endLocation;
    }

    // Both ends at one location leave nothing to interpolate; take the start.
    const double a = e != s ? static_cast<double>(location - s) / (e - s) : 0.0;
    x = static_cast<float>((1 - a) * ScalePosition(sx, sw, wt) + a * ScalePosition(ex, ew, wt));
    y = static_cast<float>((1 - a) * ScalePosition(sy, sh, ht) + a * ScalePosition(ey, eh, ht));
    return true;
}

void Morph::SwapWarpPictures(int oldTargetSide, int newTargetSide) {
    // The frames the dots of each side were placed in: the old target's bounds (its canvas's
    // size, also while it has no canvas yet), the picture's size on the other side.
    int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
    Pictures[0].GetSize(w0, h0);
    Pictures[1].GetSize(w1, h1);
    if (oldTargetSide == 0 || oldTargetSide == 1) {
        (oldTargetSide == 0 ? w0 : w1) = Options.X2[oldTargetSide] - Options.X1[oldTargetSide] + 1;
        (oldTargetSide == 0 ? h0 : h1) = Options.Y2[oldTargetSide] - Options.Y1[oldTargetSide] + 1;
    }
    // A picture of unknown size gives no frame to rescale from.
    if (oldTargetSide == 0 && Pictures[1].IsKeptWithoutSize()) w1 = h1 = 0;
    if (oldTargetSide == 1 && Pictures[0].IsKeptWithoutSize()) w0 = h0 = 0;
    Pictures[oldTargetSide].CanvasStale = 0;
    // Bitmaps, kept sizes and zoom change places, so each picture's content moves to the other
    // side; zoomed sizes then follow the new frames, and the dots are rescaled from the frames
    // recorded above.
    std::swap(Pictures[0].Bitmap, Pictures[1].Bitmap);
    std::swap(Pictures[0].KeptWidth, Pictures[1].KeptWidth);
    std::swap(Pictures[0].KeptHeight, Pictures[1].KeptHeight);
    std::swap(Pictures[0].Zoom, Pictures[1].Zoom);
    ApplyPictureZoom(0, NoLocation, Pictures[0].Zoom);
    ApplyPictureZoom(1, NoLocation, Pictures[1].Zoom);
    RescalePicture(0, w0, h0);
    RescalePicture(1, w1, h1);
    int width = 0, height = 0, border = 0;
    GetPictureFrameSize(newTargetSide, NoLocation, width, height, border);
    MorphPicture& target = Pictures[newTargetSide];
    int bw = 0, bh = 0;
    GetBitmapSizeOr320x240(target.Bitmap.get(), &bw, &bh);
    // The new target keeps the bitmap it received only when it already has the canvas size;
    // otherwise a blank canvas of its bounds replaces it.
    if (target.Bitmap == nullptr || bw != width || bh != height)
        target.Bitmap = AllocateBitmap32(width, height);
    target.CanvasStale = 1;
}

// Any movie on the canvas side is closed, since that side now holds a plain bitmap, and zoomed
// sizes are recomputed for the new frame.
void Morph::ResetWarpCanvas() {
    if (Type != MorphTypeWarp) return;
    const int side = WarpTargetSide();
    MorphPicture& canvas = Pictures[side];
    int width = 0, height = 0, border = 0;
    GetPictureFrameSize(side, NoLocation, width, height, border);
    if (canvas.IsMovie) {
        canvas.CloseMovie();
        canvas.IsMovie = 0;
    }
    canvas.Bitmap = AllocateBitmap32(width, height);
    canvas.CanvasStale = 1;
    ApplyPictureZoom(side, NoLocation, canvas.Zoom);
}

void Morph::EnsureWarpCanvas() {
    if (Type == MorphTypeWarp && Pictures[WarpTargetSide()].Bitmap == nullptr) ResetWarpCanvas();
}

// The old size is read from the current bitmap (320 x 240 when there is none) before anything
// changes, so dots are rescaled from the canvas they were placed on; a new bitmap is allocated
// only when the size changed or none exists.
void Morph::ResizeWarpCanvas(int side) {
    MorphPicture& picture = Pictures[side];
    int oldWidth = 0, oldHeight = 0;
    GetBitmapSizeOr320x240(picture.Bitmap.get(), &oldWidth, &oldHeight);
    ApplyPictureZoom(side, NoLocation, picture.Zoom);
    RescalePicture(side, oldWidth, oldHeight);
    int width = 0, height = 0, border = 0;
    GetPictureFrameSize(side, NoLocation, width, height, border);
    if (picture.Bitmap == nullptr || oldWidth != width || oldHeight != height)
        picture.Bitmap = AllocateBitmap32(width, height);
    picture.CanvasStale = 1;
}

namespace {

// A delay percent of an old file as a location inside 0..10000; a value that is no number
// counts as no delay.
int DelayLocation(float percent, int noDelay) {
    // Example: 12.5 gives 1250, 150 gives 15000 clamped to 10000, and NaN or infinity gives
    // noDelay.
    if (!std::isfinite(percent)) return noDelay;
    const double location = std::trunc(static_cast<double>(percent) * 100.0 + 0.5);
    return static_cast<int>(std::clamp(location, 0.0, 10000.0));
}

}  // namespace

// Repairs run in a fixed order: type, options and dots, old delays, old warp dots, the composite's
// key frame, each key frame's values and map key, then missing key dots, clamping, the link group
// and lines. Lines come last so that their indices are checked against the final dot count.
void Morph::Validate(bool extendGroup) {
    if (Type < MorphTypeMorph || Type > MorphTypeComposite) Type = MorphTypeMorph;
    if (Type == MorphTypeLinked) {
        const Morph* previous = Previous();
        if (previous == nullptr ||
            (previous->Type != MorphTypeMorph && previous->Type != MorphTypeLinked))
            Type = MorphTypeMorph;
    }

    Options.Owner = this;
    Options.Validate();
    for (Dot& dot : Dots) dot.Validate();

    // Delays are converted only when the file has no key frames, so a file holding both keeps its
    // key frames.
    if (!DelayStart.empty() && KeyFrames.empty()) ConvertDelaysToKeyFrames();

    if (Type == MorphTypeWarp && Owner != nullptr && Owner->settings.version < 3.0f) {
        // Old warps stored the target side's dots in the picture's pixels.
        const int target = WarpTargetSide();
        int width = 0, height = 0;
        GetPictureSize(1 - target, width, height);
        // Without the picture's size there is no telling where they belong: they stay.
        if (!HasUnknownFrame(1 - target)) RescaleDots(target, NoLocation, width, height);
    }

    // A composite keeps exactly one morph-level key frame: every one after the first is erased,
    // one is created when none exists, and it is re-keyed to CompositeAmount's location with its
    // Location updated as well.
    if (Type == MorphTypeComposite) {
        while (KeyFrames.size() >= 2) KeyFrames.erase(std::next(KeyFrames.begin()));
        if (KeyFrames.empty()) GetOrCreateKeyFrame(Options.CompositeAmount, MorphSide);
        const int wanted = PercentToLocation(Options.CompositeAmount);
        if (KeyFrames.begin()->first != wanted) {
            auto node = KeyFrames.extract(KeyFrames.begin());
            node.key() = wanted;
            node.mapped().Location = wanted;
            KeyFrames.insert(std::move(node));
        }
    }

    // Locations are copied first because a repair may re-key an entry during the walk. Example: a
    // key frame read at 10001 is repaired to 5000; if 5000 is already taken, the extracted node is
    // discarded and no sync runs for it.
    for (int side : {MorphSide, 0, 1}) {
        KeyFrameMap& map = KeyFramesOf(side);
        std::vector<int> locations;
        for (const auto& [location, keyFrame] : map) locations.push_back(location);
        for (int location : locations) {
            auto it = map.find(location);
            if (it == map.end()) continue;
            it->second.Validate();
            const int repaired = it->second.Location;
            if (repaired != location) {
                // The map key must follow the repaired location; a key frame already there
                // wins over the one read with a location out of range.
                auto node = map.extract(it);
                if (map.count(repaired) != 0) continue;
                node.key() = repaired;
                map.insert(std::move(node));
            }
            SyncDotsFromKeyFrame(side, repaired);
        }
    }

    CompleteKeyFrames();
    ClampAllDots();
    if (extendGroup) ExtendLinkGroupDots();

    const int dotCount = static_cast<int>(Dots.size());
    for (Line& line : Lines) line.Validate(dotCount);
    // A line is dropped when a later one joins the same two dots (either way round), so the
    // last of duplicates stays; found with a set, as files may hold very many lines.
    std::vector<char> drop(Lines.size(), 0);
    std::set<std::pair<int, int>> later;
    // Walks backwards, so the set holds the ends of later lines. Example: (1,2), (3,4), (2,1) keep
    // (3,4) and (2,1). A linked morph drops every line, as does a line from a dot to itself.
    for (size_t a = Lines.size(); a-- > 0;) {
        const Line& line = Lines[a];
        const std::pair<int, int> ends = std::minmax(line.Dot1, line.Dot2);
        drop[a] = Type == MorphTypeLinked || line.Dot1 == line.Dot2 || !later.insert(ends).second;
    }
    size_t kept = 0;
    for (size_t a = 0; a < Lines.size(); ++a)
        if (!drop[a]) Lines[kept++] = Lines[a];
    Lines.resize(kept);
}

// Every delay location strictly between 0 and 10000 gets one morph-level key frame, which dots
// with the same delay share. Then each dot adds exactly one key dot to every key frame: at or
// before its start, its picture-1 position with fade 0; at or after its end, its picture-2
// position with fade 100; in between, an interpolated position with a proportional fade.
void Morph::ConvertDelaysToKeyFrames() {
    const size_t count = Dots.size();
    std::vector<int> starts(count);
    std::vector<int> ends(count);
    for (size_t i = 0; i < count; ++i) {
        // Dots beyond the delay lists have no delay.
        starts[i] = DelayLocation(i < DelayStart.size() ? DelayStart[i] : 0.0f, 0);
        // A missing start delay counts as 0 percent and a missing end delay as 100, so such a dot
        // moves across the whole morph.
        ends[i] = DelayLocation(i < DelayEnd.size() ? DelayEnd[i] : 100.0f, 10000);
        for (int location : {starts[i], ends[i]}) {
            if (location > 0 && location < 10000 && KeyFrames.count(location) == 0)
                KeyFrames[location].Location = location;
        }
    }
    int wA = 0, hA = 0, wB = 0, hB = 0, border = 0;
    GetPictureFrameSize(0, NoLocation, wA, hA, border);
    GetPictureFrameSize(1, NoLocation, wB, hB, border);
    for (size_t i = 0; i < count; ++i) {
        const int s = starts[i];
        const int e = ends[i];
        const Dot& dot = Dots[i];
        for (auto& [location, keyFrame] : KeyFrames) {
            int wk = 0, hk = 0;
            GetPictureFrameSize(MorphSide, location, wk, hk, border);
            KeyDot keyDot;
            keyDot.FadeType = ToInt(FadeType::FadeTypeLine);
            if (location <= s) {
                keyDot.X = ScalePosition(dot.X[0], wA, wk);
                keyDot.Y = ScalePosition(dot.Y[0], hA, hk);
                keyDot.Fade = 0.0f;
            } else if (location >= e) {
                keyDot.X = ScalePosition(dot.X[1], wB, wk);
                keyDot.Y = ScalePosition(dot.Y[1], hB, hk);
                keyDot.Fade = 100.0f;
            } else {
                continue;
            }
            keyFrame.KeyDots.push_back(keyDot);
        }
        for (auto& [location, keyFrame] : KeyFrames) {
            if (location <= s || location >= e) continue;
            KeyDot keyDot;
            keyDot.FadeType = ToInt(FadeType::FadeTypeLine);
            float x = 0.0f;
            float y = 0.0f;
            // 0 and 10000 are passed as NoLocation, so the dot's own start and end positions are
            // used; any other delay location already holds a key frame with this dot's key dot.
            InterpolateKeyDotPosition(MorphSide, location, static_cast<int>(i),
                                      s == 0 ? NoLocation : s, e == 10000 ? NoLocation : e, x, y);
            keyDot.X = static_cast<float>(RoundToThousandth(x));
            keyDot.Y = static_cast<float>(RoundToThousandth(y));
            // The fade rises linearly across the delay: s 2000 and e 6000 at location 3000 give
            // 1000 x 100 / 4000 = 25.
            keyDot.Fade = static_cast<float>(RoundToThousandth(
                static_cast<float>((location - s) * 100) / static_cast<float>(e - s)));
            keyFrame.KeyDots.push_back(keyDot);
        }
    }
}
