#include "engine/core/pixel_blocks.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace {

constexpr size_t HugePage = size_t{2} << 20;
constexpr size_t Page = size_t{4} << 10;

// The blocks handed out and their mapped lengths, so that a bitmap's deleter can tell them from
// the image library's own memory.
struct Blocks {
    std::mutex lock;
    std::unordered_map<void*, size_t> lengths;
};

Blocks& TheBlocks() {
    static Blocks* blocks = new Blocks;  // never destroyed: bitmaps may outlive static objects
    return *blocks;
}

}  // namespace

void* MapPixelBlock(size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX / 2) return nullptr;
    // Whole pages only: the end of a block that fills no huge page of its own is faulted in page
    // by page rather than held in a huge page half unused.
    const size_t length = (bytes + Page - 1) / Page * Page;
    // Mapped one huge page longer, and trimmed to start on one.
    void* mapped = mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto at = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = (at + HugePage - 1) / HugePage * HugePage;
    if (start > at) munmap(mapped, start - at);
    munmap(reinterpret_cast<void*>(start + length), at + HugePage - start);
    void* block = reinterpret_cast<void*>(start);
#ifdef MADV_HUGEPAGE
    // Only advice: without huge pages the block is faulted in page by page.
    madvise(block, length, MADV_HUGEPAGE);
#endif
    Blocks& blocks = TheBlocks();
    try {
        std::lock_guard<std::mutex> guard(blocks.lock);
        blocks.lengths.emplace(block, length);
    } catch (...) {
        munmap(block, length);
        return nullptr;
    }
    return block;
}

bool UnmapPixelBlock(void* block) noexcept {
    if (block == nullptr) return false;
    Blocks& blocks = TheBlocks();
    size_t length = 0;
    {
        std::lock_guard<std::mutex> guard(blocks.lock);
        const auto it = blocks.lengths.find(block);
        if (it == blocks.lengths.end()) return false;
        length = it->second;
        blocks.lengths.erase(it);
    }
    munmap(block, length);
    return true;
}
