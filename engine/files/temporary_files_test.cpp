#include "engine/files/temporary_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/document/layout_document.h"
#include "engine/model/layout.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/fault_folders.h"
#include "tests/support/layout_builder.h"

namespace fs = std::filesystem;

namespace {

TEST(TemporaryNameTest, OnlyTheProgramsOwnFormIsATemporaryName) {
    const std::string made = fs::path(TemporaryNameFor("/some/folder/movie.avi")).filename();
    EXPECT_TRUE(IsTemporaryName(made)) << made;
    EXPECT_EQ(made.rfind(".movie.avi.", 0), 0u) << made;
    const struct {
        const char* name;
        bool temporary;
    } cases[] = {
        {".layout.tvl.0123456789abcdef.tmp", true},
        {".x.ffffffffffffffff.tmp", true},
        {"layout.tvl.0123456789abcdef.tmp", false},    // not hidden
        {"..0123456789abcdef.tmp", false},             // no name
        {".layout.tvl.0123456789abcde.tmp", false},    // fifteen digits
        {".layout.tvl.0123456789ABCDEF.tmp", false},   // capitals
        {".layout.tvl.0123456789abcdeg.tmp", false},   // not hexadecimal
        {".layout.tvl.0123456789abcdef.temp", false},  // another ending
        {".layout.tvl-0123456789abcdef.tmp", false},   // no dot before the digits
        {".layout.tvl.swp", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsTemporaryName(c.name), c.temporary) << c.name;
}

// Copies of the program saving into one folder: the one that was killed leaves its temporary
// file; the next save there removes it, but never one of a copy still at work, nor anything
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

    std::string folder;
};

TEST_F(StaleTemporaryTest, TheNextSaveRemovesWhatAKilledSaveLeft) {
    StoppedWriter other(folder, [this] { Save("other.tvl"); });
    ASSERT_TRUE(other.caught());
    const std::vector<std::string> left = Temporaries();
    ASSERT_EQ(left.size(), 1u);

    // Names of the same form that are not this user's regular files, and files of other forms.
    const std::string stranger = folder + "/.pictures.0123456789abcdef.tmp";
    fs::create_directory(stranger);
    fs::create_symlink("other.tvl", folder + "/.link.0123456789abcdef.tmp");
    std::ofstream(folder + "/.notes.txt.0123456789abcde.tmp") << "mine";
    std::ofstream(folder + "/notes.txt.0123456789abcdef.tmp") << "mine";
    std::vector<std::string> kept = {".link.0123456789abcdef.tmp", ".notes.txt.0123456789abcde.tmp",
                                     ".pictures.0123456789abcdef.tmp",
                                     "notes.txt.0123456789abcdef.tmp"};
    if (::geteuid() == 0) {
        const std::string foreign = folder + "/.theirs.tvl.0123456789abcdef.tmp";
        std::ofstream(foreign) << "someone else's";
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        kept.push_back(".theirs.tvl.0123456789abcdef.tmp");
    }

    // The other copy is only stopped: its file stays.
    ASSERT_EQ(Save("mine.tvl"), Ok);
    EXPECT_TRUE(fs::exists(folder + "/" + left[0]));

    other.Kill();
    ASSERT_EQ(Save("mine.tvl"), Ok);
    EXPECT_FALSE(fs::exists(folder + "/" + left[0]));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        if (name != "mine.tvl" && name != "other.tvl") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names, kept);
}

}  // namespace
