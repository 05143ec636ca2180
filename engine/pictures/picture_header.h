#pragma once

#include <FreeImage.h>

#include <cstdio>

// What a picture file's header tells before any pixel is decoded: its size and, where the
// image library can read the header alone, the samples it decodes to.
struct PictureHeader {
    long long width = 0;
    long long height = 0;
    // FIT_UNKNOWN (and bpp 0) when only the format's own header fields were read.
    FREE_IMAGE_TYPE type = FIT_UNKNOWN;
    unsigned bpp = 0;
};

// The header through the image library where its reader can stop after the header, else the
// size from the format's own header fields. False when the size cannot be learnt that way; the
// file position is left anywhere.
bool ReadPictureHeader(FREE_IMAGE_FORMAT format, std::FILE* file, int flags, PictureHeader& header);
