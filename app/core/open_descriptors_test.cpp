#include "app/core/open_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "tests/support/descriptor_limit.h"

namespace {

// The highest descriptor open now.
int HighestOpenDescriptor() {
    int highest = 2;
    for (int fd = 0; fd < 4096; ++fd)
        if (fcntl(fd, F_GETFD) != -1) highest = fd;
    return highest;
}

// Every number under a tight limit taken, then some given back: the answer counts exactly those,
// and a full table is full (the look into /proc itself needs a descriptor it cannot have).
TEST(OpenDescriptors, FreeDescriptorsCountsWhatIsLeftAndNoneInAFullTable) {
    const DescriptorLimit tight(rlim_t(HighestOpenDescriptor()) + 32);
    ASSERT_TRUE(tight.active());
    std::vector<int> filler;
    for (int fd = dup(0); fd >= 0; fd = dup(0)) filler.push_back(fd);
    ASSERT_EQ(errno, EMFILE);
    for (const int given : {0, 1, 3}) {
        SCOPED_TRACE(given);
        for (int n = 0; n < given; ++n) {
            close(filler.back());
            filler.pop_back();
        }
        EXPECT_EQ(FreeDescriptors(), given);
        for (int fd = dup(0); fd >= 0; fd = dup(0)) filler.push_back(fd);
    }
    for (const int fd : filler) close(fd);
}

// Without /proc the process cannot tell, and says there is room: a machine without it must not
// stop taking hand-overs. Tried in a mount namespace of a child, where /proc is covered.
TEST(OpenDescriptors, FreeDescriptorsCannotTellWithoutProc) {
    if (geteuid() != 0) GTEST_SKIP() << "covering /proc in a namespace of its own needs root";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            _exit(2);
        _exit(FreeDescriptors() == INT_MAX ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "/proc could not be covered in a mount namespace";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
