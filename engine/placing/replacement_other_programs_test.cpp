// What other programs and users do meanwhile to the names and folders a save or render uses: their
// links, folders moved or put in place, files under the new file's name or the target's.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/engine_result.h"
#include "engine/core/fd_handle.h"
#include "engine/core/file_failure.h"
#include "engine/core/regular_file.h"
#include "engine/placing/leftover_marks.h"
#include "engine/placing/permission_shortfalls.h"
#include "engine/placing/placed_read_back.h"
#include "engine/placing/replacement_file.h"
#include "engine/placing/replacement_file_test_support.h"
#include "engine/placing/temporary_files.h"
#include "tests/support/fault_folders.h"
#include "tests/support/fuse_view.h"
#include "tests/support/hostile_files.h"

namespace fs = std::filesystem;

namespace {

// A link is followed only where the user or root owns it: a link that another user put on the
// way to an output (the name itself, a folder on the way, or the end of the user's own link) is
// refused before anything is made, naming that link and its owner. The file it leads to keeps
// its bytes, and nothing new is left anywhere.
TEST_F(ReplacementFileTest, OnlyTheUsersAndRootsLinksAreFollowed) {
    fs::create_directories(dir + "real");
    const std::string target = dir + "real/target.avi";
    Put(target, "older");
    fs::create_symlink("theirs.avi", dir + "mine_to_theirs.avi");
    fs::create_symlink("their_folder", dir + "my_folder");
    const uid_t other = OtherUserId();
    if (!MakeOtherUsersLink("real/target.avi", dir + "theirs.avi", other) ||
        !MakeOtherUsersLink("real", dir + "their_folder", other))
        GTEST_SKIP() << NoOtherUserReason;
    const struct {
        const char* name;
        std::string path;
        std::string link;  // the one refused
    } cases[] = {
        {"the name is their link", dir + "theirs.avi", dir + "theirs.avi"},
        {"a folder on the way is their link", dir + "their_folder/target.avi",
         dir + "their_folder"},
        {"a new name behind their folder link", dir + "their_folder/new.avi", dir + "their_folder"},
        {"the user's link leads to theirs", dir + "mine_to_theirs.avi", dir + "theirs.avi"},
        {"the user's folder link leads to theirs", dir + "my_folder/new.avi", dir + "their_folder"},
        // Walked from the current folder, as the system walks it, and named by the folder it is
        // really in.
        {"their link named from the current folder", "theirs.avi", dir + "theirs.avi"},
        {"the user's link named from the current folder", "./x/../my_folder/new.avi",
         dir + "their_folder"},
    };
    const std::vector<std::string> before = Names();
    fs::create_directory(dir + "x");
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearFileFailure();
        ReplacementFile file;
        EXPECT_EQ(file.Create(c.path), FileOpenFailed);
        EXPECT_EQ(LastFileFailure().path, c.link);
        EXPECT_EQ(LastFileFailure().error, ForeignLinkError);
        EXPECT_EQ(LastFileFailure().linkOwner, other);
        OutputTarget found;
        EXPECT_EQ(CheckOutputTarget(c.path, &found), FileOpenFailed);
        EXPECT_EQ(found.link, c.link);
    }
    fs::current_path(previous);
    fs::remove(dir + "x");
    EXPECT_EQ(Read(target), "older");
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(fs::directory_iterator(dir + "real")->path().filename(), "target.avi");

    // As the other user sees it: their own links and root's are followed, a third user's not.
    if (::geteuid() != 0) return;
    fs::create_symlink("real/target.avi", dir + "roots.avi");
    ASSERT_TRUE(MakeOtherUsersLink("real/target.avi", dir + "third.avi", other - 1));
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setresgid(other, other, other) != 0 || ::setresuid(other, other, other) != 0)
            ::_exit(100);
        const bool theirs = CheckOutputTarget(dir + "theirs.avi") == Ok;
        const bool roots = CheckOutputTarget(dir + "roots.avi") == Ok;
        const bool third = CheckOutputTarget(dir + "third.avi") == Ok;
        ::_exit((theirs ? 0 : 1) | (roots ? 0 : 2) | (third ? 4 : 0));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: their own link refused, 2: root's link refused, "
                                         "4: a third user's link followed";
}

