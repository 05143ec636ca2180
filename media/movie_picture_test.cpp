// An input movie loaded into a morph through the engine and rendered frame by frame, with the
// movie callbacks wired as the application wires them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/model/layout.h"
#include "engine/model/morph.h"
#include "engine/pictures/picture_loader.h"
#include "engine/pictures/picture_set.h"
#include "media/movie_callbacks.h"
#include "media/test_movie_maker.h"
#include "render/frame/morph_frame.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"

namespace fs = std::filesystem;

namespace {

// Fixture on top of EngineTest that installs the movie callbacks and gives each test process its
// own temporary movie path; the process id in the name keeps test processes running at the same
// time from writing one file.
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
        // The layout is released before its movie file is removed and before the base teardown, so
        // the morph that loaded the movie goes before the file does.
        Engine().CurrentLayout.reset();
        fs::remove(m_path);
        EngineTest::TearDown();
    }
    std::string m_path;
};

// Writes a 12-frame raw-video movie, loads it as the first picture of a warp morph, renders
// several morph frames and checks that each shows the movie frame of the same number.
TEST_F(MoviePictureTest, AWarpOfAMoviePlaysItsFramesAlongTheMorph) {
    TestMovieSpec spec;
    spec.encoder = "rawvideo";
    spec.frames = 12;
    ASSERT_TRUE(WriteTestMovie(m_path, spec));

    LayoutBuilder builder(spec.width, spec.height);
    builder.layout().settings.fps = 25.0f;
    builder.AddMorph(MorphTypeWarp);
    // Twelve morph frames to match spec.frames, so morph frame n and movie frame n carry the same
    // number in the check below.
    builder.CurrentOptions().Frames = 12;
    builder.CurrentOptions().Smooth = 0;
    Engine().CurrentLayout = builder.Build();
    CurrentLayout()->InvalidateAll();  // the mesh, as opening a layout builds it

    const char* message = nullptr;
    // The load lands in morphs[0]->Pictures[0], as the next lines check; message stays null unless
    // the call fills it, hence the guard when printing.
    ASSERT_EQ(LoadPicture(0, 0, m_path.c_str(), &message), Ok) << (message ? message : "");
    const Morph& morph = *CurrentLayout()->morphs[0];
    ASSERT_TRUE(morph.Pictures[0].IsMovie);

    // Frames 0 and 11 are both ends of the 12-frame range; 1 and 5 lie between them.
    for (int frame : {0, 1, 5, 11}) {
        // width and height go in as the target box and come back from the call; the assertion
        // below depends on the returned width.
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

// Runs a shell command; true when it succeeded.
bool RunShell(const std::string& command) {
    // The command's output is thrown away; only a zero exit status counts as success.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Movies of every container the reader opens, made by ffmpeg now, load into a morph by their
// content: under their own name and under one without an extension.
TEST_F(MoviePictureTest, EveryContainerTheReaderOpensLoadsByContent) {
    // Skipped rather than failed, since every movie below is made by ffmpeg.
    if (!RunShell("ffmpeg -version")) GTEST_SKIP() << "ffmpeg is not installed";
    // Each name pairs a container with an encoder ffmpeg can write into it; ffmpeg picks the
    // container from the extension.
    const struct {
        const char* name;
        const char* encoder;
    } movies[] = {
        {"clip.mp4", "libx264"}, {"clip.mov", "mpeg4"}, {"clip.mkv", "mpeg4"},
        {"clip.webm", "libvpx"}, {"clip.avi", "mpeg4"}, {"clip.mpg", "mpeg1video"},
        {"clip.wmv", "wmv2"},
    };
    TestFolder folder("containers");
    // 64x48 matches the testsrc size below, which the MovieWidth check relies on.
    LayoutBuilder builder(64, 48);
    builder.AddMorph();
    Engine().CurrentLayout = builder.Build();
    for (const auto& movie : movies) {
        const std::string path = folder.File(movie.name);
        // Ten frames of the testsrc pattern at 64x48 and 25 fps; the path is single-quoted for the
        // shell.
        ASSERT_TRUE(RunShell(std::string("ffmpeg -v error -nostdin -f lavfi -i "
                                         "testsrc=size=64x48:rate=25 -frames:v 10 -pix_fmt yuv420p "
                                         "-c:v ") +
                             movie.encoder + " '" + path + "'"))
            << movie.name;
        // The copy's name ends in an underscore, so it has no movie extension and can only be
        // recognised by its content.
        const std::string bare = folder.File(std::string("bare_") + movie.name + "_");
        std::filesystem::copy_file(path, bare);
        // The named file and its bare copy must each be taken as a movie, load into the same
        // picture slot and report the source width of 64.
        for (const std::string& file : {path, bare}) {
            EXPECT_EQ(IsMovieFileCallback(file.c_str()), 1) << file;
            const char* message = nullptr;
            ASSERT_EQ(LoadPicture(0, 0, file.c_str(), &message), Ok)
                << file << " " << (message ? message : "");
            EXPECT_TRUE(CurrentLayout()->morphs[0]->Pictures[0].IsMovie) << file;
            EXPECT_EQ(CurrentLayout()->morphs[0]->Pictures[0].MovieWidth, 64) << file;
        }
    }
    // Neither a sound file nor text is a movie.
    const std::string sound = folder.File("sound.wav");
    // An audio-only file from ffmpeg's sine source; it has no video stream to find.
    ASSERT_TRUE(RunShell("ffmpeg -v error -nostdin -f lavfi -i sine=duration=0.2 '" + sound + "'"));
    const std::string text = folder.File("notes.dat");
    std::ofstream(text) << "not a movie at all";
    for (const std::string& file : {sound, text}) {
        EXPECT_EQ(IsMovieFileCallback(file.c_str()), 0) << file;
        // Passes a null message pointer; both files must come back as NoPicture.
        EXPECT_EQ(LoadPicture(0, 0, file.c_str(), nullptr), NoPicture) << file;
    }
}

TEST(MovieFileFilter, ThePictureDialogListsEveryMovieContainer) {
    // Filters are set first, then the size is asked for with a null buffer before a string of that
    // size is filled.
    SetMovieFileFilters(kMovieFileFilter);
    int size = 0;
    GetPictureOpenFilter(nullptr, &size);
    std::string filter(static_cast<size_t>(size), '\0');
    ASSERT_EQ(GetPictureOpenFilter(filter.data(), &size), Ok);
    // The trailing semicolon makes each pattern match a whole entry followed by a separator, so a
    // shorter pattern cannot pass as a prefix of a longer one.
    for (const char* pattern :
         {"*.avi;", "*.mpg;", "*.mp4;", "*.mov;", "*.mkv;", "*.webm;", "*.wmv;"})
        EXPECT_NE(filter.find(pattern), std::string::npos) << pattern << " in " << filter;
}

}  // namespace
