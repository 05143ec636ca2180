#include "engine/placing/replacement_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/magic.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine_result.h"
#include "engine/core/fd_handle.h"
#include "engine/core/file_failure.h"
#include "engine/core/regular_file.h"
#include "engine/placing/leftover_marks.h"
#include "engine/placing/permission_shortfalls.h"
#include "engine/placing/temporary_files.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/every_fat_volume.h"
#include "tests/support/fault_folders.h"
#include "tests/support/file_acls.h"
#include "tests/support/fuse_view.h"
#include "tests/support/hostile_files.h"
#include "tests/support/made_names.h"

namespace fs = std::filesystem;

namespace {

class ReplacementFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavrolin_replace_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Writes `bytes` over whatever is at `path` as a save does, or as a render does over the file
    // there now (agreed to), with no shortfall of an earlier write left; true where it took the
    // name.
    static bool WrittenAs(bool render, const std::string& path, const std::string& bytes) {
        const AgreedTarget agreed = ReadRegularFileIdentity(path);
        ClearPermissionShortfalls();
        ReplacementFile file;
        return file.Create(path) == Ok && file.Write(bytes) && PlaceAs(render, file, agreed);
    }
    // Makes the new file under the umask given, as a program run under it would.
    static int CreateUnder(mode_t mask, ReplacementFile& file, const std::string& path) {
        const mode_t previous = ::umask(mask);
        const int created = file.Create(path);
        ::umask(previous);
        return created;
    }
    // Puts the new file in place as a save does (over whatever is there) or as a render does
    // (only over the file agreed to); true where it took the name.
    static bool PlaceAs(bool render, ReplacementFile& file, const AgreedTarget& agreed) {
        return render ? file.CommitOver(agreed) == ReplacementFile::Placement::Placed
                      : file.Commit();
    }
    // The names in the folder, so that a leftover new file shows up. A FUSE view keeps a file
    // removed while open as ".fuse_hidden..." until it learns, a moment after, that it was
    // closed: such names are waited out for a while, as they are the view's, not the program's.
    std::vector<std::string> Names() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(dir))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            const bool hidden = std::any_of(
                names.begin(), names.end(),
                [](const std::string& name) { return name.rfind(".fuse_hidden", 0) == 0; });
            if (!hidden || std::chrono::steady_clock::now() > deadline) return names;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::string dir;
};

TEST_F(ReplacementFileTest, TheOlderFileStaysUntilTheNewOneIsPutInPlace) {
    const std::string path = dir + "out.avi";
    Put(path, "older");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        ReplacementFile file;
        ASSERT_EQ(file.Create(path), Ok);
        ASSERT_TRUE(file.Write("newer"));
        ASSERT_TRUE(file.Complete());
        EXPECT_EQ(Read(path), "older");
        // The older file, the new one and the lock file of the new one's session.
        EXPECT_EQ(Names().size(), 3u);
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(Read(path), "newer");
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.avi"});

    // Discarded, or dropped without a commit: the older file is untouched, nothing is left.
    {
        ReplacementFile discarded;
        ASSERT_EQ(discarded.Create(path), Ok);
        ASSERT_NE(discarded.Stream(), nullptr);
        std::fputs("half", discarded.Stream());
        discarded.Discard();
        ReplacementFile dropped;
        ASSERT_EQ(dropped.Create(path), Ok);
        dropped.Write("half");
    }
    EXPECT_EQ(Read(path), "newer");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.avi"});

    // A new name is made.
    ReplacementFile fresh;
    ASSERT_EQ(fresh.Create(dir + "new.gif"), Ok);
    ASSERT_TRUE(fresh.Write("gif"));
    ASSERT_TRUE(fresh.Commit());
    EXPECT_EQ(Read(dir + "new.gif"), "gif");
}

