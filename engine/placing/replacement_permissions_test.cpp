// The permissions, owner and group the new file takes, and what is recorded where it cannot have
// what is due.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine_result.h"
#include "engine/placing/permission_shortfalls.h"
#include "engine/placing/replacement_file.h"
#include "engine/placing/replacement_file_test_support.h"
#include "tests/support/file_acls.h"
#include "tests/support/fuse_view.h"
#include "tests/support/hostile_files.h"

namespace fs = std::filesystem;

namespace {

// Another member of a shared folder's group who opens the new file while it is written would keep
// that descriptor once it is in place, whatever permissions it then takes: reading a layout kept
// private, or writing into the user's file. The new file is its owner's alone until it is
// complete, and only then takes the target's permissions, or a new file's (the umask's here),
// also on a share that makes no nameless files (a FUSE view).
TEST_F(ReplacementFileTest, TheNewFileIsTheOwnersAloneUntilComplete) {
    const struct {
        const char* name;
        mode_t umask;
        int older;  // the target's permissions; -1: no target
        mode_t placed;
    } cases[] = {
        {"a private layout", 002, 0600, 0600},
        {"a group's layout", 022, 0664, 0664},
        {"a new file, group umask", 002, -1, 0664},
        {"a new file, private umask", 077, -1, 0600},
    };
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    }
    FuseView view(dir);
    std::vector<std::string> folders = {dir};
    if (view.mounted()) folders.push_back(view.path() + "/");
    for (const std::string& folder : folders) {
        for (const auto& c : cases) {
            SCOPED_TRACE(folder + ": " + c.name);
            const std::string path = folder + "layout.tvl";
            fs::remove(path);
            if (c.older >= 0) {
                Put(path, "older");
                ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.older)), 0);
            }
            ReplacementFile file;
            ASSERT_EQ(CreateUnder(c.umask, file, path), Ok);
            ASSERT_TRUE(file.Write("newer"));
            struct stat info {};
            ASSERT_EQ(::stat(file.TemporaryPath().c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << (info.st_mode & 07777);
            if (root && folder == dir) {
                // As another user would try it.
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    const uid_t other = OtherUserId();
                    if (::setresgid(other, other, other) != 0 ||
                        ::setresuid(other, other, other) != 0)
                        ::_exit(100);
                    const int fd = ::open(file.TemporaryPath().c_str(), O_RDONLY | O_NOFOLLOW);
                    ::_exit(fd < 0 && errno == EACCES ? 0 : 1);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    << "another user opened the new file";
            }
            ASSERT_TRUE(file.Commit());
            ASSERT_EQ(::stat(path.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, c.placed) << std::oct << (info.st_mode & 07777);
            EXPECT_EQ(Read(path), "newer");
        }
    }
}

// Another user watches a shared folder (a sticky one, or a group's) for the new file, puts a file
// of their own that anyone may write under the target's name while it is written, opens the new
// file once it is complete, and removes their file again before it is placed. The new file takes
// nothing of theirs, neither its permissions nor (for root) its owner, and is no one's but its
// owner's until it is placed: it gets what a new file of the folder gets.
TEST_F(ReplacementFileTest, AnotherUsersFileUnderTheNameGivesTheNewFileNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user takes root";
    ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
    const std::string path = dir + "frame07.png";
    const struct {
        const char* name;
        bool render;         // over the name free when asked, else a save over whatever is there
        bool theirsRemoved;  // before the new file is placed
    } cases[] = {
        {"a render, their file gone again", true, true},
        {"a save, their file still there", false, false},
    };
    const mode_t previous = ::umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        ReplacementFile file;
        ASSERT_EQ(file.Create(path), Ok);
        ASSERT_TRUE(file.Write("rendered"));
        ASSERT_TRUE(MakeOtherUsersFile(path, 0666));
        ASSERT_TRUE(file.Complete());
        EXPECT_EQ(OpenAsOtherUser(file.TemporaryPath(), O_RDWR), EACCES);
        if (c.theirsRemoved) fs::remove(path);
        if (c.render) {
            EXPECT_EQ(file.CommitOver(AgreedTarget()), ReplacementFile::Placement::Placed);
        } else {
            EXPECT_TRUE(file.Commit());
        }
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0644u) << std::oct << (info.st_mode & 07777);
        EXPECT_EQ(info.st_uid, 0u);
        EXPECT_EQ(OpenAsOtherUser(path, O_RDWR), EACCES);
        EXPECT_EQ(Read(path), "rendered");
    }
    ::umask(previous);
}

