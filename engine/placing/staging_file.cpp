#include "engine/placing/staging_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "engine/core/open_by_name.h"

std::string StagingFolder() {
    const char* chosen = std::getenv("TMPDIR");
    return chosen != nullptr && chosen[0] == '/' ? std::string(chosen) : std::string("/tmp");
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