// A folder put in the place of the one the check walked, before the new file's folder is opened
// by its name (another user renames a folder of a shared folder and puts a link there), is not
// written in: the failure names their link and its owner, or, for any other folder, the path.
TEST_F(ReplacementFileTest, AFolderSwappedAfterTheCheckIsNotWrittenIn) {
    fs::create_directories(dir + "shared/project");
    fs::create_directories(dir + "home");
    const std::string path = dir + "shared/project/movie.avi";
    const auto swapped = [&](const std::function<bool()>& swap) {
        OutputTarget checked;
        EXPECT_EQ(CheckOutputTarget(path, &checked), Ok);
        if (!swap()) return true;
        const FdHandle folder(::open((dir + "shared/project").c_str(), O_PATH | O_DIRECTORY));
        EXPECT_TRUE(folder);
        ClearFileFailure();
        return !OpenedTheWalkedFolder(path, folder.get(), checked);
    };
    EXPECT_FALSE(swapped([] { return true; }));
    const auto moveAway = [&] {
        fs::rename(dir + "shared/project",
                   dir + "shared/project." + std::to_string(Names().size()));
    };
    EXPECT_TRUE(swapped([&] {
        moveAway();
        fs::create_symlink("../home", dir + "shared/project");
        return true;
    }));
    EXPECT_EQ(LastFileFailure().path, path);
    EXPECT_EQ(LastFileFailure().error, FolderSwappedError);
    fs::remove(dir + "shared/project");
    fs::create_directory(dir + "shared/project");
    bool theirs = false;
    EXPECT_TRUE(swapped([&] {
        moveAway();
        theirs = MakeOtherUsersLink("../home", dir + "shared/project");
        return theirs;
    }));
    if (!theirs) GTEST_SKIP() << NoOtherUserReason;
    EXPECT_EQ(LastFileFailure().path, dir + "shared/project");
    EXPECT_EQ(LastFileFailure().error, ForeignLinkError);
    EXPECT_TRUE(fs::is_empty(dir + "home"));
}

// Another member of a shared folder's group moves the folder a write makes its new file in and
// puts another in its place while the file is written: nothing is put in the folder now under
// that name, the write fails naming the path, the user's files stay, and nothing of the write
// stays in the folder moved away. A link of the user's own back to that very folder still leads
// there, as the check walked it.
TEST_F(ReplacementFileTest, AFolderSwappedBeforePlacingTakesNothing) {
    struct Swap {
        const char* name;
        std::function<bool(const std::string& project, const std::string& moved)> swap;
        int error;  // 0: put in place
    };
    const Swap swaps[] = {
        {"another folder",
         [](const std::string& p, const std::string&) { return fs::create_directory(p); },
         FolderSwappedError},
        {"the user's link to another folder",
         [&](const std::string& p, const std::string&) {
             fs::create_symlink("../home", p);
             return true;
         },
         FolderSwappedError},
        {"the user's link to the folder moved",
         [](const std::string& p, const std::string& m) {
             fs::create_symlink(fs::path(m).filename(), p);
             return true;
         },
         0},
        {"another user's link to the folder moved",
         [](const std::string& p, const std::string& m) {
             return MakeOtherUsersLink(fs::path(m).filename().string(), p);
         },
         ForeignLinkError},
    };
    for (const Swap& swap : swaps) {
        SCOPED_TRACE(swap.name);
        fs::remove_all(dir);
        fs::create_directories(dir + "shared/project");
        fs::create_directories(dir + "home");
        const std::string project = dir + "shared/project", moved = dir + "shared/moved";
        const std::string path = project + "/layout.tvl";
        Put(path, "older");
        Put(dir + "home/notes.txt", "the user's");
        ClearFileFailure();
        ReplacementFile file;
        ASSERT_EQ(file.Create(path), Ok);
        ASSERT_TRUE(file.Write("new"));
        fs::rename(project, moved);
        if (!swap.swap(project, moved)) {
            file.Discard();
            GTEST_SKIP() << NoOtherUserReason;
        }
        EXPECT_EQ(file.Commit(), swap.error == 0);
        EXPECT_EQ(Read(dir + "home/notes.txt"), "the user's");
        if (swap.error == 0) {
            EXPECT_EQ(Read(moved + "/layout.tvl"), "new");
            continue;
        }
        EXPECT_EQ(Read(moved + "/layout.tvl"), "older");
        EXPECT_EQ(std::distance(fs::directory_iterator(moved), fs::directory_iterator()), 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir + "home"), fs::directory_iterator()), 1);
        if (fs::is_directory(fs::symlink_status(project))) {
            EXPECT_TRUE(fs::is_empty(project));
        }
        EXPECT_EQ(LastFileFailure().path, swap.error == ForeignLinkError ? project : path);
        EXPECT_EQ(LastFileFailure().error, swap.error);
    }
}

