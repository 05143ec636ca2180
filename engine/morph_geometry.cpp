/*
 * Works out the frame that each side or key frame of a morph is drawn in, and keeps dot positions
 * inside it. GetPictureFrameSize picks the size: a side's bitmap, a warp's target bounds, or for a
 * key frame a blend of the start and end bounds by its location. GetMeshRectangle turns that size
 * and a dot border into the float rectangle that dots may occupy. ClampDots, ClampAllDots and
 * CompleteKeyFrames use these to pull positions inside and to give key frames their missing key
 * dots, scaled from the blended picture size into the key frame's frame.
 */
#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/layout.h"
#include "engine/morph.h"
#include "engine/rounding.h"

MeshRectangle GetMeshRectangle(int width, int height, int border) {
    // With width 320, height 240 and border 0 the rectangle runs from -0.495 to 319.495 across and
    // from -0.495 to 239.495 down; a border of 2 widens it by 2 on every side.
    const float half = 0.495f;
    MeshRectangle rect{};
    rect.Left = static_cast<float>(-static_cast<double>(half) - border);
    rect.Top = rect.Left;
    rect.Right = static_cast<float>((width - 1 + border) + static_cast<double>(half));
    rect.Bottom = static_cast<float>((height - 1 + border) + static_cast<double>(half));
    return rect;
}

float ScalePosition(float position, int fromExtent, int toExtent) {
    if (fromExtent <= 0) return position;
    // Scales the pixel's centre, not its left edge: 180.5 in 184 becomes (181 * 368 / 184) - 0.5 =
    // 361.5 in 368.
    return static_cast<float>(RoundToThousandth((position + 0.5) * toExtent / fromExtent - 0.5));
}

namespace {

void ClampInto(float& x, float& y, const MeshRectangle& rect) {
    if (x < rect.Left) x = rect.Left;
    if (x > rect.Right) x = rect.Right;
    if (y < rect.Top) y = rect.Top;
    if (y > rect.Bottom) y = rect.Bottom;
}

MeshRectangle FrameRectangle(const Morph& morph, int side, int location, int& width, int& height) {
    int border = 0;
    morph.GetPictureFrameSize(side, location, width, height, border);
    return GetMeshRectangle(width, height, border);
}

}  // namespace

int Morph::WarpTargetSide() const {
    // The warp's target is picture 1 only when picture 1 is not drawn and picture 2 is; both
    // drawn, or neither, gives picture 2.
    return Options.DrawPicture[0] == 0 && Options.DrawPicture[1] != 0 ? 0 : 1;
}

const FIBITMAP* Morph::SideBitmap(int side) const {
    // A linked morph shows the previous morph's picture 2 as its first picture; without a previous
    // morph it falls back to its own side 0.
    if (side == 0 && Type == MorphTypeLinked) {
        if (const Morph* previous = Previous()) return previous->Pictures[1].Bitmap.get();
    }
    return Pictures[side].Bitmap.get();
}

void Morph::GetPictureFrameSize(int side, int location, int& width, int& height,
                                int& border) const {
    if (side != 0 && side != 1) {
        // The location is in hundredths of a percent, so 2500 gives f = 0.25 and the end bounds
        // weigh a quarter.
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
        // Example: start bounds 0..319 and end bounds 0..159 at f = 0.5 give 239 - 0 + 1 = 240.
        width = RoundToInt(g * start->X2[startSide] + f * end.X2[1] -
                           (g * start->X1[startSide] + f * end.X1[1]) + 1);
        height = RoundToInt(g * start->Y2[startSide] + f * end.Y2[1] -
                            (g * start->Y1[startSide] + f * end.Y1[1]) + 1);
        border = RoundToInt(g * start->DotBorder[startSide] + f * end.DotBorder[1]);
        return;
    }
    // A warp's target side takes its size from its bounds, not from whatever bitmap it holds.
    if (Type == MorphTypeWarp && side == WarpTargetSide()) {
        width = Options.X2[side] - Options.X1[side] + 1;
        height = Options.Y2[side] - Options.Y1[side] + 1;
    } else {
        GetBitmapSizeOr320x240(SideBitmap(side), &width, &height);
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

void Morph::ClampDots(int side, int location) {
    int width = 0;
    int height = 0;
    const MeshRectangle rect = FrameRectangle(*this, side, location, width, height);
    // A picture side with no location means the dots themselves; anything else means one key
    // frame, and nothing happens when that key frame does not exist.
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
    // Every key frame list, the morph's own and each picture's, is clamped one key frame at a time
    // into that key frame's own frame.
    for (int side : {MorphSide, 0, 1}) {
        for (auto& [location, keyFrame] : KeyFramesOf(side)) ClampDots(side, location);
    }
}

void Morph::CompleteKeyFrames() {
    int w0 = 0, h0 = 0, w1 = 0, h1 = 0, border = 0;
    // The frame sizes of both pictures feed the blended size wt x ht below.
    GetPictureFrameSize(0, NoLocation, w0, h0, border);
    GetPictureFrameSize(1, NoLocation, w1, h1, border);
    const size_t dotCount = Dots.size();
    for (int side : {MorphSide, 0, 1}) {
        for (auto& [location, keyFrame] : KeyFramesOf(side)) {
            // Key frames with a key dot for every dot are left alone; the others get key dots
            // appended for the dots past their count, so index i keeps matching Dots[i].
            if (keyFrame.KeyDots.size() >= dotCount) continue;
            const double f = location * 0.01 * 0.01;
            const double g = 1.0 - f;
            // The blended size is truncated: 320 and 161 at f = 0.5 give 240.5, so 240.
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
                // The blended position is rescaled by pixel centres from the blended size into the
                // key frame's frame: x = 99.5 with wt = 200 and wk = 400 gives 100 * 2 - 0.5 =
                // 199.5.
                keyDot.X = static_cast<float>(wt != 0 ? RoundToThousandth((x + 0.5) * wk / wt - 0.5)
                                                      : RoundToThousandth(x));
                keyDot.Y = static_cast<float>(ht != 0 ? RoundToThousandth((y + 0.5) * hk / ht - 0.5)
                                                      : RoundToThousandth(y));
                // Clamping comes after scaling and rounding, so the stored key dot always lies
                // inside the key frame's rectangle.
                ClampInto(keyDot.X, keyDot.Y, rect);
                keyFrame.KeyDots.push_back(keyDot);
            }
        }
    }
}
