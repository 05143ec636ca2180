// On a share that refuses chmod, the copy of the new file made with the permissions due.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine_result.h"
#include "engine/placing/permission_shortfalls.h"
#include "engine/placing/replacement_file.h"
#include "engine/placing/replacement_file_test_support.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/fuse_view.h"
#include "tests/support/hostile_files.h"
#include "tests/support/made_names.h"

namespace fs = std::filesystem;

namespace {

// On a share that refuses chmod, or ignores it, a save or render still ends with the permissions
// due: those of the file it replaces, or a new file's (the umask's here), by a copy made with
// them. Where even a new file cannot have them (the share makes every new file private), the file
// is placed as it is, its bytes written once, as a copy would have no more, and the shortfall is
// recorded with the file and what it has.
TEST_F(ReplacementFileTest, OnAShareThatRefusesChmodTheFileStillGetsItsDuePermissions) {
    const struct {
        const char* name;
        std::vector<std::string> share;
        int older;  // the replaced file's permissions; -1: a new name
        mode_t umask;
        mode_t placed;
        bool shortfall;
        size_t written;  // how many files the bytes were written to
    } cases[] = {
        {"refused, over a group's file", {"--chmod-deny"}, 0644, 077, 0644, false, 2},
        {"refused, a new name", {"--chmod-deny"}, -1, 022, 0644, false, 2},
        {"ignored, over a group's file", {"--chmod-ignore"}, 0644, 077, 0644, false, 2},
        {"ignored, a new name", {"--chmod-ignore"}, -1, 022, 0644, false, 2},
        {"refused, new files made private",
         {"--chmod-deny", "--create-with-perms=go-rwx"},
         0644,
         022,
         0600,
         true,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FuseView view(dir, c.share);
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        const std::string path = view.path() + "/layout.tvl";
        fs::remove(dir + "layout.tvl");
        if (c.older >= 0) {
            Put(dir + "layout.tvl", "older");
            ASSERT_EQ(::chmod((dir + "layout.tvl").c_str(), static_cast<mode_t>(c.older)), 0);
        }
        NamesMadeIn made(dir);
        ASSERT_TRUE(made.watching());
        ClearPermissionShortfalls();
        ReplacementFile file;
        ASSERT_EQ(CreateUnder(c.umask, file, path), Ok);
        ASSERT_TRUE(file.Write("saved"));
        ASSERT_TRUE(file.Commit());
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.placed) << std::oct << (info.st_mode & 07777);
        EXPECT_EQ(Read(path), "saved");
        EXPECT_EQ(Names(), std::vector<std::string>{"layout.tvl"});
        EXPECT_EQ(made.written().size(), c.written) << ::testing::PrintToString(made.written());
        const std::vector<PermissionShortfall> shortfalls = PermissionShortfalls();
        ASSERT_EQ(shortfalls.size(), c.shortfall ? 1u : 0u);
        if (c.shortfall) {
            EXPECT_EQ(shortfalls[0].path, path);
            EXPECT_EQ(shortfalls[0].mode, c.placed);
        }
    }
}

// On a share that refuses chmod, with no room left for the thread that makes the copy with the
// due permissions (memory runs short), the save still ends: the file is placed as it is and the
// shortfall recorded.
TEST_F(ReplacementFileTest, WithoutRoomForAThreadTheShortfallIsRecorded) {
    FuseView view(dir, {"--chmod-deny"});
    if (!view.mounted()) GTEST_SKIP() << view.reason();
    const std::string path = view.path() + "/layout.tvl";
    Put(dir + "layout.tvl", "older");
    ASSERT_EQ(::chmod((dir + "layout.tvl").c_str(), 0644), 0);
    ClearPermissionShortfalls();
    ReplacementFile file;
    ASSERT_EQ(CreateUnder(077, file, path), Ok);
    ASSERT_TRUE(file.Write("saved"));
    // New threads' stacks larger than any the C library keeps for reuse, so that a new thread
    // needs room whatever ran before.
    pthread_attr_t saved;
    ASSERT_EQ(::pthread_getattr_default_np(&saved), 0);
    pthread_attr_t large;
    ASSERT_EQ(::pthread_getattr_default_np(&large), 0);
    ASSERT_EQ(::pthread_attr_setstacksize(&large, size_t{256} << 20), 0);
    ASSERT_EQ(::pthread_setattr_default_np(&large), 0);
    bool placed = false;
    {
        const AddressSpaceLimit limit(int64_t{4} << 20);
        placed = file.Commit();
    }
    ::pthread_setattr_default_np(&saved);
    ::pthread_attr_destroy(&large);
    ::pthread_attr_destroy(&saved);
    EXPECT_TRUE(placed);
    EXPECT_EQ(Read(path), "saved");
    ASSERT_EQ(PermissionShortfalls().size(), 1u);
    EXPECT_EQ(PermissionShortfalls()[0].path, path);
}

namespace copy {
// The ends of the pipes between the saving child and the test: the copy's path one way, the
// answer back the other.
int g_told = -1;
int g_answered = -1;
void Made(const std::string& path) {
    const std::string line = path + "\n";
    if (::write(g_told, line.data(), line.size()) < 0) return;
    char answer = 0;
    (void)::read(g_answered, &answer, 1);
}
}  // namespace copy

// A user saves over their own file of a group of theirs other than their own group (0664
// user:private) on a share that refuses chmod, where the copy with the due permissions is made.
// While the copy is there and filled, another member of the user's own group cannot open it
// (it is made in the user's group without the group's bits; the share's server would give it the
// file's group by its name, so it is not asked to); the file is placed with all it could be made
// with, and what it lacks is recorded.
TEST_F(ReplacementFileTest, TheCopyIsNoOtherGroupsWhileItIsFilled) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as plain users takes root";
    const uid_t user = OtherUserId();
    constexpr gid_t Private = 4242;
    constexpr uid_t Member = 4243;
    ASSERT_EQ(::chown(dir.c_str(), user, user), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0750), 0);
    Put(dir + "layout.tvl", "older");
    ASSERT_EQ(::chown((dir + "layout.tvl").c_str(), user, Private), 0);
    ASSERT_EQ(::chmod((dir + "layout.tvl").c_str(), 0664), 0);
    FuseView view(dir, {"--chmod-deny"});
    if (!view.mounted()) GTEST_SKIP() << view.reason();
    int told[2];
    int answered[2];
    ASSERT_EQ(::pipe(told), 0);
    ASSERT_EQ(::pipe(answered), 0);
    copy::g_told = told[1];
    copy::g_answered = answered[0];
    const std::string path = view.path() + "/layout.tvl";
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const gid_t groups[] = {Private};
        if (::setgroups(1, groups) != 0 || ::setresgid(user, user, user) != 0 ||
            ::setresuid(user, user, user) != 0)
            ::_exit(100);
        SetCopyCallForTests(copy::Made);
        ClearPermissionShortfalls();
        ReplacementFile file;
        const bool placed = file.Create(path) == Ok && file.Write("saved") && file.Commit();
        ::_exit(placed && PermissionShortfalls().size() == 1 ? 0 : 1);
    }
    ::close(told[1]);
    ::close(answered[0]);
    std::string copyPath;
    char c = 0;
    while (::read(told[0], &c, 1) == 1 && c != '\n') copyPath += c;
    ASSERT_FALSE(copyPath.empty()) << "no copy was made";
    // As the other member of the user's group, while the save waits.
    const pid_t member = ::fork();
    ASSERT_GE(member, 0);
    if (member == 0) {
        const gid_t groups[] = {user};
        if (::setgroups(1, groups) != 0 || ::setresgid(Member, Member, Member) != 0 ||
            ::setresuid(Member, Member, Member) != 0)
            ::_exit(100);
        const int fd = ::open(copyPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        ::_exit(fd < 0 && errno == EACCES ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(member, &status, 0), member);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the member opened the copy";
    ASSERT_EQ(::write(answered[1], "", 1), 1);
    ::close(answered[1]);
    ::close(told[0]);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    struct stat info {};
    ASSERT_EQ(::stat((dir + "layout.tvl").c_str(), &info), 0);
    EXPECT_EQ(info.st_gid, user);
    EXPECT_EQ(info.st_mode & 07777, 0604u) << std::oct << (info.st_mode & 07777);
    EXPECT_EQ(Read(dir + "layout.tvl"), "saved");
    EXPECT_EQ(Names(), std::vector<std::string>{"layout.tvl"});
}

}  // namespace

