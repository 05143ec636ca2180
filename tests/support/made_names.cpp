#include "tests/support/made_names.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

NamesMadeIn::NamesMadeIn(const std::string& folder) {
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0) m_watch = ::inotify_add_watch(m_fd, folder.c_str(), IN_CREATE);
}

NamesMadeIn::~NamesMadeIn() {
    if (m_fd >= 0) ::close(m_fd);
}

std::vector<std::string> NamesMadeIn::names() {
    // What is queued now: the events of every call that has returned.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = m_fd >= 0 ? ::read(m_fd, buffer, sizeof buffer) : -1;
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            inotify_event event{};
            std::memcpy(&event, buffer + at, sizeof event);
            if (event.len > 0) m_names.emplace_back(buffer + at + sizeof event);
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
    return m_names;
}
