#include "engine/pictures/picture_set.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/core/memory_headroom.h"
#include "engine/core/regular_file.h"
#include "engine/document/layout_document.h"
#include "engine/model/layout.h"
#include "engine/pictures/picture_loader.h"
#include "engine/text/builtin_language.h"
#include "engine/text/display_texts.h"
#include "engine/text/language_table.h"
#include "engine/undo/undo_manager.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/fuse_view.h"
#include "tests/support/layout_builder.h"
#include "tests/support/recording_callbacks.h"

namespace fs = std::filesystem;

namespace {

struct FakeMovies {
    static inline int opened = 0;
    static inline std::vector<MovieHandle> closed;
    static void Install() {
        opened = 0;
        closed.clear();
        SetOpenMovieCallback([](const char*) -> MovieHandle {
            return reinterpret_cast<MovieHandle>(static_cast<intptr_t>(++opened));
        });
        SetCloseMovieCallback([](MovieHandle movie) { closed.push_back(movie); });
        SetQueryMovieInfoCallback([](MovieHandle, int* w, int* h, double* seconds) {
            *w = 64;
            *h = 48;
            *seconds = 3.0;
        });
        SetReadMovieFrameCallback([](MovieHandle, double, unsigned int*) {});
    }
};

class PictureSetTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_folder = fs::path(::testing::TempDir()) /
                   ("picture_set_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        Engine().CurrentLayout.reset();
        fs::remove_all(m_folder);
        EngineTest::TearDown();
    }
    std::string Picture(const char* name, int width, int height) {
        BitmapHandle bitmap(FreeImage_Allocate(width, height, 24));
        const std::string path = (m_folder / name).string();
        EXPECT_TRUE(FreeImage_Save(FIF_PNG, bitmap.get(), path.c_str(), 0));
        return path;
    }
    std::string Movie(const char* name) {
        const std::string path = (m_folder / name).string();
        std::ofstream(path, std::ios::binary) << std::string("RIFF\0\0\0\0AVI LIST", 16);
        return path;
    }
    void Open(LayoutBuilder& builder) { Engine().CurrentLayout = builder.Build(); }
    Morph& At(int i) { return *CurrentLayout()->morphs[i]; }

    fs::path m_folder;
};

TEST_F(PictureSetTest, ALinkedMorphHasNoStartPictureToLoad) {
    LayoutBuilder builder;
    builder.AddMorph().AddMorph(MorphTypeLinked);
    Open(builder);
    const std::string path = Picture("a.png", 20, 10);
    EXPECT_EQ(7, LoadPicture(1, 0, path.c_str(), nullptr));
    EXPECT_EQ(7, LoadPicture(1, 0, "", nullptr));
    EXPECT_TRUE(At(1).Pictures[0].PicturePath.empty());
    EXPECT_EQ(0, GetUndoCount());
    EXPECT_EQ(0, LoadPicture(1, 1, path.c_str(), nullptr));
}

TEST_F(PictureSetTest, InputMovieKeyFramesFollowAPictureOfAnotherSize) {
    const std::string large = Picture("large.png", 320, 240);
    const std::string small = Picture("small.png", 160, 120);
    LayoutBuilder builder;
    builder.AddMorph().AddDot(300, 200).AddKeyFrame(5000, 0).AddKeyDot(301, 201);
    builder.AddKeyFrame(5000, 1).AddKeyDot(302, 202);
    builder.CurrentMorph().Pictures[0].PicturePath = large;
    Open(builder);
    ReloadAllPictures();
    ASSERT_EQ(0, LoadPicture(0, 0, small.c_str(), nullptr));
    EXPECT_EQ(ScalePosition(300, 320, 160), At(0).Dots[0].X[0]);
    EXPECT_EQ(ScalePosition(301, 320, 160), At(0).PictureKeyFrames[0].at(5000).KeyDots[0].X);
    EXPECT_EQ(ScalePosition(201, 240, 120), At(0).PictureKeyFrames[0].at(5000).KeyDots[0].Y);
    // Picture 2 kept its frame, and so did its key frames.
    EXPECT_EQ(302.0f, At(0).PictureKeyFrames[1].at(5000).KeyDots[0].X);
    PerformUndo(0);
    EXPECT_EQ(301.0f, At(0).PictureKeyFrames[0].at(5000).KeyDots[0].X);
}

