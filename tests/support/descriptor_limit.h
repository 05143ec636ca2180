#pragma once

// Lowers the process's limit of open descriptors (the soft limit, as `ulimit -n` does) for the
// life of the object, as the desktop's default of 1,024 would have it.

#include <sys/resource.h>

class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t descriptors) {
        if (getrlimit(RLIMIT_NOFILE, &m_saved) != 0) return;
        rlimit lowered = m_saved;
        lowered.rlim_cur = descriptors;
        m_active = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() {
        if (m_active) setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    bool m_active = false;
};
