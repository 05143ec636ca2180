#include "engine/placing/private_render_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/core/open_by_name.h"
#include "engine/placing/folder_walk.h"
#include "engine/placing/leftover_marks.h"

namespace {

// What mkdtemp puts in place of its template's six Xs.
constexpr size_t RandomCharacters = 6;

// The folder's lock file, naming the tag of the parent as reached through the folder, and locked
// where sweeps run (elsewhere none judges the folder); an empty handle when it cannot be made.
FdHandle MakeLockFile(int folderFd) {
    struct stat parent {};
    if (::fstatat(folderFd, "..", &parent, 0) != 0) return FdHandle();
    FdHandle lock(MakeNewFileAt(folderFd, RenderFolderLockName, 0600));
    if (!lock || (SweepsRunIn(folderFd) && HoldAgainstSweeps(lock.get()) != 0)) return FdHandle();
    const std::string tag = FolderTag(parent);
    if (::write(lock.get(), tag.data(), tag.size()) != static_cast<ssize_t>(tag.size()))
        return FdHandle();
    return lock;
}

}  // namespace

PrivateRenderFolder::PrivateRenderFolder(const std::string& parent) {
    std::string name =
        parent + "/" + std::string(RenderFolderPrefix) + std::string(RandomCharacters, 'X');
    if (::mkdtemp(name.data()) == nullptr) return;
    FdHandle folder(OpenToRead(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    FdHandle lock = folder ? MakeLockFile(folder.get()) : FdHandle();
    if (!lock) {
        // Without its held lock file it would be nobody's, and no sweep would take it.
        if (folder) RemoveFolderContents(folder.get());
        ::rmdir(name.c_str());
        return;
    }
    m_path = std::move(name);
    m_folder = std::move(folder);
    m_lock = std::move(lock);
}

PrivateRenderFolder::~PrivateRenderFolder() {
    if (!m_folder) return;
    // Unlocked first: a FUSE view keeps an open file that is removed as a hidden one, and the
    // folder would not be empty. A sweep that takes the folder meanwhile only helps remove it.
    m_lock.Close();
    RemoveFolderContents(m_folder.get());
    ::rmdir(m_path.c_str());
}

bool PrivateRenderFolder::IsInPlace() const {
    struct stat info {};
    return m_folder && ::fstat(m_folder.get(), &info) == 0 && info.st_nlink > 0;
}

bool IsRenderFolderName(std::string_view name) {
    if (name.size() != RenderFolderPrefix.size() + RandomCharacters ||
        !name.starts_with(RenderFolderPrefix))
        return false;
    for (const char c : name.substr(RenderFolderPrefix.size())) {
        const bool alphanumeric =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}