TEST_F(ReplacementFileTest, ThroughALinkTheFileItPointsToIsReplaced) {
    fs::create_directories(dir + "real");
    Put(dir + "real/movie.avi", "older");
    fs::create_symlink("real/movie.avi", dir + "link.avi");
    {
        ReplacementFile cancelled;
        ASSERT_EQ(cancelled.Create(dir + "link.avi"), Ok);
        cancelled.Write("partial");
    }
    EXPECT_TRUE(fs::is_symlink(dir + "link.avi"));
    EXPECT_EQ(Read(dir + "real/movie.avi"), "older");

    ReplacementFile file;
    ASSERT_EQ(file.Create(dir + "link.avi"), Ok);
    EXPECT_EQ(file.TargetPath(), fs::canonical(dir + "real/movie.avi").string());
    ASSERT_TRUE(file.Write("newer"));
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(fs::is_symlink(dir + "link.avi"));
    EXPECT_EQ(Read(dir + "real/movie.avi"), "newer");
    EXPECT_EQ(fs::directory_iterator(dir + "real")->path().filename(), "movie.avi");
}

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

TEST_F(ReplacementFileTest, AnythingButARegularFileIsRefusedWithoutBeingOpened) {
    const std::string fifo = dir + "pipe.avi";
    ASSERT_TRUE(MakeFifo(fifo));
    fs::create_directories(dir + "folder.avi");
    fs::create_symlink("missing.avi", dir + "dangling.avi");
    fs::create_symlink("loop2.avi", dir + "loop1.avi");
    fs::create_symlink("loop1.avi", dir + "loop2.avi");
    fs::create_symlink("pipe.avi", dir + "to_pipe.avi");
    Put(dir + "readonly.avi", "keep");
    fs::permissions(dir + "readonly.avi", fs::perms::owner_read);
    const bool root = ::geteuid() == 0;

    struct Case {
        std::string path;
        bool refused;
    };
    const std::vector<Case> cases = {
        {fifo, true},
        {dir + "to_pipe.avi", true},
        {"/dev/zero", true},
        {"/dev/null", true},
        {dir + "folder.avi", true},
        {dir + "dangling.avi", true},
        {dir + "loop1.avi", true},
        {dir + "no/such/folder.avi", true},
        {"", true},
        {dir + "readonly.avi", !root},
    };
    const std::vector<std::string> before = Names();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const int result = FinishesWithin(
            std::chrono::seconds(5),
            [&] {
                ReplacementFile file;
                const int created = file.Create(c.path);
                file.Discard();
                return created;
            },
            "ReplacementFile::Create");
        EXPECT_EQ(result, c.refused ? FileOpenFailed : Ok);
        // A missing folder is found when the file is made, not by the check.
        if (c.path.find("/no/such/") == std::string::npos) {
            EXPECT_EQ(CheckOutputTarget(c.path), result);
        }
    }
    EXPECT_EQ(Names(), before);
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(Read(dir + "readonly.avi"), "keep");
}

TEST_F(ReplacementFileTest, ALibraryWritesThroughTheDescriptorAndTheFileIsPutInPlace) {
    const std::string path = dir + "anim.gif";
    Put(path, "older");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    ReplacementFile file;
    ASSERT_EQ(file.Create(path), Ok);
    // The library keeps a duplicate of its own and writes at positions of its own, as the movie
    // writer does.
    const FdHandle own(::fcntl(file.DescriptorForLibrary(), F_DUPFD_CLOEXEC, 0));
    ASSERT_TRUE(own);
    ASSERT_EQ(::pwrite(own.get(), "from the library", 16, 0), 16);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(file.DescriptorForLibrary(), -1);
    EXPECT_EQ(Read(path), "from the library");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Names(), std::vector<std::string>{"anim.gif"});
}

