#pragma once

#include <string>

// A small volume of a file system that keeps no change time, as a USB stick has: an image file
// made with the system's mkfs, attached to a loop device and mounted in a folder of its own,
// through the kernel's driver or exFAT's driver in user space (FUSE). mounted() is false where
// this machine cannot (no root, no loop device, no driver or tool), and reason() says why. It is
// unmounted and detached however the test ends.
class FatVolume {
public:
    enum class Kind { KernelVfat, KernelExfat, FuseExfat };
    explicit FatVolume(Kind kind);
    ~FatVolume();
    FatVolume(const FatVolume&) = delete;
    FatVolume& operator=(const FatVolume&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& path() const { return m_mountPoint; }
    const std::string& reason() const { return m_reason; }

private:
    bool Mount(Kind kind);

    std::string m_folder;
    std::string m_mountPoint;
    std::string m_loop;
    std::string m_reason;
    bool m_mounted = false;
};
