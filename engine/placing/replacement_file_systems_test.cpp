// What file systems do differently: FAT volumes, drivers in user space, no locks, no rename that
// takes only a free name.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/magic.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_result.h"
#include "engine/core/fd_handle.h"
#include "engine/core/file_failure.h"
#include "engine/placing/leftover_marks.h"
#include "engine/placing/permission_shortfalls.h"
#include "engine/placing/replacement_file.h"
#include "engine/placing/replacement_file_test_support.h"
#include "engine/placing/temporary_files.h"
#include "tests/support/every_fat_volume.h"
#include "tests/support/fat_volume.h"
#include "tests/support/fault_folders.h"
#include "tests/support/made_names.h"

namespace fs = std::filesystem;

namespace {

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

// On a full FAT16 stick served by fusefat, making a file in a folder that needs another cluster
// for it fails with EPERM: that is told as a full disk, which is what happened.
TEST_F(ReplacementFileTest, OnAFullStickAFileThatCannotBeMadeIsToldAsAFullDisk) {
    FatVolume volume(FatVolume::Kind::FuseFat, 12 << 20, 16);
    if (!volume.mounted()) GTEST_SKIP() << volume.reason();
    const std::string folder = volume.path() + "/renders/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    {
        const FdHandle filling(
            ::open((volume.path() + "/filling").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(filling);
        const std::string chunk(1 << 16, 'n');
        while (::write(filling.get(), chunk.data(), chunk.size()) > 0) {
        }
    }
    // Each kept open, so that its entry stays in the folder until the folder is full.
    std::vector<std::unique_ptr<ReplacementFile>> made;
    int result = Ok;
    for (int i = 0; i < 500 && result == Ok; ++i) {
        ClearFileFailure();
        made.push_back(std::make_unique<ReplacementFile>());
        result = made.back()->Create(folder + "frame" + std::to_string(i) + ".png");
    }
    ASSERT_EQ(result, FileOpenFailed);
    EXPECT_EQ(LastFileFailure().error, ENOSPC);
    made.clear();
    EXPECT_EQ(volume.UnmountAndCheck(), "");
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

}  // namespace