// A file whose owner changes its permissions while a save over it is written (here, lets everyone
// read it) is still the file there when the save began: the new file takes its permissions as they
// are then, and nothing is said of a file removed meanwhile.
TEST_F(ReplacementFileTest, PermissionsChangedDuringASaveAreThoseTaken) {
    const std::string path = dir + "layout.tvl";
    Put(path, "older");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ClearPermissionShortfalls();
    ReplacementFile file;
    ASSERT_EQ(file.Create(path), Ok);
    ASSERT_TRUE(file.Write("saved"));
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(file.Commit());
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u) << std::oct << (info.st_mode & 07777);
    EXPECT_TRUE(PermissionShortfalls().empty());
    EXPECT_EQ(Read(path), "saved");
}

// A new name gets exactly what any other new file of its folder gets, under the umask and the
// folder's default ACL, also where the file system makes no nameless files (a FUSE share).
TEST_F(ReplacementFileTest, ANewNameGetsWhatAnyNewFileOfItsFolderGets) {
    if (!SetAcl(dir, "u::rwx") || AclText(dir).empty()) GTEST_SKIP() << NoAclReason;
    int made = 0;
    for (const char* folderAcl : {"", "g::r,o::-", "u:nobody:rwx,m::r"}) {
        const std::string real = dir + "folder" + std::to_string(++made);
        ASSERT_TRUE(fs::create_directory(real));
        if (*folderAcl != '\0') {
            ASSERT_TRUE(SetAcl(real, folderAcl, true));
        }
        FuseView view(real);
        std::vector<std::string> folders = {real + "/"};
        if (view.mounted()) folders.push_back(view.path() + "/");
        for (const std::string& folder : folders) {
            for (const mode_t mask : {077, 002}) {
                SCOPED_TRACE(folder + " " + folderAcl + " umask " + std::to_string(mask));
                fs::remove(folder + "other");
                fs::remove(folder + "new.png");
                const mode_t previous = ::umask(mask);
                Put(folder + "other", "");
                ReplacementFile file;
                const bool placed =
                    file.Create(folder + "new.png") == Ok && file.Write("new") && file.Commit();
                ::umask(previous);
                ASSERT_TRUE(placed);
                struct stat other {};
                struct stat placedInfo {};
                ASSERT_EQ(::stat((folder + "other").c_str(), &other), 0);
                ASSERT_EQ(::stat((folder + "new.png").c_str(), &placedInfo), 0);
                EXPECT_EQ(placedInfo.st_mode & 07777, other.st_mode & 07777)
                    << std::oct << (placedInfo.st_mode & 07777);
                EXPECT_EQ(AclText(folder + "new.png"), AclText(folder + "other"));
            }
        }
    }
}

namespace removed {
void Target(const std::string& target) {
    fs::remove(target);
}
}  // namespace removed

