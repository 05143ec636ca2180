#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "engine/core/file_failure.h"
#include "engine/placing/replacement_file.h"
#include "engine/placing/staging_file.h"
#include "engine/placing/temporary_files.h"

namespace {

// The bytes copied at once from a staging file: each write of them a driver in user space takes
// in few requests.
constexpr size_t CopyChunkBytes = 1 << 20;

}  // namespace

bool ReplacementFile::InServedFolder() const {
    return IsPending() && m_session->onServedFileSystem();
}

int ReplacementFile::DescriptorForLibrary() {
    if (!m_fd) return -1;
    if (m_staging) return m_staging.get();
    if (!m_session->onServedFileSystem()) {
        // Whatever the library writes there, at whatever place, goes by unseen.
        m_digest.Lose();
        m_libraryWrote = true;
        return m_fd.get();
    }
    m_stagingFolder = StagingFolder();
    if (const int error = MakeStagingFile(m_stagingFolder, &m_staging); error != 0) {
        NoteFailure(error);
        NoteStagedFailure();
        return -1;
    }
    return m_staging.get();
}

void ReplacementFile::NoteStagedFailure() const {
    NoteFailureStagedIn(m_targetPath, m_stagingFolder);
}

bool ReplacementFile::CopyStagedBytes() {
    // Whatever the library recorded meanwhile it met in the staging file; from here on, what fails
    // is the file made's.
    NoteStagedFailure();
    const FdHandle staging = std::move(m_staging);
    std::string chunk(CopyChunkBytes, '\0');
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(staging.get(), chunk.data(), chunk.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            NoteFailure(errno);
            NoteStagedFailure();
            return false;
        }
        if (got == 0) return true;
        if (!Write(std::string_view(chunk.data(), static_cast<size_t>(got)))) return false;
        at += got;
    }
}