TEST_F(PictureSetTest, FirstPictureSetsTheOutputSize) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(319, 239).AddMorph();
    Open(builder);
    RecordingCallbacks host;
    const std::string path = Picture("a.png", 200, 100);
    ASSERT_EQ(0, SetPicture(0, 0, path.c_str(), nullptr, true, true));
    const Layout& layout = *CurrentLayout();
    EXPECT_EQ(200, layout.settings.width);
    EXPECT_EQ(100, layout.settings.height);
    for (int morph = 0; morph < 2; ++morph) {
        EXPECT_EQ(199, At(morph).Options.X2[0]);
        EXPECT_EQ(99, At(morph).Options.Y2[1]);
    }
    const MorphPicture& picture = At(0).Pictures[0];
    EXPECT_EQ(path, picture.PicturePath);
    EXPECT_EQ(200, picture.ZoomedWidth);
    EXPECT_EQ(32u, FreeImage_GetBPP(picture.Bitmap.get()));
    // The dots follow the picture from 320 x 240 to its own size.
    EXPECT_FLOAT_EQ(ScalePosition(319, 320, 200), At(0).Dots[0].X[0]);
    EXPECT_FLOAT_EQ(ScalePosition(239, 240, 100), At(0).Dots[0].Y[0]);
    EXPECT_EQ((std::vector<std::string>{"EnterLock(0)", "LeaveLock(0)", "RefreshViews(1,-1,-1,-1)",
                                        "RefreshViews(2,0,0,0)", "RefreshViews(3,0,0,0)",
                                        "UpdatePictureTitles(0,0,-1)"}),
              host.calls);
}

TEST_F(PictureSetTest, FailedLoadChangesNothing) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(10, 10).AddBitmap(0, 8, 8);
    builder.CurrentMorph().Pictures[0].PicturePath = "old.png";
    Open(builder);
    const Layout before(*CurrentLayout());
    RecordingCallbacks host;
    const std::string missing = (m_folder / "none.png").string();
    EXPECT_EQ(101, SetPicture(0, 0, missing.c_str(), nullptr, true, true));
    EXPECT_EQ(5, SetPicture(0, 0, Movie("clip.avi").c_str(), nullptr, true, true));
    EXPECT_TRUE(LayoutsDeepEqual(before, *CurrentLayout()));
    EXPECT_NE(nullptr, At(0).Pictures[0].Bitmap);
    EXPECT_EQ(2, SetPicture(0, 2, missing.c_str(), nullptr, true, true));
    EXPECT_EQ(2, SetPicture(1, 0, missing.c_str(), nullptr, true, true));
    Engine().CurrentLayout.reset();
    EXPECT_EQ(4, SetPicture(0, 0, missing.c_str(), nullptr, true, true));
}