// A file under the name gives its permissions only where no one but the user, root or the owner
// of a folder no one else may write in could have put it there, and only while it is there.
// Another user's file that anyone may write, there as a save began (put there the moment it began,
// by someone watching the folder) or when a render asked, gives nothing: the new file gets a new
// file's permissions (the umask's here) and stays the user's. The user's private file, removed
// by someone else before the new file takes its place, can no longer tell its permissions: the
// new file is its owner's alone, and that is recorded to be told. Root replacing a file of a user
// in that user's own folder still gives the new file to them.
TEST_F(ReplacementFileTest, OnlyAFileTheUserCouldHaveChosenGivesItsPermissions) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user takes root";
    const uid_t other = OtherUserId();
    const struct {
        const char* name;
        bool theirFolder;  // else a shared one (1777)
        bool theirFile;    // else the user's own
        mode_t older;
        bool removedBeforePlacing;
        bool render;
        mode_t placed;
        bool theirsPlaced;
        bool shortfall;
    } cases[] = {
        {"their file in a shared folder, a save", false, true, 0666, false, false, 0644, false,
         false},
        {"their file in a shared folder, a render", false, true, 0666, false, true, 0644, false,
         false},
        {"the user's private file removed, a save", false, false, 0600, true, false, 0600, false,
         true},
        {"the user's private file removed, a render", false, false, 0600, true, true, 0600, false,
         true},
        {"their file in their own folder, a render", true, true, 0640, false, true, 0640, true,
         false},
    };
    const mode_t previous = ::umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir + "folder/";
        fs::remove_all(folder);
        ASSERT_TRUE(fs::create_directory(folder));
        ASSERT_EQ(::chmod(folder.c_str(), c.theirFolder ? 0755 : 01777), 0);
        if (c.theirFolder) {
            ASSERT_EQ(::chown(folder.c_str(), other, other), 0);
        }
        const std::string path = folder + "frame07.png";
        if (c.theirFile) {
            ASSERT_TRUE(MakeOtherUsersFile(path, c.older));
        } else {
            Put(path, "older");
            ASSERT_EQ(::chmod(path.c_str(), c.older), 0);
        }
        const AgreedTarget agreed = ReadRegularFileIdentity(path);
        ClearPermissionShortfalls();
        ReplacementFile file;
        ASSERT_EQ(file.Create(path), Ok);
        ASSERT_TRUE(file.Write("rendered"));
        SetCompletionCallForTests(c.removedBeforePlacing ? removed::Target : nullptr);
        const bool placed = PlaceAs(c.render, file, agreed);
        SetCompletionCallForTests(nullptr);
        ASSERT_TRUE(placed);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.placed) << std::oct << (info.st_mode & 07777);
        EXPECT_EQ(info.st_uid, c.theirsPlaced ? other : 0u);
        EXPECT_EQ(PermissionShortfalls().size(), c.shortfall ? 1u : 0u);
        EXPECT_EQ(Read(path), "rendered");
    }
    ::umask(previous);
}

// Runs the work in a child process as a plain user (`user`, in its group of the same number,
// and in `groups` besides): what the work says, or "failed: ..." where the child could not
// become the user or ended badly.
std::string SaidAsUser(uid_t user, const std::vector<gid_t>& groups,
                       const std::function<std::string()>& work) {
    int ends[2];
    if (::pipe(ends) != 0) return "failed: no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "failed: no child";
    if (child == 0) {
        ::close(ends[0]);
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(user, user, user) != 0 ||
            ::setresuid(user, user, user) != 0)
            ::_exit(100);
        const std::string said = work();
        const bool written =
            ::write(ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        ::_exit(written ? 0 : 101);
    }
    ::close(ends[1]);
    std::string said;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, static_cast<size_t>(got));
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "failed: status " + std::to_string(status) + ", " + said;
    return said;
}

// A plain user's file in a group they do not belong to (one they have left): the new file cannot
// have that group, and loses that group's own rights (the user's group, which it is in then,
// keeps only what everyone has), while a user its ACL names keeps theirs, within the same mask.
// That is recorded with the group, and the rights as read back, only where it changes what
// anyone may do: a group whose rights were everyone's anyway is not missed, as with thousands of
// older stills of root's group that anyone may read.
TEST_F(ReplacementFileTest, AGroupTheUserMayNotGiveTakesOnlyItsOwnRights) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as a plain user takes root";
    if (!SetAcl(dir, "u::rwx") || AclText(dir).empty()) GTEST_SKIP() << NoAclReason;
    const uid_t user = OtherUserId();
    const std::string owner = std::to_string(user) + ":" + std::to_string(user);
    const std::string lost = Reasons({ShortfallReason::GroupNotMember}) + " group 0 owner 0 | ";
    ASSERT_EQ(::chown(dir.c_str(), user, user), 0);
    const std::string path = dir + "out.gif";
    const struct {
        const char* name;
        mode_t older;
        const char* acl;  // null: none
        mode_t placed;
        std::string told;
    } cases[] = {
        {"a reader named by its ACL", 0640, "u:1:r,g::r,m::r", 0640,
         lost + owner + " 600 user 1=4;"},
        {"no ACL", 0640, nullptr, 0600, lost + owner + " 600;"},
        {"a group that could write", 0664, nullptr, 0644, lost + owner + " 644;"},
        {"a group with everyone's rights", 0644, nullptr, 0644, ""},
    };
    for (const auto& c : cases) {
        for (const bool render : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (render ? ", render" : ", save"));
            fs::remove(path);
            Put(path, "older");
            ASSERT_EQ(::chown(path.c_str(), user, 0), 0);
            ASSERT_EQ(::chmod(path.c_str(), c.older), 0);
            // Exactly as before, but for the group's own rights.
            std::string expected;
            if (c.acl != nullptr) {
                ASSERT_TRUE(SetAcl(path, c.acl));
                expected = AclText(path);
                const size_t group = expected.find("group::r--");
                ASSERT_NE(group, std::string::npos) << expected;
                expected.replace(group, 10, "group::---");
            }
            const std::string told = SaidAsUser(user, {}, [&] {
                return WrittenAs(render, path, "newer") ? Described(PermissionShortfalls())
                                                        : "not placed";
            });
            EXPECT_EQ(told, c.told);
            struct stat info {};
            ASSERT_EQ(::stat(path.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, c.placed) << std::oct << (info.st_mode & 07777);
            EXPECT_EQ(info.st_gid, user);
            if (c.acl != nullptr) {
                EXPECT_EQ(AclText(path), expected);
            }
            EXPECT_EQ(Read(path), "newer");
        }
    }
}

