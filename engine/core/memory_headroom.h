#pragma once

#include <cstdint>

// Memory the process may still take before an allocation fails or the machine runs out: the
// room left under its address-space and data limits (ulimit -v, -d), under the memory limits
// of its control groups (a container, a service's MemoryMax) and what the machine has
// available in memory and swap, whichever is least. INT64_MAX when none of them can be learnt.
int64_t MemoryHeadroom();

// What large pictures and frames leave free, so that the program stays usable once they have
// taken the rest: its windows paint (Qt paints with helper threads it starts on demand, each
// with a stack of its own), answer and save the layout.
constexpr int64_t UsableMemoryReserve = int64_t{256} << 20;

// Memory set aside for one large allocation about to be made (a picture being decoded), so
// that claims made meanwhile on other threads count it. Granted only when it fits in the
// headroom beside the reserve and every other claim; a claim not granted holds nothing.
class MemoryClaim {
public:
    explicit MemoryClaim(int64_t bytes);
    ~MemoryClaim();
    MemoryClaim(const MemoryClaim&) = delete;
    MemoryClaim& operator=(const MemoryClaim&) = delete;

    bool Granted() const { return m_granted; }

private:
    int64_t m_bytes;
    bool m_granted;
};
