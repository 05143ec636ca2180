#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/placing/permission_shortfalls.h"
#include "engine/placing/replacement_file.h"
#include "engine/placing/write_plan.h"
#include "tests/support/file_acls.h"
#include "tests/support/fuse_view.h"

// A user saves or renders into a group's folder through a FUSE view of it (bindfs), mounted as
// users mount it, with the kernel's cache of its answers, and with the ways shares treat
// permissions. Another member of the group acts on the folder behind the view, where the view's
// server reaches every file by its name, at each moment of the write: as the new file is
// complete, as a copy of it is made, and just before it takes its name.

namespace fs = std::filesystem;

namespace {

constexpr uid_t Member = 4243;
constexpr gid_t Group = 4300;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// What the member does, with the path (behind the view) of the file the moment is about.
std::function<void(const std::string&)> g_act;
std::string g_view;
std::string g_behind;

// Runs the member's act in a process of theirs; false where it failed.
bool AsMember(const std::function<void()>& act) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        const gid_t groups[] = {Group};
        if (::setgroups(1, groups) != 0 || ::setresgid(Group, Group, Group) != 0 ||
            ::setresuid(Member, Member, Member) != 0)
            ::_exit(100);
        act();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The new file's hidden name behind the view, for a hook that gives its target's name: the one
// temporary file of that target there.
std::string HiddenFileOf(const std::string& target) {
    const std::string name = fs::path(target).filename().string();
    if (name.front() == '.') return target;
    for (const auto& entry : fs::directory_iterator(fs::path(target).parent_path())) {
        const std::string found = entry.path().filename().string();
        if (found.find("." + name + ".") != std::string::npos && found.ends_with(".tmp"))
            return entry.path().string();
    }
    return target;
}

// The hook's call: the new file's path through the view, as behind it.
void AtTheMoment(const std::string& path) {
    if (g_act) g_act(HiddenFileOf(g_behind + path.substr(g_view.size())));
}

struct Moment {
    const char* name;
    void (*set)(CompletionCall);
};

const Moment Moments[] = {
    {"as the new file is complete", SetCompletionCallForTests},
    {"as its copy is made", SetCopyCallForTests},
    {"just before it takes its name", SetPlacingCallForTests},
};

struct Share {
    const char* name;
    std::vector<std::string> options;
    FuseView::KernelCache cache;
};

const Share Shares[] = {
    {"bindfs as it comes", {}, FuseView::KernelCache::AsUsersMount},
    {"a share that refuses chmod", {"--chmod-deny"}, FuseView::KernelCache::AsUsersMount},
    {"without the kernel's cache", {}, FuseView::KernelCache::Off},
};

class BehindAViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "acting as another member of a group takes root";
        // As a desktop's programs run: what they make, the group may read.
        m_umask = ::umask(022);
        char pattern[] = "/tmp/tavrolin_behind_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
        ASSERT_EQ(::chown(dir.c_str(), 0, Group), 0);
        ASSERT_EQ(::chmod(dir.c_str(), 02775), 0);
        char notes[] = "/tmp/tavrolin_notes_XXXXXX";
        ASSERT_NE(mkdtemp(notes), nullptr);
        home = notes;
        privateNotes = home + "/private-notes.txt";
        Put(privateNotes, "private");
        ASSERT_EQ(::chmod(privateNotes.c_str(), 0600), 0);
    }
    void TearDown() override {
        ::umask(m_umask);
        SetCompletionCallForTests(nullptr);
        SetCopyCallForTests(nullptr);
        SetPlacingCallForTests(nullptr);
        g_act = nullptr;
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
        if (!home.empty()) fs::remove_all(home, ignored);
    }

    // Writes `bytes` under the name through the view as a render does, over the file agreed to,
    // or as a save does, while the member acts at the moment: how the write ended.
    ReplacementFile::Placement WriteThrough(const FuseView& view, const std::string& name,
                                            bool render, const Moment& moment,
                                            std::function<void(const std::string&)> act) {
        const std::string path = view.path() + "/" + name;
        const AgreedTarget agreed(PlanFile(path));
        g_view = view.path() + "/";
        g_behind = dir;
        ClearPermissionShortfalls();
        ReplacementFile file;
        if (file.Create(path) != Ok || !file.Write("rendered by the user"))
            return ReplacementFile::Placement::Failed;
        g_act = std::move(act);
        moment.set(AtTheMoment);
        const ReplacementFile::Placement placed =
            render ? file.CommitOver(agreed)
                   : (file.Commit() ? ReplacementFile::Placement::Placed
                                    : ReplacementFile::Placement::Failed);
        moment.set(nullptr);
        g_act = nullptr;
        return placed;
    }

    // What the folder behind the view holds, name by name, the view's own leftovers aside.
    std::vector<std::string> Contents() const {
        std::vector<std::string> contents;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".fuse_hidden", 0) == 0) continue;
            contents.push_back(fs::is_symlink(entry.symlink_status()) ? "link"
                                                                      : Read(entry.path()));
        }
        return contents;
    }

    std::string dir;
    std::string home;
    std::string privateNotes;
    mode_t m_umask = 022;
};

