#pragma once

#include <cstdint>

// The timeline's thumbnails: one column drawn into render slot 0, fitted into a square.

// A timeline column with its morph: a picture (0 or 1), or with picture -1 a key frame of
// the morph's own timeline (location) or a transition frame (frame).
struct ThumbnailColumn {
    int morph = -1;
    int picture = -1;
    int location = -1;
    int frame = -1;
};

// The column of the timeline table at an index; morph -1 or past the morphs when none.
ThumbnailColumn LookUpTimelineColumn(int column);
// Side in pixels of the thumbnails' square.
int CurrentTimelineThumbnailSize();

// Draws timeline column `column` fitted into the thumbnail square; width and height receive
// the image size, pixels slot 0's buffer, rows bottom-up. Result 0; 4 no layout; 2 a column
// without a morph; 5 a picture column without a picture; 1 no buffer; for frame and key-frame
// columns what the frame rendering returns.
int RenderTimelineThumbnail(int column, int* width, int* height, uint32_t** pixels);
// The same for a column and square side given.
int DrawColumnThumbnail(const ThumbnailColumn& column, int size, int* width, int* height,
                        uint32_t** pixels);
