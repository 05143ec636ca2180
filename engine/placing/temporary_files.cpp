#include "engine/placing/temporary_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "engine/core/failed_write.h"
#include "engine/core/open_by_name.h"
#include "engine/placing/file_permissions.h"
#include "engine/placing/leftover_marks.h"
#include "engine/placing/mount_type.h"
#include "engine/placing/served_folder.h"
#include "engine/text/md5.h"

namespace {

// A longer target name keeps this much of itself and adds the digest of the whole, so that
// the temporary names of two long names that begin alike stay apart (the stills of a
// sequence), and the whole stays within the file system's 255 bytes.
constexpr size_t MaxKeptNameBytes = 160;
constexpr size_t NameDigestDigits = 16;
constexpr char NameDigestMark = '~';
constexpr size_t RandomDigits = 8;
constexpr size_t TagDigits = 8;
constexpr std::string_view TemporarySuffix = ".tmp";
// A short temporary name's digits: with its dot and suffix, 13 characters, which one long-name
// entry of a FAT folder holds.
constexpr size_t ShortNameDigits = 8;
constexpr std::string_view LockPrefix = ".tavrolin-";
constexpr std::string_view LockSuffix = ".lock";
// Digits already taken by another session's lock file are drawn again this many times.
constexpr int MaxLockAttempts = 8;

RandomNumberCall g_randomNumber = nullptr;

std::string RandomHex() {
    static constexpr char Digits[] = "0123456789abcdef";
    const uint32_t value = g_randomNumber != nullptr ? g_randomNumber() : std::random_device()();
    std::string text(RandomDigits, '0');
    for (size_t i = 0; i < RandomDigits; ++i) text[i] = Digits[(value >> (4 * i)) & 15];
    return text;
}

bool IsLowerHex(std::string_view digits) {
    for (const char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool IsSessionDigits(std::string_view digits) {
    return digits.size() == SessionDigitCount && IsLowerHex(digits);
}

// A file made without a name first (O_TMPFILE) is locked before it gets one, so that no sweep
// ever sees it unlocked: 0; EEXIST when the name is taken; NoNamelessFiles where the file
// system makes no nameless files or /proc is missing; else the system's error.
constexpr int NoNamelessFiles = -1;

int MakeLockedNamelessFirst(int folderFd, const char* name, FdHandle* file) {
    FdHandle fd(::openat(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!fd) return NoNamelessFiles;
    if (const int locked = HoldAgainstSweeps(fd.get()); locked != 0) return locked;
    const std::string self = DescriptorPath(fd.get());
    if (::linkat(AT_FDCWD, self.c_str(), folderFd, name, AT_SYMLINK_FOLLOW) != 0)
        return errno == EEXIST ? EEXIST : NoNamelessFiles;
    *file = std::move(fd);
    return 0;
}

// Elsewhere the file is locked at once after its making; a sweep leaves a lock file that new
// alone (leftover_sweep.h), and the session has no file yet that a sweep could judge. Only a
// sweep that took the lock file for old (a clock set forward) can have had it before the lock:
// the file is then that sweep's, and other digits are drawn (EEXIST).
int MakeNamedThenLocked(int folderFd, const char* name, FdHandle* file) {
    FdHandle fd(::openat(folderFd, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return errno;
    const int locked = HoldAgainstSweeps(fd.get());
    const bool named = NamesFile(folderFd, name, fd.get());
    if (locked == 0 && named) {
        *file = std::move(fd);
        return 0;
    }
    if (named) ::unlinkat(folderFd, name, 0);
    return locked == 0 || locked == EWOULDBLOCK ? EEXIST : locked;
}

int MakeLockFile(int folderFd, const std::string& digits, FdHandle* lock) {
    const std::string name = SessionLockName(digits);
    const int made = MakeLockedNamelessFirst(folderFd, name.c_str(), lock);
    return made == NoNamelessFiles ? MakeNamedThenLocked(folderFd, name.c_str(), lock) : made;
}

// The process's umask, as the system reports it (reading it with umask() would set it, for a
// moment, for every thread); 022 where it does not.
mode_t ProcessUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        const size_t digits = line.find_first_not_of(" \t", 6);
        if (!line.starts_with("Umask:") || digits == std::string::npos) continue;
        unsigned value = 0;
        const char* end = line.c_str() + line.size();
        if (std::from_chars(line.c_str() + digits, end, value, 8).ec == std::errc())
            return static_cast<mode_t>(value & 0777);
    }
    return 022;
}

// A plain file made in the folder takes the umask, or the folder's default ACL where it has one;
// a nameless file (O_TMPFILE) made as a plain file would be shows which without anyone else
// ever reaching it. Where the file system makes no nameless files (a FUSE or network share), the
// umask decides, within the folder's default ACL, as the system applies it there.
mode_t NewFileModeIn(int folderFd) {
    const FdHandle probe(::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    struct stat info {};
    if (probe && ::fstat(probe.get(), &info) == 0) return info.st_mode & 07777;
    return ModeUnderDefaultAcl(folderFd, 0666 & ~ProcessUmask());
}

// Appends the first `digits` hexadecimal digits of the digest of the parts, taken one after
// another.
void AppendDigest(std::string& text, std::initializer_list<std::string_view> parts, size_t digits) {
    static constexpr char Digits[] = "0123456789abcdef";
    Md5 md5;
    for (const std::string_view part : parts) md5.Add(part.data(), part.size());
    uint8_t digest[16];
    md5.Finish(digest);
    for (size_t i = 0; i < digits / 2; ++i)
        text.append({Digits[digest[i] >> 4], Digits[digest[i] & 15]});
}

bool IsUtf8Continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The bytes of a long name that a temporary name keeps: the first MaxKeptNameBytes, or fewer,
// so that a UTF-8 character is not cut in two (an SMB share, or a folder that takes only UTF-8
// names, refuses the half). A name whose bytes there are no UTF-8 is cut as bytes.
size_t KeptNameBytes(std::string_view name) {
    if (name.size() <= MaxKeptNameBytes) return name.size();
    size_t start = MaxKeptNameBytes;
    while (start > 0 && MaxKeptNameBytes - start < 3 &&
           IsUtf8Continuation(static_cast<unsigned char>(name[start])))
        --start;
    const auto lead = static_cast<unsigned char>(name[start]);
    const size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                                                         : 1;
    return start + length > MaxKeptNameBytes ? start : MaxKeptNameBytes;
}

}  // namespace

std::string TemporaryName(std::string_view target, std::string_view session) {
    const bool shortened = target.size() > MaxKeptNameBytes;
    const std::string_view kept = target.substr(0, KeptNameBytes(target));
    std::string name;
    name.reserve(1 + kept.size() + 1 + NameDigestDigits + 1 + session.size() +
                 TemporarySuffix.size());
    name.append(".").append(kept);
    if (shortened) {
        name += NameDigestMark;
        AppendDigest(name, {target}, NameDigestDigits);
    }
    name.append(".").append(session).append(TemporarySuffix);
    return name;
}

std::string_view TemporaryNameSession(std::string_view name) {
    // "." + at least one character + "." + the digits + the suffix.
    constexpr size_t Tail = 1 + SessionDigitCount + TemporarySuffix.size();
    if (name.size() < 2 + Tail || name.front() != '.' || !name.ends_with(TemporarySuffix))
        return {};
    const std::string_view tail = name.substr(name.size() - Tail);
    const std::string_view digits = tail.substr(1, SessionDigitCount);
    return tail.front() == '.' && IsSessionDigits(digits) ? digits : std::string_view();
}

std::string ShortTemporaryName(std::string_view target, std::string_view session) {
    std::string name = ".";
    // A separator no name holds keeps the session's digits apart from the target's name.
    AppendDigest(name, {session, "/", target}, ShortNameDigits);
    return name.append(TemporarySuffix);
}

bool IsShortTemporaryName(std::string_view name) {
    return name.size() == 1 + ShortNameDigits + TemporarySuffix.size() && name.front() == '.' &&
           name.ends_with(TemporarySuffix) && IsLowerHex(name.substr(1, ShortNameDigits));
}

std::string SessionLockName(std::string_view session) {
    return std::string(LockPrefix).append(session).append(LockSuffix);
}

std::string_view SessionLockNameSession(std::string_view name) {
    if (name.size() != LockPrefix.size() + SessionDigitCount + LockSuffix.size() ||
        !name.starts_with(LockPrefix) || !name.ends_with(LockSuffix))
        return {};
    const std::string_view digits = name.substr(LockPrefix.size(), SessionDigitCount);
    return IsSessionDigits(digits) ? digits : std::string_view();
}

std::string_view SessionTag(std::string_view session) {
    return session.size() == SessionDigitCount ? session.substr(RandomDigits, TagDigits)
                                               : std::string_view();
}

int TemporarySession::Open(FdHandle folder, std::unique_ptr<TemporarySession>* session) {
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0) return errno;
    const std::string tag = FolderTag(info);
    const bool locked = SweepsRunIn(folder.get());
    std::unique_ptr<TemporarySession> made(new TemporarySession());
    for (int attempt = 0; attempt < MaxLockAttempts; ++attempt) {
        made->m_digits = RandomHex() + tag;
        // Where no sweep runs, nothing is judged and nothing needs the lock: a file system that
        // gives none (NFS without its lock service) still takes the files.
        if (!locked) break;
        const int lockMade = MakeLockFile(folder.get(), made->m_digits, &made->m_lock);
        if (lockMade == 0) break;
        // A full FAT stick through fusefat refuses a new file with EPERM, a share with EIO.
        if (lockMade == EPERM || lockMade == EIO) return FailedWriteError(folder.get(), lockMade);
        if (lockMade != EEXIST || attempt + 1 == MaxLockAttempts) return lockMade;
    }
    made->m_newFileMode = NewFileModeIn(folder.get());
    made->m_folder = std::move(folder);
    *session = std::move(made);
    return 0;
}

TemporarySession::~TemporarySession() {
    if (!m_lock || m_leftBehind) return;
    const std::string name = SessionLockName(m_digits);
    // Removed while still locked, so that no sweep takes a lock file that is someone else's now.
    if (NamesFile(m_folder.get(), name.c_str(), m_lock.get()))
        ::unlinkat(m_folder.get(), name.c_str(), 0);
}

bool TemporarySession::onUserSpaceFat() const {
    if (m_onUserSpaceFat < 0) m_onUserSpaceFat = IsUserSpaceFatFolder(m_folder.get()) ? 1 : 0;
    return m_onUserSpaceFat > 0;
}

bool TemporarySession::onServedFileSystem() const {
    if (m_onServedFileSystem < 0) m_onServedFileSystem = IsServedFolder(m_folder.get()) ? 1 : 0;
    return m_onServedFileSystem > 0;
}

bool TemporarySession::modesDecided() const {
    if (m_modesDecided < 0) m_modesDecided = FileSystemDecidesModes(m_folder.get()) ? 1 : 0;
    return m_modesDecided > 0;
}

std::string TemporarySession::NameFor(std::string_view target) const {
    return onUserSpaceFat() ? ShortTemporaryName(target, m_digits)
                            : TemporaryName(target, m_digits);
}

int TemporarySession::Create(std::string_view target, std::string* name, FdHandle* file) const {
    std::string made = NameFor(target);
    FdHandle fd(::openat(m_folder.get(), made.c_str(),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, MadeFileMode));
    if (!fd) return errno;
    *name = std::move(made);
    *file = std::move(fd);
    return 0;
}

void SetSessionRandomForTests(RandomNumberCall call) {
    g_randomNumber = call;
}