TEST_F(PictureSetTest, WarpLoadsItsPictureAndRebuildsTheCanvas) {
    LayoutBuilder builder(320, 240);
    builder.AddMorph(MorphTypeWarp);
    builder.CurrentOptions().X2[1] = 159;
    builder.CurrentOptions().Y2[1] = 119;
    Open(builder);
    RecordingCallbacks host;
    const std::string path = Picture("w.png", 64, 32);
    ASSERT_EQ(0, SetPicture(0, 1, path.c_str(), nullptr, false, false));
    const Morph& warp = At(0);
    EXPECT_EQ(path, warp.Pictures[0].PicturePath);
    EXPECT_EQ(64u, FreeImage_GetWidth(warp.Pictures[0].Bitmap.get()));
    EXPECT_EQ(path, warp.Pictures[1].PicturePath);
    ASSERT_NE(nullptr, warp.Pictures[1].Bitmap);
    EXPECT_EQ(160u, FreeImage_GetWidth(warp.Pictures[1].Bitmap.get()));
    EXPECT_EQ(120u, FreeImage_GetHeight(warp.Pictures[1].Bitmap.get()));
    EXPECT_EQ(1, warp.Pictures[1].CanvasStale);
    EXPECT_EQ(0, warp.Pictures[0].CanvasStale);
    EXPECT_EQ(
        (std::vector<std::string>{"EnterLock(0)", "LeaveLock(0)", "UpdatePictureTitles(0,0,-1)",
                                  "UpdatePictureTitles(0,1,-1)"}),
        host.calls);

    ASSERT_EQ(0, SetPicture(0, 0, "", nullptr, false, false));
    EXPECT_TRUE(warp.Pictures[0].PicturePath.empty());
    EXPECT_TRUE(warp.Pictures[1].PicturePath.empty());
    EXPECT_EQ(320, warp.Pictures[0].ZoomedWidth);
    EXPECT_EQ(160, warp.Pictures[1].ZoomedWidth);
    EXPECT_EQ(1, warp.Pictures[1].CanvasStale);
}

TEST_F(PictureSetTest, MoviesAreClosedWhenReplaced) {
    LayoutBuilder builder;
    builder.AddMorph();
    builder.CurrentOptions().MovieStartTime[1] = 1.5f;
    Open(builder);
    RecordingCallbacks host;
    host.isMovieResult = 1;
    FakeMovies::Install();
    const std::string clip = Movie("clip.avi");
    ASSERT_EQ(0, SetPicture(0, 1, clip.c_str(), nullptr, false, false));
    MorphPicture& picture = At(0).Pictures[1];
    EXPECT_EQ(1, picture.IsMovie);
    EXPECT_EQ(64, picture.MovieWidth);
    EXPECT_EQ(3.0, picture.MovieDuration);
    EXPECT_EQ(1.5, picture.MovieTime);
    ASSERT_EQ(0, SetPicture(0, 1, clip.c_str(), nullptr, false, false));
    EXPECT_EQ(std::vector<MovieHandle>{reinterpret_cast<MovieHandle>(1)}, FakeMovies::closed);
    host.isMovieResult = 0;
    ASSERT_EQ(0, SetPicture(0, 1, Picture("p.png", 5, 5).c_str(), nullptr, false, false));
    EXPECT_EQ(2u, FakeMovies::closed.size());
    EXPECT_EQ(0, picture.IsMovie);
    EXPECT_EQ(nullptr, picture.Movie);
    host.isMovieResult = 1;
    ASSERT_EQ(0, SetPicture(0, 1, clip.c_str(), nullptr, false, false));
    ASSERT_EQ(0, SetPicture(0, 1, nullptr, nullptr, false, false));
    EXPECT_EQ(3u, FakeMovies::closed.size());
    EXPECT_EQ(0, picture.IsMovie);
    EXPECT_EQ(0.0, picture.MovieDuration);
    EXPECT_EQ(1.5, picture.MovieTime);
}

