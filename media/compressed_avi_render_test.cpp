// A compressed AVI rendered through the engine and this module's movie-writer callbacks: the
// movie takes the place of an older one only when the render succeeds, and plays on every kind of
// USB stick.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/core/progress_range.h"
#include "engine/model/output_file_list.h"
#include "engine/placing/file_work_progress.h"
#include "engine/text/language_table.h"
#include "media/movie_callbacks.h"
#include "media/movie_reader.h"
#include "media/movie_writer.h"
#include "media/test_movie_maker.h"
#include "render/driver/fake_frame_renderer.h"
#include "render/driver/progress_report_test_support.h"
#include "render/driver/render_agreement.h"
#include "render/driver/render_driver.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/every_fat_volume.h"
#include "tests/support/fault_folders.h"
#include "tests/support/fuse_view.h"
#include "tests/support/hostile_files.h"
#include "tests/support/layout_builder.h"
#include "tests/support/scoped_environment.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

const bool g_quietFFmpeg = (av_log_set_level(AV_LOG_QUIET), true);

std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] =
            entry.is_regular_file() ? std::string(std::istreambuf_iterator<char>(in), {})
                                    : "(not a file)";
    }
    return files;
}

// Mode bits of a file, links not followed.
unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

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

int g_progressCalls = 0;
int CancelAtThirdFrame(int value, const char* /*text*/) {
    return value >= 0 && ++g_progressCalls == 3 ? 0 : 1;
}

class CompressedAviRenderTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        InstallMovieCallbacks();
        UseMovieLayout(4, true);
    }
    // One morph of `frames` frames, held a frame at each end, with or without its page.
    static void UseMovieLayout(int frames, bool page) {
        LayoutBuilder builder(64, 48);
        builder.AddMorph(MorphTypeMorph);
        builder.CurrentOptions().HoldFrames[0] = 1;
        builder.CurrentOptions().Frames = frames;
        builder.CurrentOptions().HoldFrames[1] = 1;
        Engine().CurrentLayout = builder.Build();
        Engine().CurrentLayout->settings.makehtml = page ? 1 : 0;
    }
    fake_frames::Scope fake;
};

}  // namespace

TEST_F(CompressedAviRenderTest, AnOlderMovieAndPageStayUntilTheRenderSucceeds) {
    TestFolder folder("render_avi");
    const std::string movie = folder.File("movie.avi");
    std::map<std::string, std::string> older = {{"movie.avi", "older movie"},
                                                {"movie.html", "older page"}};
    for (const auto& [name, text] : older) std::ofstream(folder.File(name)) << text;

    SetReportProgressCallback(CancelAtThirdFrame);
    EXPECT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputAvi), movie.c_str(), "mpeg4|80|0|0"),
              Cancelled);
    EXPECT_EQ(FolderContents(folder.Path()), older);

    SetReportProgressCallback(nullptr);
    ASSERT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputAvi), movie.c_str(), "mpeg4|80|0|0"), Ok);
    const auto files = FolderContents(folder.Path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files.at("movie.html").find("movie.avi"), std::string::npos);
    CMovieReader reader;
    ASSERT_EQ(reader.Open(movie.c_str()), MovieOpenOk);
    EXPECT_EQ(reader.GetWidth(), 64);
    EXPECT_EQ(OutputFileList(), std::vector<std::string>{folder.File("movie.html")});
}

TEST_F(CompressedAviRenderTest, ThroughALinkAndIntoAFifo) {
    TestFolder folder("render_avi_link");
    std::filesystem::create_directories(folder.File("real"));
    { std::ofstream(folder.File("real/target.avi")) << "older"; }
    std::filesystem::create_symlink("real/target.avi", folder.File("movie.avi"));
    Engine().CurrentLayout->settings.makehtml = 0;
    ASSERT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputAvi), folder.File("movie.avi").c_str(),
                                 "none|0|0|0"),
              Ok);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("movie.avi")));
    const auto real = FolderContents(folder.File("real"));
    ASSERT_EQ(real.size(), 1u);
    EXPECT_EQ(real.at("target.avi").substr(0, 4), "RIFF");

    const std::string fifo = folder.File("pipe.avi");
    ASSERT_TRUE(MakeFifo(fifo));
    EXPECT_EQ(
        FinishesWithin(
            std::chrono::seconds(5),
            [&] { return RenderLayoutToFile(ToInt(OutputType::OutputAvi), fifo.c_str(), "none"); },
            "a compressed AVI render into a FIFO"),
        FileOpenFailed);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// Rendering the next frame while this one is encoded (on encoder threads) writes the movie
