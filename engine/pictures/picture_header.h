#pragma once

#include <FreeImage.h>

#include <cstdio>

// The width and height a picture file claims, learnt from its header without decoding any
// pixels: through the image library where its reader can stop after the header, else from the
// format's own header fields. False when the size cannot be learnt that way; the file position
// is left anywhere.
bool ReadPictureHeaderSize(FREE_IMAGE_FORMAT format, std::FILE* file, int flags, long long& width,
                           long long& height);
