#pragma once

#include <cstdint>

// RIFF and index sizes and offsets are 32-bit and several readers take them as signed: an
// uncompressed AVI stays below 2 GiB.
constexpr int64_t kUncompressedAviLimit = INT32_MAX;

// What an uncompressed AVI of a layout would take, worked out before rendering: each rendered
// frame stored once, an index entry for every output frame. When it passes the limit, what
// would fit instead: this many output frames at the layout's size, or the largest size of the
// same shape for its frames.
struct UncompressedAviFit {
    int64_t length = 0;
    int64_t limit = kUncompressedAviLimit;
    bool fits = true;
    int64_t framesThatFit = 0;
    int widthThatFits = 0;
    int heightThatFits = 0;
};
