#pragma once

#include <QPointF>
#include <vector>

#include "engine/editing/picture_ref.h"

// What a picture window's tools do outside a drag: hovering, the right button, the arrow keys
// and the choice of cursor. Plain functions over the engine, so tests drive them with a fake.

// The mouse over view point v (inside the visible picture) or outside it: the dot or line
// under it becomes the hover item of the tools that pick one. True when an item is hovered, so
// the widget should ask to be told when the mouse leaves.
bool HoverPictureAt(const PictureRef& ref, int tool, QPointF v, bool inside);
// The mouse left the window: no hover item.
void LeavePicture(const PictureRef& ref);

// The right button pressed at view point v inside the picture (the context menu follows
// separately). Returns the zoom factor the zoom tool asks for about the point, else 0.
double RightPressPicture(const PictureRef& ref, int tool, QPointF v);

// An arrow key (dx, dy of -1, 0 or 1) with Ctrl and Shift as held; false when the tool takes
// no arrow keys. Shift makes the step 10 view pixels.
bool ArrowKeyPicture(const PictureRef& ref, int tool, int dx, int dy, bool ctrl, bool shift);

enum class PictureCursor { Default, Arrow, Pan, ZoomIn, ZoomOut, Select, Add, Remove, Hidden };

// The cursor over the picture: during a drag by its mode and the keys held at its press, else
// by the tool, the live keys (PictureDrag::Keys bits) and whether a dot or line is hovered.
PictureCursor ChoosePictureCursor(int tool, int dragMode, int keys, bool dotHovered,
                                  bool lineHovered);

// The distinct end dots of the lines, ascending; empty when the engine refuses.
std::vector<int> DotsOfLines(int morph, const std::vector<int>& lines);