// A picture whose file is missing, as on a disk that is not plugged in, keeps its place and is
// reported; its size is unknown, so nothing gives it another frame.
TEST_F(PictureSetTest, ReloadReportsMissingPicturesAndKeepsTheirPlaces) {
    const std::string present = Picture("here.png", 20, 10);
    const std::string missing = (m_folder / "gone.png").string();
    LayoutBuilder builder(20, 10);
    builder.AddMorph().AddKeyFrame(5000);
    builder.CurrentMorph().Pictures[0].PicturePath = present;
    builder.CurrentMorph().Pictures[1].PicturePath = missing;
    builder.CurrentMorph().KeyFrames.at(5000).Zoom = 50.0f;
    Open(builder);
    RecordingCallbacks host;
    ReloadAllPictures();
    EXPECT_EQ(present, At(0).Pictures[0].PicturePath);
    EXPECT_NE(nullptr, At(0).Pictures[0].Bitmap);
    EXPECT_EQ(missing, At(0).Pictures[1].PicturePath);
    EXPECT_TRUE(At(0).HasUnknownFrame(1));
    EXPECT_EQ(std::vector<std::string>{missing}, UnloadedPicturePaths());
    EXPECT_EQ(std::vector<std::string>{"ReportPictureLoadFailure(0,1,101," + missing + ",(null))"},
              host.CallsStartingWith("ReportPictureLoadFailure"));
    EXPECT_EQ(10, At(0).KeyFrames.at(5000).ZoomedWidth);
    EXPECT_FALSE(InPictureLoadFailurePrompt());

    // Named relative to the layout's folder, by a name with a folder of its own: reported by the
    // file that folder leads to, which is what a message names.
    At(0).Pictures[1].PicturePath = "sub/../gone.png";
    Engine().CurrentLayout->folder = m_folder.string() + "/";
    RecordingCallbacks again;
    ReloadAllPictures();
    const std::string named = m_folder.string() + "/sub/../gone.png";
    EXPECT_EQ(std::vector<std::string>{named}, UnloadedPicturePaths());
    EXPECT_EQ(std::vector<std::string>{"ReportPictureLoadFailure(0,1,101," + named + ",(null))"},
              again.CallsStartingWith("ReportPictureLoadFailure"));
}

// A layout opened where memory has run short: no helper thread can start and no picture fits
// beside the reserve. Each picture is refused and reported as such, once; each keeps its place,
// empty and naming its file, so that saving keeps it.
TEST_F(PictureSetTest, ReloadReportsPicturesRefusedForMemory) {
    LayoutBuilder builder(20, 10);
    std::vector<std::string> paths;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        paths.push_back(Picture(name, 20, 10));
    for (size_t i = 0; i < paths.size(); i += 2) {
        builder.AddMorph();
        builder.CurrentMorph().Pictures[0].PicturePath = paths[i];
        builder.CurrentMorph().Pictures[1].PicturePath = paths[i + 1];
    }
    Open(builder);
    RecordingCallbacks host;
    {
        // Less than one thread's stack.
        const AddressSpaceLimit limit(int64_t{4} << 20);
        ReloadAllPictures();
    }
    std::vector<std::string> expected;
    for (size_t i = 0; i < paths.size(); ++i)
        expected.push_back("ReportPictureLoadFailure(" + std::to_string(i / 2) + "," +
                           std::to_string(i % 2) + ",1," + paths[i] + "," +
                           GetLanguageText("_PICTURE_NO_MEMORY") + ")");
    EXPECT_EQ(expected, host.CallsStartingWith("ReportPictureLoadFailure"));
    for (size_t i = 0; i < paths.size(); ++i) {
        const int m = static_cast<int>(i / 2);
        const int side = static_cast<int>(i % 2);
        EXPECT_EQ(paths[i], At(m).Pictures[side].PicturePath);
        EXPECT_EQ(nullptr, At(m).Pictures[side].Bitmap);
        std::string name(16, '\0');
        int size = static_cast<int>(name.size());
        ASSERT_EQ(Ok, GetUnloadedPictureName(m, side, name.data(), &size));
        EXPECT_STREQ(fs::path(paths[i]).filename().c_str(), name.c_str());
    }
    // With room again, the kept places load.
    ReloadAllPictures();
    int size = 0;
    EXPECT_NE(nullptr, At(1).Pictures[1].Bitmap);
    EXPECT_EQ(NoPicture, GetUnloadedPictureName(1, 1, nullptr, &size));
}

// The system could not read a picture's file (an I/O error): it keeps its place as one refused
// for memory does, while a file that is no picture loses it.
TEST_F(PictureSetTest, APictureThatCouldNotBeReadKeepsItsPlace) {
    const std::string notPicture = (m_folder / "notes.png").string();
    std::ofstream(notPicture) << "no picture";
    LayoutBuilder builder(20, 10);
    builder.AddMorph();
    builder.CurrentMorph().Pictures[0].PicturePath = "/proc/self/mem";
    builder.CurrentMorph().Pictures[1].PicturePath = notPicture;
    Open(builder);
    RecordingCallbacks host;
    ReloadAllPictures();
    EXPECT_EQ("/proc/self/mem", At(0).Pictures[0].PicturePath);
    EXPECT_EQ(1u, host.CallsStartingWith("ReportPictureLoadFailure(0,0,102,").size());
    EXPECT_TRUE(At(0).Pictures[1].PicturePath.empty());
}

