#include "engine/files/file_state_check.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <sstream>
#include <string>

#include "engine/core/open_by_name.h"

namespace {

// f_type of the kernel's exFAT, in linux/magic.h only since Linux 5.7.
constexpr long ExfatMagic = 0x2011BAB0;

// The type of the mount that device is, as /proc/self/mountinfo names it ("fuseblk",
// "fuse.sshfs"); empty when it is not listed.
std::string MountTypeOf(dev_t device) {
    std::istringstream mounts(ReadSmallFile("/proc/self/mountinfo"));
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream words(line);
        std::string id, parent, numbers;
        words >> id >> parent >> numbers;
        if (numbers != wanted) continue;
        // The optional fields end with a lone "-", then the type.
        std::string word;
        while (words >> word && word != "-") {
        }
        std::string type;
        words >> type;
        return type;
    }
    return std::string();
}

}  // namespace

bool KeepsChangeTimes(const std::string& path, dev_t device) {
    // Asking a share would cost a round trip to its server for each of thousands of stills.
    if (major(device) == 0) return true;
    struct statfs system {};
    if (::statfs(path.c_str(), &system) != 0) return true;
    const auto type = static_cast<long>(system.f_type);
    if (type == MSDOS_SUPER_MAGIC || type == ExfatMagic) return false;
    if (type != FUSE_SUPER_MAGIC) return true;
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 || !MountTypeOf(info.st_dev).starts_with("fuseblk");
}

bool IsStillAsWritten(const std::string& path, const FileState& written, const FileIdentity& now) {
    const FileIdentity& then = written.identity;
    if (now.device != then.device || now.inode != then.inode || now.size != then.size ||
        now.modifiedSeconds != then.modifiedSeconds ||
        now.modifiedNanoseconds != then.modifiedNanoseconds)
        return false;
    const bool sameChange = now.changedSeconds == then.changedSeconds &&
                            now.changedNanoseconds == then.changedNanoseconds;
    if (!written.digest) return sameChange;
    if (sameChange && KeepsChangeTimes(path, now.device)) return true;
    const std::optional<ContentDigest> digest = ReadFileDigest(path);
    return digest && *digest == *written.digest;
}
