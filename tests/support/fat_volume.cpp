#include "tests/support/fat_volume.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

constexpr long long ImageBytes = 16 << 20;

// The command's first line of output, or empty; ok receives whether it succeeded.
std::string Run(const std::string& command, bool* ok) {
    std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        *ok = false;
        return std::string();
    }
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    *ok = ::pclose(pipe) == 0;
    std::string text = read ? line : "";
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

}  // namespace

FatVolume::FatVolume(Kind kind) {
    if (::geteuid() != 0) {
        m_reason = "mounting a volume takes root";
        return;
    }
    char pattern[] = "/tmp/tavrolin_fat_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        m_reason = "no folder for the volume";
        return;
    }
    m_folder = pattern;
    m_mountPoint = m_folder + "/volume";
    std::filesystem::create_directory(m_mountPoint);
    m_mounted = Mount(kind);
}

bool FatVolume::Mount(Kind kind) {
    const bool exfat = kind != Kind::KernelVfat;
    const std::string type = exfat ? "exfat" : "vfat";
    if (kind != Kind::FuseExfat && !KernelHas(type)) {
        m_reason = "this kernel has no " + type + " driver";
        return false;
    }
    const std::string image = m_folder + "/image";
    std::ofstream(image).close();
    std::error_code error;
    std::filesystem::resize_file(image, ImageBytes, error);
    bool ok = false;
    Run(std::string(exfat ? "mkfs.exfat " : "mkfs.vfat ") + image, &ok);
    if (!ok) {
        m_reason = "no mkfs for " + type + " (exfatprogs, dosfstools)";
        return false;
    }
    m_loop = Run("losetup -f --show " + image, &ok);
    if (!ok || m_loop.empty()) {
        m_loop.clear();
        m_reason = "no loop device can be attached here";
        return false;
    }
    const std::string mount = kind == Kind::FuseExfat
                                  ? "mount.exfat-fuse " + m_loop + " " + m_mountPoint
                                  : "mount -t " + type + " " + m_loop + " " + m_mountPoint;
    Run(mount, &ok);
    if (!ok) m_reason = "the volume cannot be mounted here (" + mount + ")";
    return ok;
}

FatVolume::~FatVolume() {
    bool ok = false;
    if (m_mounted) Run("umount " + m_mountPoint, &ok);
    if (m_mounted && !ok) Run("umount -l " + m_mountPoint, &ok);
    if (!m_loop.empty()) Run("losetup -d " + m_loop, &ok);
    std::error_code ignored;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
}
