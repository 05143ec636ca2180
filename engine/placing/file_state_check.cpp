#include "engine/placing/file_state_check.h"

#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <string>

#include "engine/placing/mount_type.h"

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
        return !IsFuseType(MountTypeOf(file.device));
    }
    struct statfs system {};
    if (::statfs(path.c_str(), &system) != 0) return true;
    return !IsFatVolume(static_cast<long>(system.f_type), file.device);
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
