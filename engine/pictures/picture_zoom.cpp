/*
 * Answers the views' questions about one morph's picture sides: it sets a side's zoom, gives the
 * zoomed view size, tells whether a side names a file, places a picture fitted to the output
 * frame, and compares its aspect with the frame's. Each entry first finds the morph in the open
 * layout. Those returning an EngineResult give NoLayout or BadIndex when that fails, and the
 * others return 0.
 */
#include <cmath>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/model/layout.h"
#include "engine/pictures/morph_properties.h"

namespace {

// Accepts side -1 as well as the two picture sides. When a layout is open, item is set even if the
// index is then refused.
int CheckZoomAddress(int morph, int side, Morph** item) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    *item = layout->MorphAt(morph);
    if (*item == nullptr || side < -1 || side > 1) return BadIndex;
    return Ok;
}

// Adds a half and cuts off the fraction, so 159.5 gives 160 and 159.4 gives 159.
int RoundHalfUp(double value) {
    return static_cast<int>(std::trunc(value + 0.5));
}

}  // namespace

int SetPictureZoom(int morph, int side, int location, float percent) {
    Morph* item = nullptr;
    if (const int check = CheckZoomAddress(morph, side, &item); check != Ok) return check;
    // A zoom the morph does not apply is reported as BadIndex.
    return item->ApplyPictureZoom(side, location, percent) ? Ok : BadIndex;
}

int GetPictureViewSize(int morph, int side, int location, int* width, int* height) {
    Morph* item = nullptr;
    if (const int check = CheckZoomAddress(morph, side, &item); check != Ok) return check;
    // A key frame is looked up for MorphSide or for any given location. For a picture side it only
    // has to exist, and the size still comes from the picture.
    if (side == MorphSide || location != NoLocation) {
        const KeyFrame* keyFrame = item->FindKeyFrame(side, location);
        if (keyFrame == nullptr) return BadIndex;
        // The border counts on both edges: a key frame zoomed to 320 x 240 with border 10 gives
        // 340 x 260.
        if (side == MorphSide) {
            *width = keyFrame->ZoomedWidth + 2 * keyFrame->ZoomedBorder;
            *height = keyFrame->ZoomedHeight + 2 * keyFrame->ZoomedBorder;
            return Ok;
        }
    }
    const MorphPicture& picture = item->Pictures[side];
    *width = picture.ZoomedWidth + 2 * picture.ZoomedBorder;
    *height = picture.ZoomedHeight + 2 * picture.ZoomedBorder;
    return Ok;
}

int HasPictureFile(int morph, int side) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return 0;
    const Morph* item = layout->MorphAt(morph);
    if (item == nullptr || side < 0 || side > 1) return 0;
    // A warp's file is tested on side 0, whichever side is asked.
    if (item->Type == MorphTypeWarp) side = 0;
    return item->Pictures[side].PicturePath.empty() ? 0 : 1;
}

int GetPictureFitRect(int morph, int side, int fit, int hAlign, int vAlign, int* x1, int* y1,
                      int* x2, int* y2) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    const Morph* item = layout->MorphAt(morph);
    if (item == nullptr || side < 0 || side > 1) return BadIndex;
    // A warp's target side is measured by the other side's picture.
    if (item->Type == MorphTypeWarp && side == item->WarpTargetSide()) side = 1 - side;
    const int W = layout->settings.width;
    const int H = layout->settings.height;
    int w = 0;
    int h = 0;
    item->GetPictureSize(side, w, h);
    const bool wider = static_cast<double>(w) / h >= static_cast<double>(W) / H;
    int pw = w;
    int ph = h;
    const int fitHeight = RoundHalfUp(static_cast<double>(W) / w * h);
    const int fillWidth = RoundHalfUp(static_cast<double>(H) / h * w);
    // Fit 1 fits inside the frame, fit 2 fills it, any other nonzero fit stretches to it, and 0
    // keeps the picture's size. With a 320 x 240 frame and a wider 200 x 100 picture, fitHeight is
    // 160 and fillWidth is 480, so fit 1 gives 320 x 160 and fit 2 gives 480 x 240.
    if (fit == 1) {
        if (wider)
            pw = W, ph = fitHeight;
        else
            pw = fillWidth, ph = H;
    } else if (fit == 2) {
        if (wider)
            pw = fillWidth, ph = H;
        else
            pw = W, ph = fitHeight;
    } else if (fit != 0) {
        pw = W;
        ph = H;
    }
    // Align 1 pins the low edge, 2 the high edge, and anything else centres. A size larger than
    // the frame gives a negative low edge: 480 centred in 320 runs from -80 to 399.
    auto place = [](int align, int frame, int size, int* low, int* high) {
        if (align == 1) {
            *low = 0;
            *high = size - 1;
        } else if (align == 2) {
            *low = frame - size;
            *high = frame - 1;
        } else {
            *low = (frame - size) / 2;
            *high = *low + size - 1;
        }
    };
    place(hAlign, W, pw, x1, x2);
    place(vAlign, H, ph, y1, y2);
    return Ok;
}

int ComparePictureAspect(int morph, int side) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return 0;
    const Morph* item = layout->MorphAt(morph);
    if (item == nullptr || side < 0 || side > 1) return 0;
    int w = 0;
    int h = 0;
    item->GetPictureSize(side, w, h);
    const double picture = static_cast<double>(w) / h;
    const double frame = static_cast<double>(layout->settings.width) / layout->settings.height;
    // 1 when the picture is wider than the output frame, -1 when narrower, 0 when equal.
    return picture > frame ? 1 : picture < frame ? -1 : 0;
}
