#include "engine/placing/leftover_sweep.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/fd_handle.h"
#include "engine/document/layout_document.h"
#include "engine/model/layout.h"
#include "engine/placing/replacement_file.h"
#include "engine/placing/swept_folders.h"
#include "engine/placing/temporary_files.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/fault_folders.h"
#include "tests/support/fuse_view.h"
#include "tests/support/layout_builder.h"

namespace fs = std::filesystem;

namespace {

// Past the age at which a sweep takes a killed copy's leftover.
constexpr std::chrono::hours Old(2);
constexpr auto LockWait = std::chrono::seconds(10);

// Another program holding a lock (flock) on the folder until Release.
class ForeignFolderLock {
public:
    explicit ForeignFolderLock(const std::string& folder) {
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setpgid(0, 0);
            ::execlp("flock", "flock", "--close", "--exclusive", folder.c_str(), "sleep", "600",
                     nullptr);
            ::_exit(127);
        }
        if (m_pid < 0) return;
        ::setpgid(m_pid, m_pid);
        const FdHandle probe(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const auto until = std::chrono::steady_clock::now() + LockWait;
        while (!m_held && probe && std::chrono::steady_clock::now() < until) {
            m_held = ::flock(probe.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            if (!m_held) ::flock(probe.get(), LOCK_UN);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~ForeignFolderLock() { Release(); }
    ForeignFolderLock(const ForeignFolderLock&) = delete;
    ForeignFolderLock& operator=(const ForeignFolderLock&) = delete;

    bool held() const { return m_held; }
    void Release() {
        if (m_pid <= 0) return;
        ::kill(-m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_held = false;
};

// Copies of the program saving into one folder: the one that was killed leaves its temporary
// file; a later save there removes it, but never one of a copy still at work, nor anything
// that is not surely the program's own.
class StaleTemporaryTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        char pattern[] = "/tmp/tavrolin_stale_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        // Large enough that writing it takes a while, so that the other copy is caught in the
        // middle; put in place as it is, since only its saving matters here.
        constexpr int Dots = 2000;
        LayoutBuilder builder(640, 480);
        builder.AddMorph();
        for (int dot = 0; dot < Dots; ++dot)
            builder.AddDot(static_cast<float>(dot % 600), static_cast<float>(dot / 5));
        for (int location = 1000; location < 10000; location += 1000) {
            builder.AddKeyFrame(location);
            for (int dot = 0; dot < Dots; ++dot)
                builder.AddKeyDot(static_cast<float>(dot % 500), static_cast<float>(dot / 6));
        }
        ASSERT_EQ(NewLayout(EmptyLayoutType), Ok);
        Engine().CurrentLayout = builder.Build();
    }
    void TearDown() override {
        fs::remove_all(folder);
        EngineTest::TearDown();
    }
    int Save(const std::string& name) { return SaveLayoutAs((folder + "/" + name).c_str()); }
    std::vector<std::string> Temporaries() const { return TemporaryFilesIn(folder); }
    bool Exists(const std::string& name) const { return fs::exists(folder + "/" + name); }
    bool MakeOld(const std::string& name) const { return SetAge(folder + "/" + name, Old); }

    std::string folder;
};

TEST_F(StaleTemporaryTest, TheNextSaveRemovesWhatAKilledSaveLeft) {
    StoppedWriter other(folder, [this] { Save("other.tvl"); });
    ASSERT_TRUE(other.caught());
    const std::vector<std::string> left = Temporaries();
    ASSERT_EQ(left.size(), 1u);
    const std::vector<std::string> locks = SessionLocksIn(folder);
    ASSERT_EQ(locks.size(), 1u);
    const std::string tag(SessionTag(TemporaryNameSession(left[0])));

    // A session of this folder's tag that ended long ago, its lock file free, with names of the
    // temporary form that are not this user's regular files, and files of other forms; all as
    // old as a killed copy's. Its lock file stays with what is left of it.
    const std::string digits = "01234567" + tag;
    std::vector<std::string> kept = {
        SessionLockName(digits), ".pictures." + digits + ".tmp", ".link." + digits + ".tmp",
        ".notes.txt." + digits.substr(1) + ".tmp", "notes.txt." + digits + ".tmp"};
    std::ofstream(folder + "/" + kept[0]).close();
    fs::create_directory(folder + "/" + kept[1]);
    fs::create_symlink("other.tvl", folder + "/" + kept[2]);
    std::ofstream(folder + "/" + kept[3]) << "mine";
    std::ofstream(folder + "/" + kept[4]) << "mine";
    if (::geteuid() == 0) {
        kept.push_back(".theirs.tvl." + digits + ".tmp");
        std::ofstream(folder + "/" + kept.back()) << "someone else's";
        ASSERT_EQ(::chown((folder + "/" + kept.back()).c_str(), 65534, 65534), 0);
    }
    for (const std::string& name : kept) ASSERT_TRUE(MakeOld(name)) << name;

    // The other copy is only stopped: its session's lock keeps its file, however old.
    ASSERT_TRUE(MakeOld(left[0]));
    ASSERT_TRUE(MakeOld(locks[0]));
    ASSERT_EQ(Save("mine.tvl"), Ok);
    EXPECT_TRUE(Exists(left[0]));
    EXPECT_TRUE(Exists(locks[0]));

    // Killed, it leaves a file that stays while it was changed in the last hour; then the file
    // goes, and its session's lock file after it.
    other.Kill();
    ASSERT_TRUE(SetAge(folder + "/" + left[0], std::chrono::minutes(50)));
    ASSERT_EQ(Save("mine.tvl"), Ok);
    EXPECT_TRUE(Exists(left[0]));
    EXPECT_TRUE(Exists(locks[0]));
    ASSERT_TRUE(MakeOld(left[0]));
    ASSERT_EQ(Save("mine.tvl"), Ok);
    EXPECT_FALSE(Exists(left[0]));
    EXPECT_FALSE(Exists(locks[0]));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        if (name != "mine.tvl" && name != "other.tvl") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names, kept);
}

// A copy of the program in the middle of a long render: its stills written so far wait, each
// as a temporary file of one session, to be put in place when the render ends.
class RenderingCopy {
public:
    RenderingCopy(const std::string& folder, const std::string& name, int stills) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            std::vector<std::unique_ptr<ReplacementFile>> pending;
            for (int i = 0; i < stills; ++i) {
                pending.push_back(std::make_unique<ReplacementFile>());
                if (pending.back()->Create(folder + "/" + name + std::to_string(i) + ".png") !=
                        Ok ||
                    !pending.back()->Write("still") || !pending.back()->Complete())
                    ::_exit(1);
            }
            (void)::write(ready[1], "r", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        m_ready = m_pid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~RenderingCopy() { Kill(); }
    RenderingCopy(const RenderingCopy&) = delete;
    RenderingCopy& operator=(const RenderingCopy&) = delete;

    bool ready() const { return m_ready; }
    void Kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

// Two copies rendering into one folder at once, each holding all its stills with the one lock
// of its session: neither the other's sweeps nor a save there take any of them, however old.
// Once a copy is killed, what it left is taken, and only that; the other's stills stay.
TEST_F(StaleTemporaryTest, RendersUnderWayKeepTheirStillsUntilKilled) {
    constexpr int Stills = 300;
    RenderingCopy first(folder, "first", Stills);
    ASSERT_TRUE(first.ready());
    RenderingCopy second(folder, "second", Stills);
    ASSERT_TRUE(second.ready());
    const auto ofCopy = [this](const std::string& name) {
        size_t count = 0;
        for (const std::string& file : Temporaries()) count += file.starts_with("." + name);
        return count;
    };
    ASSERT_EQ(ofCopy("first"), static_cast<size_t>(Stills));
    ASSERT_EQ(ofCopy("second"), static_cast<size_t>(Stills));
    const std::vector<std::string> locks = SessionLocksIn(folder);
    ASSERT_EQ(locks.size(), 2u);
    const auto ageAll = [this] {
        for (const std::string& name : Temporaries()) ASSERT_TRUE(MakeOld(name));
        for (const std::string& name : SessionLocksIn(folder)) ASSERT_TRUE(MakeOld(name));
    };
    ageAll();
    ASSERT_EQ(Save("mine.tvl"), Ok);
    EXPECT_EQ(Temporaries().size(), 2u * Stills);

    first.Kill();
    ageAll();
    ASSERT_EQ(Save("mine.tvl"), Ok);
    EXPECT_EQ(ofCopy("first"), 0u);
    EXPECT_EQ(ofCopy("second"), static_cast<size_t>(Stills));
    EXPECT_EQ(SessionLocksIn(folder).size(), 1u);
    second.Kill();
    ageAll();
    ASSERT_EQ(Save("mine.tvl"), Ok);
    EXPECT_TRUE(Temporaries().empty());
    EXPECT_TRUE(SessionLocksIn(folder).empty());
}

// Only a session's lock file, this user's and free, tells that nothing uses its files any more:
// where another program removed it or put another user's file under its name, the files stay.
TEST_F(StaleTemporaryTest, ASessionWithoutItsOwnLockFileKeepsItsFiles) {
    RenderingCopy killed(folder, "still", 3);
    ASSERT_TRUE(killed.ready());
    killed.Kill();
    const std::vector<std::string> locks = SessionLocksIn(folder);
    ASSERT_EQ(locks.size(), 1u);
    const std::string lock = folder + "/" + locks[0];
    ASSERT_TRUE(fs::remove(lock));
    for (const std::string& name : Temporaries()) ASSERT_TRUE(MakeOld(name));
    ASSERT_EQ(Save("mine.tvl"), Ok);
    EXPECT_EQ(Temporaries().size(), 3u);
    if (::geteuid() == 0) {
        std::ofstream(lock).close();
        ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
        ASSERT_TRUE(MakeOld(locks[0]));
        ASSERT_EQ(Save("mine.tvl"), Ok);
        EXPECT_EQ(Temporaries().size(), 3u);
        EXPECT_TRUE(fs::exists(lock));
    }
}

// Another program may hold a lock on the folder for as long as it likes; a save there still
// holds its own file against every sweep.
TEST_F(StaleTemporaryTest, AFolderLockedByAnotherProgramLeavesNoSaveUnprotected) {
    ForeignFolderLock foreign(folder);
    if (!foreign.held()) GTEST_SKIP() << "the flock program cannot lock a folder here";
    StoppedWriter other(folder, [this] { Save("other.tvl"); });
    ASSERT_TRUE(other.caught());
    const std::vector<std::string> left = Temporaries();
    ASSERT_EQ(left.size(), 1u);
    ASSERT_TRUE(MakeOld(left[0]));
    foreign.Release();
    ASSERT_EQ(Save("mine.tvl"), Ok);
    EXPECT_TRUE(Exists(left[0]));
    other.Kill();
    ASSERT_EQ(Save("mine.tvl"), Ok);
    EXPECT_FALSE(Exists(left[0]));
}

// A lock taken through a FUSE view is not seen by a writer that reaches the folder directly,
// so what a copy makes through the view is never swept directly, nor through the view.
TEST_F(StaleTemporaryTest, WhatIsMadeThroughAFuseViewIsLeftAloneDirectly) {
    FuseView view(folder);
    if (!view.mounted()) GTEST_SKIP() << view.reason();
    const std::string viewed = view.path() + "/other.tvl";
    StoppedWriter other(folder, [&] { SaveLayoutAs(viewed.c_str()); });
    ASSERT_TRUE(other.caught());
    const std::vector<std::string> left = Temporaries();
    ASSERT_EQ(left.size(), 1u);
    ASSERT_TRUE(MakeOld(left[0]));
    ASSERT_EQ(Save("mine.tvl"), Ok);
    EXPECT_TRUE(Exists(left[0]));
    other.Kill();
    ASSERT_EQ(SaveLayoutAs((view.path() + "/mine.tvl").c_str()), Ok);
    EXPECT_TRUE(Exists(left[0]));
    ASSERT_EQ(Save("mine.tvl"), Ok);
    EXPECT_TRUE(Exists(left[0]));

    // A render folder made and held through the view.
    const std::string made = OpenRenderFolder(view.path());
    ASSERT_FALSE(made.empty());
    const std::string direct = folder + made.substr(view.path().size());
    ASSERT_TRUE(SetAge(direct, Old));
    SweepStaleRenderFolders(folder);
    EXPECT_TRUE(fs::is_directory(direct));
    RemoveRenderFolder();
    EXPECT_FALSE(fs::exists(direct));
}

}  // namespace
