#pragma once

// The most memory the process holds in its own pages from the object's making on, above what
// it held then: the peak resident size is reset (Linux's clear_refs) and read back from
// /proc/self/status.

#include <cstdint>
#include <fstream>
#include <string>

// The sanitizer build keeps freed memory in quarantine before it is used again: tests that
// bound the memory their work takes check only its result there.
#if defined(TAVROLIN_SANITIZED)
inline constexpr bool kMemoryIsBounded = false;
#else
inline constexpr bool kMemoryIsBounded = true;
#endif

class PeakMemory {
public:
    PeakMemory() {
        std::ofstream("/proc/self/clear_refs") << "5";
        m_start = Field("VmRSS:");
    }

    int64_t Growth() const { return Field("VmHWM:") - m_start; }

private:
    static int64_t Field(const std::string& name) {
        std::ifstream status("/proc/self/status");
        std::string word;
        while (status >> word) {
            if (word == name) {
                int64_t kilobytes = 0;
                status >> kilobytes;
                return kilobytes * 1024;
            }
        }
        return 0;
    }

    int64_t m_start = 0;
};
