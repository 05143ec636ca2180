#pragma once

// FFmpeg's output into a file the writer is handed open, never by a name: the render gives the
// movie writer the descriptor of the new file it made, so that every byte lands in that file
// whatever another program does to its name meanwhile.

#include <cstdint>

#include "engine/core/fd_handle.h"
#include "media/ffmpeg_handles.h"

// What FFmpeg hands a write callback: its bytes became const with libavformat 61.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using AvioWrittenBytes = const std::uint8_t*;
#else
using AvioWrittenBytes = std::uint8_t*;
#endif

class DescriptorOutput {
public:
    DescriptorOutput() = default;
    // Frees the I/O context and its buffer, and closes the duplicate when Close did not.
    ~DescriptorOutput();
    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;

    // Whether fd is a regular file open for writing: 0, or the reason it is not: the system's
    // error (EBADF for a descriptor that is not open for writing, EISDIR for a folder), or
    // NotRegularFileError for a FIFO, a device or a socket, which is never written (a write could
    // block or never end).
    static int Writable(int fd);
    // Takes a duplicate of `fd` (the caller keeps and closes its own), empties the file and makes
    // the I/O context over it: 0, or the reason it cannot (Writable's, or the system's error).
    int Open(int fd);
    // The context to set as the output context's pb; null before Open.
    AVIOContext* context() const { return m_context; }
    // Writes out what FFmpeg holds buffered and closes the duplicate: 0, or the first failure of
    // any write, seek or the close as an FFmpeg error (AVERROR of the system's error).
    int Close();

private:
    static int Write(void* opaque, AvioWrittenBytes bytes, int size);
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);

    FdHandle m_fd;
    AVIOContext* m_context = nullptr;
    // Where FFmpeg writes next: each write goes to its own position, whoever else shares the
    // descriptor's offset.
    std::int64_t m_position = 0;
};
