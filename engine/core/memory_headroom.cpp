#include "engine/core/memory_headroom.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <mutex>

#include "engine/core/cgroup_memory.h"
#include "engine/core/file_handle.h"
#include "engine/core/open_by_name.h"

namespace {

constexpr int64_t Unlimited = std::numeric_limits<int64_t>::max();

// The room left under a resource limit for something of the given size; Unlimited without a
// limit.
int64_t RoomUnder(int resource, int64_t used) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return Unlimited;
    const auto cap = static_cast<int64_t>(std::min<rlim_t>(limit.rlim_cur, Unlimited));
    return std::max<int64_t>(0, cap - used);
}

// The process's address space and its data (the writable private mappings the data limit
// counts, with the stack), in bytes; false when /proc cannot tell.
bool ProcessSizes(int64_t& addressSpace, int64_t& data) {
    const FilePtr file = OpenStreamToRead("/proc/self/statm");
    if (!file) return false;
    long long pages[6] = {};
    const int read = std::fscanf(file.get(), "%lld %lld %lld %lld %lld %lld", &pages[0], &pages[1],
                                 &pages[2], &pages[3], &pages[4], &pages[5]);
    if (read != 6) return false;
    const int64_t page = sysconf(_SC_PAGESIZE);
    addressSpace = pages[0] * page;
    data = pages[5] * page;
    return true;
}

// Memory the machine can still give without pushing anything out: available memory and free
// swap; Unlimited when /proc cannot tell.
int64_t MachineAvailable() {
    const FilePtr file = OpenStreamToRead("/proc/meminfo");
    if (!file) return Unlimited;
    char line[256];
    long long available = -1;
    long long swapFree = 0;
    while (std::fgets(line, sizeof line, file.get()) != nullptr) {
        long long kilobytes = 0;
        if (std::sscanf(line, "MemAvailable: %lld kB", &kilobytes) == 1) available = kilobytes;
        if (std::sscanf(line, "SwapFree: %lld kB", &kilobytes) == 1) swapFree = kilobytes;
    }
    if (available < 0) return Unlimited;
    return (available + swapFree) * 1024;
}

struct Claims {
    std::mutex lock;
    int64_t outstanding = 0;
};

Claims& TheClaims() {
    static Claims claims;
    return claims;
}

}  // namespace

int64_t MemoryHeadroom() {
    int64_t headroom = std::min(MachineAvailable(), CgroupMemoryRoom());
    int64_t addressSpace = 0;
    int64_t data = 0;
    if (ProcessSizes(addressSpace, data)) {
        headroom = std::min(headroom, RoomUnder(RLIMIT_AS, addressSpace));
        headroom = std::min(headroom, RoomUnder(RLIMIT_DATA, data));
    }
    return headroom;
}

MemoryClaim::MemoryClaim(int64_t bytes) : m_bytes(std::max<int64_t>(bytes, 0)), m_granted(false) {
    Claims& claims = TheClaims();
    std::lock_guard<std::mutex> guard(claims.lock);
    const int64_t headroom = MemoryHeadroom();
    // Claims not yet allocated are not in the headroom; those allocated already are counted
    // twice until they end, which only errs on the side of refusing.
    const int64_t free = headroom - std::min(headroom, claims.outstanding);
    m_granted = free >= UsableMemoryReserve && free - UsableMemoryReserve >= m_bytes;
    if (m_granted) claims.outstanding += m_bytes;
}

MemoryClaim::~MemoryClaim() {
    if (!m_granted) return;
    Claims& claims = TheClaims();
    std::lock_guard<std::mutex> guard(claims.lock);
    claims.outstanding -= m_bytes;
}
