// Holds hand-over connections to the running copy open, as a broken or hostile process of the
// user's would: each sends a whole frame, is told Ready and never says Go. A connection the copy
// drops, or one it cannot make yet (no socket, a full backlog), is made again at once, or after
// a short pause. Once a second it prints how many are connected and how many of those were told
// Ready, until it is ended.
// Usage: tavrolin_hand_over_flood SOCKET_PATH COUNT
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int RetryPauseMs = 20;

struct Connection {
    int fd = -1;
    bool ready = false;
};

// The frame a later start sends for `text` (magic, tag 0, length, then the text).
std::string Frame(const std::string& text) {
    std::string frame = "TVL3";
    const uint32_t words[2] = {0, uint32_t(text.size())};
    for (const uint32_t word : words)
        for (int shift = 0; shift < 32; shift += 8) frame += char((word >> shift) & 0xff);
    return frame + text;
}

// A connection that has sent its frame, or -1.
int Connect(const sockaddr_un& address, const std::string& frame) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOCKET_PATH COUNT\n", argv[0]);
        return 2;
    }
    // A test that gave up early leaves no process behind holding connections.
    const pid_t parent = getppid();
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) return 2;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(argv[1]) >= sizeof address.sun_path) return 2;
    std::strcpy(address.sun_path, argv[1]);
    const std::string frame = Frame("/held/open/never.tvl");
    std::vector<Connection> connections(size_t(std::atoi(argv[2])));
    auto reported = std::chrono::steady_clock::now();
    while (true) {
        bool missing = false;
        std::vector<pollfd> watched;
        std::vector<size_t> which;
        for (size_t i = 0; i < connections.size(); ++i) {
            Connection& connection = connections[i];
            if (connection.fd < 0) {
                connection.fd = Connect(address, frame);
                connection.ready = false;
            }
            if (connection.fd < 0) {
                missing = true;
                continue;
            }
            watched.push_back({connection.fd, POLLIN, 0});
            which.push_back(i);
        }
        poll(watched.data(), watched.size(), missing ? RetryPauseMs : 1000);
        for (size_t k = 0; k < watched.size(); ++k) {
            if (watched[k].revents == 0) continue;
            Connection& connection = connections[which[k]];
            char byte = 0;
            const ssize_t got = read(connection.fd, &byte, 1);
            if (got == 1) {
                connection.ready = connection.ready || byte == 1;
            } else if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                close(connection.fd);
                connection.fd = -1;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - reported >= std::chrono::seconds(1)) {
            reported = now;
            size_t connected = 0;
            size_t ready = 0;
            for (const Connection& connection : connections) {
                connected += connection.fd >= 0 ? 1 : 0;
                ready += connection.fd >= 0 && connection.ready ? 1 : 0;
            }
            std::printf("connected %zu, told Ready %zu\n", connected, ready);
            std::fflush(stdout);
        }
    }
}
