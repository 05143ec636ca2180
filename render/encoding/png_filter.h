#pragma once

#include <cstddef>
#include <cstdint>

// Row filters of PNG image data, chosen per row the way libpng's adaptive writer chooses them,
// so that the filtered bytes (and so the compressed file) match what it writes.

enum PngFilter : unsigned {
    PngFilterNone = 1u << 0,
    PngFilterSub = 1u << 1,
    PngFilterUp = 1u << 2,
    PngFilterAverage = 1u << 3,
    PngFilterPaeth = 1u << 4,
};

// The filters libpng tries for an image of this size out of those asked for: on a single row
// the ones that look above are dropped, on a single column those that look left.
unsigned PngFiltersFor(unsigned asked, uint32_t width, uint32_t height);

// Filters one row: out[0] gets the filter type, out[1 .. bytes] the filtered bytes. Of the
// allowed filters, the one with the least sum of the filtered bytes taken as signed magnitudes
// wins; a tie goes to the earlier of None, Sub, Up, Average, Paeth.
// row and above hold `bytes` bytes each and must be preceded by pixelBytes zero bytes (the
// left neighbours of the first pixel); above is all zero for the first row.
void FilterPngRow(const uint8_t* row, const uint8_t* above, size_t bytes, unsigned pixelBytes,
                  unsigned allowed, uint8_t* out);

// Of the allowed filters, the one whose residuals have the least sum (`sums` by filter type,
// None first); a tie goes to the earlier type. Shared by the versions below.
unsigned LeastSumFilter(const uint64_t (&sums)[5], unsigned allowed);

// The plain byte-by-byte version the fast ones are checked against.
void FilterPngRowPlain(const uint8_t* row, const uint8_t* above, size_t bytes, unsigned pixelBytes,
                       unsigned allowed, uint8_t* out);

#if defined(__SSE2__)
// Sixteen bytes at a time; used by FilterPngRow wherever the processor has SSE2.
void FilterPngRowSse2(const uint8_t* row, const uint8_t* above, size_t bytes, unsigned pixelBytes,
                      unsigned allowed, uint8_t* out);
#endif

#if defined(__x86_64__)
// Thirty-two bytes at a time; used by FilterPngRow wherever the processor has AVX2.
void FilterPngRowAvx2(const uint8_t* row, const uint8_t* above, size_t bytes, unsigned pixelBytes,
                      unsigned allowed, uint8_t* out);
#endif
