// The ACL of the file replaced, kept whole by the new one, or what a share that refuses it lets in.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/placing/permission_shortfalls.h"
#include "engine/placing/replacement_file.h"
#include "engine/placing/replacement_file_test_support.h"
#include "tests/support/fault_folders.h"
#include "tests/support/file_acls.h"
#include "tests/support/fuse_view.h"

namespace fs = std::filesystem;

namespace {

// A file one named user may read (or write) and its group may not keeps exactly that ACL once a
// save or render replaces it, as getfacl reads it: neither is the ACL dropped nor its mask taken
// for the group's rights. A file without an ACL gets none from its folder's default ACL, which a
// new name gets as any new file of the folder does.
TEST_F(ReplacementFileTest, AReplacedFileKeepsItsWholeAclAndNothingMore) {
    if (!SetAcl(dir, "u::rwx") || AclText(dir).empty()) GTEST_SKIP() << NoAclReason;
    const std::string path = dir + "movie.avi";
    const struct {
        const char* name;
        const char* fileAcl;    // null: no older file; "": one without an ACL
        const char* folderAcl;  // the folder's default ACL, if any
    } cases[] = {
        {"a reader named", "u:nobody:r,g::-,m::r", nullptr},
        {"a writer named", "u:nobody:rw,g::-,m::rw", nullptr},
        {"none, under a default ACL", "", "u:nobody:rwx"},
        {"a new name, under a default ACL", nullptr, "u:nobody:rwx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir + "folder");
        fs::create_directory(dir + "folder");
        const std::string target = dir + "folder/movie.avi";
        if (c.folderAcl != nullptr) {
            ASSERT_TRUE(SetAcl(dir + "folder", c.folderAcl, true));
        }
        std::string expected;
        if (c.fileAcl != nullptr) {
            Put(target, "older");
            ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
            if (*c.fileAcl != '\0') {
                ASSERT_TRUE(SetAcl(target, c.fileAcl));
            }
            expected = AclText(target);
        } else {
            // What any new file of the folder gets.
            Put(dir + "folder/probe", "");
            expected = AclText(dir + "folder/probe");
            fs::remove(dir + "folder/probe");
        }
        for (const bool render : {false, true}) {
            ASSERT_TRUE(WrittenAs(render, target, "newer"));
            EXPECT_EQ(AclText(target), expected) << (render ? "render" : "save");
            EXPECT_EQ(Read(target), "newer");
        }
    }
}

// A file that hundreds of users may read keeps every one of them once a save or render replaces
// it: its ACL, larger than 4 KiB as the system stores it, is read whole (on a tmpfs, which has
// room for it; ext4 keeps no ACL that large), and nothing is missed.
TEST_F(ReplacementFileTest, AnAclOfHundredsOfReadersIsKeptWhole) {
    FaultFolder folder(1 << 20);
    if (!folder.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here for an ACL over 4 KiB";
    const std::string path = folder.file("movie.avi");
    Put(path, "older");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::string entries = "g::-,m::r";
    for (int reader = 0; reader < 600; ++reader)
        entries += ",u:" + std::to_string(20000 + reader) + ":r";
    if (!SetAcl(path, entries)) GTEST_SKIP() << "this tmpfs keeps no ACLs";
    const std::string acl = AclText(path);
    ASSERT_EQ(std::count(acl.begin(), acl.end(), '\n'), 600 + 5) << acl;
    for (const bool render : {false, true}) {
        SCOPED_TRACE(render ? "render" : "save");
        ASSERT_TRUE(WrittenAs(render, path, "newer"));
        EXPECT_EQ(AclText(path), acl);
        EXPECT_EQ(Read(path), "newer");
        EXPECT_TRUE(PermissionShortfalls().empty());
    }
}

// A share (a file system that a program serves, where no ACL is given, as its server would give it
// by the file's name) loses the users and groups the replaced file's ACL named, and the file lets
// in none of them whom the ACL kept out: where it kept out a user (who may be in the group) or a
// group whom the group's or everyone's rights let in, those rights go too. On a share that also
// shows every file with rights it was not given, as a FAT volume gives every file its own, the file
// lets in whom the ACL kept out all the same, and that is told besides; an ACL that only named a
// reader lets in no one new there. The file's ACL is read through the share, as a FAT volume's
// driver shows none.
TEST_F(ReplacementFileTest, AnAclTheShareRefusesLetsInNoOneItKeptOutOrIsTold) {
    if (!SetAcl(dir, "u::rwx") || AclText(dir).empty()) GTEST_SKIP() << NoAclReason;
    const std::string real = dir + "out.gif";
    const struct {
        const char* name;
        mode_t older;
        const char* acl;
        mode_t placed;  // as the share that keeps the bits asked for shows it
        bool letIn;     // by a share that shows everyone's read right on every file
    } cases[] = {
        {"a reader named", 0640, "u:4000123:r,g::r,m::r", 0640, false},
        {"a writer named, within the mask", 0640, "u:4000123:rw,g::r,m::r", 0640, false},
        {"a user kept out", 0644, "u:4000123:-,g::r,m::r", 0600, true},
        {"a user kept from writing", 0664, "u:4000123:r,g::rw,m::rw", 0644, false},
        {"a group kept out", 0644, "g:4000200:-,g::r,m::r", 0640, true},
    };
    for (const bool decided : {false, true}) {
        std::vector<std::string> share = {"--xattr-ro"};
        if (decided) share.push_back("--perms=a+r");
        FuseView view(dir, share);
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        const std::string path = view.path() + "/out.gif";
        for (const auto& c : cases) {
            for (const bool render : {false, true}) {
                SCOPED_TRACE(std::string(c.name) +
                             (decided ? ", everyone's read right shown" : "") +
                             (render ? ", render" : ", save"));
                fs::remove(real);
                Put(real, "older");
                ASSERT_EQ(::chmod(real.c_str(), c.older), 0);
                ASSERT_TRUE(SetAcl(real, c.acl));
                ASSERT_TRUE(WrittenAs(render, path, "newer"));
                EXPECT_EQ(Read(real), "newer");
                struct stat info {};
                ASSERT_EQ(::stat(path.c_str(), &info), 0);
                const mode_t shown = decided ? c.placed | 0444 : c.placed;
                EXPECT_EQ(info.st_mode & 07777, shown) << std::oct << (info.st_mode & 07777);
                EXPECT_EQ(AclText(real).find("mask"), std::string::npos) << AclText(real);
                const std::vector<PermissionShortfall> shortfalls = PermissionShortfalls();
                ASSERT_EQ(shortfalls.size(), 1u);
                EXPECT_EQ(shortfalls[0].path, path);
                EXPECT_EQ(std::to_string(shortfalls[0].lacking.reasons),
                          decided && c.letIn ? Reasons({ShortfallReason::NotGivenByName,
                                                        ShortfallReason::FixedByFileSystem})
                                             : Reasons({ShortfallReason::NotGivenByName}));
            }
        }
    }
}

}  // namespace
