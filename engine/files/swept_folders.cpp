/*
 * Shares one temporary-file session per folder among this process's writers, keyed by the folder's
 * device and inode, and keeps a single render folder per process. Each new session or render
 * folder follows a sweep of leftovers in its folder. Sessions are held weakly, so the map keeps
 * none alive, and an ended one is replaced by a new session.
 */
#include "engine/files/swept_folders.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include "engine/core/fd_handle.h"
#include "engine/files/leftover_sweep.h"
#include "engine/files/private_render_folder.h"
#include "engine/files/temporary_files.h"

namespace {

// A folder as this process reached it.
using FolderKey = std::pair<dev_t, ino_t>;

struct OpenSessions {
    std::mutex mutex;
    std::map<FolderKey, std::weak_ptr<TemporarySession>> byFolder;
};

OpenSessions& Sessions() {
    static OpenSessions sessions;
    return sessions;
}

std::unique_ptr<PrivateRenderFolder>& ProcessRenderFolder() {
    static std::unique_ptr<PrivateRenderFolder> folder;
    return folder;
}

}  // namespace

int AcquireTemporarySession(const std::string& folder, bool fresh,
                            std::shared_ptr<TemporarySession>* session) {
    // O_PATH: a folder the user may write to but not list still takes the files.
    FdHandle opened(
        ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    // Returns errno when the folder can't be opened or examined, else 0 with `session` set.
    if (!opened || ::fstat(opened.get(), &info) != 0) return errno;
    const FolderKey key{info.st_dev, info.st_ino};
    OpenSessions& sessions = Sessions();
    const std::lock_guard<std::mutex> lock(sessions.mutex);
    // A fresh request replaces the folder's entry; writers still holding the old session keep it.
    if (!fresh) {
        // operator[] inserts an empty weak_ptr for an unseen folder, whose lock yields null.
        if (std::shared_ptr<TemporarySession> open = sessions.byFolder[key].lock()) {
            *session = std::move(open);
            return 0;
        }
    }
    // Runs under the mutex, so two threads reaching one folder sweep it in turn.
    SweepStaleTemporaryFiles(opened.get());
    std::unique_ptr<TemporarySession> made;
    if (const int error = TemporarySession::Open(std::move(opened), &made); error != 0)
        return error;
    // Ended sessions are dropped only here, when a new one is made.
    std::erase_if(sessions.byFolder, [](const auto& entry) { return entry.second.expired(); });
    std::shared_ptr<TemporarySession> shared = std::move(made);
    sessions.byFolder[key] = shared;
    *session = std::move(shared);
    return 0;
}

std::string OpenRenderFolder(const std::string& parent) {
    SweepStaleRenderFolders(parent);
    std::unique_ptr<PrivateRenderFolder>& folder = ProcessRenderFolder();
    // An existing folder is kept while IsInPlace holds, even when `parent` differs.
    if (!folder || !folder->IsInPlace()) folder = std::make_unique<PrivateRenderFolder>(parent);
    return folder->Path();
}

void RemoveRenderFolder() {
    ProcessRenderFolder().reset();
}
