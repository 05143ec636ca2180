#include "render/encoding/large_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {

constexpr size_t HugePage = size_t{2} << 20;
// From this size on a block is rounded up to whole huge pages: at most half of it is then unused,
// against hundreds of page faults.
constexpr size_t InHugePagesFrom = size_t{1} << 20;
constexpr size_t KeptBufferLimit = size_t{32} << 20;

}  // namespace

void* AllocateLarge(size_t bytes) {
    if (bytes < InHugePagesFrom) {
        void* block = std::malloc(bytes == 0 ? 1 : bytes);
        if (block == nullptr) throw std::bad_alloc();
        return block;
    }
    if (bytes > SIZE_MAX - HugePage) throw std::bad_alloc();
    const size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
    void* block = std::aligned_alloc(HugePage, rounded);
    if (block == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only advice: without huge pages the block is simply faulted in page by page.
    madvise(block, rounded, MADV_HUGEPAGE);
#endif
    return block;
}

void FreeLarge(void* block) noexcept {
    std::free(block);
}

void GiveBackIfOutsized(LargeBytes& buffer) {
    if (buffer.capacity() > KeptBufferLimit) LargeBytes().swap(buffer);
}
