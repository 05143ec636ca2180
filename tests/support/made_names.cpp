/*
 * Watches one folder through inotify; names() and written() each first drain every queued event
 * into two lists kept for the object's life, created names with repeats, written names once each.
 */
#include "tests/support/made_names.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

NamesMadeIn::NamesMadeIn(const std::string& folder) {
    // Non-blocking, so the read loop ends once the queue is empty; on failure both descriptors
    // stay -1 and watching() is false.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0) m_watch = ::inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MODIFY);
}

NamesMadeIn::~NamesMadeIn() {
    if (m_fd >= 0) ::close(m_fd);
}

std::vector<std::string> NamesMadeIn::names() {
    ReadEvents();
    return m_names;
}

std::vector<std::string> NamesMadeIn::written() {
    ReadEvents();
    return m_written;
}

void NamesMadeIn::ReadEvents() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = m_fd >= 0 ? ::read(m_fd, buffer, sizeof buffer) : -1;
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            inotify_event event{};
            std::memcpy(&event, buffer + at, sizeof event);
            // Events without a name concern the watched folder itself; a name is NUL-padded to len
            // bytes, so the string stops at its own end.
            if (event.len > 0) {
                const std::string name(buffer + at + sizeof event);
                if ((event.mask & IN_CREATE) != 0) m_names.push_back(name);
                if ((event.mask & IN_MODIFY) != 0 &&
                    std::find(m_written.begin(), m_written.end(), name) == m_written.end())
                    m_written.push_back(name);
            }
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
}
