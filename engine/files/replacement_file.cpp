#include "engine/files/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>

#include "engine/core/engine_result.h"

namespace {

// The new file's name keeps the target's name in front (shortened so that the whole name
// stays within the file system's limit) and ends in a random part, so that no one can guess
// it and place something there first. Libraries that write by name derive their own spool
// and cache names by replacing the last extension, which keeps those unique too.
constexpr size_t MaxKeptNameBytes = 160;

std::string RandomHex() {
    static constexpr char Digits[] = "0123456789abcdef";
    std::random_device device;
    const uint64_t value = (uint64_t{device()} << 32) ^ device();
    std::string text(16, '0');
    for (int i = 0; i < 16; ++i) text[static_cast<size_t>(i)] = Digits[(value >> (4 * i)) & 15];
    return text;
}

std::string TemporaryName(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.size() > MaxKeptNameBytes) name.resize(MaxKeptNameBytes);
    return folder + "." + name + "." + RandomHex() + ".tmp";
}

// Gives the completed file the target's permissions and, where the process may, its owner.
void TakeOverAttributes(int fd, const std::string& target) {
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) return;
    struct stat now {};
    if (::fstat(fd, &now) != 0) return;
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        // Only a privileged process may give a file away; for anyone else this fails and the
        // file stays the writer's own.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, now.st_uid, old.st_gid);
    }
    // After fchown, since a change of owner clears the set-id bits.
    (void)::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

int CheckOutputTarget(const std::string& path, std::string* target) {
    if (path.empty()) return FileOpenFailed;
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
        // Nothing there yet: the file is made; any other failure (a file named as a folder
        // on the way, no access) refuses the path.
        if (errno != ENOENT) return FileOpenFailed;
        if (target) *target = path;
        return Ok;
    }
    std::string resolved = path;
    struct stat info = link;
    if (S_ISLNK(link.st_mode)) {
        // A dangling or looping link fails here: the write would land somewhere unexpected.
        if (::stat(path.c_str(), &info) != 0) return FileOpenFailed;
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
        if (!real) return FileOpenFailed;
        resolved = real.get();
    }
    if (!S_ISREG(info.st_mode)) return FileOpenFailed;
    // A file the user may not write is refused, as opening it for writing would be.
    if (::access(resolved.c_str(), W_OK) != 0) return FileOpenFailed;
    if (target) *target = resolved;
    return Ok;
}

ReplacementFile::~ReplacementFile() {
    if (IsPending()) Discard();
}

int ReplacementFile::Create(const std::string& path) {
    if (IsPending()) Discard();
    m_failed = false;
    m_completed = false;
    m_byName = false;
    std::string target;
    if (const int checked = CheckOutputTarget(path, &target); checked != Ok) return checked;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string name = TemporaryName(target);
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_targetPath = target;
            m_temporaryPath = name;
            return Ok;
        }
        if (errno != EEXIST) break;
    }
    return FileOpenFailed;
}

std::FILE* ReplacementFile::Stream() {
    if (!m_stream && m_fd >= 0) {
        m_stream = ::fdopen(m_fd, "w+b");
        if (m_stream) m_fd = -1;
    }
    return m_stream;
}

bool ReplacementFile::Write(std::string_view bytes) {
    if (m_stream) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_stream) == bytes.size()) return true;
        m_failed = true;
        return false;
    }
    if (m_fd < 0) return false;
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            m_failed = true;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

const std::string& ReplacementFile::PathForLibrary() {
    CloseHandles();
    m_byName = IsPending();
    return m_temporaryPath;
}

void ReplacementFile::CloseHandles() {
    if (m_stream) {
        if (std::fclose(m_stream) != 0) m_failed = true;
        m_stream = nullptr;
    }
    if (m_fd >= 0) {
        if (::close(m_fd) != 0) m_failed = true;
        m_fd = -1;
    }
}

bool ReplacementFile::Complete() {
    if (!IsPending()) return false;
    if (m_completed) return !m_failed;
    m_completed = true;
    if (m_stream) {
        if (std::fflush(m_stream) != 0 || std::ferror(m_stream)) m_failed = true;
        m_fd = ::fileno(m_stream);
    } else if (m_byName) {
        m_fd = ::open(m_temporaryPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) m_failed = true;
    }
    if (m_fd >= 0) {
        TakeOverAttributes(m_fd, m_targetPath);
        if (::fsync(m_fd) != 0) m_failed = true;
    }
    if (m_stream) m_fd = -1;  // closed with the stream
    CloseHandles();
    return !m_failed;
}

bool ReplacementFile::Commit() {
    if (!IsPending()) return false;
    if (!Complete() || ::rename(m_temporaryPath.c_str(), m_targetPath.c_str()) != 0) {
        Discard();
        return false;
    }
    m_temporaryPath.clear();
    return true;
}

void ReplacementFile::Discard() {
    CloseHandles();
    if (!m_temporaryPath.empty()) ::unlink(m_temporaryPath.c_str());
    m_temporaryPath.clear();
}