// Which failures keep a picture's place: those that may pass, the system's reason told by the
// failure recorded as the file failed to open.
TEST_F(PictureSetTest, FailuresThatMayPassKeepThePlaceAndOthersForgetIt) {
    LayoutBuilder builder;
    builder.AddMorph();
    Open(builder);
    const std::string path = (m_folder / "photo.jpg").string();
    const struct {
        int result;
        int error;
        bool kept;
    } cases[] = {
        // A share that dropped or does not answer, a disk that is not plugged in.
        {FileOpenFailed, ENOTCONN, true},
        {FileOpenFailed, ESTALE, true},
        {FileOpenFailed, ETIMEDOUT, true},
        {FileOpenFailed, EHOSTDOWN, true},
        {FileOpenFailed, EHOSTUNREACH, true},
        {FileOpenFailed, ENOLINK, true},
        {FileOpenFailed, EIO, true},
        {FileOpenFailed, ENOENT, true},
        {FileOpenFailed, ENOTDIR, true},
        // Memory, handles, permission.
        {FileOpenFailed, ENOMEM, true},
        {FileOpenFailed, EMFILE, true},
        {FileOpenFailed, EACCES, true},
        {FileReadFailed, EIO, true},
        {NoMemory, 0, true},
        // No file to load there: a folder, a loop of links, no picture.
        {FileOpenFailed, NotRegularFileError, false},
        {FileOpenFailed, ELOOP, false},
        {NoPicture, 0, false},
        {InvalidPicture, 0, false},
    };
    for (const auto& c : cases) {
        At(0).Pictures[0].PicturePath.clear();
        ClearFileFailure();
        if (c.error != 0) RecordFileFailure(path, c.error);
        KeepOrForgetFailedPicture(0, 0, path, c.result);
        EXPECT_EQ(At(0).Pictures[0].PicturePath, c.kept ? path : std::string())
            << c.result << " " << c.error;
    }
}

// A photo on a share that dropped (a FUSE view whose daemon was killed, which answers
// "Transport endpoint is not connected") keeps its place as one refused for memory does: the
// path stays, its name shows, and a save keeps it.
TEST_F(PictureSetTest, APictureOnAShareThatDroppedKeepsItsPlace) {
    Picture("photo.png", 40, 30);
    auto share = std::make_unique<FuseView>(m_folder.string());
    if (!share->mounted()) GTEST_SKIP() << share->reason();
    const std::string view = share->path();
    const std::string onShare = view + "/photo.png";
    LayoutBuilder builder(40, 30);
    builder.AddMorph().AddDot(35, 25);
    builder.CurrentMorph().Pictures[0].PicturePath = onShare;
    Open(builder);
    ASSERT_TRUE(share->Drop());
    RecordingCallbacks host;
    ReloadAllPictures();
    EXPECT_EQ(host.CallsStartingWith("ReportPictureLoadFailure"),
              std::vector<std::string>{"ReportPictureLoadFailure(0,0,101," + onShare + ",(null))"});
    EXPECT_EQ(LastFileFailure().error, ENOTCONN);
    EXPECT_EQ(At(0).Pictures[0].PicturePath, onShare);
    EXPECT_EQ(UnloadedPicturePaths(), std::vector<std::string>{onShare});
    std::string name(16, '\0');
    int size = static_cast<int>(name.size());
    ASSERT_EQ(GetUnloadedPictureName(0, 0, name.data(), &size), Ok);
    EXPECT_STREQ(name.c_str(), "photo.png");
    const std::string saved = (m_folder / "saved.tvl").string();
    ASSERT_EQ(SaveLayoutAs(saved.c_str()), Ok);
    std::ifstream file(saved);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(text.find("pic1=\"" + onShare + "\""), std::string::npos) << text;
    // The dropped view goes with the test, mount and folder.
    share.reset();
    struct stat info {};
    EXPECT_TRUE(::lstat(view.c_str(), &info) != 0 && errno == ENOENT) << std::strerror(errno);
}