// that rendering and encoding each frame in turn writes.
TEST_F(CompressedAviRenderTest, RenderingAheadWritesTheSameMovie) {
    TestFolder folder("render_avi_ahead");
    Engine().CurrentLayout->settings.makehtml = 0;
    Engine().CurrentLayout->settings.direction = ToInt(PlayDirection::PlayBoth);
    const std::string movie = folder.File("movie.avi");
    SetMovieEncoderThreads(3);
    std::map<std::string, std::string> movies;
    for (const bool ahead : {false, true}) {
        SetRenderAhead(ahead);
        ASSERT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputAvi), movie.c_str(), "mpeg4|80|0|3"),
                  Ok);
        movies[ahead ? "ahead" : "in turn"] = FolderContents(folder.Path()).at("movie.avi");
    }
    SetRenderAhead(true);
    SetMovieEncoderThreads(0);
    EXPECT_TRUE(movies.at("ahead") == movies.at("in turn"));
}

// A compressed AVI that meets a full disk fails with the write failure, naming the movie (not
// the new file the encoder was writing) and the system's reason; nothing is left behind.
TEST_F(CompressedAviRenderTest, AFullDiskNamesTheMovieAndTheReason) {
    Engine().CurrentLayout->settings.makehtml = 0;
    FaultFolder folder;
    const std::string movie = folder.file("movie.avi");
    for (const char* codec : {"none|0|0|0", "mpeg4|80|0|0"}) {
        SCOPED_TRACE(codec);
        int result = Ok;
        int expected = 0;
        {
            FullDisk full(folder);
            expected = full.error();
            result = RenderLayoutToFile(ToInt(OutputType::OutputAvi), movie.c_str(), codec);
        }
        EXPECT_EQ(result, FileWriteFailed);
        EXPECT_EQ(LastFileFailure().path, movie);
        EXPECT_EQ(LastFileFailure().error, expected);
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }
}

namespace {

std::string g_swapFolder;
std::string g_swapTarget;

// The host's movie writer, after another member of the folder's group has put a link to a file
// of the user's in place of the new movie file: the moment between the file's making and the
// host's taking it over.
int OpenAfterTheNewFileIsSwapped(int kind, int fd, const char* name, const char* codec, int frames,
                                 int width, int height, unsigned char alpha, int loop, float fps,
                                 int* canRepeat, MovieWriterHandle* writer) {
    for (const auto& entry : std::filesystem::directory_iterator(g_swapFolder)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(".movie.avi.", 0) != 0 || !file.ends_with(".tmp")) continue;
        std::filesystem::remove(entry.path());
        std::filesystem::create_symlink(g_swapTarget, entry.path());
    }
    return OpenMovieWriterCallback(kind, fd, name, codec, frames, width, height, alpha, loop, fps,
                                   canRepeat, writer);
}

}  // namespace

// The movie goes only into the new file the render made: a link put in its place leads
// nowhere, and the file it names keeps its bytes and its mode (not the older movie's, which
// the new file takes over). The render fails naming the movie and why, and the older movie
// stays as it was.
TEST_F(CompressedAviRenderTest, ALinkSwappedInForTheNewFileIsNotFollowed) {
    Engine().CurrentLayout->settings.makehtml = 0;
    TestFolder folder("render_avi_swap");
    g_swapFolder = folder.File("shared");
    g_swapTarget = folder.File("private.txt");
    std::filesystem::create_directories(g_swapFolder);
    const std::string movie = g_swapFolder + "/movie.avi";
    { std::ofstream(g_swapTarget) << "private"; }
    ASSERT_EQ(::chmod(g_swapTarget.c_str(), 0600), 0);
    SetOpenMovieWriterCallback(OpenAfterTheNewFileIsSwapped);
    for (const char* codec : {"none|0|0|0", "mpeg4|80|0|0"}) {
        SCOPED_TRACE(codec);
        std::filesystem::remove(movie);
        { std::ofstream(movie) << "older movie"; }
        ASSERT_EQ(::chmod(movie.c_str(), 0664), 0);
        EXPECT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputAvi), movie.c_str(), codec),
                  FileWriteFailed);
        EXPECT_EQ(LastFileFailure().path, movie);
        EXPECT_EQ(LastFileFailure().error, NewFileSwappedError);
        EXPECT_EQ(FolderContents(folder.Path()).at("private.txt"), "private");
        EXPECT_EQ(ModeOf(g_swapTarget), 0600u);
        EXPECT_EQ(FolderContents(g_swapFolder).at("movie.avi"), "older movie");
    }
}

