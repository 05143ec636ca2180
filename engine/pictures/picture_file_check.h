#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

// What a walk through a picture file finds before the image library reads it. Some of its
// readers trust every length the file gives and never look for its end: a file cut short, or a
// length that goes past its part, made one write past its buffers and others read forever.
enum class PictureFileCheck { Sound, CutShort, Damaged };

// The walk for the formats whose readers need it (PSD, IFF, XBM); Sound for the others. The
// file position is left anywhere.
PictureFileCheck CheckPictureFile(FREE_IMAGE_FORMAT format, std::FILE* file);

// A number of `count` bytes (at most 8) stored most significant first, as PSD and IFF files
// store theirs.
uint64_t BigEndianNumber(const unsigned char* bytes, size_t count);
