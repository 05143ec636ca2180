#pragma once

#include <vector>

#include "render/writers/animated_gif_writer.h"

// The open layout's sides in palette order: per morph, a linked morph its second picture, a
// warp the picture it draws, any other morph both. Pictures come through the movie-frame
// cache, input movies at time 0; a side without picture lends its chain head's background.
std::vector<GifPaletteSide> LayoutGifPaletteSides();
