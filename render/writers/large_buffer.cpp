#include "render/writers/large_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr size_t HugePage = size_t{2} << 20;
constexpr size_t SmallPage = 4096;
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

void FaultInParallel(void* block, size_t bytes) {
    const size_t pages = (bytes + HugePage - 1) / HugePage;
    const size_t threads =
        std::min<size_t>(pages, std::max(1u, std::thread::hardware_concurrency()));
    if (threads <= 1) return;
    // Every small page is touched, for systems that give no huge pages.
    auto touchPages = [&](size_t first) {
        for (size_t page = first; page < pages; page += threads) {
            const size_t end = std::min(bytes, (page + 1) * HugePage);
            for (size_t offset = page * HugePage; offset < end; offset += SmallPage)
                static_cast<volatile char*>(block)[offset] = 0;
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (size_t i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(touchPages, i);
        } catch (const std::system_error&) {
            break;
        }
    }
    // The pages of helpers that could not be started are touched here.
    for (size_t i = helpers.size() + 1; i < threads; ++i) touchPages(i);
    touchPages(0);
    for (std::thread& helper : helpers) helper.join();
}

void GiveBackIfOutsized(LargeBytes& buffer) {
    if (buffer.capacity() > KeptBufferLimit) LargeBytes().swap(buffer);
}
