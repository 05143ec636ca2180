#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// Memory for the writers' buffers of many megabytes (frame copies, filtered rows, compressed
// streams). Blocks of 1 MiB and more are asked for in huge pages where the system offers them:
// fresh memory faulted in 4 KiB at a time costs more than filling it.

// Throws std::bad_alloc when memory runs out.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* block) noexcept;

template <typename T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(size_t count) { return static_cast<T*>(AllocateLarge(count * sizeof(T))); }
    void deallocate(T* block, size_t) noexcept { FreeLarge(block); }
    // What a resize adds is left unset: every writer fills its bytes before reading them, and
    // clearing megabytes that may never be written would fault in their pages for nothing.
    // Elements made from values are built as by any allocator (allocator_traits does so).
    template <typename U>
    void construct(U* at) {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U>
    bool operator==(const LargeAllocator<U>&) const noexcept {
        return true;
    }
};

using LargeBytes = std::vector<uint8_t, LargeAllocator<uint8_t>>;

// A thread keeps its buffers for its next still, but gives back one grown past what ordinary
// frames need (the rows of a 4K still take 25 MB), as the thread may live on long after.
void GiveBackIfOutsized(LargeBytes& buffer);