// The member moves the new file away and puts a file of their own under its name. The view
// answers every look, also at the program's own open file, with whatever its name holds: the
// write never ends as a success, and what the member put there is theirs and stays.
TEST_F(BehindAViewTest, AFileSwappedInIsNeverToldAsWritten) {
    for (const Share& share : Shares) {
        FuseView view(dir, share.options, share.cache);
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        for (const Moment& moment : Moments) {
            for (const bool render : {true, false}) {
                for (const bool older : {true, false}) {
                    SCOPED_TRACE(std::string(share.name) + ", " + moment.name +
                                 (render ? ", a render" : ", a save") +
                                 (older ? " over an older file" : " to a new name"));
                    for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry);
                    if (older) Put(dir + "movie.gif", "older");
                    const ReplacementFile::Placement placed =
                        WriteThrough(view, "movie.gif", render, moment, [](const std::string& at) {
                            const std::string away = at + ".away";
                            EXPECT_TRUE(AsMember([&] {
                                if (::rename(at.c_str(), away.c_str()) != 0) ::_exit(1);
                                const int fd =
                                    ::open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                                if (fd < 0 || ::write(fd, "theirs", 6) != 6) ::_exit(2);
                                ::close(fd);
                            }));
                        });
                    EXPECT_NE(placed, ReplacementFile::Placement::Placed);
                    const std::vector<std::string> contents = Contents();
                    EXPECT_NE(std::find(contents.begin(), contents.end(), "theirs"), contents.end())
                        << "the member's file was removed";
                }
            }
        }
    }
}

// The member moves the new file away, and may put a file of their own under its name, at each
// moment of a save or render: what fails is told as another program's or user's doing, never as
// a file that is not there ("No such file or directory") or another error of the system's, which
// would send the user looking for what is wrong with their file.
TEST_F(BehindAViewTest, AFileSwappedOrMovedAwayIsToldAsAnotherUsersDoing) {
    const int toldAsAnothers[] = {NewFileSwappedError,      TargetChangedError,
                                  FolderSwappedError,       BytesNotKeptError,
                                  BytesChangedInPlaceError, PlacedFileSwappedError};
    for (const Share& share : Shares) {
        FuseView view(dir, share.options, share.cache);
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        for (const Moment& moment : Moments) {
            for (const bool render : {true, false}) {
                for (const bool theirs : {true, false}) {
                    SCOPED_TRACE(std::string(share.name) + ", " + moment.name +
                                 (render ? ", a render" : ", a save") +
                                 (theirs ? ", theirs put in its place" : ", moved away"));
                    for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry);
                    Put(dir + "shared.tvl", "older");
                    ClearFileFailure();
                    const ReplacementFile::Placement placed = WriteThrough(
                        view, "shared.tvl", render, moment, [&](const std::string& at) {
                            EXPECT_TRUE(AsMember([&] {
                                if (::rename(at.c_str(), (at + ".away").c_str()) != 0) ::_exit(1);
                                if (theirs) Put(at, "theirs");
                            }));
                        });
                    EXPECT_NE(placed, ReplacementFile::Placement::Placed);
                    // A file put under the hidden name just before the rename goes where the
                    // rename takes it, theirs to judge.
                    if (!theirs) {
                        EXPECT_EQ(Read(dir + "shared.tvl"), "older");
                    }
                    if (placed == ReplacementFile::Placement::Failed) {
                        const int error = LastFileFailure().error;
                        const bool toldAsAnother =
                            std::find(std::begin(toldAsAnothers), std::end(toldAsAnothers),
                                      error) != std::end(toldAsAnothers);
                        EXPECT_TRUE(toldAsAnother) << "told as error " << error;
                    }
                }
            }
        }
    }
}

