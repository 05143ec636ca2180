#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

// The one owner of a file descriptor (a file, a folder, a held lock): closed when the owner
// goes, or earlier by Close.
class FdHandle {
public:
    FdHandle() = default;
    explicit FdHandle(int fd) : m_fd(fd) {}
    ~FdHandle() { Close(); }
    FdHandle(FdHandle&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FdHandle& operator=(FdHandle&& other) noexcept {
        if (this != &other) {
            Close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    FdHandle(const FdHandle&) = delete;
    FdHandle& operator=(const FdHandle&) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Gives the descriptor up to a new owner (fdopen, fdopendir).
    int release() { return std::exchange(m_fd, -1); }

    // Closes the descriptor now: 0, or the system's error, which for a written file can be the
    // first news that a write did not reach it.
    int Close() {
        if (m_fd < 0) return 0;
        const int result = ::close(std::exchange(m_fd, -1));
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd = -1;
};
