/*
 * Lists a folder's entries and removes what it holds. WalkFolder reads a fresh descriptor of the
 * folder and passes each name but "." and ".." to a visitor, while RemoveContents uses it to
 * unlink files and empty subfolders depth-first, without following links.
 */
#include "engine/placing/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "engine/core/fd_handle.h"
#include "engine/core/open_by_name.h"

namespace {

// A render folder holds files; deeper than this is nothing the program made.
constexpr int MaxRemovedDepth = 8;

struct FolderStreamCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};
using FolderStream = std::unique_ptr<DIR, FolderStreamCloser>;

void RemoveContents(int folderFd, int depth) {
    WalkFolder(folderFd, [&](const char* name) {
        struct stat info {};
        if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return;
        if (!S_ISDIR(info.st_mode)) {
            ::unlinkat(folderFd, name, 0);
            return;
        }
        // A folder this deep keeps its contents, so it and each folder above it stay, their
        // removal failing quietly.
        if (depth >= MaxRemovedDepth) return;
        const FdHandle inner(
            OpenToReadAt(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inner) return;
        RemoveContents(inner.get(), depth + 1);
        ::unlinkat(folderFd, name, AT_REMOVEDIR);
    });
}

}  // namespace

bool WalkFolder(int folderFd, const std::function<void(const char* name)>& visit) {
    // A descriptor of its own, since the stream closes the one it is given and the caller's stays
    // open.
    FdHandle scan(OpenToReadAt(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!scan) return false;
    const FolderStream folder(::fdopendir(scan.get()));
    if (!folder) return false;
    scan.release();  // the stream's now
    errno = 0;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") visit(entry->d_name);
        // Reset after the visitor, which may set errno: readdir returns null both at the end and
        // on error, and only errno tells them apart.
        errno = 0;
    }
    return errno == 0;
}

void RemoveFolderContents(int folderFd) {
    RemoveContents(folderFd, 0);
}