// Another member of a shared folder's group may rename, remove or replace the new file under
// its temporary name at any moment. The file made is written, given the target's permissions
// and put in place only through its own descriptor and its folder's: whatever now has its name
// (a link to the user's private file, another file) is neither followed, changed, moved nor
// removed, the target stays as it was, and the write fails naming the target. What is left
// under the name keeps its session's lock file, for a later sweep to judge.
TEST_F(ReplacementFileTest, TheNewFileIsPutInPlaceOnlyWhileItsNameNamesIt) {
    const std::string path = dir + "frame07.png";
    fs::create_directories(dir + "private");
    const std::string secret = dir + "private/secret";
    const auto privately = fs::perms::owner_read | fs::perms::owner_write;
    struct Swap {
        const char* name;
        std::function<void(const std::string&)> swap;  // the temporary name
        const char* left;                              // what is then under it; null: nothing
    };
    const Swap swaps[] = {
        {"a link to a private file",
         [&](const std::string& t) {
             fs::remove(t);
             fs::create_symlink(secret, t);
         },
         "link"},
        {"another file",
         [&](const std::string& t) {
             fs::rename(t, t + ".moved");
             Put(t, "theirs");
         },
         "theirs"},
        {"moved away", [&](const std::string& t) { fs::rename(t, t + ".moved"); }, nullptr},
    };
    enum class Step { BeforeWriting, BeforeCompleting, BeforePlacing };
    enum class Over { Anything, TheAgreedFile, Nothing };
    for (const Swap& swap : swaps) {
        for (const Step step : {Step::BeforeWriting, Step::BeforeCompleting, Step::BeforePlacing}) {
            for (const Over over : {Over::Anything, Over::TheAgreedFile, Over::Nothing}) {
                SCOPED_TRACE(std::string(swap.name) + ", step " +
                             std::to_string(static_cast<int>(step)) + ", over " +
                             std::to_string(static_cast<int>(over)));
                fs::remove_all(dir);
                fs::create_directories(dir + "private");
                Put(secret, "private");
                fs::permissions(secret, privately);
                if (over != Over::Nothing) Put(path, "older");
                const AgreedTarget agreed = ReadRegularFileIdentity(path);
                ClearFileFailure();
                ReplacementFile file;
                ASSERT_EQ(file.Create(path), Ok);
                const std::string temporary = file.TemporaryPath();
                if (step == Step::BeforeWriting) swap.swap(temporary);
                ASSERT_TRUE(file.Write("rendered"));
                if (step == Step::BeforeCompleting) swap.swap(temporary);
                ASSERT_TRUE(file.Complete());
                if (step == Step::BeforePlacing) swap.swap(temporary);
                if (over == Over::Anything) {
                    EXPECT_FALSE(file.Commit());
                } else {
                    EXPECT_EQ(file.CommitOver(agreed), ReplacementFile::Placement::Failed);
                }
                EXPECT_FALSE(file.IsPending());
                EXPECT_EQ(LastFileFailure().path, path);
                EXPECT_EQ(LastFileFailure().error, NewFileSwappedError);
                EXPECT_EQ(fs::exists(path) ? Read(path) : std::string(),
                          over == Over::Nothing ? "" : "older");
                EXPECT_EQ(Read(secret), "private");
                EXPECT_EQ(fs::status(secret).permissions(), privately);
                if (swap.left == nullptr) {
                    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
                } else if (std::string(swap.left) == "link") {
                    EXPECT_EQ(fs::read_symlink(temporary), secret);
                } else {
                    EXPECT_EQ(Read(temporary), swap.left);
                }
                EXPECT_EQ(SessionLocksIn(dir).size(), swap.left ? 1u : 0u);
            }
        }
    }
}

