// A library that writes a new file itself (ReplacementFile::DescriptorForLibrary) writes into a
// staging file on a local disk where the new file's folder is on a file system that a program in
// user space serves; elsewhere straight into the new file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_result.h"
#include "engine/core/fd_handle.h"
#include "engine/core/file_failure.h"
#include "engine/placing/file_identity.h"
#include "engine/placing/file_work_progress.h"
#include "engine/placing/placed_read_back.h"
#include "engine/placing/replacement_file.h"
#include "engine/placing/staging_file.h"
#include "tests/support/fat_volume.h"
#include "tests/support/fault_folders.h"
#include "tests/support/fuse_view.h"
#include "tests/support/scoped_environment.h"

namespace fs = std::filesystem;

namespace {

class ReplacementStagingTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavrolin_staging_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
        ASSERT_TRUE(fs::create_directory(dir + "real"));
        ASSERT_TRUE(fs::create_directory(dir + "temporary"));
        ClearFileFailure();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // The size of the one new file beside its target in the folder.
    static int64_t SizeOfTheFileMadeIn(const std::string& folder) {
        const std::vector<std::string> names = TemporaryFilesIn(folder);
        return names.size() == 1 ? static_cast<int64_t>(fs::file_size(folder + "/" + names[0]))
                                 : -1;
    }

    std::string dir;
};

// Writes as the movie writer does: through a duplicate of its own, at positions of its own,
// going back to fill in what it left (a header).
void WriteAsTheMovieWriter(int fd) {
    const FdHandle own(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    ASSERT_TRUE(own);
    ASSERT_EQ(::pwrite(own.get(), "RIFF....AVI movi", 16, 0), 16);
    ASSERT_EQ(::pwrite(own.get(), "frames", 6, 16), 6);
    ASSERT_EQ(::pwrite(own.get(), "1234", 4, 4), 4);
}

}  // namespace

// Through a FUSE view the library writes a staging file that has no name in the temporary folder
// and leaves the new file empty; once complete, the new file holds what the library wrote, with
// its digest, and the staging file is gone. In a folder of a local disk the library writes the
// new file itself, which then has no digest.
TEST_F(ReplacementStagingTest, ALibraryOnAFuseFileSystemWritesAStagingFileCopiedOnceComplete) {
    const std::string real = dir + "real";
    const ScopedEnvironmentVariable temporary("TMPDIR", dir + "temporary");
    const std::string written = "RIFF1234AVI moviframes";
    FuseView view(real);
    if (!view.mounted()) GTEST_SKIP() << view.reason();
    for (const bool throughView : {true, false}) {
        SCOPED_TRACE(throughView ? "through a view" : "on a local disk");
        const std::string path = (throughView ? view.path() : real) + "/movie.avi";
        ReplacementFile file;
        ASSERT_EQ(file.Create(path), Ok);
        ASSERT_EQ(file.InServedFolder(), throughView);
        const int fd = file.DescriptorForLibrary();
        ASSERT_GE(fd, 0);
        EXPECT_EQ(file.DescriptorForLibrary(), fd);
        WriteAsTheMovieWriter(fd);
        struct stat info {};
        ASSERT_EQ(::fstat(fd, &info), 0);
        EXPECT_EQ(info.st_nlink, throughView ? 0u : 1u);
        EXPECT_EQ(SizeOfTheFileMadeIn(real),
                  throughView ? 0 : static_cast<int64_t>(written.size()));
        EXPECT_TRUE(Names(dir + "temporary").empty());
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(Read(path), written);
        EXPECT_EQ(file.PlacedDigest(),
                  throughView ? std::optional<ContentDigest>(DigestOf(written)) : std::nullopt);
        EXPECT_TRUE(Names(dir + "temporary").empty());
        fs::remove(path);
    }
}

