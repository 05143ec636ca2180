// A layout saved onto a file system that a program in user space serves (FUSE) is read back once
// it has its name.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/document/layout_document.h"
#include "engine/placing/placed_read_back.h"
#include "engine/undo/undo_manager.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/every_fat_volume.h"
#include "tests/support/fuse_view.h"

namespace fs = std::filesystem;

namespace {

namespace behind {
// Where the saved file can be reached other than through the view, as another program or user
// reaches it; the view, for a case that drops it.
std::string file;
FuseView* view = nullptr;

void Nothing(const std::string& /*saved*/) {}
void Remove(const std::string& /*saved*/) {
    EXPECT_EQ(::unlink(file.c_str()), 0) << file;
}
// Other bytes of the same length in place, as a driver that did not keep them gives back.
void ChangeInPlace(const std::string& /*saved*/) {
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    stream.seekp(0);
    stream.put('#');
    EXPECT_TRUE(stream.good()) << file;
}
void Drop(const std::string& /*saved*/) {
    EXPECT_TRUE(view->Drop());
}
}  // namespace behind

const struct SaveCase {
    const char* name;
    CompletionCall meanwhile;
    int error;
    bool throughAView;  // only a view can be dropped
} kSaveCases[] = {
    {"read back as saved", behind::Nothing, 0, false},
    {"removed", behind::Remove, ENOENT, false},
    {"changed in place", behind::ChangeInPlace, BytesChangedInPlaceError, false},
    {"the view dropped", behind::Drop, ENOTCONN, true},
};

class LayoutSaveReadBackTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        char pattern[] = "/tmp/tavrolin_save_read_back_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        SetReadBackCallForTests(nullptr);
        EngineTest::TearDown();
        fs::remove_all(m_folder);
    }

    // Saves a new, changed layout as `path`, `meanwhile` done to the file at `behindPath` once it
    // has its name: it is saved, or the save fails naming it and `error`, as met after it took its
    // name, the layout still changed and without a name.
    void SaveMeetingCase(const SaveCase& c, const std::string& path,
                         const std::string& behindPath) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(NewLayout(0), Ok);
        SetQuality(33);
        EndEdit();
        behind::file = behindPath;
        SetReadBackCallForTests(c.meanwhile);
        const int saved = SaveLayoutAs(path.c_str());
        SetReadBackCallForTests(nullptr);
        if (c.error == 0) {
            EXPECT_EQ(saved, Ok);
            EXPECT_EQ(IsLayoutUnchanged(), 1);
        } else {
            EXPECT_EQ(saved, FileWriteFailed);
            EXPECT_EQ(LastFileFailure().path, path);
            EXPECT_EQ(LastFileFailure().error, c.error);
            EXPECT_TRUE(LastFileFailure().afterItsName);
            EXPECT_EQ(IsLayoutUnchanged(), 0);
            EXPECT_EQ(GetLayoutPath(), nullptr);
        }
        CloseLayout();
    }

    std::string m_folder;
};

}  // namespace

// A layout saved through a view (bindfs) of a folder, and onto every stick a driver in user space
// serves, is read back once it has its name: one that another program removed or changed in place
// meanwhile, or whose view dropped, fails the save naming it and why.
TEST_F(LayoutSaveReadBackTest, ASaveIsReadBackOnceItHasItsName) {
    int n = 0;
    for (const SaveCase& c : kSaveCases) {
        const std::string real = m_folder + "/" + std::to_string(++n);
        ASSERT_TRUE(fs::create_directory(real));
        FuseView view(real);
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        behind::view = &view;
        SaveMeetingCase(c, view.path() + "/saved.tvl", real + "/saved.tvl");
    }
    OnEveryFatVolume([&](const FatVolume& volume) {
        if (!volume.userSpace()) return;
        for (const SaveCase& c : kSaveCases) {
            if (c.throughAView) continue;
            const std::string path = volume.path() + "/saved.tvl";
            SaveMeetingCase(c, path, path);
            fs::remove(path);
        }
    });
}
