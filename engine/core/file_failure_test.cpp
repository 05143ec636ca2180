#include "engine/core/file_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

TEST(ReplacementFileFailureTest, TheFirstFailureIsKeptUntilCleared) {
    ClearFileFailure();
    EXPECT_TRUE(LastFileFailure().path.empty());
    RecordFileFailure("/a/first.avi", ENOSPC);
    RecordFileFailure("/a/second.avi", EIO);
    EXPECT_EQ(LastFileFailure().path, "/a/first.avi");
    EXPECT_EQ(LastFileFailure().error, ENOSPC);
    // A library's name for the new file is told as the file it replaces.
    RenameFileFailure("/a/first.avi", "/a/movie.avi");
    EXPECT_EQ(LastFileFailure().path, "/a/movie.avi");
    ClearFileFailure();
    EXPECT_TRUE(LastFileFailure().path.empty());
    EXPECT_EQ(LastFileFailure().error, 0);
}

// While a thread's own record lives, what that thread records, clears and reads is its own: a
// render recording on its thread meanwhile finds the shared record as it left it.
TEST(ReplacementFileFailureTest, AThreadsOwnRecordKeepsItsFailuresApart) {
    ClearFileFailure();
    {
        const OwnFileFailure own;
        RecordFileFailure("/state/kept", EACCES);
        std::thread render([] { RecordFileFailure("/out/render.gif", ENOSPC); });
        render.join();
        EXPECT_EQ(own.failure().path, "/state/kept");
        EXPECT_EQ(LastFileFailure().error, EACCES);
        ClearFileFailure();
        EXPECT_TRUE(own.failure().path.empty());
    }
    EXPECT_EQ(LastFileFailure().path, "/out/render.gif");
    EXPECT_EQ(LastFileFailure().error, ENOSPC);
    ClearFileFailure();
}

}  // namespace
