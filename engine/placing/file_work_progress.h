#pragma once

#include <cstdint>
#include <functional>

// The long work a save or render may do on one whole file once it is written, which on a slow
// stick takes minutes for a large movie: copying it from its staging file into the new file
// (staging_file.h), and reading it back from a file system that a program in user space serves.
enum class FileWork { Copying, ReadingBack };

// Told after each chunk of such work, which is at most WorkChunkBytes, so that even a slow stick
// tells it (and hears a cancel) within a second: the work, the bytes done and the bytes in all.
// An answer of false stops the work there, as the user cancelled: what it was for fails, told by
// ECANCELED and recorded as no failure. Empty: the work goes on to its end untold.
using FileWorkProgress = std::function<bool(FileWork work, int64_t done, int64_t total)>;
inline constexpr int64_t WorkChunkBytes = 1 << 20;