namespace folder_swap {

std::string g_temporary;

void PutAFolderInItsPlace(const std::string& /*target*/) {
    fs::rename(g_temporary, g_temporary + ".moved");
    fs::create_directory(g_temporary);
}

}  // namespace folder_swap

// A folder another program puts under the new file's temporary name just before it takes its
// name fails the write as any other swap does, saying the new file was replaced, not the rename's
// "Not a directory"; the older file and their folder stay as they are.
TEST_F(ReplacementFileTest, AFolderPutInPlaceOfTheNewFileIsToldAsASwap) {
    const std::string path = dir + "frame07.png";
    for (const bool render : {true, false}) {
        SCOPED_TRACE(render ? "a render" : "a save");
        Put(path, "older");
        const AgreedTarget agreed = ReadRegularFileIdentity(path);
        ClearFileFailure();
        ReplacementFile file;
        ASSERT_EQ(file.Create(path), Ok);
        const std::string temporary = file.TemporaryPath();
        folder_swap::g_temporary = temporary;
        ASSERT_TRUE(file.Write("rendered"));
        SetPlacingCallForTests(folder_swap::PutAFolderInItsPlace);
        EXPECT_FALSE(PlaceAs(render, file, agreed));
        SetPlacingCallForTests(nullptr);
        EXPECT_EQ(LastFileFailure().path, path);
        EXPECT_EQ(LastFileFailure().error, NewFileSwappedError);
        EXPECT_EQ(Read(path), "older");
        EXPECT_TRUE(fs::is_directory(temporary));
        fs::remove_all(temporary);
        fs::remove(temporary + ".moved");
    }
}

namespace theirs {
std::string g_path;
// Another program's own new file under the name, as a member of the group would put it there.
void PutFile(const std::string& /*copy*/) {
    const std::string made = g_path + ".theirs";
    std::ofstream(made, std::ios::binary) << "theirs";
    (void)std::rename(made.c_str(), g_path.c_str());
}
}  // namespace theirs

