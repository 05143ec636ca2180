#pragma once

#include "engine/core/file_handle.h"

// The reason told for a file that is there but is no regular file (a FIFO, a device, a
// socket): the program refuses it where the system would open it, so no errno names it.
constexpr int NotRegularFileError = -1;
// The reason told for a symbolic link on the way to an output that neither the user nor root
// owns, which the program does not follow (CheckOutputTarget, replacement_file.h).
constexpr int ForeignLinkError = -2;

// Opens a file for reading only when it is a regular file. A FIFO, a device or a folder is
// refused without a blocking open: a FIFO would wait for a writer forever and /dev/zero never
// ends. Answers null when the file is missing, unreadable or not a regular file; error (when
// given) then receives the system's errno, EISDIR for a folder, or NotRegularFileError.
FilePtr OpenRegularFileForReading(const char* path, int* error = nullptr);

// True when the path names a regular file (symbolic links followed).
bool IsRegularFilePath(const char* path);
