// A render onto a file system that a program in user space serves (FUSE) reads every file it put
// in place back once all are in place: one that cannot be read back fails the render.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/model/morph_type.h"
#include "engine/model/output_file_list.h"
#include "engine/model/output_settings.h"
#include "engine/placing/placed_read_back.h"
#include "engine/placing/replacement_file.h"
#include "render/driver/fake_frame_renderer.h"
#include "render/driver/render_driver.h"
#include "render/writers/writer_test_support.h"
#include "tests/support/every_fat_volume.h"
#include "tests/support/fuse_view.h"
#include "tests/support/layout_builder.h"
#include "tests/support/recording_callbacks.h"

namespace {

// One output of each writer (the compressed AVI's through the host's fake movie writer), each
// with its page.
const struct WriterCase {
    OutputType type;
    const char* file;
} kEveryWriter[] = {
    {OutputType::OutputPng, "frames.png"}, {OutputType::OutputUncompressedAvi, "movie.avi"},
    {OutputType::OutputAvi, "movie.avi"},  {OutputType::OutputAnimatedGif, "anim.gif"},
    {OutputType::OutputSwf, "flash.swf"},
};

namespace unreadable {

// The folder the render writes into, and where its files can be reached other than through it
// (the folder behind a view), as another program or user reaches them.
std::string seen;
std::string behind;
void (*makeUnreadable)(const std::string& file) = nullptr;
// The first file put in place, which is made unreadable as the next takes its name.
std::string first;
std::string broken;

void AsTheNextIsPlaced(const std::string& target) {
    if (first.empty()) {
        first = target;
    } else if (broken.empty()) {
        broken = first;
        makeUnreadable(behind + first.substr(seen.size()));
    }
}

void Remove(const std::string& file) {
    EXPECT_EQ(::unlink(file.c_str()), 0) << file;
}

void TakeAwayReading(const std::string& file) {
    EXPECT_EQ(::chmod(file.c_str(), 0), 0) << file;
}

}  // namespace unreadable

class RenderReadBackTest : public WriterTest {
protected:
    void SetUp() override {
        WriterTest::SetUp();
        host = std::make_unique<RecordingCallbacks>();
        host->InstallMovieWriter();
    }
    void TearDown() override {
        SetPlacingCallForTests(nullptr);
        SetReadBackCallForTests(nullptr);
        WriterTest::TearDown();
    }

    // Renders every writer's output into `seen`, each file made unreadable behind it (`behind`)
    // as the next takes its name: the render fails naming that file and `error`, and reports
    // nothing written.
    void RenderEachBreakingOne(const std::string& seen, const std::string& behind,
                               void (*makeUnreadable)(const std::string&), int error) {
        for (const WriterCase& c : kEveryWriter) {
            SCOPED_TRACE(c.file);
            Engine().CurrentLayout = BuildTimedLayout({{MorphTypeMorph, 0, 3, 0}}, 16, 12);
            Engine().CurrentLayout->settings.makehtml = 1;
            unreadable::seen = seen;
            unreadable::behind = behind;
            unreadable::makeUnreadable = makeUnreadable;
            unreadable::first.clear();
            unreadable::broken.clear();
            SetPlacingCallForTests(unreadable::AsTheNextIsPlaced);
            const std::string path = seen + "/" + c.file;
            const int rendered = RenderLayoutToFile(ToInt(c.type), path.c_str(), "");
            SetPlacingCallForTests(nullptr);
            ASSERT_FALSE(unreadable::broken.empty())
                << rendered << " " << LastFileFailure().path << ": " << LastFileFailure().error;
            EXPECT_EQ(rendered, FileWriteFailed);
            EXPECT_EQ(LastFileFailure().path, unreadable::broken);
            EXPECT_EQ(LastFileFailure().error, error);
            EXPECT_TRUE(OutputFileList().empty());
            for (const auto& entry : std::filesystem::directory_iterator(behind))
                std::filesystem::remove_all(entry.path());
        }
    }

    std::unique_ptr<RecordingCallbacks> host;
    fake_frames::Scope fake;
};

}  // namespace

// Every file a render put in place through a view (bindfs), and on every stick a driver in user
// space serves, is read back once all are in place: one that another program removed meanwhile,
// or (as a plain user, whom the system holds to permissions) made unreadable, fails the render,
// naming it and the system's reason, whichever writer wrote it.
TEST_F(RenderReadBackTest, AReadBackThatCannotReadAPlacedFileFailsTheRender) {
    const std::string real = dir + "real";
    ASSERT_TRUE(std::filesystem::create_directory(real));
    {
        FuseView view(real);
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        {
            SCOPED_TRACE("removed behind a view");
            RenderEachBreakingOne(view.path(), real, unreadable::Remove, ENOENT);
        }
        if (::geteuid() != 0) {
            SCOPED_TRACE("made unreadable behind a view");
            RenderEachBreakingOne(view.path(), real, unreadable::TakeAwayReading, EACCES);
        }
    }
    OnEveryFatVolume([&](const FatVolume& volume) {
        if (!volume.userSpace()) return;
        const std::string folder = volume.path() + "/render";
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        RenderEachBreakingOne(folder, folder, unreadable::Remove, ENOENT);
    });
}

