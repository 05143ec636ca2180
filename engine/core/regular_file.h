#pragma once

#include "engine/core/file_handle.h"

// Opens a file for reading only when it is a regular file. A FIFO, a device or a folder is
// refused without a blocking open: a FIFO would wait for a writer forever and /dev/zero never
// ends. Answers null when the file is missing, unreadable or not a regular file.
FilePtr OpenRegularFileForReading(const char* path);

// True when the path names a regular file (symbolic links followed).
bool IsRegularFilePath(const char* path);
