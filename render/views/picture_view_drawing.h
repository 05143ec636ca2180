#pragma once

#include <cstdint>
#include <set>

#include "engine/editing/editing_state.h"
#include "render/frame/frame_overlays.h"

// What a picture window shows, drawn into render slot 0 for the window to copy to the screen:
// the picture or key frame at the window's zoom inside its dot border, with the triangle, line
// and dot overlays of the link head and the highlighting of the editing state.

// Mark flags of the first `count` items of picture `view` of the link group first..last
// (morph indices): hovered here or elsewhere, and, when the focus lies in the group, active
// and selected, with MarkOtherPicture when the focus is another picture.
void ComputeMarkFlags(const PictureRef& view, int first, int last, const HoverItem& hover,
                      const PictureRef& focus, int active, const std::set<int>& selection,
                      int count, unsigned* flags);

// Draws the block (x, y, width, height) of a picture window's content (top-left origin,
// content pixels, dot border included) into slot 0; pixels receives width x height pixels,
// rows bottom-up. A block position outside the content becomes 0 and a size below 1 or past
// the content's edge reaches to that edge. A stale warp canvas or morph key-frame picture is
// rendered first. Result 0; 4 no layout; 2 bad morph, side or key-frame location; 1 no buffer.
int RenderPictureView(int morph, int side, int location, int* x, int* y, int* width, int* height,
                      uint32_t** pixels);
// The same with the editing state given.
int DrawPictureView(const EditingState& editing, int morph, int side, int location, int* x, int* y,
                    int* width, int* height, uint32_t** pixels);

// Picture side 0 or 1 scaled into a width x height box at the nearest pixel; keepAspect
// reduces one of the two to keep the picture's aspect. Without a bitmap a 320 x 240 area of
// the link head's background colour. An empty box gives an empty image. Result 0; 4 no
// layout; 2 bad morph or side; 1 no buffer.
int RenderPicturePreview(int morph, int side, int* width, int* height, bool keepAspect,
                         uint32_t** pixels);