// A staging file that cannot be made (the temporary folder is missing) or that fills its disk
// fails the write naming the file it stands in for and the system's reason, told as met in the
// temporary folder; the new file's own disk filling up while the staging file is copied is told
// as the file's. Nothing is left beside the target.
TEST_F(ReplacementStagingTest, AStagingFailureIsToldAsMetInTheTemporaryFolder) {
    const std::string real = dir + "real";
    FuseView view(real);
    if (!view.mounted()) GTEST_SKIP() << view.reason();
    const std::string path = view.path() + "/movie.avi";
    {
        SCOPED_TRACE("no temporary folder");
        const std::string missing = dir + "missing";
        const ScopedEnvironmentVariable temporary("TMPDIR", missing);
        ReplacementFile file;
        ASSERT_EQ(file.Create(path), Ok);
        EXPECT_EQ(file.DescriptorForLibrary(), -1);
        EXPECT_FALSE(file.Commit());
        const FileFailure failure = LastFileFailure();
        EXPECT_EQ(failure.path, path);
        EXPECT_EQ(failure.error, ENOENT);
        EXPECT_EQ(failure.stagedIn, missing);
        EXPECT_TRUE(TemporaryFilesIn(real).empty());
    }
    FaultFolder staging;
    const ScopedEnvironmentVariable temporary("TMPDIR", staging.path());
    {
        SCOPED_TRACE("the temporary folder full");
        ClearFileFailure();
        ReplacementFile file;
        ASSERT_EQ(file.Create(path), Ok);
        const int fd = file.DescriptorForLibrary();
        ASSERT_GE(fd, 0);
        int error = 0;
        {
            FullDisk full(staging);
            error = full.error();
            EXPECT_EQ(::pwrite(fd, "frames", 6, 0), -1);
            EXPECT_EQ(errno, error);
            // As the movie writer records what it meets.
            RecordFileFailure(file.TargetPath(), errno);
        }
        file.Discard();
        const FileFailure failure = LastFileFailure();
        EXPECT_EQ(failure.path, path);
        EXPECT_EQ(failure.error, error);
        EXPECT_EQ(failure.stagedIn, staging.path());
        EXPECT_TRUE(TemporaryFilesIn(real).empty());
    }
    FaultFolder small;
    if (!small.mounted()) return;  // a view's daemon is held to no file size cap of the test's
    FuseView smallView(small.path());
    if (!smallView.mounted()) GTEST_SKIP() << smallView.reason();
    {
        SCOPED_TRACE("the file's own disk full");
        ClearFileFailure();
        ReplacementFile file;
        ASSERT_EQ(file.Create(smallView.path() + "/movie.avi"), Ok);
        const int fd = file.DescriptorForLibrary();
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "frames", 6, 0), 6);
        FullDisk full(small);
        EXPECT_FALSE(file.Commit());
        const FileFailure failure = LastFileFailure();
        EXPECT_EQ(failure.path, smallView.path() + "/movie.avi");
        EXPECT_EQ(failure.error, ENOSPC);
        EXPECT_EQ(failure.stagedIn, "");
    }
}

