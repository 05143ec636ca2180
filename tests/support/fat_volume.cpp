#include "tests/support/fat_volume.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/fuse_view.h"

namespace {

constexpr long long ImageBytes = 16 << 20;

// The command's output (its errors included), or empty; ok receives whether it succeeded.
std::string Run(const std::string& command, bool* ok) {
    // Out of the test's folder, which a test may have removed.
    std::FILE* pipe = ::popen(("cd / && " + command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        *ok = false;
        return std::string();
    }
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    *ok = ::pclose(pipe) == 0;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

bool KernelHas(const std::string& type) {
    std::ifstream systems("/proc/filesystems");
    std::string line;
    while (std::getline(systems, line))
        if (line.size() > type.size() && line.ends_with("\t" + type)) return true;
    return false;
}

std::string KindName(FatVolume::Kind kind) {
    switch (kind) {
        case FatVolume::Kind::KernelVfat:
            return "FAT through the kernel's vfat";
        case FatVolume::Kind::KernelExfat:
            return "exFAT through the kernel's exfat";
        case FatVolume::Kind::FuseExfat:
            return "exFAT through exfat-fuse";
        case FatVolume::Kind::FuseFat:
            return "FAT through fusefat";
    }
    return std::string();
}

bool IsExfat(FatVolume::Kind kind) {
    return kind == FatVolume::Kind::KernelExfat || kind == FatVolume::Kind::FuseExfat;
}

bool OnLoopDevice(FatVolume::Kind kind) {
    return kind != FatVolume::Kind::FuseFat;
}

}  // namespace

FatVolume::FatVolume(Kind kind) : m_name(KindName(kind)) {
    m_reason = Missing(kind);
    if (!m_reason.empty()) {
        m_reason = m_name + ": " + m_reason;
        return;
    }
    char pattern[] = "/tmp/tavrolin_fat_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        m_reason = m_name + ": no folder for the volume";
        ADD_FAILURE() << m_reason;
        return;
    }
    m_folder = pattern;
    m_mountPoint = m_folder + "/volume";
    std::filesystem::create_directory(m_mountPoint);
    m_mounted = Mount(kind);
    if (m_mounted) return;
    m_reason = m_name + ": " + m_reason;
    // A loop device this machine will not give is missing as a tool is; anything after it that
    // fails is a volume that should have mounted.
    if (!m_loop.empty() || !OnLoopDevice(kind)) ADD_FAILURE() << m_reason;
}

std::string FatVolume::Missing(Kind kind) const {
    const bool kernel = kind == Kind::KernelVfat || kind == Kind::KernelExfat;
    if (OnLoopDevice(kind) && ::geteuid() != 0) return "a loop device takes root";
    const std::string type = IsExfat(kind) ? "exfat" : "vfat";
    if (kernel && !KernelHas(type)) return "this kernel has no " + type + " driver";
    const std::string mkfs = IsExfat(kind) ? "mkfs.exfat" : "mkfs.vfat";
    if (FindProgram(mkfs).empty()) return "no " + mkfs + " (exfatprogs, dosfstools)";
    if (kernel) return std::string();
    if (!NoFuseReason().empty()) return NoFuseReason();
    const std::string driver = kind == Kind::FuseExfat ? "mount.exfat-fuse" : "fusefat";
    if (FindProgram(driver).empty()) return "no " + driver + " (exfat-fuse, fusefat)";
    return std::string();
}

bool FatVolume::Mount(Kind kind) {
    const std::string image = m_folder + "/image";
    std::ofstream(image).close();
    std::error_code error;
    std::filesystem::resize_file(image, ImageBytes, error);
    bool ok = false;
    const std::string mkfs = (IsExfat(kind) ? "mkfs.exfat " : "mkfs.vfat ") + image;
    std::string said = Run(mkfs, &ok);
    if (!ok) {
        m_reason = mkfs + " failed: " + said;
        return false;
    }
    std::string device = image;
    if (OnLoopDevice(kind)) {
        m_loop = Run("losetup -f --show " + image, &ok);
        if (!ok || m_loop.empty() || m_loop.front() != '/') {
            m_reason = "no loop device can be attached here: " + m_loop;
            m_loop.clear();
            return false;
        }
        device = m_loop;
    }
    m_userSpace = kind == Kind::FuseExfat || kind == Kind::FuseFat;
    std::string mount;
    switch (kind) {
        case Kind::KernelVfat:
        case Kind::KernelExfat:
            mount = "mount -t " + std::string(IsExfat(kind) ? "exfat " : "vfat ") + device + " " +
                    m_mountPoint;
            break;
        case Kind::FuseExfat:
            mount = FindProgram("mount.exfat-fuse") + " " + device + " " + m_mountPoint;
            break;
        case Kind::FuseFat:
            mount = FindProgram("fusefat") + " -o rw+ " + device + " " + m_mountPoint;
            break;
    }
    // The drivers in user space go to the background only once their volume is mounted.
    said = Run(mount, &ok);
    if (ok && IsMountPoint(m_mountPoint)) return true;
    m_reason = "the volume did not mount (" + mount + "): " + said;
    return false;
}

FatVolume::~FatVolume() {
    bool ok = false;
    if (m_mounted && m_userSpace) {
        Run("fusermount3 -u " + m_mountPoint, &ok);
        if (!ok) Run("fusermount -u " + m_mountPoint, &ok);
    }
    if (m_mounted && !ok) Run("umount " + m_mountPoint, &ok);
    if (m_mounted && !ok) Run("umount -l " + m_mountPoint, &ok);
    if (!m_loop.empty()) Run("losetup -d " + m_loop, &ok);
    std::error_code ignored;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
}