namespace dropped {
FuseView* view = nullptr;
std::string first;
void DropOnce(const std::string& file) {
    if (view == nullptr) return;
    first = file;
    EXPECT_TRUE(view->Drop());
    view = nullptr;
}
}  // namespace dropped

// A view that drops (as a network share does) once the render's files are all in place fails the
// render, naming the first file it reads back and the system's reason.
TEST_F(RenderReadBackTest, AViewThatDropsBeforeTheReadBackFailsTheRender) {
    int n = 0;
    for (const WriterCase& c : kEveryWriter) {
        SCOPED_TRACE(c.file);
        const std::string real = dir + std::to_string(++n);
        ASSERT_TRUE(std::filesystem::create_directory(real));
        FuseView view(real);
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        Engine().CurrentLayout = BuildTimedLayout({{MorphTypeMorph, 0, 3, 0}}, 16, 12);
        Engine().CurrentLayout->settings.makehtml = 1;
        dropped::view = &view;
        SetReadBackCallForTests(dropped::DropOnce);
        const std::string path = view.path() + "/" + c.file;
        const int rendered = RenderLayoutToFile(ToInt(c.type), path.c_str(), "");
        SetReadBackCallForTests(nullptr);
        EXPECT_EQ(rendered, FileWriteFailed);
        EXPECT_EQ(LastFileFailure().path, dropped::first);
        EXPECT_EQ(LastFileFailure().error, ENOTCONN);
        EXPECT_TRUE(OutputFileList().empty());
    }
}

namespace moved {
// The folder the render writes into, behind the view; whether another is made in its place.
std::string folder;
bool another = false;
std::vector<std::string> readBack;
// The file being read back as the folder was moved.
std::string first;
// Once every file is in place the render reads each back again: the folder is moved away then,
// on the disk behind the view, as the first file is read back the second time.
void AsTheReadBackBegins(const std::string& file) {
    if (!first.empty()) return;
    if (std::find(readBack.begin(), readBack.end(), file) == readBack.end()) {
        readBack.push_back(file);
        return;
    }
    first = file;
    std::filesystem::rename(folder, folder + ".moved");
    if (another) std::filesystem::create_directory(folder);
}
}  // namespace moved

// The folder a render writes into, moved away behind a view (bindfs), with or without another put
// in its place, once all the render's files have their names and are being read back: the render
// fails naming the first file it reads back as written in a folder that was then moved away or
// replaced, not as a missing file, and its files are in the folder moved.
TEST_F(RenderReadBackTest, AFolderMovedAwayBeforeTheReadBackIsToldAsTheFolder) {
    const std::string real = dir + "real";
    ASSERT_TRUE(std::filesystem::create_directory(real));
    FuseView view(real);
    if (!view.mounted()) GTEST_SKIP() << view.reason();
    moved::folder = real + "/renders";
    for (const WriterCase& c : kEveryWriter) {
        for (const bool another : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (another ? ", another put in its place" : ""));
            std::filesystem::remove_all(moved::folder);
            std::filesystem::remove_all(moved::folder + ".moved");
            ASSERT_TRUE(std::filesystem::create_directory(moved::folder));
            Engine().CurrentLayout = BuildTimedLayout({{MorphTypeMorph, 0, 3, 0}}, 16, 12);
            Engine().CurrentLayout->settings.makehtml = 1;
            moved::another = another;
            moved::readBack.clear();
            moved::first.clear();
            SetReadBackCallForTests(moved::AsTheReadBackBegins);
            const std::string path = view.path() + "/renders/" + c.file;
            const int rendered = RenderLayoutToFile(ToInt(c.type), path.c_str(), "");
            SetReadBackCallForTests(nullptr);
            ASSERT_FALSE(moved::first.empty());
            EXPECT_EQ(rendered, FileWriteFailed);
            EXPECT_EQ(LastFileFailure().path, moved::first);
            EXPECT_EQ(LastFileFailure().error, PlacedFolderSwappedError);
            EXPECT_TRUE(OutputFileList().empty());
            const std::string name = moved::first.substr(moved::first.rfind('/') + 1);
            EXPECT_TRUE(std::filesystem::is_regular_file(moved::folder + ".moved/" + name));
        }
    }
}
