#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/placing/replacement_file.h"
#include "engine/placing/write_plan.h"
#include "tests/support/file_acls.h"
#include "tests/support/fuse_view.h"

// A user makes a group's folder (writable by the group) theirs through a view, as users mount one
// to "make it mine": `bindfs -u USER -g USER -p 0644,a+X back view`, with the kernel's cache of its
// answers. Through the view the folder looks the user's alone, while behind it a member of the
// group may rename anything there. At each moment of a save or render, the new file's hidden name
// behind the view is given a hard link to another file of the folder, or a symbolic link to a file
// of the user's elsewhere: the view's server carries out any call on the file by that name, so
// the program must make none that changes a file.

namespace fs = std::filesystem;

namespace {

constexpr gid_t Group = 4300;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// What the test looks at of the file a link leads to.
struct Look {
    mode_t mode = 0;
    std::string bytes;
    std::string acl;
    std::string attributes;
    bool operator==(const Look&) const = default;
};

Look LookAt(const std::string& path) {
    struct stat info {};
    Look look;
    if (::stat(path.c_str(), &info) == 0) look.mode = info.st_mode & 07777;
    look.bytes = Read(path);
    look.acl = AclText(path);
    look.attributes = AttributeText(path);
    return look;
}

// The hook's call: the folder behind the view, the view, and what to put under the new file's
// hidden name there.
std::string g_back;
std::string g_view;
std::string g_leadsTo;
bool g_hardLink = false;

// The new file's hidden name behind the view: the one temporary file of the target there.
std::string HiddenFileOf(const std::string& target) {
    const std::string name = fs::path(target).filename().string();
    for (const auto& entry : fs::directory_iterator(g_back)) {
        const std::string found = entry.path().filename().string();
        if (found.find("." + name + ".") != std::string::npos && found.ends_with(".tmp"))
            return entry.path().string();
    }
    return std::string();
}

void SwapInALink(const std::string& target) {
    const std::string hidden = HiddenFileOf(target);
    ASSERT_FALSE(hidden.empty()) << "no hidden file of " << target;
    ASSERT_EQ(::rename(hidden.c_str(), (hidden + ".away").c_str()), 0);
    if (g_hardLink) {
        ASSERT_EQ(::link(g_leadsTo.c_str(), hidden.c_str()), 0);
    } else {
        ASSERT_EQ(::symlink(g_leadsTo.c_str(), hidden.c_str()), 0);
    }
}

struct Moment {
    const char* name;
    void (*set)(CompletionCall);
    // What the failure says: the link was found under the hidden name, and left there; or it
    // took the target's name as the rename moved it there.
    int error;
    // Whether the failure is met once the rename has given the name to what was there.
    bool named;
};

const Moment Moments[] = {
    {"as the new file is complete", SetCompletionCallForTests, NewFileSwappedError, false},
    {"as it is read back by its hidden name", SetHoldingCallForTests, NewFileSwappedError, false},
    {"just before it takes its name", SetPlacingCallForTests, PlacedFileSwappedError, true},
};

class ViewShownAsOwnTest : public ::testing::Test {
protected:
    void SetUp() override {
        // As a desktop's programs run: what they make, the group may read.
        m_umask = ::umask(022);
        char pattern[] = "/tmp/tavrolin_shown_as_own_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base = pattern;
        back = base + "/back/";
        home = base + "/home/";
        ASSERT_EQ(::mkdir(back.c_str(), 0775), 0);
        ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
        // A group's folder, root's, that its members may write in; as a plain user, the user's own
        // that the user's group may write in, which a view shows the same way.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(back.c_str(), 0, Group), 0);
        }
        ASSERT_EQ(::chmod(back.c_str(), 0775), 0);
        shared = back + "shared.txt";
        privateNotes = home + "private-notes.txt";
        g_back = back;
    }
    void TearDown() override {
        ::umask(m_umask);
        for (const Moment& moment : Moments) moment.set(nullptr);
        std::error_code ignored;
        if (!base.empty()) fs::remove_all(base, ignored);
    }

    // The older file the render or save replaces, with an ACL and a user attribute where the file
    // system takes them, which a call by name would give to whatever has the new file's name.
    // The files a link may lead to are put anew each time, so that each case starts from them as
    // they were.
    void PutFiles() {
        const std::string older = back + "movie.gif";
        for (const std::string& file : {older, shared, privateNotes}) fs::remove(file);
        Put(older, "older");
        ASSERT_EQ(::chmod(older.c_str(), 0664), 0);
        (void)SetAcl(older, "u:4000123:rw");
        (void)SetAttribute(older, "user.xdg.tags", "holiday");
        Put(shared, "shared with the group");
        ASSERT_EQ(::chmod(shared.c_str(), 0660), 0);
        Put(privateNotes, "private");
        ASSERT_EQ(::chmod(privateNotes.c_str(), 0600), 0);
    }

    std::string base;
    std::string back;
    std::string home;
    std::string shared;
    std::string privateNotes;
    mode_t m_umask = 022;
};

TEST_F(ViewShownAsOwnTest, ALinkInPlaceOfTheNewFileNeverChangesTheFileItLeadsTo) {
    const std::string user = std::to_string(::geteuid());
    const std::string group = std::to_string(::getegid());
    FuseView view(back, {"-u", user, "-g", group, "-p", "0644,a+X"},
                  FuseView::KernelCache::AsUsersMount);
    if (!view.mounted()) GTEST_SKIP() << view.reason();
    struct stat shown {};
    ASSERT_EQ(::stat(view.path().c_str(), &shown), 0);
    ASSERT_EQ(shown.st_mode & 07777, 0755u) << "the view does not show the folder as the user's";
    const std::string target = view.path() + "/movie.gif";
    for (const Moment& moment : Moments) {
        for (const bool hardLink : {true, false}) {
            for (const bool render : {true, false}) {
                SCOPED_TRACE(std::string(moment.name) +
                             (hardLink ? ", a hard link to the group's file"
                                       : ", a symbolic link to the user's private file") +
                             (render ? ", a render" : ", a save"));
                PutFiles();
                g_hardLink = hardLink;
                g_leadsTo = hardLink ? shared : privateNotes;
                const Look before = LookAt(g_leadsTo);
                const AgreedTarget agreed(PlanFile(target));
                ReplacementFile file;
                ClearFileFailure();
                ASSERT_EQ(file.Create(target), Ok);
                ASSERT_TRUE(file.Write("rendered by the user"));
                moment.set(SwapInALink);
                const ReplacementFile::Placement placed =
                    render ? file.CommitOver(agreed)
                           : (file.Commit() ? ReplacementFile::Placement::Placed
                                            : ReplacementFile::Placement::Failed);
                moment.set(nullptr);
                EXPECT_NE(placed, ReplacementFile::Placement::Placed);
                EXPECT_EQ(LastFileFailure().error, moment.error);
                EXPECT_EQ(LastFileFailure().afterItsName, moment.named);
                const Look after = LookAt(g_leadsTo);
                EXPECT_EQ(after.mode, before.mode) << std::oct << after.mode;
                EXPECT_EQ(after.bytes, before.bytes);
                EXPECT_EQ(after.acl, before.acl);
                EXPECT_EQ(after.attributes, before.attributes);
                for (const auto& entry : fs::directory_iterator(back))
                    if (entry.path().filename().string().find(".movie.gif.") != std::string::npos)
                        fs::remove(entry.path());
            }
        }
    }
}

}  // namespace