// The movie, written by its encoder with seeks back to fill in its headers, plays every frame on
// every kind of stick, as ffprobe reads them in the same render into a folder of the test's
// (fusefat puts a write that goes back within the cluster the file ends in elsewhere in that
// cluster, and says nothing).
TEST_F(CompressedAviRenderTest, AMovieOnAStickPlaysItsFrames) {
    UseMovieLayout(98, false);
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
TEST_F(CompressedAviRenderTest, ATemporaryFolderThatFillsUpIsNamedWithTheMovie) {
    UseMovieLayout(98, false);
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

namespace {

// The texts of the reports of long work on one file (those in mebibytes), with their values, and
// the report of them at which the user cancels: the `g_cancelAt`th that starts with
// `g_cancelPrefix` (none where 0).
struct ByteReport {
    std::string text;
    int value;
};
std::vector<ByteReport> g_byteReports;
bool g_reportedAfterTheCancel = false;
bool g_cancelled = false;
std::string g_cancelPrefix;
int g_cancelAt = 0;

int RecordByteReports(int value, const char* text) {
    if (value < 0) return 1;
    g_reportedAfterTheCancel = g_reportedAfterTheCancel || g_cancelled;
    const std::string told = text != nullptr ? text : "";
    if (!told.ends_with(" MiB")) return 1;
    g_byteReports.push_back({told, value});
    int seen = 0;
    for (const ByteReport& report : g_byteReports) seen += report.text.starts_with(g_cancelPrefix);
    g_cancelled = g_cancelAt > 0 && told.starts_with(g_cancelPrefix) && seen == g_cancelAt;
    return g_cancelled ? 0 : 1;
}

// The reports of g_byteReports that start with the text.
std::vector<ByteReport> ReportsOf(const std::string& start) {
    std::vector<ByteReport> found;
    for (const ByteReport& report : g_byteReports)
        if (report.text.starts_with(start)) found.push_back(report);
    return found;
}

}  // namespace

// A movie copied from its staging file onto a fusefat stick, then read back there before and
// after it takes its name, moves the progress bar within the file: a report after every chunk of
// at most WorkChunkBytes (a mebibyte, which even a slow stick writes within a second), each with
// the mebibytes done, its value rising with them. A cancel at any such report is heard at once:
// nothing more is reported, and the render ends as cancelled, the older movie kept byte for byte
// where the new one had not taken its name, the new one in place (named as not read back) where
// it had; the stick is whole.
TEST_F(CompressedAviRenderTest, AMovieOnAStickTellsItsCopyByTheChunkAndStopsAtACancel) {
    UseMovieLayout(20, false);
    Engine().CurrentLayout->settings.width = 320;
    Engine().CurrentLayout->settings.height = 240;
    FatVolume volume(FatVolume::Kind::FuseFat);
    if (!volume.mounted()) GTEST_SKIP() << volume.reason();
    const EveryProgressReport everyReport;
    SetReportProgressCallback(RecordByteReports);
    const std::string copying = GetLanguageText("_RENDERING_COPYING");
    const std::string checking = GetLanguageText("_RENDERING_CHECKING");
    const std::string movie = volume.path() + "/movie.avi";
    const std::string older(5000, 'o');
    const auto render = [&](const std::string& prefix, int at) {
        g_byteReports.clear();
        g_cancelled = g_reportedAfterTheCancel = false;
        g_cancelPrefix = prefix;
        g_cancelAt = at;
        // Made anew: fusefat cuts a file short without freeing its clusters.
        std::filesystem::remove(movie);
        { std::ofstream(movie, std::ios::binary) << older; }
        return RenderLayoutToFile(ToInt(OutputType::OutputAvi), movie.c_str(), "none|0|0|0");
    };
    ASSERT_EQ(render("", 0), Ok) << LastFileFailure().path << ": " << LastFileFailure().error;
    const auto size = static_cast<int64_t>(std::filesystem::file_size(movie));
    const auto chunks = static_cast<size_t>((size + WorkChunkBytes - 1) / WorkChunkBytes);
    ASSERT_GE(chunks, 5u);
    const std::vector<ByteReport> copied = ReportsOf(copying);
    EXPECT_EQ(copied.size(), chunks);
    // Before it takes its name, as it takes it, and once all files are in place.
    EXPECT_EQ(ReportsOf(checking).size(), 3 * chunks);
    for (size_t at = 1; at < copied.size(); ++at) EXPECT_GT(copied[at].value, copied[at - 1].value);
    EXPECT_EQ(copied.back().value, ProgressRange);
    // The last report of each counts all of the file's mebibytes as done.
    const std::string all = std::to_string(chunks) + "/" + std::to_string(chunks) + " MiB";
    EXPECT_EQ(copied.back().text, copying + all);
    EXPECT_EQ(ReportsOf(checking).back().text, checking + all);

    struct Case {
        const char* name;
        const std::string& prefix;
        int at;
        bool placed;
        bool namedUnchecked;
    };
    const int asItTakesItsName = static_cast<int>(chunks) + 2;
    const int onceAllAreInPlace = 2 * static_cast<int>(chunks) + 2;
    for (const Case& c :
         {Case{"while it is copied", copying, 3, false, false},
          Case{"while it is read back before it takes its name", checking, 2, false, false},
          Case{"while it is read back as it takes its name", checking, asItTakesItsName, true,
               false},
          Case{"while it is read back in place", checking, onceAllAreInPlace, true, true}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(render(c.prefix, c.at), Cancelled);
        EXPECT_TRUE(g_cancelled);
        EXPECT_FALSE(g_reportedAfterTheCancel);
        EXPECT_TRUE(TemporaryFilesIn(volume.path()).empty());
        if (c.placed) {
            EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(movie)), size);
            EXPECT_EQ(UncheckedRenderFiles(), c.namedUnchecked ? std::vector<std::string>{movie}
                                                               : std::vector<std::string>{});
        } else {
            EXPECT_TRUE(FolderContents(volume.path()).at("movie.avi") == older);
        }
    }
    EXPECT_EQ(volume.UnmountAndCheck(), "");
}

// A temporary folder on the very stick the movie goes onto is passed over for the movie's staging
// file: FUSE cannot make a nameless file there, and would keep one removed while open under a long
// hidden name, which fusefat's renames of long names damage the stick with. The movie is staged
// on a disk of the machine's own instead: it plays, the older files on the stick keep their bytes
// and nothing is left there, and the stick is whole, on FAT16 and FAT32.
TEST_F(CompressedAviRenderTest, ATemporaryFolderOnTheStickItselfIsPassedOver) {
    UseMovieLayout(98, false);
    TestFolder local("avi_stick_staging_local");
    ASSERT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputAvi), local.File("movie.avi").c_str(),
                                 "mpeg4|80|0|0"),
              Ok);
    const std::string probed = Probe(local.File("movie.avi"));
    for (const int bits : {16, 32}) {
        SCOPED_TRACE("FAT" + std::to_string(bits));
        FatVolume volume(FatVolume::Kind::FuseFat, 64 << 20, bits);
        if (!volume.mounted()) GTEST_SKIP() << volume.reason();
        const std::string temporary = volume.path() + "/temporary files";
        ASSERT_TRUE(std::filesystem::create_directory(temporary));
        const ScopedEnvironmentVariable tmpdir("TMPDIR", temporary);
        std::map<std::string, std::string> older;
        for (const char* name : {"movie.avi", "holiday notes.txt", "a picture of the sea.png"}) {
            std::string bytes(20000 + std::strlen(name), '\0');
            for (size_t at = 0; at < bytes.size(); ++at)
                bytes[at] = static_cast<char>(at * 131 + std::strlen(name));
            std::ofstream(volume.path() + "/" + name, std::ios::binary) << bytes;
            older[name] = bytes;
        }
        const std::string movie = volume.path() + "/movie.avi";
        EXPECT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputAvi), movie.c_str(), "mpeg4|80|0|0"),
                  Ok)
            << LastFileFailure().path << ": " << LastFileFailure().error << " in "
            << LastFileFailure().stagedIn;
        EXPECT_EQ(Probe(movie), probed);
        std::map<std::string, std::string> now = FolderContents(volume.path());
        now.erase("movie.avi");
        older.erase("movie.avi");
        older["temporary files"] = "(not a file)";
        EXPECT_EQ(now, older);
        EXPECT_TRUE(std::filesystem::is_empty(temporary));
        EXPECT_EQ(volume.UnmountAndCheck(), "");
    }
}
