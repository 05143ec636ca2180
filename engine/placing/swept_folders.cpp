#include "engine/placing/swept_folders.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "engine/core/fd_handle.h"
#include "engine/core/file_failure.h"
#include "engine/core/open_by_name.h"
#include "engine/placing/leftover_sweep.h"
#include "engine/placing/private_render_folder.h"
#include "engine/placing/temporary_files.h"

namespace {

// A folder as this process reached it.
using FolderKey = std::pair<dev_t, ino_t>;

struct OpenSessions {
    std::mutex mutex;
    std::map<FolderKey, std::weak_ptr<TemporarySession>> byFolder;
    // The names the open sessions' folders were reached by, so that a name that no longer
    // leads to a folder at all can be told from one that never did.
    std::map<std::string, std::weak_ptr<TemporarySession>> byName;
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
                            std::shared_ptr<TemporarySession>* session, bool* reached) {
    // O_PATH: a folder the user may write to but not list still takes the files.
    FdHandle opened(
        OpenToRead(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    OpenSessions& sessions = Sessions();
    const bool opens = opened && ::fstat(opened.get(), &info) == 0;
    if (reached != nullptr) *reached = opens;
    if (!opens) {
        const int error = errno;
        // A file of this process is pending in the folder this name led to a moment ago: the
        // folder was moved, renamed or removed meanwhile, which is what the user is told.
        const std::lock_guard<std::mutex> lock(sessions.mutex);
        const auto named = sessions.byName.find(folder);
        const bool pending = named != sessions.byName.end() && !named->second.expired();
        return pending && (error == ENOENT || error == ENOTDIR) ? FolderSwappedError : error;
    }
    const FolderKey key{info.st_dev, info.st_ino};
    const std::lock_guard<std::mutex> lock(sessions.mutex);
    if (!fresh) {
        if (std::shared_ptr<TemporarySession> open = sessions.byFolder[key].lock()) {
            sessions.byName[folder] = open;
            *session = std::move(open);
            return 0;
        }
    }
    SweepStaleTemporaryFiles(opened.get());
    std::unique_ptr<TemporarySession> made;
    if (const int error = TemporarySession::Open(std::move(opened), &made); error != 0)
        return error;
    const auto expired = [](const auto& entry) { return entry.second.expired(); };
    std::erase_if(sessions.byFolder, expired);
    std::erase_if(sessions.byName, expired);
    std::shared_ptr<TemporarySession> shared = std::move(made);
    sessions.byFolder[key] = shared;
    sessions.byName[folder] = shared;
    *session = std::move(shared);
    return 0;
}

std::string OpenRenderFolder(const std::string& parent) {
    SweepStaleRenderFolders(parent);
    std::unique_ptr<PrivateRenderFolder>& folder = ProcessRenderFolder();
    if (!folder || !folder->IsInPlace()) folder = std::make_unique<PrivateRenderFolder>(parent);
    return folder->Path();
}

void RemoveRenderFolder() {
    ProcessRenderFolder().reset();
}
