#include "engine/placing/staging_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "engine/core/file_failure.h"
#include "engine/core/open_by_name.h"

namespace {

// An absolute path from the environment; empty for anything else.
std::string AbsoluteFromEnvironment(const char* name, const char* under = "") {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) + under : std::string();
}

// Whether the folder is on a file system that a program in user space serves (FUSE, fuseblk),
// also one whose server has ended, where the kernel answers ENOTCONN to every call.
bool OnServedFileSystem(const std::string& folder) {
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0) return errno == ENOTCONN || errno == ECONNABORTED;
    return info.f_type == FUSE_SUPER_MAGIC;
}

// Whether the folder is there, and on a file system of the kernel's own.
bool IsLocalFolder(const std::string& folder) {
    struct stat info {};
    return !folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           !OnServedFileSystem(folder);
}

}  // namespace

std::string TemporaryFolder() {
    const std::string chosen = AbsoluteFromEnvironment("TMPDIR");
    return chosen.empty() ? std::string("/tmp") : chosen;
}

int ChooseStagingFolder(std::string* folder) {
    *folder = TemporaryFolder();
    // A temporary folder that is missing or refuses the file is named with the system's reason.
    if (!OnServedFileSystem(*folder)) return 0;
    std::string cache = AbsoluteFromEnvironment("XDG_CACHE_HOME");
    if (cache.empty()) cache = AbsoluteFromEnvironment("HOME", "/.cache");
    for (const std::string& other :
         {std::string("/tmp"), cache, AbsoluteFromEnvironment("XDG_RUNTIME_DIR")}) {
        if (!IsLocalFolder(other)) continue;
        *folder = other;
        return 0;
    }
    return NoLocalStagingError;
}

int MakeStagingFile(const std::string& folder, FdHandle* file) {
    *file = FdHandle(MakeNamelessFileIn(folder.c_str()));
    if (*file) return 0;
    // A file system without nameless files (NFS, a FUSE view), or a kernel before 3.11.
    if (errno != EOPNOTSUPP && errno != EISDIR) return errno;
    std::string name = folder + "/.tavrolin-staging-XXXXXX";
    *file = FdHandle(::mkostemp(name.data(), O_CLOEXEC));
    if (!*file) return errno;
    if (::unlink(name.c_str()) == 0) return 0;
    const int error = errno;
    file->Close();
    return error;
}