// A staging file has no name in its folder from the first where the folder's file system makes
// nameless files; where it does not (a FUSE view), the name it was made under is removed at once
// (the view may keep it open under a hidden name of its own until it is closed).
TEST_F(ReplacementStagingTest, AStagingFileKeepsNoName) {
    const std::string real = dir + "real";
    FuseView view(real);
    if (!view.mounted()) GTEST_SKIP() << view.reason();
    for (const bool throughView : {false, true}) {
        SCOPED_TRACE(throughView ? "through a view" : "on a local disk");
        FdHandle file;
        ASSERT_EQ(MakeStagingFile(throughView ? view.path() : dir + "temporary", &file), 0);
        struct stat info {};
        ASSERT_EQ(::fstat(file.get(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(::pwrite(file.get(), "bytes", 5, 0), 5);
        if (!throughView) {
            EXPECT_EQ(info.st_nlink, 0u);
        }
        for (const std::string& name : Names(throughView ? real : dir + "temporary"))
            EXPECT_EQ(name.rfind(".tavrolin-staging-", 0), std::string::npos) << name;
    }
    FdHandle missing;
    EXPECT_EQ(MakeStagingFile(dir + "missing", &missing), ENOENT);
}

namespace {

// The progress told by long work on one file, and the cancel it answers at the `cancelAt`th
// report of the work `cancelIn` (0: none).
struct WorkReports {
    WorkReports(FileWork work, int at) : cancelIn(work), cancelAt(at) {}

    FileWork cancelIn;
    int cancelAt;
    std::vector<int64_t> done[2];
    std::vector<int64_t> totals[2];
    bool toldAfterTheCancel = false;
    bool cancelled = false;

    FileWorkProgress Progress() {
        return [this](FileWork work, int64_t bytes, int64_t total) {
            toldAfterTheCancel = toldAfterTheCancel || cancelled;
            std::vector<int64_t>& told = done[static_cast<int>(work)];
            told.push_back(bytes);
            totals[static_cast<int>(work)].push_back(total);
            cancelled = work == cancelIn && std::ssize(told) == cancelAt;
            return !cancelled;
        };
    }
    // Whether the work told its bytes at least after every chunk, up to `upTo`, of `total`, in
    // `passes` passes over the file (each but the last to its end).
    ::testing::AssertionResult ToldEveryChunk(FileWork work, int64_t upTo, int64_t total,
                                              int passes = 1) const {
        const std::vector<int64_t>& told = done[static_cast<int>(work)];
        int64_t before = 0;
        int passed = 1;
        for (const int64_t bytes : told) {
            if (before == total && bytes <= WorkChunkBytes) {
                before = 0;
                ++passed;
            }
            if (bytes <= before || bytes - before > WorkChunkBytes)
                return ::testing::AssertionFailure() << bytes << " told after " << before;
            before = bytes;
        }
        if (before != upTo) return ::testing::AssertionFailure() << "last told " << before;
        if (passed != passes) return ::testing::AssertionFailure() << passed << " passes";
        for (const int64_t all : totals[static_cast<int>(work)])
            if (all != total) return ::testing::AssertionFailure() << "told of " << all;
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

// A movie the library wrote into a staging file, copied onto a fusefat stick and read back there
// before it takes its name, tells its progress after every chunk of at most WorkChunkBytes (which
// even a stick that writes a mebibyte a second does within a second), and so does its read-back
// once it is in place. A cancel at any report stops the work there, told at once: the new file is
// removed, the older movie stays byte for byte, no failure is recorded, and the stick is whole.
TEST_F(ReplacementStagingTest, ACopyAndReadBackOnAStickTellTheirBytesAndStopAtACancel) {
    static_assert(WorkChunkBytes <= 1 << 20);
    FatVolume volume(FatVolume::Kind::FuseFat);
    if (!volume.mounted()) GTEST_SKIP() << volume.reason();
    const ScopedEnvironmentVariable temporary("TMPDIR", dir + "temporary");
    const std::string path = volume.path() + "/movie.avi";
    const std::string older(70000, 'o');
    { std::ofstream(path, std::ios::binary) << older; }
    std::string bytes(static_cast<size_t>(5 * WorkChunkBytes + 4321), '\0');
    for (size_t at = 0; at < bytes.size(); ++at)
        bytes[at] = static_cast<char>(at * 2654435761u >> 13);
    const auto size = static_cast<int64_t>(bytes.size());
    struct Case {
        const char* name;
        FileWork cancelIn;
        int cancelAt;
    };
    for (const Case& c : {Case{"no cancel", FileWork::Copying, 0},
                          Case{"a cancel while it is copied", FileWork::Copying, 3},
                          Case{"a cancel while it is read back", FileWork::ReadingBack, 2}}) {
        SCOPED_TRACE(c.name);
        ClearFileFailure();
        WorkReports reports{c.cancelIn, c.cancelAt};
        ReplacementFile file;
        ASSERT_EQ(file.Create(path), Ok);
        file.SetWorkProgress(reports.Progress());
        const int fd = file.DescriptorForLibrary();
        ASSERT_GE(fd, 0);
        // As the movie writer writes: its header filled in last.
        ASSERT_EQ(::pwrite(fd, bytes.data() + 16, bytes.size() - 16, 16), size - 16);
        ASSERT_EQ(::pwrite(fd, bytes.data(), 16, 0), 16);
        const bool placed = file.Commit();
        EXPECT_FALSE(reports.toldAfterTheCancel);
        EXPECT_EQ(file.WasCancelled(), c.cancelAt > 0);
        EXPECT_EQ(LastFileFailure().path, "");
        EXPECT_TRUE(TemporaryFilesIn(volume.path()).empty());
        if (c.cancelAt > 0) {
            EXPECT_FALSE(placed);
            const bool inCopy = c.cancelIn == FileWork::Copying;
            EXPECT_TRUE(reports.ToldEveryChunk(c.cancelIn, c.cancelAt * WorkChunkBytes, size));
            EXPECT_TRUE(reports.done[inCopy ? 1 : 0].size() == (inCopy ? 0u : 6u));
            EXPECT_TRUE(Read(path) == older);
            continue;
        }
        ASSERT_TRUE(placed);
        EXPECT_TRUE(reports.ToldEveryChunk(FileWork::Copying, size, size));
        // Once before it takes its name, once through the name it took.
        EXPECT_TRUE(reports.ToldEveryChunk(FileWork::ReadingBack, size, size, 2));
        EXPECT_TRUE(Read(path) == bytes);
        WorkReports placedReports{FileWork::ReadingBack, 0};
        EXPECT_EQ(ReadBackPlacedFile(path, file.PlacedDigest(), size, placedReports.Progress()), 0);
        EXPECT_TRUE(placedReports.ToldEveryChunk(FileWork::ReadingBack, size, size));
        WorkReports stopped{FileWork::ReadingBack, 4};
        EXPECT_EQ(ReadBackPlacedFile(path, file.PlacedDigest(), size, stopped.Progress()),
                  ECANCELED);
        EXPECT_TRUE(stopped.ToldEveryChunk(FileWork::ReadingBack, 4 * WorkChunkBytes, size));
        EXPECT_FALSE(stopped.toldAfterTheCancel);
        // The next case replaces the older movie again (made anew: fusefat cuts a file short
        // without freeing its clusters).
        fs::remove(path);
        std::ofstream(path, std::ios::binary) << older;
    }
    EXPECT_EQ(volume.UnmountAndCheck(), "");
}

// fusefat killed while a movie is copied from its staging file onto the stick, or read back there
// before it takes its name: the file fails with the system's reason (not as bytes the stick did
// not keep), the hidden file is told as left in the folder, and the older movie is not told as
// lost, as nothing was yet renamed over it.
TEST_F(ReplacementStagingTest, ADriverThatEndsBeforeTheRenameLosesNoOlderFile) {
    for (const FileWork work : {FileWork::Copying, FileWork::ReadingBack}) {
        SCOPED_TRACE(work == FileWork::Copying ? "while copied" : "while read back");
        FatVolume volume(FatVolume::Kind::FuseFat);
        if (!volume.mounted()) GTEST_SKIP() << volume.reason();
        const ScopedEnvironmentVariable temporary("TMPDIR", dir + "temporary");
        const std::string path = volume.path() + "/movie.avi";
        { std::ofstream(path, std::ios::binary) << std::string(70000, 'o'); }
        ClearFileFailure();
        ReplacementFile file;
        ASSERT_EQ(file.Create(path), Ok);
        bool killed = false;
        file.SetWorkProgress([&](FileWork now, int64_t done, int64_t) {
            killed = killed || (now == work && done == 2 * WorkChunkBytes && volume.KillDriver());
            return true;
        });
        const int fd = file.DescriptorForLibrary();
        ASSERT_GE(fd, 0);
        const std::string bytes(static_cast<size_t>(4 * WorkChunkBytes), 'n');
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), std::ssize(bytes));
        EXPECT_FALSE(file.Commit());
        EXPECT_TRUE(killed);
        const FileFailure failure = LastFileFailure();
        EXPECT_EQ(failure.path, path);
        EXPECT_TRUE(failure.error == ENOTCONN || failure.error == ECONNABORTED) << failure.error;
        EXPECT_EQ(failure.hiddenLeftIn, volume.path());
        EXPECT_EQ(failure.mayBeLost, "");
    }
}

// A temporary folder on a disk whose server has ended is passed over like one whose server runs:
// the movie is staged in /tmp and put in place on its own stick.
TEST_F(ReplacementStagingTest, ATemporaryFolderWhoseServerEndedIsPassedOver) {
    FatVolume stick(FatVolume::Kind::FuseFat);
    FatVolume ended(FatVolume::Kind::FuseFat);
    if (!stick.mounted() || !ended.mounted()) GTEST_SKIP() << stick.reason() << ended.reason();
    ASSERT_TRUE(ended.KillDriver());
    const ScopedEnvironmentVariable temporary("TMPDIR", ended.path());
    ReplacementFile file;
    const std::string path = stick.path() + "/movie.avi";
    ASSERT_EQ(file.Create(path), Ok);
    const int fd = file.DescriptorForLibrary();
    ASSERT_GE(fd, 0) << LastFileFailure().error << " in " << LastFileFailure().stagedIn;
    ASSERT_EQ(::pwrite(fd, "frames", 6, 0), 6);
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(Read(path), "frames");
    EXPECT_EQ(stick.UnmountAndCheck(), "");
}
