#pragma once

#include <FreeImage.h>

// Image-library I/O through a FILE* opened by us, so the library is never handed a path
// (its message for a file it cannot open overflows a fixed buffer on long paths).
FreeImageIO StdioFreeImageIO();
