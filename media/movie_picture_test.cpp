// An input movie loaded into a morph through the engine and rendered frame by frame, with the
// movie callbacks wired as the application wires them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/model/layout.h"
#include "engine/model/morph.h"
#include "engine/pictures/picture_set.h"
#include "media/movie_callbacks.h"
#include "media/test_movie_maker.h"
#include "render/frame/morph_frame.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"

namespace fs = std::filesystem;

namespace {

class MoviePictureTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        InstallMovieCallbacks();
        m_path = (fs::path(::testing::TempDir()) /
                  ("movie_picture_" + std::to_string(::getpid()) + ".avi"))
                     .string();
    }
    void TearDown() override {
        Engine().CurrentLayout.reset();
        fs::remove(m_path);
        EngineTest::TearDown();
    }
    std::string m_path;
};

TEST_F(MoviePictureTest, AWarpOfAMoviePlaysItsFramesAlongTheMorph) {
    TestMovieSpec spec;
    spec.encoder = "rawvideo";
    spec.frames = 12;
    ASSERT_TRUE(WriteTestMovie(m_path, spec));

    LayoutBuilder builder(spec.width, spec.height);
    builder.layout().settings.fps = 25.0f;
    builder.AddMorph(MorphTypeWarp);
    builder.CurrentOptions().Frames = 12;
    builder.CurrentOptions().Smooth = 0;
    Engine().CurrentLayout = builder.Build();
    CurrentLayout()->InvalidateAll();  // the mesh, as opening a layout builds it

    const char* message = nullptr;
    ASSERT_EQ(LoadPicture(0, 0, m_path.c_str(), &message), Ok) << (message ? message : "");
    const Morph& morph = *CurrentLayout()->morphs[0];
    ASSERT_TRUE(morph.Pictures[0].IsMovie);

    for (int frame : {0, 1, 5, 11}) {
        int width = spec.width;  // the target box
        int height = spec.height;
        uint32_t* pixels = nullptr;
        ASSERT_EQ(RenderMorphFrame(0, 0, frame, -1, &width, &height, 0, 0, spec.width, spec.height,
                                   1, 1, 0, 0, 0, 0, &pixels),
                  Ok);
        ASSERT_EQ(width, spec.width);
        // The lower rows carry the colour that encodes the movie's frame number.
        const uint32_t pixel = pixels[static_cast<size_t>(4) * width + width / 2];
        EXPECT_EQ(TestFrameNumber(pixel), frame) << std::hex << pixel;
    }
}

}  // namespace
