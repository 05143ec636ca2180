#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "engine/core/engine_result.h"
#include "engine/placing/replacement_file.h"
#include "tests/support/fat_volume.h"
#include "tests/support/fault_folders.h"

namespace {

// A file a save or render made on a FAT16 stick that fusefat serves, discarded while it is still
// open (the write that filled the stick failed), is removed under its own name. FUSE's library
// would keep a file removed while open under a name of its own until it is closed, which takes
// three of a folder's entries: in a folder with no room left for them, on a stick with none left
// to grow it, fusefat drops the file's name but cannot make that one, and the file's clusters are
// lost. The check of the stick finds it whole.
TEST(DiscardOnFusefat, AFileDiscardedOnAFullStickLeavesTheStickWhole) {
    FatVolume volume(FatVolume::Kind::FuseFat, 12 << 20, 16);
    if (!volume.mounted()) GTEST_SKIP() << volume.reason();
    const std::string folder = volume.path() + "/stills";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The driver tells its cluster as the block size. Each name here takes two of the folder's
    // entries of 32 bytes, "." and ".." one each: with them, these fill two clusters but for the
    // two entries that the file made takes.
    const long names = info.st_blksize / 32 - 2;
    ASSERT_GT(names, 0);
    for (long number = 0; number < names; ++number)
        std::ofstream(folder + "/f" + std::to_string(number)) << "older";
    ReplacementFile file;
    ASSERT_EQ(file.Create(folder + "/fr001.png"), Ok);
    const std::string chunk(1 << 16, 'n');
    while (file.Write(chunk)) {
    }
    file.Discard();
    EXPECT_TRUE(TemporaryFilesIn(folder).empty());
    EXPECT_EQ(volume.UnmountAndCheck(), "");
}

}  // namespace
