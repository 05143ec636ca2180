#include "engine/placing/mount_type.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <array>
#include <optional>
#include <sstream>
#include <string_view>

#include "engine/core/open_by_name.h"

namespace {

// A line of /proc/self/mountinfo: its first fields, and the words after them.
struct MountLine {
    std::string id, parent, numbers, root;
    std::istringstream rest;
};

// The first mount in this machine's table that `wanted` takes, its words after the root there
// to be read on; none where it takes none.
template <typename Wanted>
std::optional<MountLine> FindMount(Wanted wanted) {
    std::istringstream mounts(ReadSmallFile("/proc/self/mountinfo"));
    std::string line;
    while (std::getline(mounts, line)) {
        MountLine mount;
        mount.rest.str(line);
        mount.rest >> mount.id >> mount.parent >> mount.numbers >> mount.root;
        if (wanted(mount)) return mount;
    }
    return std::nullopt;
}

}  // namespace

std::string MountTypeOf(dev_t device) {
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::optional<MountLine> mount =
        FindMount([&wanted](const MountLine& line) { return line.numbers == wanted; });
    if (!mount) return std::string();
    // The optional fields end with a lone "-", then the type.
    std::string word;
    while (mount->rest >> word && word != "-") {
    }
    std::string type;
    mount->rest >> type;
    return type;
}

namespace {

// f_type of the kernel's exFAT, in linux/magic.h only since Linux 5.7.
constexpr long ExfatMagic = 0x2011BAB0;

}  // namespace

bool IsFuseType(const std::string& type) {
    return type == "fuse" || type.starts_with("fuse.") || type.starts_with("fuseblk");
}

bool IsFatVolume(long fileSystemType, dev_t device) {
    if (fileSystemType == MSDOS_SUPER_MAGIC || fileSystemType == ExfatMagic) return true;
    return fileSystemType == FUSE_SUPER_MAGIC && IsUserSpaceFatType(MountTypeOf(device));
}

bool IsUserSpaceFatFolder(int folderFd) {
    struct statfs system {};
    struct stat folder {};
    return ::fstatfs(folderFd, &system) == 0 &&
           static_cast<long>(system.f_type) == FUSE_SUPER_MAGIC &&
           ::fstat(folderFd, &folder) == 0 && IsUserSpaceFatType(MountTypeOf(folder.st_dev));
}

bool IsUserSpaceFatType(const std::string& type) {
    // Every driver over a block device (exFAT, NTFS) shows as fuseblk, whatever its name.
    if (type.starts_with("fuseblk")) return true;
    static constexpr std::array<std::string_view, 6> FatDrivers = {
        "fuse.fusefat", "fuse.exfat", "fuse.exfat-fuse", "fuse.vfat", "fuse.msdos", "fuse.fat"};
    for (const std::string_view driver : FatDrivers)
        if (type == driver) return true;
    return false;
}
