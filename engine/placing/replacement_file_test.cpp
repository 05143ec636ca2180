// A new file put in place of the old one, only over what the user agreed to, and what is told
// when it cannot be.

#include "engine/placing/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine_result.h"
#include "engine/core/fd_handle.h"
#include "engine/core/file_failure.h"
#include "engine/placing/replacement_file_test_support.h"
#include "tests/support/fault_folders.h"
#include "tests/support/hostile_files.h"

namespace fs = std::filesystem;

namespace {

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
    EXPECT_TRUE(LastFileFailure().folderRefusedNewFile);
}

}  // namespace
