// A compressed AVI rendered through the engine and this module's movie-writer callbacks onto a
// USB stick's file system, through the kernel's drivers and drivers in user space.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "media/movie_callbacks.h"
#include "media/test_movie_maker.h"
#include "render/driver/fake_frame_renderer.h"
#include "render/driver/render_driver.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/every_fat_volume.h"
#include "tests/support/fault_folders.h"
#include "tests/support/fuse_view.h"
#include "tests/support/layout_builder.h"
#include "tests/support/scoped_environment.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

const bool g_quietFFmpeg = (av_log_set_level(AV_LOG_QUIET), true);

// "codec_name,frames" of the movie's first video stream as ffprobe reads it.
std::string Probe(const std::string& path) {
    const std::string command =
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,nb_read_frames -of csv=p=0 '" +
        path + "' 2>&1";
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(::popen(command.c_str(), "r"),
                                                               ::pclose);
    std::string text;
    char chunk[256];
    for (size_t got = 0; pipe && (got = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;)
        text.append(chunk, got);
    while (!text.empty() && (text.back() == '\n' || text.back() == ',')) text.pop_back();
    return text;
}

class CompressedAviStickTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        InstallMovieCallbacks();
        LayoutBuilder builder(64, 48);
        builder.AddMorph(MorphTypeMorph);
        builder.CurrentOptions().HoldFrames[0] = 1;
        builder.CurrentOptions().Frames = 98;
        builder.CurrentOptions().HoldFrames[1] = 1;
        Engine().CurrentLayout = builder.Build();
    }
    fake_frames::Scope fake;
};

}  // namespace

// The movie, written by its encoder with seeks back to fill in its headers, plays every frame on
// every kind of stick, as ffprobe reads them in the same render into a folder of the test's
// (fusefat puts a write that goes back within the cluster the file ends in elsewhere in that
// cluster, and says nothing).
TEST_F(CompressedAviStickTest, AMovieOnAStickPlaysItsFrames) {
    static const char* const Codecs[] = {"libx264|75|0|0", "mpeg4|80|0|0", "none|0|0|0"};
    TestFolder local("avi_stick_local");
    std::string probed[std::size(Codecs)];
    for (size_t at = 0; at < std::size(Codecs); ++at) {
        const std::string movie = local.File("movie.avi");
        ASSERT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputAvi), movie.c_str(), Codecs[at]), Ok);
        probed[at] = Probe(movie);
        ASSERT_NE(probed[at].find(",100"), std::string::npos) << probed[at];
    }
    OnEveryFatVolume([&](const FatVolume& volume) {
        for (size_t at = 0; at < std::size(Codecs); ++at) {
            SCOPED_TRACE(Codecs[at]);
            const std::string movie = volume.path() + "/movie.avi";
            ASSERT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputAvi), movie.c_str(), Codecs[at]),
                      Ok)
                << LastFileFailure().path << ": " << LastFileFailure().error;
            EXPECT_EQ(Probe(movie), probed[at]);
            EXPECT_TRUE(TemporaryFilesIn(volume.path()).empty());
        }
    });
}

// Where the temporary folder, in which the movie is written before it is copied onto a file
// system that a program in user space serves, fills up, the render fails naming the movie and
// the system's reason, told as met in that folder; nothing is left beside the movie's name.
TEST_F(CompressedAviStickTest, ATemporaryFolderThatFillsUpIsNamedWithTheMovie) {
    TestFolder real("avi_staging_full");
    FuseView view(real.Path().string());
    if (!view.mounted()) GTEST_SKIP() << view.reason();
    FaultFolder staging;
    const ScopedEnvironmentVariable temporary("TMPDIR", staging.path());
    const std::string movie = view.path() + "/movie.avi";
    int error = 0;
    int rendered = Ok;
    {
        FullDisk full(staging);
        error = full.error();
        rendered = RenderLayoutToFile(ToInt(OutputType::OutputAvi), movie.c_str(), "mpeg4|80|0|0");
    }
    EXPECT_EQ(rendered, FileWriteFailed);
    const FileFailure failure = LastFileFailure();
    EXPECT_EQ(failure.path, movie);
    EXPECT_EQ(failure.error, error);
    EXPECT_EQ(failure.stagedIn, staging.path());
    EXPECT_TRUE(TemporaryFilesIn(real.Path().string()).empty());
}
