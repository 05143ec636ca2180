#pragma once

struct FIBITMAP;

// A bitmap of the image library over a large block of our own, which it only borrows: the
// library's own bitmap would be cleared first, faulting in every page of a picture that is
// about to be written whole. Null, with no block, when memory runs out; otherwise `block` is to
// be given back with FreeLarge once the bitmap is unloaded.
FIBITMAP* NewBitmapOnLargeBlock(int width, int height, unsigned pitch, unsigned bits,
                                unsigned redMask, unsigned greenMask, unsigned blueMask,
                                void*& block);
