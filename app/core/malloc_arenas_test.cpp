#include "app/core/malloc_arenas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/address_space_limit.h"

namespace {

// Eight threads that each allocate a little, under a limit of 2 GiB more address space: with
// arenas of their own they would reserve half a gigabyte. In a process of its own, whose
// allocator holds no arenas from other tests.
TEST(MallocArenasTest, ThreadsUnderAnAddressLimitReserveNoArenasOfTheirOwn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const AddressSpaceLimit limit(int64_t{2} << 30);
            ShareMallocArenasUnderAddressLimit();
            const int64_t before = AddressSpaceLimit::PresentSize();
            constexpr int count = 8;
            // All allocate at once: a thread that has ended hands its arena to the next.
            std::latch together(count);
            std::vector<std::thread> threads;
            for (int i = 0; i < count; ++i)
                threads.emplace_back([&together] {
                    const auto bytes = std::make_unique<char[]>(1000);
                    together.arrive_and_wait();
                });
            for (std::thread& thread : threads) thread.join();
            // The threads' stacks are cached once they end; an arena would be 64 MiB.
            const int64_t grown = AddressSpaceLimit::PresentSize() - before;
            std::exit(grown < (int64_t{128} << 20) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