// A save through a view of a disk with no room for a second copy of the file: the file is placed
// with the bits it was made with, and what it lacks is told as a copy that could not be made, with
// the system's reason, not as bits the file system refused.
TEST_F(ReplacementFileTest, ACopyTheDiskHasNoRoomForIsToldAsSuch) {
    if (::geteuid() != 0) GTEST_SKIP() << "a small disk of its own takes root";
    const std::string disk = dir + "disk";
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k,mode=755"), 0)
        << std::strerror(errno);
    [&] {
        FuseView view(disk);
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        Put(disk + "/movie.gif", "older");
        ASSERT_EQ(::chmod((disk + "/movie.gif").c_str(), 0644), 0);
        ClearPermissionShortfalls();
        ReplacementFile file;
        ASSERT_EQ(file.Create(view.path() + "/movie.gif"), Ok);
        // More than half the disk: the copy does not fit beside it.
        ASSERT_TRUE(file.Write(std::string(150 * 1024, 'x')));
        EXPECT_TRUE(file.Commit());
        const std::vector<PermissionShortfall> shortfalls = PermissionShortfalls();
        ASSERT_EQ(shortfalls.size(), 1u);
        EXPECT_EQ(std::to_string(shortfalls[0].lacking.reasons),
                  Reasons({ShortfallReason::CopyFailed}));
        EXPECT_EQ(shortfalls[0].lacking.copyError, ENOSPC);
    }();
    EXPECT_EQ(::umount2(disk.c_str(), MNT_DETACH), 0);
}