// Root's save over a user's file through a share (here one that would refuse chown anyway) leaves
// the new file root's: its server would give the owner by the file's name, so it is not asked, and
// the save records that the file has only what it was made with, and the owner it has.
TEST_F(ReplacementFileTest, AnOwnerTheShareRefusesIsRecorded) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file away takes root";
    FuseView view(dir, {"--chown-deny"});
    if (!view.mounted()) GTEST_SKIP() << view.reason();
    const uid_t user = OtherUserId();
    Put(dir + "layout.tvl", "older");
    ASSERT_EQ(::chown((dir + "layout.tvl").c_str(), user, 0), 0);
    ASSERT_EQ(::chmod((dir + "layout.tvl").c_str(), 0644), 0);
    ClearPermissionShortfalls();
    ReplacementFile file;
    ASSERT_EQ(file.Create(view.path() + "/layout.tvl"), Ok);
    ASSERT_TRUE(file.Write("saved"));
    ASSERT_TRUE(file.Commit());
    struct stat info {};
    ASSERT_EQ(::stat((dir + "layout.tvl").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(Described(PermissionShortfalls()),
              Reasons({ShortfallReason::NotGivenByName}) + " group 0 owner 0 | 0:0 644;");
}

// A user saves over their own file of another group of theirs (0660 user:private) through a share
// that will not give a file a group: one that refuses to change a file's group, and one that
// ignores it (answers that it did, and changed nothing). Either way the new file stays in the
// user's own group, and that group is not handed the private group's rights: no other member of the
// user's group may read or change it. The group it could not have is recorded.
TEST_F(ReplacementFileTest, AGroupTheShareWillNotGiveHandsItsRightsToNoOtherGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as a plain user takes root";
    const uid_t user = OtherUserId();
    constexpr gid_t Private = 4242;
    ASSERT_EQ(::chown(dir.c_str(), user, user), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0750), 0);
    for (const char* share : {"--chgrp-deny", "--chgrp-ignore"}) {
        SCOPED_TRACE(share);
        Put(dir + "layout.tvl", "older");
        ASSERT_EQ(::chown((dir + "layout.tvl").c_str(), user, Private), 0);
        ASSERT_EQ(::chmod((dir + "layout.tvl").c_str(), 0660), 0);
        FuseView view(dir, {share});
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        const std::string path = view.path() + "/layout.tvl";
        const std::string told = SaidAsUser(user, {Private}, [&] {
            ClearPermissionShortfalls();
            ReplacementFile file;
            const bool placed = file.Create(path) == Ok && file.Write("saved") && file.Commit();
            return placed ? Described(PermissionShortfalls()) : "not placed";
        });
        const std::string owner = std::to_string(user) + ":" + std::to_string(user);
        EXPECT_EQ(told, Reasons({ShortfallReason::GroupRefused}) + " group " +
                            std::to_string(Private) + " owner 0 | " + owner + " 600;");
        struct stat info {};
        ASSERT_EQ(::stat((dir + "layout.tvl").c_str(), &info), 0);
        EXPECT_EQ(info.st_gid, user);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << std::oct << (info.st_mode & 07777);
        EXPECT_EQ(Read(dir + "layout.tvl"), "saved");
    }
}

}  // namespace
