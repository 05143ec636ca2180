#include "engine/placing/file_state_check.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <string>

#include "engine/placing/mount_type.h"

namespace {

// f_type of the kernel's exFAT, in linux/magic.h only since Linux 5.7.
constexpr long ExfatMagic = 0x2011BAB0;

bool IsFuse(const std::string& type) {
    return type == "fuse" || type.starts_with("fuse.") || type.starts_with("fuseblk");
}

}  // namespace

bool KeepsChangeTimes(const std::string& path, const FileIdentity& file) {
    if (major(file.device) == 0) {
        // A device number of its own (tmpfs, NFS, SMB, FUSE), whose statfs would cost a round
        // trip to a share's server for each of thousands of stills. A change time that is the
        // modification time to the nanosecond, which the system's own stamp hardly ever is once a
        // file has been written and placed, is the mark of a driver that has none (fusefat,
        // sshfs): only then is this machine's own table asked what the mount is.
        if (file.changedSeconds != file.modifiedSeconds ||
            file.changedNanoseconds != file.modifiedNanoseconds)
            return true;
        return !IsFuse(MountTypeOf(file.device));
    }
    struct statfs system {};
    if (::statfs(path.c_str(), &system) != 0) return true;
    const auto type = static_cast<long>(system.f_type);
    if (type == MSDOS_SUPER_MAGIC || type == ExfatMagic) return false;
    if (type != FUSE_SUPER_MAGIC) return true;
    return !IsUserSpaceFatType(MountTypeOf(file.device));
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
    if (sameChange && KeepsChangeTimes(path, now)) return true;
    const std::optional<ContentDigest> digest = ReadFileDigest(path);
    return digest && *digest == *written.digest;
}
