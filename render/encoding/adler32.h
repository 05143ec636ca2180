#pragma once

#include <cstddef>
#include <cstdint>

// The Adler-32 checksum that ends a zlib stream, of `size` bytes at `data` (zlib's adler32 from
// its start value 1). Sixteen bytes at a time where the processor has SSE2: summing the 6 MB
// of a 1080p still's rows byte by byte took as long as a tenth of its Huffman coding.
uint32_t Adler32(const uint8_t* data, size_t size);
