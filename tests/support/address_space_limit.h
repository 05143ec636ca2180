#pragma once

// Lets the process take only so much more address space for the life of the object, as
// `ulimit -v` does for a whole program: its address-space limit is lowered to its present size
// plus `room`, and put back afterwards.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(int64_t room) {
        getrlimit(RLIMIT_AS, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = static_cast<rlim_t>(PresentSize() + room);
        setrlimit(RLIMIT_AS, &limit);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_saved); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    static int64_t PresentSize() {
        long long pages = 0;
        if (std::FILE* file = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(file, "%lld", &pages) != 1) pages = 0;
            std::fclose(file);
        }
        return pages * sysconf(_SC_PAGESIZE);
    }

private:
    rlimit m_saved{};
};
