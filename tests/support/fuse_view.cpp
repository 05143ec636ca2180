#include "tests/support/fuse_view.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/core/fd_handle.h"

namespace {

// Far beyond the time any mount takes, even on a machine loaded with every test at once: a
// view not there by then is not coming.
constexpr auto MountDeadline = std::chrono::seconds(60);
// Without a way to be woken by the helper's end, it is looked at this often.
constexpr auto HelperLook = std::chrono::milliseconds(100);

// The folder as the mount table writes it: space, tab, newline and backslash as octal escapes.
std::string AsInMountTable(const std::string& folder) {
    std::string escaped;
    for (const char c : folder) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            const auto byte = static_cast<unsigned char>(c);
            escaped += '\\';
            for (const int shift : {6, 3, 0})
                escaped += static_cast<char>('0' + ((byte >> shift) & 7));
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// What a file holds from its start, at most a few lines' worth.
std::string Text(int fd) {
    char buffer[2048];
    const ssize_t got = fd >= 0 ? ::pread(fd, buffer, sizeof buffer, 0) : -1;
    std::string text = got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string StatusText(int status) {
    if (WIFEXITED(status)) return "ended with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("ended by ") + ::strsignal(WTERMSIG(status));
    return "ended";
}

// Starts a program with its output going to `output` (-1: dropped) and none of this process's
// other descriptors; its process id, or -1.
pid_t Start(const std::vector<std::string>& words, int output = -1) {
    const std::string program = FindProgram(words.front());
    if (program.empty()) return -1;
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child != 0) return child;
    // Only calls that are safe between fork and exec in a process with threads. Out of the test's
    // folder, which a test may have removed: bindfs started in a removed folder never mounts.
    if (::chdir("/") != 0) ::_exit(126);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(output >= 0 ? output : null, STDOUT_FILENO);
        ::dup2(output >= 0 ? output : null, STDERR_FILENO);
    }
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

bool Run(const std::vector<std::string>& words) {
    const pid_t child = Start(words);
    if (child < 0) return false;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string FindNoFuseReason() {
    const FdHandle device(::open("/dev/fuse", O_RDWR | O_CLOEXEC));
    if (!device) return std::string("no /dev/fuse to open here (") + std::strerror(errno) + ")";
    return std::string();
}

std::string FindNoFuseViewReason() {
    if (!NoFuseReason().empty()) return NoFuseReason();
    if (FindProgram("bindfs").empty()) return "no bindfs on the search path";
    if (::geteuid() != 0 && FindProgram("fusermount3").empty() && FindProgram("fusermount").empty())
        return "no fusermount on the search path";
    return std::string();
}

}  // namespace

const std::string& NoFuseReason() {
    static const std::string reason = FindNoFuseReason();
    return reason;
}

const std::string& NoFuseViewReason() {
    static const std::string reason = FindNoFuseViewReason();
    return reason;
}

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    // Mounting helpers live in the system's folders, which a plain user's path may lack.
    folders += ":/usr/sbin:/sbin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string file = folders.substr(start, end - start) + "/" + name;
        if (end > start && ::access(file.c_str(), X_OK) == 0) return file;
        start = end + 1;
    }
    return std::string();
}

bool IsMountPoint(const std::string& folder) {
    const std::string wanted = AsInMountTable(folder);
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream words(line);
        std::string id, parent, numbers, root, point;
        if (words >> id >> parent >> numbers >> root >> point && point == wanted) return true;
    }
    return false;
}

bool WaitForMount(const std::string& folder, pid_t* helper, std::string* failure) {
    // Opened before the first look, so that a mount made after it wakes the wait.
    const FdHandle table(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    const FdHandle helperEnd(*helper > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, *helper, 0))
                                         : -1);
    const auto deadline = std::chrono::steady_clock::now() + MountDeadline;
    for (;;) {
        if (IsMountPoint(folder)) return true;
        int status = 0;
        if (*helper > 0 && ::waitpid(*helper, &status, WNOHANG) == *helper) {
            *helper = -1;
            *failure = StatusText(status) + " before anything was mounted";
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            *failure = "nothing was mounted within " +
                       std::to_string(std::chrono::seconds(MountDeadline).count()) + " s";
            return false;
        }
        pollfd waits[2] = {{table.get(), POLLPRI, 0}, {helperEnd.get(), POLLIN, 0}};
        const bool wokenByHelper = helperEnd || *helper <= 0;
        const auto wait = wokenByHelper ? left : std::min(left, HelperLook);
        ::poll(waits, 2, static_cast<int>(wait.count()));
    }
}

FuseView::FuseView(const std::string& folder, const std::vector<std::string>& options,
                   KernelCache cache) {
    m_reason = NoFuseViewReason();
    if (!m_reason.empty()) return;
    char pattern[] = "/tmp/tavrolin_view_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        m_reason = std::string("no folder for the view: ") + std::strerror(errno);
        ADD_FAILURE() << m_reason;
        return;
    }
    m_path = pattern;
    // What bindfs says is kept to be told should the view not come up.
    const FdHandle said(::open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    // In the foreground, so that this process knows the daemon it kills; with nothing cached
    // in the kernel, so that once it is killed every access fails as on a dropped share, also
    // a look at a name looked at a moment before.
    std::vector<std::string> words = {"bindfs", "-f"};
    if (cache == KernelCache::Off)
        words.insert(words.end(), {"-o", "attr_timeout=0,entry_timeout=0,negative_timeout=0"});
    // bindfs lets other users in by default, which fuse.conf allows a plain user only where
    // the administrator said so; such a user's test never acts as another user anyway.
    if (::geteuid() != 0) words.push_back("--no-allow-other");
    words.insert(words.end(), options.begin(), options.end());
    words.push_back(folder);
    words.push_back(m_path);
    m_daemon = Start(words, said.get());
    std::string failure = "bindfs could not be started";
    if (m_daemon > 0 && WaitForMount(m_path, &m_daemon, &failure)) {
        m_mounted = true;
        m_reason.clear();
        return;
    }
    std::string command;
    for (const std::string& word : words) command += (command.empty() ? "" : " ") + word;
    m_reason = "the FUSE view did not come up (" + command + "): " + failure;
    if (const std::string text = Text(said.get()); !text.empty()) m_reason += ": " + text;
    ADD_FAILURE() << m_reason;
}

FuseView::~FuseView() {
    StopDaemon();
    if (m_mounted) {
        const std::vector<std::vector<std::string>> unmounts = {{"fusermount3", "-u", "-z", m_path},
                                                                {"fusermount", "-u", "-z", m_path},
                                                                {"umount", "-l", m_path}};
        // Not asked by statfs: a view whose daemon is gone answers ENOTCONN, still mounted.
        for (const std::vector<std::string>& unmount : unmounts) {
            if (Run(unmount)) break;
        }
    }
    if (!m_path.empty()) ::rmdir(m_path.c_str());
}

bool FuseView::Drop() {
    StopDaemon();
    struct stat info {};
    return m_mounted && ::stat(m_path.c_str(), &info) != 0 && errno == ENOTCONN;
}

void FuseView::StopDaemon() {
    if (m_daemon <= 0) return;
    ::kill(m_daemon, SIGKILL);
    while (::waitpid(m_daemon, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_daemon = -1;
}
