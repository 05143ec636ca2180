#include "engine/placing/placed_read_back.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/placing/replacement_file.h"
#include "engine/placing/write_plan.h"
#include "tests/support/fuse_view.h"

namespace fs = std::filesystem;

namespace {

// The bytes this process has read so far, as the system counts them.
int64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

}  // namespace

// Another member of a group folder moves the file a render put in place away, behind the view, and
// leaves a far longer file under its name (one of a terabyte with no bytes on the disk, or one that
// grows without end; here a gigabyte). The read-back reads no further than just past the file as
// written: the render fails at once, naming it, instead of reading for hours where no Cancel
// reaches it.
TEST(PlacedReadBackTest, AFileLongerThanTheOneWrittenIsNotReadToItsEnd) {
    char pattern[] = "/tmp/tavrolin_read_back_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string behind = pattern;
    {
        FuseView view(behind);
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        const std::string path = view.path() + "/movie.avi";
        ReplacementFile file;
        ASSERT_EQ(file.Create(path), Ok);
        ASSERT_TRUE(file.Write("rendered by the user"));
        ASSERT_TRUE(file.Commit());
        ASSERT_TRUE(file.PlacedIdentity());
        const std::string placed = behind + "/movie.avi";
        fs::rename(placed, placed + ".away");
        std::ofstream(placed) << "rendered by the user";
        fs::resize_file(placed, int64_t{1} << 30);
        const int64_t before = BytesReadSoFar();
        ASSERT_GE(before, 0) << "no count of the bytes read";
        EXPECT_EQ(ReadBackPlacedFile(path, file.PlacedDigest(), file.PlacedIdentity()->size),
                  BytesChangedInPlaceError);
        EXPECT_LT(BytesReadSoFar() - before, int64_t{16} << 20);
    }
    std::error_code ignored;
    fs::remove_all(behind, ignored);
}

namespace {

std::string g_behind;

// Another user's bytes, as long as the user's, written into the new file behind the view under
// its hidden name, the file itself kept: every look at it still shows the file made.
void WriteOtherBytesIntoTheNewFile(const std::string& target) {
    const std::string name = fs::path(target).filename().string();
    for (const auto& entry : fs::directory_iterator(g_behind)) {
        const std::string found = entry.path().filename().string();
        if (found.find("." + name + ".") == std::string::npos || !found.ends_with(".tmp")) continue;
        std::fstream file(entry.path(), std::ios::in | std::ios::out | std::ios::binary);
        file << "written by the other";
        return;
    }
    ADD_FAILURE() << "no new file of " << target << " behind the view";
}

// Another client of the share writes on in the new file under its hidden name, once the program
// has looked at it, until it is far longer than what was written.
void GrowTheHiddenFile(const std::string& target) {
    const std::string name = fs::path(target).filename().string();
    for (const auto& entry : fs::directory_iterator(g_behind)) {
        if (entry.path().filename().string().find("." + name + ".") == std::string::npos) continue;
        fs::resize_file(entry.path(), int64_t{64} << 20);
        return;
    }
    ADD_FAILURE() << "no hidden file of " << name << " in " << g_behind;
}

}  // namespace

// The same just before a new file takes its name: another client of the share writes on in the
// file under its hidden name once the program has looked at it (one of a terabyte, or one that
// grows without end, would do the same as this one of 64 MB). The read-back reads no further than
// just past what was written: the save fails at once instead of reading on where no Cancel
// reaches it.
TEST(PlacedReadBackTest, ANewFileGrownUnderItsHiddenNameIsNotReadToItsEnd) {
    char pattern[] = "/tmp/tavrolin_read_back_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    g_behind = pattern;
    {
        FuseView view(g_behind);
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        ReplacementFile file;
        ASSERT_EQ(file.Create(view.path() + "/lay.tvl"), Ok);
        ASSERT_TRUE(file.Write(std::string(64 * 1024, 'w')));
        SetHoldingCallForTests(GrowTheHiddenFile);
        const int64_t before = BytesReadSoFar();
        ASSERT_GE(before, 0) << "no count of the bytes read";
        EXPECT_FALSE(file.Commit());
        SetHoldingCallForTests(nullptr);
        EXPECT_LT(BytesReadSoFar() - before, int64_t{16} << 20);
    }
    std::error_code ignored;
    fs::remove_all(g_behind, ignored);
}

// A writer that puts its file in place with no read-back of its own (a still, a thumbnail) is
// told the file written only where the name it took holds the bytes written: another user who
// writes into the new file behind the view as it takes its name fails the placing, which names
// the file and says its bytes changed, whether it goes over a file agreed to or over anything.
TEST(PlacedReadBackTest, EveryPlacingReadsBackTheNameItTook) {
    char pattern[] = "/tmp/tavrolin_placing_read_back_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string behind = pattern;
    {
        FuseView view(behind, {}, FuseView::KernelCache::AsUsersMount);
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        g_behind = behind;
        const std::string path = view.path() + "/still.png";
        for (const bool over : {true, false}) {
            SCOPED_TRACE(over ? "over the file agreed to" : "over anything");
            std::ofstream(behind + "/still.png") << "older";
            const AgreedTarget agreed(PlanFile(path));
            ReplacementFile file;
            ASSERT_EQ(file.Create(path), Ok);
            ASSERT_TRUE(file.Write("rendered by the user"));
            ClearFileFailure();
            SetPlacingCallForTests(WriteOtherBytesIntoTheNewFile);
            const ReplacementFile::Placement placed =
                over ? file.CommitOver(agreed)
                     : (file.Commit() ? ReplacementFile::Placement::Placed
                                      : ReplacementFile::Placement::Failed);
            SetPlacingCallForTests(nullptr);
            EXPECT_EQ(placed, ReplacementFile::Placement::Failed);
            EXPECT_EQ(LastFileFailure().path, path);
            EXPECT_EQ(LastFileFailure().error, BytesChangedInPlaceError);
            EXPECT_FALSE(file.PlacedIdentity());
        }
    }
    std::error_code ignored;
    fs::remove_all(behind, ignored);
}
