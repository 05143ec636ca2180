#pragma once

#include <cstdint>

#include "engine/timeline/timeline_table.h"

// The timeline's thumbnails: one column drawn into render slot 0, fitted into a square.

// Draws timeline column `column` fitted into the thumbnail square; width and height receive
// the image size, pixels slot 0's buffer, rows bottom-up. Result 0; 4 no layout; 2 a column
// without a morph; 5 a picture column without a picture; 1 no buffer; for frame and key-frame
// columns what the frame rendering returns.
int RenderTimelineThumbnail(int column, int* width, int* height, uint32_t** pixels);
// The same for a column of a morph and a square side given.
int DrawColumnThumbnail(int morph, const TimelineColumn& column, int size, int* width, int* height,
                        uint32_t** pixels);
