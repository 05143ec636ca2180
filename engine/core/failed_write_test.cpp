#include "engine/core/failed_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/core/fd_handle.h"
#include "tests/support/fat_volume.h"
#include "tests/support/fault_folders.h"

namespace {

// Fills the file until the file system takes no more.
void Fill(int fd) {
    const std::string chunk(1 << 16, 'n');
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
}

// A write that fails on a stick with no room left is told as a full disk, whatever the driver
// said (fusefat says EPERM); a quota and a file at its largest size keep their own words, and on a
// file system with room the driver's error is what happened.
TEST(FailedWriteError, AFullFileSystemIsToldAsFullWhateverTheDriverSaid) {
    const FaultFolder folder;
    const FdHandle opened(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(opened);
    EXPECT_EQ(FailedWriteError(opened.get(), EPERM), EPERM);
    EXPECT_EQ(FailedWriteError(opened.get(), EIO), EIO);
    EXPECT_EQ(FailedWriteError(-1, EPERM), EPERM);
    if (folder.mounted()) {
        const FullDisk full(folder);
        EXPECT_EQ(FailedWriteError(opened.get(), EPERM), ENOSPC);
        // A file at its largest size is told so even where the disk is full as well.
        EXPECT_EQ(FailedWriteError(opened.get(), EFBIG), EFBIG);
    }

    FatVolume volume(FatVolume::Kind::FuseFat, 12 << 20, 16);
    if (!volume.mounted()) GTEST_SKIP() << volume.reason();
    {
        const std::string path = volume.path() + "/f047.png";
        const FdHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(file);
        Fill(file.get());
        for (const int error : {EPERM, EIO, ENOSPC})
            EXPECT_EQ(FailedWriteError(file.get(), error), ENOSPC) << error;
        EXPECT_EQ(FailedWriteError(file.get(), EDQUOT), EDQUOT);
        EXPECT_EQ(FailedWriteError(file.get(), EFBIG), EFBIG);
    }
    EXPECT_EQ(volume.UnmountAndCheck(), "");
}

}  // namespace
