#include "media/descriptor_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/core/failed_write.h"
#include "engine/core/regular_file.h"

namespace {

// What FFmpeg gathers before each write: as much as its own file output takes.
constexpr int BufferBytes = 32 * 1024;

}  // namespace

int DescriptorOutput::Writable(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return NotRegularFileError;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return errno;
    return (flags & O_ACCMODE) == O_RDONLY ? EBADF : 0;
}

DescriptorOutput::~DescriptorOutput() {
    if (m_context != nullptr) {
        // FFmpeg may have replaced the buffer it was given; the context's is the one to free.
        av_freep(&m_context->buffer);
        avio_context_free(&m_context);
    }
}

int DescriptorOutput::Open(int fd) {
    if (const int refused = Writable(fd); refused != 0) return refused;
    m_fd = FdHandle(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!m_fd) return errno;
    // The movie is all the file holds, from its first byte.
    if (::ftruncate(m_fd.get(), 0) != 0) return errno;
    m_position = 0;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(BufferBytes));
    if (buffer == nullptr) return ENOMEM;
    m_context = avio_alloc_context(buffer, BufferBytes, 1, this, nullptr, Write, Seek);
    if (m_context == nullptr) {
        av_free(buffer);
        return ENOMEM;
    }
    return 0;
}

int DescriptorOutput::Close() {
    if (m_context == nullptr) return 0;
    avio_flush(m_context);
    int result = m_context->error;
    // A file on a network share may tell of a failed write only when it is closed.
    if (const int closed = m_fd.Close(); closed != 0 && result >= 0) result = AVERROR(closed);
    return result < 0 ? result : 0;
}

int DescriptorOutput::Write(void* opaque, AvioWrittenBytes bytes, int size) {
    auto& output = *static_cast<DescriptorOutput*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t written = ::pwrite(output.m_fd.get(), bytes + done,
                                         static_cast<size_t>(size - done), output.m_position);
        if (written < 0 && errno == EINTR) continue;
        // FFmpeg keeps the error as the context's; the movie writer tells it with the file.
        if (written < 0) return AVERROR(FailedWriteError(output.m_fd.get(), errno));
        if (written == 0) return AVERROR(EIO);
        done += static_cast<int>(written);
        output.m_position += written;
    }
    return size;
}

std::int64_t DescriptorOutput::Seek(void* opaque, std::int64_t offset, int whence) {
    auto& output = *static_cast<DescriptorOutput*>(opaque);
    struct stat info {};
    if ((whence & AVSEEK_SIZE) != 0)
        return ::fstat(output.m_fd.get(), &info) == 0 ? info.st_size : AVERROR(errno);
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            base = output.m_position;
            break;
        case SEEK_END:
            if (::fstat(output.m_fd.get(), &info) != 0) return AVERROR(errno);
            base = info.st_size;
            break;
        default:
            return AVERROR(EINVAL);
    }
    if (offset < -base) return AVERROR(EINVAL);
    output.m_position = base + offset;
    return output.m_position;
}
