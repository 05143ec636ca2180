#include "engine/core/failed_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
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

    // fusefat shows FAT16's free space as blocks, and FAT32's as free files.
    for (const int fatBits : {16, 32}) {
        SCOPED_TRACE("FAT" + std::to_string(fatBits));
        FatVolume volume(FatVolume::Kind::FuseFat, (fatBits == 16 ? 12 : 40) << 20, fatBits);
        if (!volume.mounted()) GTEST_SKIP() << volume.reason();
        {
            const std::string path = volume.path() + "/f047.png";
            const FdHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
            ASSERT_TRUE(file);
            EXPECT_EQ(FailedWriteError(file.get(), EPERM), EPERM) << "a stick with room";
            Fill(file.get());
            for (const int error : {EPERM, EIO, ENOSPC})
                EXPECT_EQ(FailedWriteError(file.get(), error), ENOSPC) << error;
            EXPECT_EQ(FailedWriteError(file.get(), EDQUOT), EDQUOT);
            EXPECT_EQ(FailedWriteError(file.get(), EFBIG), EFBIG);
        }
        EXPECT_EQ(volume.UnmountAndCheck(), "");
    }
}

// A small ext4 image that keeps half its blocks for root, mounted on a loop device in a
// folder of its own for the life of the object; mounted() is false where it cannot be had here.
class Ext4KeepingBlocksForRoot {
public:
    Ext4KeepingBlocksForRoot() {
        char pattern[] = "/tmp/tavrolin_reserve_XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return;
        m_folder = pattern;
        const std::string image = m_folder + "/ext4.img";
        std::filesystem::create_directory(path());
        const std::string make = "truncate -s 16M " + image + " && mkfs.ext4 -q -F -m 50 " + image +
                                 " >/dev/null 2>&1 && mount -o loop " + image + " " + path() +
                                 " >/dev/null 2>&1";
        m_mounted = std::system(make.c_str()) == 0;
    }
    ~Ext4KeepingBlocksForRoot() {
        if (m_mounted) ::umount(path().c_str());
        std::error_code ignored;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
    }
    Ext4KeepingBlocksForRoot(const Ext4KeepingBlocksForRoot&) = delete;
    Ext4KeepingBlocksForRoot& operator=(const Ext4KeepingBlocksForRoot&) = delete;
    bool mounted() const { return m_mounted; }
    std::string path() const { return m_folder + "/mounted"; }

private:
    std::string m_folder;
    bool m_mounted = false;
};

// With only the blocks ext4 keeps for root left, a write of root's (who may still use them) that
// fails for another reason is told as it is: the disk is not full for root.
TEST(FailedWriteError, BlocksKeptForRootAreRoomForRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "a loop mount and the kept blocks take root";
    const Ext4KeepingBlocksForRoot disk;
    if (!disk.mounted()) GTEST_SKIP() << "no ext4 on a loop device here";
    const FdHandle file(
        ::open((disk.path() + "/movie.avi").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(file);
    // Written until only the kept blocks are left.
    const std::string chunk(1 << 16, 'n');
    struct statvfs space {};
    while (::fstatvfs(file.get(), &space) == 0 && space.f_bavail > 0 &&
           ::write(file.get(), chunk.data(), chunk.size()) > 0) {
    }
    ASSERT_EQ(space.f_bavail, 0u);
    ASSERT_GT(space.f_bfree, 0u);
    EXPECT_EQ(FailedWriteError(file.get(), EIO), EIO);
}

}  // namespace