// What the user agreed to replace is replaced only while it is still there as it was: a file
// that appeared where nothing was, or that is another file now, or that another program
// changed, is left as it is.
TEST_F(ReplacementFileTest, OnlyWhatTheUserAgreedToIsReplaced) {
    const std::string path = dir + "frame07.png";
    struct Case {
        const char* name;
        bool there;  // a file is there when the user is asked
        std::function<void(const std::string&)> meanwhile;  // then, before the commit
        ReplacementFile::Placement placement;
    };
    const auto nothing = [](const std::string&) {};
    const Case cases[] = {
        {"nothing there, nothing since", false, nothing, ReplacementFile::Placement::Placed},
        {"the agreed file, unchanged", true, nothing, ReplacementFile::Placement::Placed},
        {"a file appeared", false, [](const std::string& p) { Put(p, "the user's"); },
         ReplacementFile::Placement::Kept},
        {"a link appeared", false, [](const std::string& p) { fs::create_symlink("gone", p); },
         ReplacementFile::Placement::Kept},
        {"another file now", true,
         [](const std::string& p) {
             Put(p + ".new", "the user's");
             fs::rename(p + ".new", p);
         },
         ReplacementFile::Placement::Kept},
        {"changed in place", true, [](const std::string& p) { Put(p, "the user's, longer"); },
         ReplacementFile::Placement::Kept},
        // Only the change time, which nothing sets back, tells this one.
        {"changed in place, its time put back", true,
         [](const std::string& p) { ASSERT_TRUE(EditKeepingTimes(p, "OLDER")); },
         ReplacementFile::Placement::Kept},
        // Nothing is lost where the agreed file went: the name is taken while it is free.
        {"the agreed file removed", true, [](const std::string& p) { fs::remove(p); },
         ReplacementFile::Placement::Placed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        if (c.there) Put(path, "older");
        const AgreedTarget agreed = ReadRegularFileIdentity(path);
        ReplacementFile file;
        ASSERT_EQ(file.Create(path), Ok);
        ASSERT_TRUE(file.Write("rendered"));
        c.meanwhile(path);
        const std::string before = fs::is_symlink(path) ? std::string("link")
                                   : fs::exists(path)   ? Read(path)
                                                        : std::string();
        EXPECT_EQ(file.CommitOver(agreed), c.placement);
        const bool placed = c.placement == ReplacementFile::Placement::Placed;
        EXPECT_EQ(fs::is_symlink(path) ? std::string("link") : Read(path),
                  placed ? std::string("rendered") : before);
        if (placed) {
            EXPECT_EQ(file.PlacedIdentity(), ReadFileIdentity(path));
        }
        EXPECT_FALSE(file.IsPending());
        std::vector<std::string> names = Names();
        EXPECT_EQ(names, std::vector<std::string>{"frame07.png"});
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

// The record of what was put in place short of its due, in a few words: the reasons, the group
// or owner it could not have, and who may do what with the file as it is.
std::string Described(const std::vector<PermissionShortfall>& files) {
    std::string text;
    for (const PermissionShortfall& file : files) {
        const FileAccess& access = file.access;
        text += std::to_string(file.lacking.reasons) + " group " +
                std::to_string(file.lacking.group) + " owner " +
                std::to_string(file.lacking.owner) + " | " + std::to_string(access.owner) + ":" +
                std::to_string(access.group) + " " + std::to_string(access.ownerRights) +
                std::to_string(access.groupRights) + std::to_string(access.otherRights);
        for (const NamedRights& user : access.users)
            text += " user " + std::to_string(user.id) + "=" + std::to_string(user.rights);
        text += ";";
    }
    return text;
}

std::string Reasons(std::initializer_list<ShortfallReason> reasons) {
    unsigned bits = 0;
    for (const ShortfallReason reason : reasons) bits |= static_cast<unsigned>(reason);
    return std::to_string(bits);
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

// The user's own attributes of a replaced file (a file manager's tags, the address it came
// from) are kept by a save or render, as getfattr reads them. Where the file system will not take
// them (a share that keeps attributes read-only), the file is placed all the same and they are
// named. A share that keeps no attributes at all shows the file with none, and none are missed.
TEST_F(ReplacementFileTest, TheUsersAttributesAreKeptOrNamed) {
    Put(dir + "probe", "");
    if (!SetAttribute(dir + "probe", "user.probe", "1")) GTEST_SKIP() << NoAttributesReason;
    fs::remove(dir + "probe");
    const std::string real = dir + "out.gif";
    const std::vector<std::string> names = {"user.xdg.origin.url", "user.xdg.tags"};
    enum class Kept { All, NoneNamed, NoneSeen };
    const struct {
        const char* share;  // bindfs's option for the view written through; null: none
        Kept kept;
    } cases[] = {
        {nullptr, Kept::All},
        {"--xattr-ro", Kept::NoneNamed},
        {"--xattr-none", Kept::NoneSeen},
    };
    for (const auto& c : cases) {
        std::unique_ptr<FuseView> view;
        if (c.share != nullptr) {
            view = std::make_unique<FuseView>(dir, std::vector<std::string>{c.share});
            if (!view->mounted()) GTEST_SKIP() << view->reason();
        }
        const std::string path = view ? view->path() + "/out.gif" : real;
        for (const bool render : {false, true}) {
            SCOPED_TRACE(std::string(c.share != nullptr ? c.share : "directly") +
                         (render ? ", render" : ", save"));
            Put(real, "older");
            ASSERT_TRUE(SetAttribute(real, names[1], "holiday,beach"));
            ASSERT_TRUE(SetAttribute(real, names[0], "https://example.org/out.gif"));
            const std::string attributes = AttributeText(real);
            ASSERT_NE(attributes, "");
            ASSERT_TRUE(WrittenAs(render, path, "newer"));
            EXPECT_EQ(Read(real), "newer");
            const std::vector<PermissionShortfall> shortfalls = PermissionShortfalls();
            if (c.kept == Kept::All) {
                EXPECT_EQ(AttributeText(real), attributes);
                EXPECT_TRUE(shortfalls.empty());
                continue;
            }
            EXPECT_EQ(AttributeText(real), "");
            if (c.kept == Kept::NoneSeen) {
                EXPECT_EQ(Described(shortfalls), "");
                continue;
            }
            ASSERT_EQ(shortfalls.size(), 1u);
            EXPECT_EQ(std::to_string(shortfalls[0].lacking.reasons),
                      Reasons({ShortfallReason::AttributesLost}));
            std::vector<std::string> lost = shortfalls[0].lacking.attributes;
            std::sort(lost.begin(), lost.end());
            EXPECT_EQ(lost, names);
        }
    }
}

// A file system that keeps a file's attributes and its ACL in one room (ext4: the inode and one
// block) fills it with the attributes of a file that has no ACL. The new file, which its folder's
// default ACL gave one, loses that ACL before it takes the attributes, so that they all fit it as
// they fit the file it replaces.
TEST_F(ReplacementFileTest, AnInheritedAclTakesNoRoomFromTheAttributes) {
    if (!SetAcl(dir, "u:4000123:r,g:4000200:r,u:4000124:rw", true)) GTEST_SKIP() << NoAclReason;
    const std::string path = dir + "out.gif";
    for (const bool render : {false, true}) {
        SCOPED_TRACE(render ? "render" : "save");
        fs::remove(path);
        Put(path, "older");
        ASSERT_TRUE(SetAcl(path, "u::rw,g::r,o::r"));
        ASSERT_EQ(::removexattr(path.c_str(), "system.posix_acl_access"), 0);
        int count = 0;
        for (; count < 4000; ++count) {
            const std::string name = "user.tag" + std::to_string(1000 + count);
            if (::setxattr(path.c_str(), name.c_str(), "0123456789abcdef", 16, 0) != 0) break;
        }
        if (count == 4000) GTEST_SKIP() << "this file system has room for any attributes";
        ASSERT_GT(count, 0) << std::strerror(errno);
        const std::string attributes = AttributeText(path);
        ASSERT_TRUE(WrittenAs(render, path, "newer"));
        EXPECT_EQ(Read(path), "newer");
        EXPECT_EQ(AttributeText(path), attributes);
        EXPECT_EQ(Described(PermissionShortfalls()), "");
    }
}

// A folder on a tmpfs, which holds more user attributes than the system lists at once (ext4
// holds a few dozen): one of its own where the process may mount it, else one in /dev/shm where
// that is a tmpfs, as it is for a plain user. No path where neither can be had.
class TmpfsFolder {
public:
    TmpfsFolder() : m_own(size_t{64} << 20) {
        if (m_own.mounted()) {
            m_path = m_own.path();
            return;
        }
        struct statfs system {};
        char pattern[] = "/dev/shm/tavrolin_attributes_XXXXXX";
        if (::statfs("/dev/shm", &system) == 0 && system.f_type == TMPFS_MAGIC &&
            ::mkdtemp(pattern) != nullptr)
            m_path = m_made = pattern;
    }
    ~TmpfsFolder() {
        std::error_code ignored;
        if (!m_made.empty()) fs::remove_all(m_made, ignored);
    }
    TmpfsFolder(const TmpfsFolder&) = delete;
    TmpfsFolder& operator=(const TmpfsFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    FaultFolder m_own;
    std::string m_path;
    std::string m_made;
};

// However many user attributes a replaced file has and however large, a save or render keeps
// them all, as getfattr reads them, where the system lists their names: Linux lists 64 KiB of
// names at most, whatever the buffer. Past that not even their names can be had, by this program
// or getfattr: the file is placed without them, and that is told with the system's reason.
TEST_F(ReplacementFileTest, AttributesPastWhatTheSystemListsAreToldAsLost) {
    TmpfsFolder folder;
    if (folder.path().empty()) GTEST_SKIP() << "no tmpfs here to hold 64 KiB of attribute names";
    const std::string path = folder.path() + "/out.gif";
    Put(path, "");
    if (::setxattr(path.c_str(), "user.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "this tmpfs keeps no user attributes: " << std::strerror(errno);
    const struct {
        const char* name;
        int count;
        size_t nameBytes;  // each, "user." included
        size_t valueBytes;
        bool kept;
    } cases[] = {
        {"700 tags, 94,500 bytes of names", 700, 134, 16, false},
        {"256 names of 255 bytes, the most that is listed", 256, 255, 1, true},
        {"257 names of 255 bytes", 257, 255, 1, false},
        {"5,000 short names", 5000, 12, 1, true},
        {"eight values of 64 KiB", 8, 16, size_t{64} << 10, true},
    };
    for (const auto& c : cases) {
        for (const bool render : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (render ? ", render" : ", save"));
            fs::remove(path);
            Put(path, "older");
            for (int i = 0; i < c.count; ++i) {
                std::string name = "user." + std::to_string(100000 + i);
                name.resize(c.nameBytes, 'x');
                const std::string value(c.valueBytes, static_cast<char>('a' + i % 26));
                ASSERT_EQ(::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0)
                    << name << ": " << std::strerror(errno);
            }
            const std::string attributes = AttributeText(path);
            // What the system itself says of the list, as the kernel limits it.
            EXPECT_EQ(attributes.empty(), !c.kept);
            ASSERT_TRUE(WrittenAs(render, path, "newer"));
            EXPECT_EQ(Read(path), "newer");
            const std::vector<PermissionShortfall> shortfalls = PermissionShortfalls();
            if (c.kept) {
                EXPECT_EQ(AttributeText(path), attributes);
                EXPECT_EQ(Described(shortfalls), "");
                continue;
            }
            EXPECT_EQ(::listxattr(path.c_str(), nullptr, 0), 0);
            ASSERT_EQ(shortfalls.size(), 1u);
            EXPECT_EQ(shortfalls[0].path, path);
            EXPECT_EQ(std::to_string(shortfalls[0].lacking.reasons),
                      Reasons({ShortfallReason::AttributesUnlisted}));
            EXPECT_EQ(shortfalls[0].lacking.attributesError, E2BIG);
        }
    }
}

// Root's save over a user's file through a share that will not give files away (one that
// refuses chown, or squashes root) leaves the new file root's: the owner is read back, and the
// save records the user it was due to and the owner it has.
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
    EXPECT_EQ(Described(PermissionShortfalls()), Reasons({ShortfallReason::OwnerRefused}) +
                                                     " group 0 owner " + std::to_string(user) +
                                                     " | 0:0 644;");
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

// Makes the system refuse, with `error`, every rename that asks for more than a plain rename,
// for the rest of the calling process, as NFS and a FUSE view whose server cannot do so refuse.
bool RefuseRenameFlags(int error) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<uint32_t>(error)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A file system that cannot take a name only while it is free still takes the file there, after
// its look, whichever way it refuses.
TEST_F(ReplacementFileTest, AFileSystemThatRefusesToRenameOnlyWhileFreeStillTakesTheFile) {
    for (const int error : {EINVAL, ENOSYS, EOPNOTSUPP}) {
        SCOPED_TRACE(std::strerror(error));
        const std::string path = dir + "still" + std::to_string(error) + ".png";
        // In a child of its own, so that the refusal ends with it.
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            ReplacementFile file;
            const bool placed =
                RefuseRenameFlags(error) && file.Create(path) == Ok && file.Write("rendered") &&
                file.CommitOver(AgreedTarget()) == ReplacementFile::Placement::Placed;
            ::_exit(placed ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(Read(path), "rendered");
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
// (it is made in the user's group without the group's bits, and only then given the file's
// group); the file is placed with all the share would give, and that is recorded.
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
    EXPECT_EQ(info.st_gid, Private);
    EXPECT_EQ(info.st_mode & 07777, 0604u) << std::oct << (info.st_mode & 07777);
    EXPECT_EQ(Read(dir + "layout.tvl"), "saved");
    EXPECT_EQ(Names(), std::vector<std::string>{"layout.tvl"});
}

// On a volume whose file system gives every file the same permissions (FAT, exFAT: a USB stick,
// here through drivers in user space), a save or render, to a new name or over a file, writes
// each file once: no copy is made in the hope of other permissions, and nothing is recorded, as
// each file has what every file there has.
TEST_F(ReplacementFileTest, OnAVolumeThatGivesEveryFileItsPermissionsEachFileIsWrittenOnce) {
    OnEveryFatVolume([&](const FatVolume& volume) {
        const std::string path = volume.path() + "/lay.tvl";
        for (const bool render : {false, true}) {
            for (const bool over : {false, true}) {
                SCOPED_TRACE(std::string(render ? "render" : "save") +
                             (over ? " over a file" : " to a new name"));
                fs::remove(path);
                if (over) Put(path, "older");
                const AgreedTarget agreed = ReadRegularFileIdentity(path);
                NamesMadeIn made(volume.path());
                ASSERT_TRUE(made.watching());
                ClearPermissionShortfalls();
                ReplacementFile file;
                ASSERT_EQ(CreateUnder(022, file, path), Ok);
                ASSERT_TRUE(file.Write("saved"));
                EXPECT_TRUE(PlaceAs(render, file, agreed));
                EXPECT_EQ(Read(path), "saved");
                EXPECT_EQ(Described(PermissionShortfalls()), "");
                const std::vector<std::string> names = made.names();
                ASSERT_EQ(names.size(), 1u) << ::testing::PrintToString(names);
                EXPECT_TRUE(IsTemporaryName(names[0])) << names[0];
                EXPECT_EQ(names[0].find(".tmp."), std::string::npos) << names[0];
            }
        }
    });
}

// A share that keeps no ACL a program gives loses the users and groups the replaced file's ACL
// named, and the file lets in none of them whom the ACL kept out: where it kept out a user (who
// may be in the group) or a group whom the group's or everyone's rights let in, those rights go
// too. On a share that also shows every file with rights it was not given, as a FAT volume gives
// every file its own, the file lets in whom the ACL kept out all the same, and that is told
// besides; an ACL that only named a reader lets in no one new there. The file's ACL is read
// through the share, as a FAT volume's driver shows none.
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
                          decided && c.letIn ? Reasons({ShortfallReason::AclRefused,
                                                        ShortfallReason::FixedByFileSystem})
                                             : Reasons({ShortfallReason::AclRefused}));
            }
        }
    }
}

namespace unkept {
void ChangeAByte(const std::string& target) {
    EXPECT_TRUE(ChangeFirstByteOfFileMadeFor(target)) << target;
}
}  // namespace unkept

// On a USB stick's file system served by a driver in user space, a file that does not read back
// as it was written (its first byte changed behind its writer here, as a driver that put a write
// elsewhere leaves it) does not take the name: the save or render fails naming the file and why,
// and the older file stays as it was. The kernel's drivers keep what they are given: there the
// file is not read back.
TEST_F(ReplacementFileTest, OnAStickAFileThatDoesNotReadBackAsWrittenTakesNoName) {
    struct CompletionCall {
        CompletionCall() { SetCompletionCallForTests(unkept::ChangeAByte); }
        ~CompletionCall() { SetCompletionCallForTests(nullptr); }
    } changing;
    OnEveryFatVolume([&](const FatVolume& volume) {
        const std::string path = volume.path() + "/lay.tvl";
        for (const bool render : {false, true}) {
            SCOPED_TRACE(render ? "render" : "save");
            Put(path, "older");
            const AgreedTarget agreed = ReadRegularFileIdentity(path);
            ClearFileFailure();
            ReplacementFile file;
            ASSERT_EQ(file.Create(path), Ok);
            ASSERT_TRUE(file.Write("saved"));
            EXPECT_EQ(PlaceAs(render, file, agreed), !volume.userSpace());
            if (volume.userSpace()) {
                EXPECT_EQ(Read(path), "older");
                EXPECT_EQ(LastFileFailure().path, path);
                EXPECT_EQ(LastFileFailure().error, BytesNotKeptError);
                EXPECT_TRUE(TemporaryFilesIn(volume.path()).empty());
            } else {
                EXPECT_EQ(Read(path),
                          "\x8c"
                          "aved");
            }
        }
    });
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

// Where the file system gives no lock (NFS without its lock service answers ENOLCK, some FUSE
// file systems EOPNOTSUPP), no sweep can run either: a save there is made without the lock.
// Only where sweeps run, and could take the file, is it refused, naming the reason.
TEST_F(ReplacementFileTest, AFileSystemWithoutLocksTakesTheFileWhereNoSweepRuns) {
    static int s_lockError = 0;
    static int64_t s_type = 0;
    SetLockCallForTests([](int, int) {
        errno = s_lockError;
        return -1;
    });
    SetFileSystemTypeForTests([](int) { return s_type; });
    const struct {
        const char* name;
        int64_t type;
        bool sweeps;
    } fileSystems[] = {
        {"NFS", NFS_SUPER_MAGIC, false},   {"FUSE", FUSE_SUPER_MAGIC, false},
        {"SMB", SMB_SUPER_MAGIC, false},   {"SMB2", SMB2_SUPER_MAGIC, false},
        {"CIFS", CIFS_SUPER_MAGIC, false}, {"ext4", EXT4_SUPER_MAGIC, true},
        {"tmpfs", TMPFS_MAGIC, true},
    };
    for (const auto& fileSystem : fileSystems) {
        for (const int error : {ENOLCK, EOPNOTSUPP, ENOTSUP}) {
            SCOPED_TRACE(std::string(fileSystem.name) + " " + std::strerror(error));
            s_type = fileSystem.type;
            s_lockError = error;
            ClearFileFailure();
            const std::string path = dir + "layout.tvl";
            ReplacementFile file;
            if (fileSystem.sweeps) {
                EXPECT_EQ(file.Create(path), FileOpenFailed);
                EXPECT_EQ(LastFileFailure().path, path);
                EXPECT_EQ(LastFileFailure().error, error);
                EXPECT_TRUE(Names().empty());
                continue;
            }
            ASSERT_EQ(file.Create(path), Ok);
            EXPECT_TRUE(file.Write("saved"));
            EXPECT_TRUE(file.Commit());
            EXPECT_EQ(Read(path), "saved");
            EXPECT_EQ(Names(), std::vector<std::string>{"layout.tvl"});
            fs::remove(path);
        }
    }
    SetLockCallForTests(nullptr);
    SetFileSystemTypeForTests(nullptr);
}

// Every way a replacement can fail on a full disk or a read-only folder records the target's
// path (never the new file's) and the system's own error.
TEST(ReplacementFileFailureTest, AFailureNamesTheTargetAndTheSystemsError) {
    FaultFolder folder;
    const std::string target = folder.file("out.avi");
    const std::string bytes(256 << 10, 'x');  // more than any stream buffer
    struct Case {
        const char* name;
        std::function<bool(ReplacementFile&)> write;
    };
    const Case cases[] = {
        {"through the handle", [&](ReplacementFile& file) { return file.Write(bytes); }},
        {"through the stream",
         [&](ReplacementFile& file) {
             std::fwrite(bytes.data(), 1, bytes.size(), file.Stream());
             return true;
         }},
        {"buffered until complete",
         [&](ReplacementFile& file) { return std::fputs("tail", file.Stream()) >= 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearFileFailure();
        int expected = 0;
        bool committed = true;
        {
            ReplacementFile file;
            ASSERT_EQ(file.Create(target), Ok);
            FullDisk full(folder);
            expected = full.error();
            committed = c.write(file) && file.Commit();
        }
        EXPECT_FALSE(committed);
        EXPECT_EQ(LastFileFailure().path, target);
        EXPECT_EQ(LastFileFailure().error, expected);
        EXPECT_TRUE(TemporaryFilesIn(folder.path()).empty());
    }

    ReadOnlyFolder readOnly(folder);
    if (!readOnly.active()) GTEST_SKIP() << "no way to make a folder read-only here";
    ClearFileFailure();
    ReplacementFile file;
    EXPECT_EQ(file.Create(target), FileOpenFailed);
    EXPECT_EQ(LastFileFailure().path, target);
    EXPECT_EQ(LastFileFailure().error, readOnly.error());
}

}  // namespace