// The member puts a link to the user's private file under the new file's name. Nothing the
// program does reaches the file it leads to: its permissions and bytes stay as they were.
TEST_F(BehindAViewTest, ALinkInPlaceOfTheNewFileChangesNothingItLeadsTo) {
    for (const Share& share : Shares) {
        FuseView view(dir, share.options, share.cache);
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        for (const Moment& moment : Moments) {
            for (const bool render : {true, false}) {
                SCOPED_TRACE(std::string(share.name) + ", " + moment.name +
                             (render ? ", a render" : ", a save"));
                for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry);
                Put(dir + "movie.gif", "older");
                const std::string notes = privateNotes;
                const ReplacementFile::Placement placed =
                    WriteThrough(view, "movie.gif", render, moment, [&](const std::string& at) {
                        const std::string away = at + ".away";
                        EXPECT_TRUE(AsMember([&] {
                            if (::rename(at.c_str(), away.c_str()) != 0 ||
                                ::symlink(notes.c_str(), at.c_str()) != 0)
                                ::_exit(1);
                        }));
                    });
                EXPECT_NE(placed, ReplacementFile::Placement::Placed);
                struct stat info {};
                ASSERT_EQ(::stat(privateNotes.c_str(), &info), 0);
                EXPECT_EQ(info.st_mode & 07777, 0600u) << std::oct << (info.st_mode & 07777);
                EXPECT_EQ(info.st_uid, 0u);
                EXPECT_EQ(Read(privateNotes), "private");
                EXPECT_EQ(AclText(privateNotes).find("4243"), std::string::npos);
            }
        }
    }
}

// The user agreed to replace their own movie.gif, which the member may not read. While the
// render runs, the member renames a file of their own, with an ACL that lets them read it, over
// that name behind the view, where the kernel still shows the user's file. Nothing of the
// member's file is given to the new one: whatever ends under the name, the member cannot read the
// user's render.
TEST_F(BehindAViewTest, AnAclOfAFileSwappedInIsNeverGivenToTheNewFile) {
    for (const Share& share : Shares) {
        FuseView view(dir, share.options, share.cache);
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        for (const bool render : {true, false}) {
            SCOPED_TRACE(std::string(share.name) + (render ? ", a render" : ", a save"));
            for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry);
            Put(dir + "movie.gif", "older");
            ASSERT_EQ(::chown((dir + "movie.gif").c_str(), 0, 0), 0);
            ASSERT_EQ(::chmod((dir + "movie.gif").c_str(), 0640), 0);
            const std::string theirs = dir + ".theirs.gif";
            Put(theirs, "theirs");
            ASSERT_EQ(::chown(theirs.c_str(), Member, Group), 0);
            if (!SetAcl(theirs, "u:4243:r")) GTEST_SKIP() << NoAclReason;
            const ReplacementFile::Placement placed =
                WriteThrough(view, "movie.gif", render, Moments[0], [&](const std::string& at) {
                    const std::string target = dir + "movie.gif";
                    (void)at;
                    EXPECT_TRUE(AsMember([&] {
                        if (::rename(theirs.c_str(), target.c_str()) != 0) ::_exit(1);
                    }));
                });
            if (render) {
                EXPECT_EQ(placed, ReplacementFile::Placement::Kept);
            }
            const std::string target = dir + "movie.gif";
            if (Read(target) == "rendered by the user") {
                EXPECT_EQ(AclText(target).find("4243"), std::string::npos) << AclText(target);
                EXPECT_TRUE(AsMember([&] {
                    if (::open(target.c_str(), O_RDONLY) >= 0 || errno != EACCES) ::_exit(1);
                })) << "the member can read the user's render";
            }
        }
    }
}