// A render's file that another program's file beat to its name while the render made its copy
// with the due permissions (on a share that refuses chmod, seconds for a large movie) is not put
// in place, whether the name was free or held the file agreed to: the other file stays, and the
// warning of permissions, which speaks of the files put in place and who can read them now,
// says nothing of it.
TEST_F(ReplacementFileTest, AFileThatTookTheNameDuringTheCopyIsKept) {
    const struct {
        const char* name;
        std::vector<std::string> share;
        bool older;  // the name held a file, agreed to
        mode_t umask;
    } cases[] = {
        {"a free name, new files made private",
         {"--chmod-deny", "--create-with-perms=go-rwx"},
         false,
         022},
        {"over the file agreed to", {"--chmod-deny"}, true, 077},
        {"over the file agreed to, new files made private",
         {"--chmod-deny", "--create-with-perms=go-rwx"},
         true,
         077},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FuseView view(dir, c.share);
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        const std::string path = view.path() + "/still.png";
        fs::remove(dir + "still.png");
        if (c.older) {
            Put(dir + "still.png", "older");
            ASSERT_EQ(::chmod((dir + "still.png").c_str(), 0644), 0);
        }
        const AgreedTarget agreed = ReadRegularFileIdentity(path);
        ASSERT_EQ(agreed.file.has_value(), c.older);
        theirs::g_path = dir + "still.png";
        ClearPermissionShortfalls();
        ReplacementFile file;
        ASSERT_EQ(CreateUnder(c.umask, file, path), Ok);
        ASSERT_TRUE(file.Write("rendered"));
        SetCopyCallForTests(theirs::PutFile);
        const ReplacementFile::Placement placement = file.CommitOver(agreed);
        SetCopyCallForTests(nullptr);
        EXPECT_EQ(placement, ReplacementFile::Placement::Kept);
        EXPECT_EQ(Read(dir + "still.png"), "theirs");
        EXPECT_EQ(Described(PermissionShortfalls()), "");
        EXPECT_EQ(Names(), std::vector<std::string>{"still.png"});
    }
}

namespace meanwhile {
std::function<void(const std::string&)> g_put;
void Put(const std::string& path) {
    g_put(path);
}

// A render over what was agreed at `path`, while `put` does what another program does at the
// moment `setCall` gives it: as the copy is made, or just before the rename (with the target's
// path).
ReplacementFile::Placement RenderedOver(const std::string& path, const AgreedTarget& agreed,
                                        void (*setCall)(CompletionCall),
                                        std::function<void(const std::string&)> put) {
    ReplacementFile file;
    if (file.Create(path) != Ok || !file.Write("rendered"))
        return ReplacementFile::Placement::Failed;
    g_put = std::move(put);
    setCall(Put);
    const ReplacementFile::Placement placement = file.CommitOver(agreed);
    setCall(nullptr);
    return placement;
}
}  // namespace meanwhile

// Whatever stands under the agreed name once the copy is made, other than the agreed file as it
// was, is another's, and stays: a folder, a link to the agreed file, the agreed file linked back
// under its name, or its bytes changed with its time put back.
TEST_F(ReplacementFileTest, AnythingButTheAgreedFileUnderItsNameAfterTheCopyIsKept) {
    const std::string real = dir + "still.png";
    const std::string aside = dir + "aside.png";
    const struct {
        const char* name;
        std::function<void()> put;
        const char* left;  // what the name then holds
        std::vector<std::string> names;
    } cases[] = {
        {"a folder",
         [&] {
             fs::remove(real);
             fs::create_directory(real);
         },
         "folder",
         {"still.png"}},
        {"a link to the agreed file",
         [&] {
             fs::rename(real, aside);
             fs::create_symlink("aside.png", real);
         },
         "link",
         {"aside.png", "still.png"}},
        {"the agreed file linked back under its name",
         [&] {
             fs::create_hard_link(real, aside);
             fs::remove(real);
             fs::create_hard_link(aside, real);
         },
         "older",
         {"aside.png", "still.png"}},
        {"its bytes changed, its time put back",
         [&] {
             struct stat before {};
             ASSERT_EQ(::stat(real.c_str(), &before), 0);
             Put(real, "other");
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, real.c_str(), times, 0), 0);
         },
         "other",
         {"still.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(real);
        fs::remove(aside);
        Put(real, "older");
        FuseView view(dir, {"--chmod-deny"});
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        const std::string path = view.path() + "/still.png";
        const AgreedTarget agreed = ReadRegularFileIdentity(path);
        ASSERT_TRUE(agreed.file);
        EXPECT_EQ(meanwhile::RenderedOver(path, agreed, SetCopyCallForTests,
                                          [&](const std::string&) { c.put(); }),
                  ReplacementFile::Placement::Kept);
        const fs::file_status status = fs::symlink_status(real);
        EXPECT_EQ(fs::is_symlink(status)     ? "link"
                  : fs::is_directory(status) ? "folder"
                                             : Read(real),
                  std::string(c.left));
        EXPECT_EQ(Names(), c.names);
    }
}

