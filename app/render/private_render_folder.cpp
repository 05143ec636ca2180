#include "app/render/private_render_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

constexpr std::string_view FolderPrefix = "tavrolin-render-";
// What mkdtemp puts in place of its template's six Xs.
constexpr size_t RandomCharacters = 6;
// Between mkdtemp and flock a new folder is nobody's yet; no copy takes that long.
constexpr auto NewFolderAge = std::chrono::minutes(1);
// A render folder holds files; deeper than this is nothing the program made.
constexpr int MaxRemovedDepth = 8;

bool IsRenderFolderName(std::string_view name) {
    if (name.size() != FolderPrefix.size() + RandomCharacters || !name.starts_with(FolderPrefix))
        return false;
    for (const char c : name.substr(FolderPrefix.size())) {
        const bool alphanumeric =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}

struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

// Removes what the folder holds, never following a link out of it.
void RemoveContents(int folderFd, int depth) {
    const int scanFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::unique_ptr<DIR, FolderCloser> folder(scanFd >= 0 ? ::fdopendir(scanFd) : nullptr);
    if (!folder) {
        if (scanFd >= 0) ::close(scanFd);
        return;
    }
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(info.st_mode)) {
            ::unlinkat(folderFd, entry->d_name, 0);
            continue;
        }
        if (depth >= MaxRemovedDepth) continue;
        const int inner =
            ::openat(folderFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) continue;
        RemoveContents(inner, depth + 1);
        ::close(inner);
        ::unlinkat(folderFd, entry->d_name, AT_REMOVEDIR);
    }
}

bool IsOld(const struct stat& info) {
    return std::chrono::system_clock::now() -
               std::chrono::system_clock::from_time_t(info.st_mtime) >=
           NewFolderAge;
}

// Removes the entry when it is a stale render folder of this user: held here exclusively, so
// no copy has it, until it is gone.
void RemoveWhenStale(int parentFd, const char* name) {
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && IsOld(info) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        RemoveContents(fd, 0);
        ::unlinkat(parentFd, name, AT_REMOVEDIR);
    }
    ::close(fd);
}

}  // namespace

PrivateRenderFolder::PrivateRenderFolder(const QString& parent) {
    QByteArray name = QFile::encodeName(parent) + '/' +
                      QByteArray(FolderPrefix.data(), FolderPrefix.size()) +
                      QByteArray(RandomCharacters, 'X');
    if (::mkdtemp(name.data()) == nullptr) return;
    m_fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0 || ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // Unlocked it would be any later copy's to remove.
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        ::rmdir(name.constData());
        return;
    }
    m_path = QFile::decodeName(name);
}

PrivateRenderFolder::~PrivateRenderFolder() {
    if (m_fd < 0) return;
    RemoveContents(m_fd, 0);
    ::rmdir(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

void RemoveStaleRenderFolders(const QString& parent) {
    std::unique_ptr<DIR, FolderCloser> folder(::opendir(QFile::encodeName(parent).constData()));
    if (!folder) return;
    while (const dirent* entry = ::readdir(folder.get())) {
        if (IsRenderFolderName(entry->d_name))
            RemoveWhenStale(::dirfd(folder.get()), entry->d_name);
    }
}
