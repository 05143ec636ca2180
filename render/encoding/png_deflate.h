#pragma once

// Our compressor for the image data of PNG stills. Its bytes are exactly those of zlib set up as
// libpng sets it up for our stills (level 6, 32 KiB window, memory level 8, filtered strategy,
// all data at once and finished), so our PNG files stay byte-identical, only much faster.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/encoding/large_buffer.h"

// The complete zlib stream (header, deflate blocks, Adler-32) of `size` bytes at `data`.
std::vector<uint8_t> DeflatePngData(const uint8_t* data, size_t size);

// The same stream, written at the start of `stream`; returns its length. `stream` only grows,
// so a caller that keeps it for the next still has its pages neither cleared nor faulted in
// again.
size_t DeflatePngData(const uint8_t* data, size_t size, LargeBytes& stream);

namespace png_deflate_detail {

// How the longest match is looked for: the fast search over earlier positions that share six
// bytes, zlib's own walk along the three-byte hash chain, or both at every step (for tests,
// which throws std::logic_error when the two disagree).
enum class MatchSearch { Fast, Plain, Checked };

std::vector<uint8_t> Deflate(const uint8_t* data, size_t size, MatchSearch search);
size_t Deflate(const uint8_t* data, size_t size, MatchSearch search, LargeBytes& stream);

}  // namespace png_deflate_detail
