#include "engine/placing/output_path_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/engine_result.h"
#include "engine/core/fd_handle.h"
#include "engine/core/file_failure.h"
#include "engine/core/open_by_name.h"
#include "engine/core/regular_file.h"
#include "engine/placing/fresh_look.h"

namespace {

int Refuse(OutputTarget& found, int error) {
    found.error = error;
    return FileOpenFailed;
}

// The most links one name may lead through, as the kernel allows (ELOOP beyond).
constexpr int MaxLinksFollowed = 40;

// A link is followed only where the user or root made it: anyone else may have put it there to
// lead a write of the user's to a file of theirs.
bool IsTrustedLinkOwner(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

// The pieces of a path between its slashes, last first, so that a link's own pieces can be put
// in front of the rest as it is followed.
void PushPiecesReversed(std::string_view path, std::vector<std::string>& pending) {
    size_t end = path.size();
    while (end > 0) {
        const size_t slash = path.rfind('/', end - 1);
        const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        if (end > start) pending.emplace_back(path.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        end = slash;
    }
}

// Where a walk of a path has come, links resolved: from the root ("/a/b", "" for the root
// itself). A relative name is walked from the current folder as the kernel walks it: the walk
// holds that folder open and names it by the path the system gives it (getcwd, which holds no
// link), or, where the system cannot name it, from that folder ("a/b", "../a", "" for the current
// folder itself). The folder is held open (O_PATH) as the walk reached it, and the next piece is
// looked up in that very folder: one look at each piece, so that a folder another user swaps for a
// link while the walk goes on cannot give the walk one folder's way and another's file.
class WalkedFolder {
public:
    explicit WalkedFolder(bool fromRoot) : m_fromRoot(fromRoot) {}

    // Opens where the walk starts: false (errno set) when it cannot be.
    bool Start() {
        if (m_fromRoot) return Open("/");
        if (!Open(".")) return false;
        // Only names it: the walk goes on from the folder just opened.
        const std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
        if (current && current.get()[0] == '/') {
            m_fromRoot = true;
            m_path = current.get();
            if (m_path == "/") m_path.clear();
        }
        return true;
    }
    int Descriptor() const { return m_fd.get(); }
    const std::string& Path() const { return m_path; }
    // The folder as a path of its own: "/" for the root, "." for the current folder.
    std::string Named() const {
        if (!m_path.empty()) return m_path;
        return m_fromRoot ? "/" : ".";
    }
    std::string Child(const std::string& name) const {
        return m_fromRoot || !m_path.empty() ? m_path + '/' + name : name;
    }
    // The folder's own identity: false when it cannot be read.
    bool Identify(dev_t* device, ino_t* inode) const {
        struct stat info {};
        if (const int looked = LookAtOpenFile(m_fd.get(), &info); looked != 0) {
            errno = looked;
            return false;
        }
        *device = info.st_dev;
        *inode = info.st_ino;
        return true;
    }
    void Enter(std::string child, FdHandle folder) {
        m_path = std::move(child);
        m_fd = std::move(folder);
    }
    bool ToRoot() {
        m_fromRoot = true;
        m_path.clear();
        return Open("/");
    }
    bool Up() {
        // Above a current folder the system could not name, the walk goes on through its
        // parents by name.
        if (!m_fromRoot && (m_path.empty() || m_path == ".." || m_path.ends_with("/.."))) {
            m_path += m_path.empty() ? ".." : "/..";
        } else {
            // Every piece of the path is a folder the walk entered, none a link: its parent is
            // the path without its last piece.
            const size_t slash = m_path.rfind('/');
            m_path.erase(slash == std::string::npos ? 0 : slash);
        }
        FdHandle parent(OpenToReadAt(m_fd.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!parent) return false;
        m_fd = std::move(parent);
        return true;
    }

private:
    bool Open(const char* folder) {
        m_fd = FdHandle(OpenToRead(folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
        return static_cast<bool>(m_fd);
    }

    bool m_fromRoot;
    std::string m_path;
    FdHandle m_fd;
};

// The entry itself, whatever it is (a link is not followed, a FIFO not opened), held open, and
// what it is as its file system has it now (LookAtOpenFile); none with errno set where it cannot
// be. A file system that a program serves answers EIO once where another kind of file took the
// name than the kernel knew: it is then opened again.
FdHandle OpenEntry(int folderFd, const char* name, struct stat* info) {
    int looked = EIO;
    for (int attempt = 0; attempt < 2 && looked == EIO; ++attempt) {
        FdHandle entry(OpenToReadAt(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!entry) return entry;
        looked = LookAtOpenFile(entry.get(), info);
        if (looked == 0) return entry;
    }
    errno = looked;
    return FdHandle();
}

// What a link (open by O_PATH, not followed) says, or the system's error.
int ReadLinkText(int link, off_t size, std::string* text) {
    // One byte more than the link's size tells a whole text from one cut short.
    text->resize(size > 0 ? static_cast<size_t>(size) + 1 : PATH_MAX);
    for (;;) {
        const ssize_t got = ::readlinkat(link, "", text->data(), text->size());
        if (got < 0) return errno;
        // A link that grew since its size was read is read again in a larger buffer.
        if (static_cast<size_t>(got) < text->size()) {
            text->resize(static_cast<size_t>(got));
            return 0;
        }
        if (text->size() >= PATH_MAX) return ENAMETOOLONG;
        text->resize(std::min<size_t>(text->size() * 2, PATH_MAX));
    }
}

// What a regular file under an output name needs to be written: 0, or the refusal's reason.
int JudgeExistingFile(const struct stat& info, int folderFd, const char* name) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return NotRegularFileError;
    // A file the user may not write is refused, as opening it for writing would be.
    return ::faccessat(folderFd, name, W_OK, 0) == 0 ? 0 : errno;
}

// The walk of CheckOutputTarget, which resolves the path piece by piece, as the kernel would,
// looking at each link before it is followed; or, for a folder (toFolder), the walk to the names
// in it.
int WalkOutputPath(const std::string& path, bool toFolder, OutputTarget& out) {
    out = OutputTarget();
    if (path.empty()) return Refuse(out, ENOENT);
    if (!toFolder && NamesFolder(path)) return Refuse(out, EISDIR);
    WalkedFolder folder(path.front() == '/');
    if (!folder.Start()) return Refuse(out, errno);
    std::vector<std::string> pending;
    PushPiecesReversed(path, pending);
    int links = 0;
    // Whether the pieces walked now come from the named file's own link, which must lead to a
    // file or a new name in a folder that is there: a link that leads nowhere is refused.
    bool inFinalLink = false;
    // Whether the walk has reached the folder that holds the name as given.
    bool reachedName = false;
    struct stat info {};
    while (!pending.empty()) {
        const std::string piece = std::move(pending.back());
        pending.pop_back();
        if (piece == ".") continue;
        if (piece == "..") {
            if (!folder.Up()) return Refuse(out, errno);
            continue;
        }
        const bool last = pending.empty() && !toFolder;
        if (last && !reachedName) {
            reachedName = true;
            out.folder = folder.Named();
        }
        std::string next = folder.Child(piece);
        // What the entry is, from that one look.
        FdHandle entry = OpenEntry(folder.Descriptor(), piece.c_str(), &info);
        if (!entry) {
            // Nothing there yet: the file is made. A missing folder on the way is found when the
            // file is made, not here; any other failure (no access) refuses the path.
            if (errno != ENOENT || inFinalLink) return Refuse(out, errno);
            // The folder of a new name is known; a missing folder stays unknown (0), so that no
            // folder found there later counts as the one walked.
            if (last && !folder.Identify(&out.folderDevice, &out.folderInode))
                return Refuse(out, errno);
            for (auto rest = pending.rbegin(); rest != pending.rend(); ++rest) next += '/' + *rest;
            out.file = std::move(next);
            if (!reachedName) out.folder = FolderPart(out.file);
            return Ok;
        }
        if (S_ISLNK(info.st_mode)) {
            if (!IsTrustedLinkOwner(info.st_uid)) {
                out.error = ForeignLinkError;
                out.link = std::move(next);
                out.linkOwner = info.st_uid;
                return FileOpenFailed;
            }
            if (++links > MaxLinksFollowed) return Refuse(out, ELOOP);
            out.throughLink = true;
            std::string text;
            if (const int error = ReadLinkText(entry.get(), info.st_size, &text); error != 0)
                return Refuse(out, error);
            if (text.empty()) return Refuse(out, ENOENT);
            if (last && NamesFolder(text)) return Refuse(out, EISDIR);
            inFinalLink = inFinalLink || last;
            if (text.front() == '/' && !folder.ToRoot()) return Refuse(out, errno);
            PushPiecesReversed(text, pending);
            continue;
        }
        if (!last && !S_ISDIR(info.st_mode)) return Refuse(out, ENOTDIR);
        if (!last) {
            folder.Enter(std::move(next), std::move(entry));
            continue;
        }
        if (const int refused = JudgeExistingFile(info, folder.Descriptor(), piece.c_str());
            refused != 0)
            return Refuse(out, refused);
        if (!folder.Identify(&out.folderDevice, &out.folderInode)) return Refuse(out, errno);
        out.file = std::move(next);
        out.existing = IdentityOf(info);
        return Ok;
    }
    // A path of folders only ("/", ".", "..") names a folder: no file, unless a folder was asked.
    if (!toFolder) return Refuse(out, EISDIR);
    if (!folder.Identify(&out.folderDevice, &out.folderInode)) return Refuse(out, errno);
    out.file = folder.Named();
    out.folder = out.file;
    return Ok;
}

}  // namespace

std::string FolderPart(const std::string& file) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

bool NamesFolder(std::string_view path) {
    return path.ends_with('/') || path == "." || path == ".." || path.ends_with("/.") ||
           path.ends_with("/..");
}

int CheckOutputTarget(const std::string& path, OutputTarget* found) {
    OutputTarget local;
    return WalkOutputPath(path, false, found != nullptr ? *found : local);
}

int CheckOutputFolder(const std::string& folder, OutputTarget* found) {
    OutputTarget local;
    OutputTarget& out = found != nullptr ? *found : local;
    return WalkOutputPath(folder.empty() ? "." : folder, true, out);
}

int CheckOutputName(const std::string& path, int folderFd, const char* name,
                    const OutputTarget& folder, OutputTarget* found) {
    OutputTarget local;
    OutputTarget& out = found != nullptr ? *found : local;
    struct stat info {};
    const int looked = LookAtEntry(folderFd, name, false, &info);
    if (looked == 0 && S_ISLNK(info.st_mode)) return CheckOutputTarget(path, found);
    out = OutputTarget();
    if (looked != 0 && looked != ENOENT) return Refuse(out, looked);
    if (looked == 0) {
        if (const int refused = JudgeExistingFile(info, folderFd, name); refused != 0)
            return Refuse(out, refused);
        out.existing = IdentityOf(info);
    }
    out.folderDevice = folder.folderDevice;
    out.folderInode = folder.folderInode;
    out.throughLink = folder.throughLink;
    out.file = FileInWalkedFolder(path, name, folder);
    out.folder = folder.file;
    return Ok;
}

std::string FileInWalkedFolder(const std::string& path, const char* name,
                               const OutputTarget& folder) {
    if (folder.file == ".") return name;
    if (folder.file == "/") return std::string("/") + name;
    return folder.file.empty() ? path : folder.file + '/' + name;
}

bool OpenedTheWalkedFolder(const std::string& path, int folderFd, const OutputTarget& checked) {
    struct stat opened {};
    if (LookAtOpenFile(folderFd, &opened) == 0 && checked.folderInode != 0 &&
        opened.st_dev == checked.folderDevice && opened.st_ino == checked.folderInode)
        return true;
    // Another folder, or a link to one, took the walked folder's place meanwhile: named, where
    // a look again tells which link.
    OutputTarget again;
    if (CheckOutputTarget(path, &again) != Ok)
        RecordOutputRefusal(path, again);
    else
        RecordFileFailure(path, FolderSwappedError);
    return false;
}

void RecordOutputRefusal(const std::string& path, const OutputTarget& found) {
    if (found.error == ForeignLinkError)
        RecordForeignLinkFailure(found.link, found.linkOwner);
    else
        RecordFileFailure(path, found.error);
}