// Where others may change names behind a view, the program makes no call that the view would
// carry out by the file's name: the file replacing one with an ACL and user attributes has from
// its start the bits and group those grant without the users and groups the ACL names, is given
// nothing more, and the warning says why it lacks the rest. So also in a folder of the user's own
// within the group's folder, which another member may move away and replace with one of theirs,
// holding a link to another file under the new file's name.
TEST_F(BehindAViewTest, WhereOthersMayChangeNamesAFileHasOnlyWhatItWasMadeWith) {
    ASSERT_EQ(::mkdir((dir + "own").c_str(), 0755), 0);
    FuseView view(dir, {}, FuseView::KernelCache::AsUsersMount);
    if (!view.mounted()) GTEST_SKIP() << view.reason();
    for (const std::string folder : {"", "own/"}) {
        SCOPED_TRACE(folder.empty() ? "in the group's folder" : "in the user's folder within it");
        const std::string older = dir + folder + "movie.gif";
        Put(older, "older");
        ASSERT_EQ(::chmod(older.c_str(), 0664), 0);
        if (!SetAcl(older, "u:4000123:r")) GTEST_SKIP() << NoAclReason;
        if (!SetAttribute(older, "user.xdg.tags", "holiday")) GTEST_SKIP() << NoAttributesReason;
        EXPECT_EQ(WriteThrough(view, folder + "movie.gif", true, Moments[0], nullptr),
                  ReplacementFile::Placement::Placed);
        EXPECT_EQ(Read(older), "rendered by the user");
        struct stat info {};
        ASSERT_EQ(::stat(older.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0644u) << std::oct << (info.st_mode & 07777);
        EXPECT_EQ(info.st_gid, Group);
        EXPECT_EQ(AclText(older).find("4000123"), std::string::npos) << AclText(older);
        EXPECT_EQ(AttributeText(older), "");
        const std::vector<PermissionShortfall> told = PermissionShortfalls();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told[0].lacking.Has(ShortfallReason::NotGivenByName));
        EXPECT_EQ(told[0].lacking.attributes, std::vector<std::string>{"user.xdg.tags"});
    }
}

// The user's own render over their own file of 0640, which its ACL lets one more user read:
// the new file, given no ACL by name, is 0640, and the warning is told who lost their access,
// as everyone else is kept out; what the group may still do is not lost.
TEST_F(BehindAViewTest, AFileGivenNoAclByNameNotesWhoLostTheirAccess) {
    FuseView view(dir, {}, FuseView::KernelCache::AsUsersMount);
    if (!view.mounted()) GTEST_SKIP() << view.reason();
    const std::string older = dir + "movie.gif";
    Put(older, "older");
    ASSERT_EQ(::chmod(older.c_str(), 0640), 0);
    if (!SetAcl(older, "u:4000123:r,g:4000200:r,g:" + std::to_string(Group) + ":r"))
        GTEST_SKIP() << NoAclReason;
    EXPECT_EQ(WriteThrough(view, "movie.gif", true, Moments[0], nullptr),
              ReplacementFile::Placement::Placed);
    struct stat info {};
    ASSERT_EQ(::stat(older.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << std::oct << (info.st_mode & 07777);
    const std::vector<PermissionShortfall> told = PermissionShortfalls();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].lacking.Has(ShortfallReason::NotGivenByName));
    EXPECT_EQ(told[0].lacking.lostUsers, (std::vector<NamedRights>{{4000123, ReadRight}}));
    EXPECT_EQ(told[0].lacking.lostGroups, (std::vector<NamedRights>{{4000200, ReadRight}}));
}

}  // namespace
