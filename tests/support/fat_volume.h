#pragma once

#include <string>

#include "engine/core/fd_handle.h"

// A small volume of a file system that keeps no change time and gives every file the same
// permissions, as a USB stick has: an image file made with the system's mkfs, mounted in a folder
// of its own through the kernel's driver or a driver in user space (FUSE): exFAT's, on a loop
// device, or fusefat, on the image itself. Where this machine lacks what a kind needs (root for a
// loop device, the kernel's driver, the tools, FUSE) mounted() is false and reason() says what:
// the test goes on without that kind, naming it. Where it has all that and the volume still does
// not mount, the test fails, naming the command and what it said. It is unmounted and detached
// however the test ends.
class FatVolume {
public:
    enum class Kind { KernelVfat, KernelExfat, FuseExfat, FuseFat };
    // A volume of 16 MiB, of the FAT that mkfs chooses for that size.
    explicit FatVolume(Kind kind);
    // A volume of `bytes`, of FAT12, FAT16 or FAT32 as `fatBits` says (FAT kinds only; 0: as mkfs
    // chooses).
    FatVolume(Kind kind, long long bytes, int fatBits);
    ~FatVolume();
    FatVolume(const FatVolume&) = delete;
    FatVolume& operator=(const FatVolume&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& path() const { return m_mountPoint; }
    // The kind, as a person names it ("FAT through fusefat").
    const std::string& name() const { return m_name; }
    const std::string& reason() const { return m_reason; }
    // Served by a driver in user space (FUSE), not the kernel's.
    bool userSpace() const { return m_userSpace; }

    // Unmounts the volume, waiting for a driver in user space to write out what it still holds
    // and end, then checks the image without changing it (fsck.fat -n, fsck.exfat -n): what the
    // check found wrong, or empty where the volume is whole.
    std::string UnmountAndCheck();

    // Kills the driver in user space (SIGKILL), as a crash or a pulled stick would end it, and
    // waits for its end: true once it has ended. The volume stays mounted, every call there
    // answering ENOTCONN, until it is unmounted.
    bool KillDriver();

private:
    // Why the kind cannot be had here, or empty where it can and the mount is tried.
    std::string Missing(Kind kind) const;
    bool Mount(Kind kind, long long bytes, int fatBits);
    // Unmounts the volume with whichever tool this machine has, as a last resort lazily (while
    // something still holds it) where `lazily`: true once it is unmounted.
    bool Unmount(bool lazily);

    std::string m_name;
    std::string m_folder;
    std::string m_mountPoint;
    std::string m_loop;
    std::string m_reason;
    std::string m_check;  // the command that checks the image
    FdHandle m_driver;    // tells the end of the driver in user space (a pidfd)
    bool m_mounted = false;
    bool m_userSpace = false;
};

inline constexpr FatVolume::Kind EveryFatKind[] = {
    FatVolume::Kind::KernelVfat, FatVolume::Kind::KernelExfat, FatVolume::Kind::FuseExfat,
    FatVolume::Kind::FuseFat};
