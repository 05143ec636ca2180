#include "tests/support/fat_volume.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fuse_view.h"

namespace {

constexpr long long ImageBytes = 16 << 20;
// Far beyond the time any driver takes to let go of a volume and write out what it holds, even on
// a loaded machine, and beyond the life of another test's mount namespace, which holds a copy of
// every volume mounted as it was made (and so the driver) until it ends: one not done by then has
// hung.
constexpr auto DriverDeadline = std::chrono::minutes(5);
// How often a busy volume is tried again.
constexpr auto BusyLook = std::chrono::milliseconds(50);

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

// The command's words, as the process table holds them.
std::vector<std::string> CommandWords(const std::string& process) {
    std::ifstream file("/proc/" + process + "/cmdline", std::ios::binary);
    std::vector<std::string> words;
    std::string word;
    while (std::getline(file, word, '\0')) words.push_back(word);
    return words;
}

// A descriptor that tells the end of the driver that serves the mount point (the one process
// whose command names it), or none.
FdHandle DriverOf(const std::string& mountPoint) {
    const std::unique_ptr<DIR, int (*)(DIR*)> processes(::opendir("/proc"), ::closedir);
    if (!processes) return FdHandle();
    while (const dirent* entry = ::readdir(processes.get())) {
        const std::string process = entry->d_name;
        if (process.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::vector<std::string> words = CommandWords(process);
        if (std::find(words.begin(), words.end(), mountPoint) == words.end()) continue;
        return FdHandle(static_cast<int>(::syscall(SYS_pidfd_open, std::stoi(process), 0)));
    }
    return FdHandle();
}

}  // namespace

FatVolume::FatVolume(Kind kind) : FatVolume(kind, ImageBytes, 0) {}

FatVolume::FatVolume(Kind kind, long long bytes, int fatBits) : m_name(KindName(kind)) {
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
    m_mounted = Mount(kind, bytes, fatBits);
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
    const std::string fsck = IsExfat(kind) ? "fsck.exfat" : "fsck.vfat";
    if (FindProgram(fsck).empty()) return "no " + fsck + " (exfatprogs, dosfstools)";
    if (kernel) return std::string();
    if (!NoFuseReason().empty()) return NoFuseReason();
    const std::string driver = kind == Kind::FuseExfat ? "mount.exfat-fuse" : "fusefat";
    if (FindProgram(driver).empty()) return "no " + driver + " (exfat-fuse, fusefat)";
    return std::string();
}

bool FatVolume::Mount(Kind kind, long long bytes, int fatBits) {
    const std::string image = m_folder + "/image";
    std::ofstream(image).close();
    std::error_code error;
    std::filesystem::resize_file(image, static_cast<uintmax_t>(bytes), error);
    bool ok = false;
    const std::string width = fatBits != 0 ? "-F " + std::to_string(fatBits) + " " : "";
    const std::string mkfs = (IsExfat(kind) ? "mkfs.exfat " : "mkfs.vfat " + width) + image;
    m_check = FindProgram(IsExfat(kind) ? "fsck.exfat" : "fsck.vfat") + " -n " + image;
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
            // One request at a time, so that the driver answers a file's release, which FUSE
            // sends as the file is closed, before a removal that follows: answering both at once,
            // FUSE's library may take the file for open still (replacement_file.h).
            mount = FindProgram("fusefat") + " -s -o rw+ " + device + " " + m_mountPoint;
            break;
    }
    // The drivers in user space go to the background only once their volume is mounted.
    said = Run(mount, &ok);
    if (ok && IsMountPoint(m_mountPoint)) {
        if (m_userSpace) m_driver = DriverOf(m_mountPoint);
        return true;
    }
    m_reason = "the volume did not mount (" + mount + "): " + said;
    return false;
}

bool FatVolume::Unmount(bool lazily) {
    bool ok = false;
    if (m_userSpace) {
        Run("fusermount3 -u " + m_mountPoint, &ok);
        if (!ok) Run("fusermount -u " + m_mountPoint, &ok);
    }
    if (!ok) Run("umount " + m_mountPoint, &ok);
    if (!ok && lazily) Run("umount -l " + m_mountPoint, &ok);
    if (ok) m_mounted = false;
    return ok;
}

std::string FatVolume::UnmountAndCheck() {
    if (!m_mounted) return "the volume is not mounted";
    // A file closed a moment ago may still hold the volume (FUSE lets go of it only once its
    // driver has answered), and a volume let go of lazily would keep its driver: the unmount is
    // tried again until nothing holds it.
    const auto deadline = std::chrono::steady_clock::now() + DriverDeadline;
    while (!Unmount(false)) {
        if (std::chrono::steady_clock::now() > deadline) return "the volume stayed busy";
        std::this_thread::sleep_for(BusyLook);
    }
    // A driver in user space writes out the table it holds only once it is unmounted.
    if (m_driver) {
        pollfd end = {m_driver.get(), POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (::poll(&end, 1, static_cast<int>(std::max<int64_t>(left.count(), 0))) != 1)
            return "the driver still runs after the volume was unmounted";
        m_driver.Close();
    }
    bool ok = false;
    const std::string said = Run(m_check, &ok);
    return ok ? std::string() : m_check + " found: " + said;
}

bool FatVolume::KillDriver() {
    if (!m_driver || ::syscall(SYS_pidfd_send_signal, m_driver.get(), SIGKILL, nullptr, 0) != 0)
        return false;
    pollfd end = {m_driver.get(), POLLIN, 0};
    return ::poll(&end, 1, static_cast<int>(std::chrono::milliseconds(DriverDeadline).count())) ==
           1;
}

FatVolume::~FatVolume() {
    bool ok = false;
    if (m_mounted) Unmount(true);
    if (!m_loop.empty()) Run("losetup -d " + m_loop, &ok);
    std::error_code ignored;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
}
