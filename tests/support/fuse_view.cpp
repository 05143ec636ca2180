#include "tests/support/fuse_view.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The program's file on the search path, or empty.
std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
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

// Starts a program with its output dropped and none of this process's other descriptors;
// its process id, or -1.
pid_t Start(const std::vector<std::string>& words) {
    const std::string program = FindProgram(words.front());
    if (program.empty()) return -1;
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child != 0) return child;
    // Only calls that are safe between fork and exec in a process with threads.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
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

bool IsFuseMount(const std::string& path) {
    struct statfs info {};
    return ::statfs(path.c_str(), &info) == 0 && info.f_type == FUSE_SUPER_MAGIC;
}

}  // namespace

FuseView::FuseView(const std::string& folder, const std::vector<std::string>& options) {
    char pattern[] = "/tmp/tavrolin_view_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    m_path = pattern;
    // In the foreground, so that this process knows the daemon it kills; with nothing cached
    // in the kernel, so that once it is killed every access fails as on a dropped share, also
    // a look at a name looked at a moment before.
    std::vector<std::string> words = {"bindfs", "-f", "-o",
                                      "attr_timeout=0,entry_timeout=0,negative_timeout=0"};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back(folder);
    words.push_back(m_path);
    m_daemon = Start(words);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_daemon > 0 && std::chrono::steady_clock::now() < deadline) {
        if (IsFuseMount(m_path)) {
            m_mounted = true;
            return;
        }
        // A daemon that ended could not mount.
        if (::waitpid(m_daemon, nullptr, WNOHANG) == m_daemon) {
            m_daemon = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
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
