#include "engine/placing/written_digest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/core/fd_handle.h"

namespace {

// The digest taken while a file is written is that of its bytes as they end up, in whatever order
// they were written: in order, with a header filled in at the end, with a gap filled in later,
// and cut shorter afterwards. Only a later block written out of order or cut is read back: a
// header filled in at the end is digested from what was written (a file that cannot be read
// still has its digest). Bytes that went by unseen leave no digest.
TEST(WrittenDigestTest, IsTheDigestOfTheFileAsItEnds) {
    constexpr int64_t Block = DigestBlockBytes;
    struct Write {
        int64_t at;
        int64_t size;
        char fill;
    };
    const struct {
        const char* name;
        std::vector<Write> writes;
        int64_t cutTo;  // -1: not cut
        bool readsBack;
    } cases[] = {
        {"nothing", {}, -1, false},
        {"in order, blocks and a part",
         {{0, Block, 'a'}, {Block, Block / 2, 'b'}, {Block * 3 / 2, Block, 'c'}},
         -1,
         false},
        {"a header filled in at the end",
         {{0, 16, 'h'}, {16, 2 * Block, 'd'}, {4, 8, 'H'}},
         -1,
         false},
        {"a small file's header filled in at the end",
         {{0, 16, 'h'}, {16, 40, 'd'}, {0, 8, 'H'}},
         -1,
         false},
        {"a gap filled in later",
         {{0, 100, 'a'}, {Block + 5, 50, 'b'}, {100, Block, 'c'}},
         -1,
         true},
        {"cut shorter", {{0, 2 * Block + 7, 'a'}}, Block + 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char name[] = "/tmp/tavrolin_digest_XXXXXX";
        const FdHandle file(::mkstemp(name));
        ASSERT_TRUE(file);
        const FdHandle writeOnly(::open(name, O_WRONLY | O_CLOEXEC));
        ASSERT_TRUE(writeOnly);
        ::unlink(name);
        WrittenDigest digest;
        WrittenDigest unread;
        for (const Write& write : c.writes) {
            const std::string bytes(static_cast<size_t>(write.size), write.fill);
            ASSERT_EQ(::pwrite(file.get(), bytes.data(), bytes.size(), write.at),
                      static_cast<ssize_t>(bytes.size()));
            digest.Wrote(write.at, bytes);
            unread.Wrote(write.at, bytes);
        }
        if (c.cutTo >= 0) {
            ASSERT_EQ(::ftruncate(file.get(), c.cutTo), 0);
        }
        const off_t size = ::lseek(file.get(), 0, SEEK_END);
        std::string whole(static_cast<size_t>(size), '\0');
        ASSERT_EQ(::pread(file.get(), whole.data(), whole.size(), 0), size);
        EXPECT_EQ(digest.Finish(file.get()), DigestOf(whole));
        EXPECT_EQ(unread.Finish(writeOnly.get()),
                  c.readsBack ? std::nullopt : std::optional(DigestOf(whole)));

        WrittenDigest lost;
        lost.Wrote(0, whole);
        lost.Lose();
        EXPECT_EQ(lost.Finish(file.get()), std::nullopt);
    }
}

}  // namespace
