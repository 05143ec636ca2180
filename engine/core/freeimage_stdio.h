#pragma once

#include <FreeImage.h>

// Image-library I/O through a FILE* opened by us, so the library is never handed a path
// (its message for a file it cannot open overflows a fixed buffer on long paths).
// A read that finds the file's end fills the rest of the buffer with zeros.
FreeImageIO StdioFreeImageIO();

// How many reads through StdioFreeImageIO on this thread found the file's end before the bytes
// they asked for, since the last call; the count starts again at 0.
int TakeShortReads();

// The errno of the first read through StdioFreeImageIO on this thread that failed with an
// error (not at the file's end) since the last call, or 0; it starts again at 0.
int TakeReadError();