// Undo brings back a picture that no longer fits in memory: its place is kept, empty.
TEST_F(PictureSetTest, UndoKeepsThePlaceOfAPictureRefusedForMemory) {
    LayoutBuilder builder;
    builder.AddMorph();
    Open(builder);
    const std::string first = Picture("first.png", 64, 48);
    ASSERT_EQ(Ok, LoadPicture(0, 0, first.c_str(), nullptr));
    ASSERT_EQ(Ok, LoadPicture(0, 0, Picture("second.png", 32, 24).c_str(), nullptr));
    RecordingCallbacks host;
    {
        const AddressSpaceLimit limit(int64_t{4} << 20);
        PerformUndo(0);
    }
    EXPECT_EQ(first, At(0).Pictures[0].PicturePath);
    EXPECT_EQ(nullptr, At(0).Pictures[0].Bitmap);
    EXPECT_EQ(1u, host.CallsStartingWith("ReportPictureLoadFailure(0,0,1,").size());
}

}  // namespace

namespace {

// A JPEG cut short decodes in part (the rest grey): it loads, its message says why it is
// damaged, and one undo brings the previous picture back. A whole JPEG gives no message.
TEST_F(PictureSetTest, ATruncatedJpegLoadsWithItsDamageReported) {
    LayoutBuilder builder;
    builder.AddMorph();
    Open(builder);
    const std::string before = Picture("before.png", 64, 48);
    ASSERT_EQ(0, LoadPicture(0, 0, before.c_str(), nullptr));
    // Large and busy enough that the cut falls inside the scan data, not in the headers.
    BitmapHandle photo(FreeImage_Allocate(320, 240, 24));
    for (unsigned y = 0; y < 240; ++y)
        for (unsigned x = 0; x < 320; ++x) {
            RGBQUAD colour{static_cast<BYTE>(x * 7), static_cast<BYTE>(y * 5 + x), 200, 0};
            FreeImage_SetPixelColor(photo.get(), x, y, &colour);
        }
    const std::string whole = (m_folder / "whole.jpg").string();
    ASSERT_TRUE(FreeImage_Save(FIF_JPEG, photo.get(), whole.c_str(), JPEG_QUALITYGOOD));
    std::string bytes;
    {
        std::ifstream in(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string cut = (m_folder / "cut.jpg").string();
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 6 / 10);

    const char* message = nullptr;
    ASSERT_EQ(0, LoadPicture(0, 0, whole.c_str(), &message));
    EXPECT_EQ(nullptr, message);
    const int undoSteps = GetUndoCount();
    ASSERT_EQ(0, LoadPicture(0, 0, cut.c_str(), &message)) << (message ? message : "");
    ASSERT_NE(nullptr, message);
    EXPECT_NE(std::string(message), "");
    EXPECT_NE(std::string(message), "<success>");
    EXPECT_EQ(cut, At(0).Pictures[0].PicturePath);
    EXPECT_NE(nullptr, At(0).Pictures[0].Bitmap);
    EXPECT_EQ(undoSteps + 1, GetUndoCount());
    PerformUndo(0);
    EXPECT_EQ(whole, At(0).Pictures[0].PicturePath);
}

// A layout's pictures damaged since it was saved open as far as they can be read, each with one
// report of its damage; a picture shared by two morphs is decoded once but reported for each,
// and a later Load Picture of the same file says so too.
TEST_F(PictureSetTest, ALayoutsDamagedPicturesOpenWithTheirDamageReported) {
    LoadLanguageText(BuiltInLanguageText());
    BitmapHandle photo(FreeImage_Allocate(320, 240, 24));
    for (unsigned y = 0; y < 240; ++y)
        for (unsigned x = 0; x < 320; ++x) {
            RGBQUAD colour{static_cast<BYTE>(x * 7), static_cast<BYTE>(y * 5 + x), 200, 0};
            FreeImage_SetPixelColor(photo.get(), x, y, &colour);
        }
    auto cutInHalf = [&](const char* name, FREE_IMAGE_FORMAT format) {
        const std::string path = (m_folder / name).string();
        EXPECT_TRUE(FreeImage_Save(format, photo.get(), path.c_str(), 0));
        fs::resize_file(path, fs::file_size(path) / 2);
        return path;
    };
    const std::string jpeg = cutInHalf("cut.jpg", FIF_JPEG);
    const std::string bmp = cutInHalf("cut.bmp", FIF_BMP);
    const std::string whole = Picture("whole.png", 320, 240);
    LayoutBuilder builder(320, 240);
    builder.AddMorph();
    builder.CurrentMorph().Pictures[0].PicturePath = jpeg;
    builder.CurrentMorph().Pictures[1].PicturePath = bmp;
    builder.AddMorph();
    builder.CurrentMorph().Pictures[0].PicturePath = whole;
    builder.CurrentMorph().Pictures[1].PicturePath = jpeg;
    Open(builder);
    RecordingCallbacks host;
    ReloadAllPictures();
    const std::string jpegEnd = "Premature end of JPEG file";
    const std::string cutShort = "The file ends before the picture does.";
    EXPECT_EQ(host.CallsStartingWith("ReportPictureLoadFailure"),
              (std::vector<std::string>{
                  "ReportPictureLoadFailure(0,0,0," + jpeg + "," + jpegEnd + ")",
                  "ReportPictureLoadFailure(0,1,0," + bmp + "," + cutShort + ")",
                  "ReportPictureLoadFailure(1,1,0," + jpeg + "," + jpegEnd + ")",
              }));
    EXPECT_EQ(At(0).Pictures[0].PicturePath, jpeg);
    EXPECT_NE(At(0).Pictures[1].Bitmap, nullptr);
    const char* message = nullptr;
    ASSERT_EQ(0, LoadPicture(1, 0, jpeg.c_str(), &message));
    EXPECT_EQ(message != nullptr ? std::string(message) : std::string(), jpegEnd);
}

TEST_F(PictureSetTest, LoadAndClearAreUndoSteps) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(100, 100);
    Open(builder);
    const Layout before(*CurrentLayout());
    RecordingCallbacks host;
    const std::string path = Picture("u.png", 640, 480);
    ASSERT_EQ(0, LoadPicture(0, 0, path.c_str(), nullptr));
    const Layout loaded(*CurrentLayout());
    ASSERT_EQ(0, LoadPicture(0, 0, "", nullptr));
    EXPECT_EQ(2, GetUndoCount());
    PerformUndo(0);
    EXPECT_TRUE(LayoutsDeepEqual(loaded, *CurrentLayout()));
    PerformUndo(0);
    EXPECT_TRUE(LayoutsDeepEqual(before, *CurrentLayout()));
    EXPECT_EQ(nullptr, At(0).Pictures[0].Bitmap);
    PerformRedo(0);
    EXPECT_TRUE(LayoutsDeepEqual(loaded, *CurrentLayout()));
    EXPECT_NE(nullptr, At(0).Pictures[0].Bitmap);

    // Inside the host's failure prompt a load takes no undo step.
    SetInPictureLoadFailurePrompt(true);
    ASSERT_EQ(0, LoadPicture(0, 1, path.c_str(), nullptr));
    SetInPictureLoadFailurePrompt(false);
    EXPECT_EQ(1, GetUndoCount());
}

}  // namespace