// Where the name was free at the last look, a file another program puts there in the instant
// before the rename keeps it: the new file takes a free name only while it stays free. Where the
// agreed file was only moved away the name is free, and taken.
TEST_F(ReplacementFileTest, AFileThatTakesAFreeNameJustBeforeTheRenameIsKept) {
    const std::string path = dir + "still.png";
    const struct {
        const char* name;
        bool older;  // the name held a file, agreed to
        std::function<void(const std::string&)> put;
        const char* left;  // what the name then holds
        std::vector<std::string> names;
        ReplacementFile::Placement placement;
    } cases[] = {
        {"a file where none was",
         false,
         [&](const std::string& p) { Put(p, "theirs"); },
         "theirs",
         {"still.png"},
         ReplacementFile::Placement::Kept},
        {"the agreed file moved away",
         true,
         [&](const std::string& p) { std::rename(p.c_str(), (dir + "moved.png").c_str()); },
         "rendered",
         {"moved.png", "still.png"},
         ReplacementFile::Placement::Placed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        if (c.older) Put(path, "older");
        const AgreedTarget agreed = ReadRegularFileIdentity(path);
        ClearFileFailure();
        EXPECT_EQ(meanwhile::RenderedOver(path, agreed, SetPlacingCallForTests, c.put),
                  c.placement);
        EXPECT_EQ(Read(path), std::string(c.left));
        EXPECT_EQ(Names(), c.names);
    }
}

namespace swap {
std::string g_project;
// Another member of the group moves the folder away and makes another of its name.
void MoveFolder(const std::string& /*copy*/) {
    fs::rename(g_project, g_project + ".moved");
    fs::create_directory(g_project);
}
}  // namespace swap

// The folder a save or render makes its file in, moved away and another put in its place while
// the copy with the due permissions is filled (on a share that refuses chmod): nothing is put in
// either folder, and the write fails naming the path.
TEST_F(ReplacementFileTest, AFolderSwappedDuringTheCopyTakesNothing) {
    for (const bool render : {false, true}) {
        SCOPED_TRACE(render ? "render" : "save");
        FuseView view(dir, {"--chmod-deny"});
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        fs::remove_all(dir + "project");
        fs::remove_all(dir + "project.moved");
        fs::create_directory(dir + "project");
        Put(dir + "project/layout.tvl", "older");
        ASSERT_EQ(::chmod((dir + "project/layout.tvl").c_str(), 0644), 0);
        const std::string path = view.path() + "/project/layout.tvl";
        const AgreedTarget agreed = ReadRegularFileIdentity(path);
        // Through the view, which otherwise keeps leading its open folder to the name.
        swap::g_project = view.path() + "/project";
        ClearFileFailure();
        ReplacementFile file;
        ASSERT_EQ(CreateUnder(077, file, path), Ok);
        ASSERT_TRUE(file.Write("newer"));
        SetCopyCallForTests(swap::MoveFolder);
        const bool placed = PlaceAs(render, file, agreed);
        SetCopyCallForTests(nullptr);
        EXPECT_FALSE(placed);
        EXPECT_EQ(Read(dir + "project.moved/layout.tvl"), "older");
        EXPECT_TRUE(fs::is_empty(dir + "project"));
        EXPECT_EQ(LastFileFailure().path, path);
        EXPECT_EQ(LastFileFailure().error, FolderSwappedError);
    }
}

namespace behind {
std::string g_project;
bool g_another = false;
// Another member of the group moves the folder away on the disk behind the view, and may make
// another of its name there.
void MoveFolder(const std::string& /*path*/) {
    fs::rename(g_project, g_project + ".moved");
    if (g_another) fs::create_directory(g_project);
}
}  // namespace behind

// The folder a save or render makes its file in, moved away on the disk behind a view (where the
// view's server still reaches it by its name) at each moment after the new file was made, with or
// without another put in its place: the write fails naming the folder as swapped, not the new
// file as moved, nor "No such file or directory". Before the new file took its name, it puts
// nothing in either folder; after, the new file is in the folder moved, and is told as written
// there but not read back.
TEST_F(ReplacementFileTest, AFolderSwappedBehindAViewIsToldAsTheFolder) {
    const struct {
        const char* name;
        void (*set)(CompletionCall);
        // Whether the new file has its name by then.
        bool placed;
    } moments[] = {
        {"as the new file is complete", SetCompletionCallForTests, false},
        {"as its copy is made", SetCopyCallForTests, false},
        {"as it is read back", SetHoldingCallForTests, false},
        {"just before it takes its name", SetPlacingCallForTests, false},
        {"as it is read back through its name", SetReadBackCallForTests, true},
    };
    fs::create_directory(dir + "back");
    const std::string project = dir + "back/project";
    for (const auto cache : {FuseView::KernelCache::Off, FuseView::KernelCache::AsUsersMount}) {
        FuseView view(dir + "back", {}, cache);
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        const std::string path = view.path() + "/project/layout.tvl";
        for (const auto& moment : moments) {
            for (const bool another : {false, true}) {
                for (const bool render : {false, true}) {
                    SCOPED_TRACE(std::string(moment.name) +
                                 (another ? ", another folder put in its place" : ", moved away") +
                                 (render ? ", a render" : ", a save") +
                                 (cache == FuseView::KernelCache::Off ? "" : ", cached"));
                    fs::remove_all(project);
                    fs::remove_all(project + ".moved");
                    fs::create_directory(project);
                    Put(project + "/layout.tvl", "older");
                    ASSERT_EQ(::chmod((project + "/layout.tvl").c_str(), 0644), 0);
                    // As the question looks: afresh, not as the kernel remembers the folder
                    // the last case made.
                    const AgreedTarget agreed(PlanFile(path));
                    behind::g_project = project;
                    behind::g_another = another;
                    ClearFileFailure();
                    ReplacementFile file;
                    ASSERT_EQ(CreateUnder(077, file, path), Ok);
                    ASSERT_TRUE(file.Write("newer"));
                    moment.set(behind::MoveFolder);
                    const bool placed = PlaceAs(render, file, agreed);
                    moment.set(nullptr);
                    EXPECT_FALSE(placed);
                    EXPECT_EQ(Read(project + ".moved/layout.tvl"),
                              moment.placed ? "newer" : "older");
                    EXPECT_FALSE(fs::exists(project) && !fs::is_empty(project));
                    EXPECT_EQ(LastFileFailure().path, path);
                    EXPECT_EQ(LastFileFailure().error,
                              moment.placed ? PlacedFolderSwappedError : FolderSwappedError);
                    EXPECT_EQ(LastFileFailure().afterItsName, moment.placed);
                }
            }
        }
    }
}

// A shared folder where another user makes files under the names this program's next sessions
// will give (the random digits of each stood in here): after a few sessions the write gives
// up, and says so, instead of "File exists".
TEST_F(ReplacementFileTest, NamesTakenByAnotherProgramAreToldAsSuch) {
    const std::string path = dir + "still1763.png";
    SetSessionRandomForTests([] { return uint32_t{0}; });
    struct stat folder {};
    ASSERT_EQ(::stat(dir.c_str(), &folder), 0);
    const std::string taken = TemporaryName("still1763.png", "00000000" + FolderTag(folder));
    Put(dir + taken, "theirs");
    ClearFileFailure();
    ReplacementFile file;
    EXPECT_EQ(file.Create(path), FileOpenFailed);
    SetSessionRandomForTests(nullptr);
    EXPECT_EQ(LastFileFailure().path, path);
    EXPECT_EQ(LastFileFailure().error, TemporaryNamesTakenError);
    EXPECT_EQ(Names(), std::vector<std::string>{taken});
    EXPECT_EQ(Read(dir + taken), "theirs");
}

}  // namespace
