#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "engine/core/file_failure.h"
#include "engine/placing/replacement_file.h"
#include "engine/placing/staging_file.h"
#include "engine/placing/temporary_files.h"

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
    int error = ChooseStagingFolder(&m_stagingFolder);
    if (error == 0) error = MakeStagingFile(m_stagingFolder, &m_staging);
    if (error != 0) {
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
    const auto stagingFailed = [this] {
        NoteFailure(errno);
        NoteStagedFailure();
        return false;
    };
    struct stat info {};
    if (::fstat(staging.get(), &info) != 0) return stagingFailed();
    // Each write of a chunk a driver in user space takes in few requests; after each the progress
    // is told, so that a movie of a gigabyte on a slow stick is no wait without an end in sight.
    std::string chunk(static_cast<size_t>(WorkChunkBytes), '\0');
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(staging.get(), chunk.data(), chunk.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return stagingFailed();
        if (got == 0) return true;
        if (!Write(std::string_view(chunk.data(), static_cast<size_t>(got)))) return false;
        at += got;
        if (m_progress && !m_progress(FileWork::Copying, at, std::max<int64_t>(info.st_size, at))) {
            m_cancelled = true;
            m_failed = true;
            return false;
        }
    }
}
