#include "engine/placing/served_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/core/fd_handle.h"
#include "tests/support/fuse_view.h"

namespace fs = std::filesystem;

// A folder of the user's own within a folder others may write in, behind a view, counts as served
// however the program reaches it, so that no call on a file there goes by its name: through the
// view, or through a bind mount of the folder alone, whose top hides the group's folder from the
// program while the view's server still reaches the folder through it.
TEST(ServedFolderTest, AFolderWithinAGroupsFolderIsServedThroughABindMountOfIt) {
    // A bind mount is root's to make.
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes a bind mount";
    char pattern[] = "/tmp/tavrolin_served_folder_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string base = pattern;
    fs::create_directories(base + "/behind/group/own");
    fs::create_directories(base + "/bound");
    ASSERT_EQ(::chmod((base + "/behind/group").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((base + "/behind/group/own").c_str(), 0755), 0);
    {
        FuseView view(base + "/behind");
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        const std::string own = view.path() + "/group/own";
        const std::string bound = base + "/bound";
        ASSERT_EQ(::mount(own.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr), 0)
            << std::strerror(errno);
        for (const std::string& way : {own, bound}) {
            SCOPED_TRACE(way);
            const FdHandle folder(::open(way.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            EXPECT_TRUE(folder);
            EXPECT_TRUE(IsServedFolder(folder.get()));
        }
        EXPECT_EQ(::umount(bound.c_str()), 0);
    }
    std::error_code ignored;
    fs::remove_all(base, ignored);
}