namespace {

// Pixels that differ per column and row, so a shared or copied bitmap can be told apart.
std::string PatternPicture(const fs::path& path, int width, int height, int seed) {
    BitmapHandle bitmap(FreeImage_Allocate(width, height, 24));
    for (int y = 0; y < height; ++y) {
        BYTE* line = FreeImage_GetScanLine(bitmap.get(), y);
        for (int x = 0; x < width * 3; ++x) line[x] = static_cast<BYTE>(x * 7 + y * 13 + seed);
    }
    EXPECT_TRUE(FreeImage_Save(FIF_PNG, bitmap.get(), path.string().c_str(), 0));
    return path.string();
}

bool SamePixels(FIBITMAP* a, FIBITMAP* b) {
    const unsigned bytes = FreeImage_GetPitch(a) * FreeImage_GetHeight(a);
    return FreeImage_GetWidth(a) == FreeImage_GetWidth(b) &&
           FreeImage_GetHeight(a) == FreeImage_GetHeight(b) &&
           std::memcmp(FreeImage_GetBits(a), FreeImage_GetBits(b), bytes) == 0;
}

}  // namespace

// A file used by several morphs is decoded once (on all cores when the layout opens) and its
// pixels shared; changing one picture's pixels gives it its own copy; a file changed on disk
// is decoded again.
TEST_F(PictureSetTest, OneFileUsedByManyMorphsIsDecodedOnceAndSharedUntilChanged) {
    const std::string shared = PatternPicture(m_folder / "shared.png", 33, 17, 1);
    const std::string other = PatternPicture(m_folder / "other.png", 33, 17, 2);
    LayoutBuilder builder(33, 17);
    for (int i = 0; i < 5; ++i) {
        builder.AddMorph();
        builder.CurrentMorph().Pictures[0].PicturePath = shared;
        builder.CurrentMorph().Pictures[1].PicturePath = i == 2 ? other : shared;
    }
    Open(builder);
    RecordingCallbacks host;
    ReloadAllPictures();
    EXPECT_TRUE(host.CallsStartingWith("ReportPictureLoadFailure").empty());

    PictureBitmap& first = At(0).Pictures[0].Bitmap;
    FIBITMAP* direct = nullptr;
    int width = 0, height = 0;
    ASSERT_EQ(Ok, LoadPictureBitmap(shared.c_str(), nullptr, &direct, &width, &height));
    BitmapHandle directHandle(direct);
    EXPECT_TRUE(SamePixels(first.get(), direct));
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(At(i).Pictures[0].Bitmap.SharesPixelsWith(first)) << i;
        EXPECT_EQ(i != 2, At(i).Pictures[1].Bitmap.SharesPixelsWith(first)) << i;
    }
    EXPECT_TRUE(At(2).Pictures[1].Bitmap.SharesPixelsWith(At(2).Pictures[1].Bitmap));
    EXPECT_FALSE(SamePixels(At(2).Pictures[1].Bitmap.get(), direct));

    // Loading the same file again, as the user does, shares too.
    ASSERT_EQ(Ok, LoadPicture(3, 1, shared.c_str(), nullptr));
    EXPECT_TRUE(At(3).Pictures[1].Bitmap.SharesPixelsWith(first));

    // Whoever changes pixels gets a copy; the others keep the file's pixels.
    FIBITMAP* own = At(1).Pictures[0].Bitmap.Writable();
    ASSERT_NE(nullptr, own);
    FreeImage_GetBits(own)[0] ^= 0xFF;
    EXPECT_FALSE(At(1).Pictures[0].Bitmap.SharesPixelsWith(first));
    EXPECT_TRUE(SamePixels(first.get(), direct));
    EXPECT_FALSE(SamePixels(own, direct));
    EXPECT_EQ(own, At(1).Pictures[0].Bitmap.Writable());

    // A file rewritten on disk is decoded anew, not taken from the old pixels.
    PatternPicture(m_folder / "shared.png", 33, 17, 9);
    fs::last_write_time(shared, fs::last_write_time(shared) + std::chrono::seconds(5));
    ASSERT_EQ(Ok, LoadPicture(4, 0, shared.c_str(), nullptr));
    EXPECT_FALSE(At(4).Pictures[0].Bitmap.SharesPixelsWith(first));
    EXPECT_FALSE(SamePixels(At(4).Pictures[0].Bitmap.get(), direct));
}
