#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "engine/placing/replacement_file.h"

// The stream over the new file: the file's own handle through the C library's buffering,
// with every failing write recorded as it happens, whoever writes (our writers or the image
// library), while the system's error is still known. It only writes: a stream that may also
// read fills its buffer from the file on every seek, and a driver may refuse the writes that
// follow a read that reached the file's end (fusefat answers EPERM).
struct ReplacementStream {
    static ReplacementFile& Owner(void* cookie) { return *static_cast<ReplacementFile*>(cookie); }

    static ssize_t Write(void* cookie, const char* bytes, size_t size) {
        ReplacementFile& owner = Owner(cookie);
        size_t done = 0;
        while (done < size) {
            const ssize_t written = ::write(owner.m_fd.get(), bytes + done, size - done);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                owner.NoteWriteFailure(written < 0 ? errno : EIO);
                break;
            }
            done += static_cast<size_t>(written);
        }
        owner.Wrote(std::string_view(bytes, done));
        // Fewer bytes than asked marks the stream as failed.
        return static_cast<ssize_t>(done);
    }
    static int Seek(void* cookie, off64_t* offset, int whence) {
        const off_t at = ::lseek(Owner(cookie).m_fd.get(), static_cast<off_t>(*offset), whence);
        if (at < 0) return -1;
        Owner(cookie).m_position = at;
        *offset = at;
        return 0;
    }
    // The handle is the file object's to close.
    static int Close(void* /*cookie*/) { return 0; }
};

std::FILE* ReplacementFile::Stream() {
    if (!m_stream && m_fd) {
        const cookie_io_functions_t functions{nullptr, ReplacementStream::Write,
                                              ReplacementStream::Seek, ReplacementStream::Close};
        m_stream = ::fopencookie(this, "w", functions);
    }
    return m_stream;
}

bool ReplacementFile::Write(std::string_view bytes) {
    if (m_stream) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_stream) == bytes.size()) return true;
        NoteFailure(errno);
        return false;
    }
    if (!m_fd) return false;
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_fd.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            NoteWriteFailure(written < 0 ? errno : EIO);
            return false;
        }
        Wrote(bytes.substr(0, static_cast<size_t>(written)));
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

void ReplacementFile::Wrote(std::string_view bytes) {
    m_digest.Wrote(m_position, bytes);
    m_position += static_cast<int64_t>(bytes.size());
    m_writtenEnd = std::max(m_writtenEnd, m_position);
}
