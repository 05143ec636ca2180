#include "engine/core/file_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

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

}  // namespace
