#pragma once

#include <cstdint>
#include <set>

#include "render/frame_overlays.h"

// What a picture window shows, drawn into render slot 0 for the window to copy to the screen:
// the picture or key frame at the window's zoom inside its dot border, with the triangle, line
// and dot overlays of the link head and the highlighting of the editing state.

// A picture window: side 0 or 1 a picture (location -1) or one of its input movie's key
// frames, side -1 a key frame of the morph's own timeline.
struct ViewPictureRef {
    int morph = -1;
    int side = -1;
    int location = -1;

    bool operator==(const ViewPictureRef&) const = default;
};

struct ViewHoverItem {
    ViewPictureRef picture;
    int index = -1;
};

// The share of the editing state a view draw reads: hover, focus, active items, selections
// (dot indices of the focus picture's morph, line indices of its link head) and the phases.
struct PictureViewHighlights {
    ViewPictureRef focus;
    ViewHoverItem hoverDot;
    int activeDot = -1;
    std::set<int> dotSelection;
    ViewHoverItem hoverLine;
    int activeLine = -1;
    std::set<int> lineSelection;
    HighlightPhases phases;
};

// The editing state as it stands.
PictureViewHighlights CurrentPictureViewHighlights();

// Mark flags of the first `count` items of picture `view` of the link group first..last
// (morph indices): hovered here or elsewhere, and, when the focus lies in the group, active
// and selected, with MarkOtherPicture when the focus is another picture.
void ComputeMarkFlags(const ViewPictureRef& view, int first, int last, const ViewHoverItem& hover,
                      const ViewPictureRef& focus, int active, const std::set<int>& selection,
                      int count, unsigned* flags);

// Draws the block (x, y, width, height) of a picture window's content (top-left origin,
// content pixels, dot border included) into slot 0; pixels receives width x height pixels,
// rows bottom-up. A block position outside the content becomes 0 and a size below 1 or past
// the content's edge reaches to that edge. A stale warp canvas or morph key-frame picture is
// rendered first. Result 0; 4 no layout; 2 bad morph, side or key-frame location; 1 no buffer.
int RenderPictureView(int morph, int side, int location, int* x, int* y, int* width, int* height,
                      uint32_t** pixels);
// The same with the highlight state given.
int DrawPictureView(const PictureViewHighlights& highlights, int morph, int side, int location,
                    int* x, int* y, int* width, int* height, uint32_t** pixels);

// Picture side 0 or 1 scaled into a width x height box at the nearest pixel; keepAspect
// reduces one of the two to keep the picture's aspect. Without a bitmap a 320 x 240 area of
// the link head's background colour. An empty box gives an empty image. Result 0; 4 no
// layout; 2 bad morph or side; 1 no buffer.
int RenderPicturePreview(int morph, int side, int* width, int* height, bool keepAspect,
                         uint32_t** pixels);
