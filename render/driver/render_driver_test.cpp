#include "render/driver/render_driver.h"

#include <FreeImage.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string_view>
#include <tuple>

#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/core/regular_file.h"
#include "engine/core/render_slot.h"
#include "engine/model/output_file_list.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "render/driver/fake_frame_renderer.h"
#include "render/driver/single_frame.h"
#include "render/frame/morph_frame.h"
#include "render/writers/uncompressed_avi_writer.h"
#include "render/writers/writer_test_support.h"
#include "tests/support/descriptor_limit.h"
#include "tests/support/fault_folders.h"
#include "tests/support/hostile_files.h"
#include "tests/support/layout_builder.h"
#include "tests/support/peak_memory.h"
#include "tests/support/recording_callbacks.h"
#include "tests/support/time_bounds.h"

namespace {

using fake_frames::FrameColour;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using Item = TimedMorph;

class RenderDriverTest : public WriterTest {
protected:
    void SetUp() override {
        WriterTest::SetUp();
        LoadLanguageText(BuiltInLanguageText());
        OutputFileList() = {"stale"};
    }

    std::string PathOf(const std::string& name) const { return dir + name; }

    Layout& UseLayout(const std::vector<Item>& items, int width = 64, int height = 48) {
        Engine().CurrentLayout = BuildTimedLayout(items, width, height);
        return *Engine().CurrentLayout;
    }

    fake_frames::Scope fake;
};

// What the host's movie writer saw, the pixels named by (morph, local frame), and the progress
// reports of the frames cut to their value and frame number. The reports and questions once the
// file takes its name are tested apart (render_driver_placing_test.cpp).
std::vector<std::string> Summarise(const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    static const std::regex progress(
        R"(ReportProgress\((-?\d+),Frame: (\d+/\d+)   Elapsed: \d+:\d\d   Remaining: \d+:\d\d\))");
    static const std::regex write(R"(WriteMovieFrame\(1,(\d+),(\d+),(\d+)\))");
    std::smatch match;
    for (const std::string& call : calls) {
        if (std::regex_match(call, match, progress)) {
            out.push_back(
                std::string("P").append(match[1].str()).append(" ").append(match[2].str()));
        } else if (std::regex_match(call, match, write)) {
            const unsigned colour = static_cast<unsigned>(std::stoul(match[1].str()));
            std::ostringstream text;
            text << "W m" << ((colour >> 16) - 1) << " f"
                 << (((colour >> 8) & 0xFF) | (colour & 0xFF) << 8) << " @" << match[2].str()
                 << " x" << match[3].str();
            out.push_back(text.str());
        } else if (call.rfind("RepeatMovieFrames(1,", 0) == 0) {
            out.push_back("R " + call.substr(20, call.size() - 21));
        } else if (call.rfind("ReportProgress(", 0) == 0 && call != "ReportProgress(-1,)" &&
                   call.find(",Frame: ") == std::string::npos) {
            continue;
        } else if (call.rfind("OpenMovieWriter", 0) != 0) {
            out.push_back(call);
        }
    }
    return out;
}

struct SequenceCase {
    const char* name;
    std::vector<Item> items;
    int direction;
    int canRepeat;
    std::vector<std::string> expected;
};

class RenderSequenceTest : public RenderDriverTest,
                           public ::testing::WithParamInterface<SequenceCase> {};

// The morph of the worked examples: start hold 2, frames 3, end hold 1: six output frames.
const std::vector<Item> kOneMorph = {{MorphTypeMorph, 2, 3, 1}};
// Spans 4, 1 and 3: a morph, a composite and a linked morph.
const std::vector<Item> kThreeItems = {
    {MorphTypeMorph, 1, 2, 1}, {MorphTypeComposite, 5, 1, 7}, {MorphTypeLinked, 9, 2, 1}};

const SequenceCase kSequenceCases[] = {
    {"Forward",
     kOneMorph,
     ToInt(PlayDirection::PlayForward),
     1,
     {"P0 1/6", "W m0 f2 @0 x3", "P3333 4/6", "W m0 f3 @3 x1", "P6666 5/6", "W m0 f4 @4 x2",
      "FinishMovieWriter(1)", "P10000 6/6", "DeleteMovieWriter(1)", "ReportProgress(-1,)"}},
    {"Backward",
     kOneMorph,
     ToInt(PlayDirection::PlayBackward),
     1,
     {"P0 5/6", "W m0 f4 @0 x2", "P3333 4/6", "W m0 f3 @2 x1", "P6666 1/6", "W m0 f2 @3 x3",
      "FinishMovieWriter(1)", "P10000 1/6", "DeleteMovieWriter(1)", "ReportProgress(-1,)"}},
    {"BothRepeating",
     kOneMorph,
     ToInt(PlayDirection::PlayBoth),
     1,
     {"P0 1/6", "W m0 f2 @0 x3", "P3333 4/6", "W m0 f3 @3 x1", "P6666 5/6", "W m0 f4 @4 x2",
      "R 4,2", "R 3,1", "R 0,3", "FinishMovieWriter(1)", "P10000 1/6", "DeleteMovieWriter(1)",
      "ReportProgress(-1,)"}},
    {"BothRendering",
     kOneMorph,
     ToInt(PlayDirection::PlayBoth),
     0,
     {"P0 1/6", "W m0 f2 @0 x3", "P1666 4/6", "W m0 f3 @3 x1", "P3333 5/6", "W m0 f4 @4 x2",
      "P5000 5/6", "W m0 f4 @6 x2", "P6666 4/6", "W m0 f3 @8 x1", "P8333 1/6", "W m0 f2 @9 x3",
      "FinishMovieWriter(1)", "P10000 1/6", "DeleteMovieWriter(1)", "ReportProgress(-1,)"}},
    {"SingleTransitionFrameHoldsBothEnds",
     {{MorphTypeMorph, 2, 1, 3}},
     ToInt(PlayDirection::PlayForward),
     1,
     {"P0 1/6", "W m0 f2 @0 x6", "FinishMovieWriter(1)", "P10000 6/6", "DeleteMovieWriter(1)",
      "ReportProgress(-1,)"}},
    {"LinkedMorphHasNoStartHold",
     {{MorphTypeMorph, 1, 2, 0}, {MorphTypeLinked, 0, 4, 2}},
     ToInt(PlayDirection::PlayForward),
     1,
     {"P0 1/9", "W m0 f1 @0 x2", "P1666 3/9", "W m0 f2 @2 x1", "P3333 4/9", "W m1 f0 @3 x1",
      "P5000 5/9", "W m1 f1 @4 x1", "P6666 6/9", "W m1 f2 @5 x1", "P8333 7/9", "W m1 f3 @6 x3",
      "FinishMovieWriter(1)", "P10000 9/9", "DeleteMovieWriter(1)", "ReportProgress(-1,)"}},
    {"ThreeItemsBothRepeating",
     kThreeItems,
     ToInt(PlayDirection::PlayBoth),
     1,
     {"P0 1/8", "W m0 f1 @0 x2", "P2000 3/8", "W m0 f2 @2 x2", "P4000 5/8", "W m1 f0 @4 x1",
      "P6000 6/8", "W m2 f0 @5 x1", "P8000 7/8", "W m2 f1 @6 x2", "R 6,2", "R 5,1", "R 4,1",
      "R 2,2", "R 0,2", "FinishMovieWriter(1)", "P10000 1/8", "DeleteMovieWriter(1)",
      "ReportProgress(-1,)"}},
    {"ThreeItemsBackward",
     kThreeItems,
     ToInt(PlayDirection::PlayBackward),
     1,
     {"P0 7/8", "W m2 f1 @0 x2", "P2000 6/8", "W m2 f0 @2 x1", "P4000 5/8", "W m1 f0 @3 x1",
      "P6000 3/8", "W m0 f2 @4 x2", "P8000 1/8", "W m0 f1 @6 x2", "FinishMovieWriter(1)",
      "P10000 1/8", "DeleteMovieWriter(1)", "ReportProgress(-1,)"}},
};

TEST_P(RenderSequenceTest, FramesReachTheWriterInOutputOrder) {
    const SequenceCase& c = GetParam();
    UseLayout(c.items).settings.direction = c.direction;
    RecordingCallbacks host;
    host.InstallMovieWriter();
    host.movieCanRepeat = c.canRepeat;

    ASSERT_EQ(
        RenderLayoutToFile(ToInt(OutputType::OutputAvi), PathOf("movie.avi").c_str(), "none|0|0|0"),
        Ok);
    EXPECT_THAT(Summarise(host.calls), ElementsAreArray(c.expected));
    EXPECT_THAT(OutputFileList(), ElementsAre(PathOf("movie.avi")));
    for (const fake_frames::Call& call : fake.state().calls) {
        EXPECT_EQ(call.slot, 1);
        EXPECT_EQ(call.keyLocation, -1);
        EXPECT_EQ(std::tie(call.width, call.height, call.regionX, call.regionY, call.regionWidth,
                           call.regionHeight),
                  std::make_tuple(64, 48, 0, 0, 64, 48));
        EXPECT_EQ(std::tie(call.useOptions, call.speed, call.exact, call.drawDots, call.drawLines,
                           call.drawTriangles),
                  std::make_tuple(1, 1, 0, 0, 0, 0));
    }
    EXPECT_EQ(GetRenderSlot(1).pixels, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Timelines, RenderSequenceTest, ::testing::ValuesIn(kSequenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderDriverTest, HostWriterHearsTheOneDirectionCountAndLayoutSize) {
    UseLayout(kOneMorph).settings.direction = ToInt(PlayDirection::PlayBoth);
    RecordingCallbacks host;
    host.InstallMovieWriter();
    ASSERT_EQ(
        RenderLayoutToFile(ToInt(OutputType::OutputAvi), PathOf("movie.avi").c_str(), "none|0|0|0"),
        Ok);
    ASSERT_FALSE(host.calls.empty());
    // The host is handed the new file beside the movie, and the movie's name for its messages.
    EXPECT_THAT(host.calls.front(),
                ::testing::MatchesRegex("OpenMovieWriter\\(1," + PathOf("movie\\.avi") +
                                        ",none\\|0\\|0\\|0,6,64,48,.*"));
}

TEST_F(RenderDriverTest, ProgressTextOfTheWorkedExample) {
    EXPECT_EQ(RenderProgressText(12, 300, 11, 300, 5),
              "Frame: 12/300   Elapsed: 0:05   Remaining: 2:11");
    EXPECT_EQ(RenderProgressText(1, 6, 0, 6, 0), "Frame: 1/6   Elapsed: 0:00   Remaining: 0:00");
    EXPECT_EQ(RenderProgressText(250, 300, 200, 300, 4000),
              "Frame: 250/300   Elapsed: 1:06:40   Remaining: 33:20");
}

TEST_F(RenderDriverTest, RefusedRendersReportAsTheyShould) {
    {
        RecordingCallbacks host;
        Engine().CurrentLayout.reset();
        EXPECT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputUncompressedAvi),
                                     PathOf("a.avi").c_str(), ""),
                  NoLayout);
        EXPECT_TRUE(host.calls.empty());  // not even the closing report
        EXPECT_TRUE(OutputFileList().empty());
    }
    {
        RecordingCallbacks host;
        UseLayout({});
        OutputFileList() = {"stale"};
        EXPECT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputUncompressedAvi),
                                     PathOf("a.avi").c_str(), ""),
                  BadIndex);
        EXPECT_THAT(host.calls, ElementsAre("ReportProgress(-1,)"));
        EXPECT_TRUE(OutputFileList().empty());
    }
    for (int type : {ToInt(OutputType::OutputPrompt), ToInt(OutputType::OutputQuickTime), 12, -1}) {
        RecordingCallbacks host;
        UseLayout(kOneMorph);
        OutputFileList() = {"stale"};
        EXPECT_EQ(RenderLayoutToFile(type, PathOf("a.avi").c_str(), ""), InvalidParam) << type;
        EXPECT_THAT(host.calls, ElementsAre("ReportProgress(-1,)"));
        EXPECT_TRUE(OutputFileList().empty());
    }
    EXPECT_TRUE(fake.state().calls.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(RenderDriverTest, TimelineBeyondTheLargestIntIsRefused) {
    // Holds read from a file are unbounded; output indices and repeats travel as ints.
    RecordingCallbacks host;
    UseLayout({{MorphTypeMorph, INT_MAX - 10, 2, 0}, {MorphTypeMorph, 0, 2, 20}});
    EXPECT_EQ(
        RenderLayoutToFile(ToInt(OutputType::OutputUncompressedAvi), PathOf("a.avi").c_str(), ""),
        InvalidParam);
    // Within the limit one way, beyond it both ways.
    UseLayout({{MorphTypeMorph, INT_MAX / 2, 2, 0}}).settings.direction =
        ToInt(PlayDirection::PlayBoth);
    EXPECT_EQ(
        RenderLayoutToFile(ToInt(OutputType::OutputUncompressedAvi), PathOf("a.avi").c_str(), ""),
        InvalidParam);
    EXPECT_THAT(host.calls, ElementsAre("ReportProgress(-1,)", "ReportProgress(-1,)"));
    EXPECT_TRUE(fake.state().calls.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// Failures of the host's movie writer and of the frame source: the code comes back, the
// writer is aborted and destroyed, slot 1 freed, the host hears the end, nothing is listed.
struct FailureCase {
    const char* name;
    int openResult;
    int frameResult;
    int finishResult;
    int failRenderAt;
    int expected;
    std::vector<std::string> tail;
};

class RenderFailureTest : public RenderDriverTest,
                          public ::testing::WithParamInterface<FailureCase> {};

const FailureCase kFailureCases[] = {
    {"OpenFails", CodecError, 0, 0, -1, CodecError, {"ReportProgress(-1,)"}},
    {"WriteFails",
     0,
     FileWriteFailed,
     0,
     -1,
     FileWriteFailed,
     {"W m0 f2 @0 x3", "AbortMovieWriter(1)", "DeleteMovieWriter(1)", "ReportProgress(-1,)"}},
    {"FinishFails",
     0,
     0,
     FileWriteFailed,
     -1,
     FileWriteFailed,
     {"FinishMovieWriter(1)", "AbortMovieWriter(1)", "DeleteMovieWriter(1)",
      "ReportProgress(-1,)"}},
    {"SecondFrameCannotBeRendered",
     0,
     0,
     0,
     1,
     NoMemory,
     {"W m0 f2 @0 x3", "P3333 4/6", "AbortMovieWriter(1)", "DeleteMovieWriter(1)",
      "ReportProgress(-1,)"}},
};

TEST_P(RenderFailureTest, EndsWithTheFailingCode) {
    const FailureCase& c = GetParam();
    UseLayout(kOneMorph).settings.makehtml = 1;
    RecordingCallbacks host;
    host.InstallMovieWriter();
    host.movieOpenResult = c.openResult;
    host.movieFrameResult = c.frameResult;
    host.movieFinishResult = c.finishResult;
    fake.state().failAtCall = c.failRenderAt;

    EXPECT_EQ(
        RenderLayoutToFile(ToInt(OutputType::OutputAvi), PathOf("movie.avi").c_str(), "none|0|0|0"),
        c.expected);
    const std::vector<std::string> calls = Summarise(host.calls);
    ASSERT_GE(calls.size(), c.tail.size());
    EXPECT_THAT(std::vector<std::string>(calls.end() - c.tail.size(), calls.end()),
                ElementsAreArray(c.tail));
    EXPECT_TRUE(OutputFileList().empty());
    EXPECT_EQ(GetRenderSlot(1).pixels, nullptr);
    EXPECT_FALSE(std::filesystem::exists(PathOf("movie.html")));
}

INSTANTIATE_TEST_SUITE_P(Writer, RenderFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

int g_progressCalls = 0;
int CancelAtThirdFrame(int value, const char* text) {
    RecordingCallbacks::Current().calls.push_back("ReportProgress(" + std::to_string(value) + "," +
                                                  text + ")");
    return value >= 0 && ++g_progressCalls == 3 ? 0 : 1;
}

// A user who answers the cancel question only once every frame is written.
int CancelOnceEveryFrameIsWritten(int value, const char* text) {
    RecordingCallbacks::Current().calls.push_back("ReportProgress(" + std::to_string(value) + "," +
                                                  text + ")");
    return value == ProgressRange ? 0 : 1;
}

// Every file of a folder with its bytes, so that a test can say nothing changed.
std::map<std::string, std::string> FolderContents(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] =
            entry.is_regular_file() ? ReadText(entry.path().string()) : "(not a file)";
    return files;
}

// Every writer, the host's movie writer among them, and every still format.
struct WriterCase {
    const char* name;
    int type;
    bool still;
    size_t writesAtLeast;  // bytes of a whole render (the fake host writes none)
};

const WriterCase kEveryWriter[] = {
    {"UncompressedAvi", ToInt(OutputType::OutputUncompressedAvi), false, 100},
    {"HostMovie", ToInt(OutputType::OutputAvi), false, 0},
    {"Swf", ToInt(OutputType::OutputSwf), false, 100},
    {"AnimatedGif", ToInt(OutputType::OutputAnimatedGif), false, 100},
    {"Png", ToInt(OutputType::OutputPng), true, 100},
    {"Jpeg", ToInt(OutputType::OutputJpeg), true, 100},
    {"Tiff", ToInt(OutputType::OutputTiff), true, 100},
    {"Bmp", ToInt(OutputType::OutputBmp), true, 100},
    {"Tga", ToInt(OutputType::OutputTga), true, 100},
    {"Xpm", ToInt(OutputType::OutputXpm), true, 100},
};

void PrintTo(const WriterCase& c, std::ostream* out) {
    *out << c.name;
}

class EveryWriterTest : public RenderDriverTest, public ::testing::WithParamInterface<WriterCase> {
protected:
    void SetUp() override {
        RenderDriverTest::SetUp();
        UseLayout({{MorphTypeMorph, 1, 4, 1}});
        host.emplace();
        if (GetParam().type == ToInt(OutputType::OutputAvi)) host->InstallMovieWriter();
        g_progressCalls = 0;
    }
    void TearDown() override {
        host.reset();
        RenderDriverTest::TearDown();
    }

    int Render(const std::string& name, bool cancel) {
        SetReportProgressCallback(cancel ? CancelAtThirdFrame : nullptr);
        g_progressCalls = 0;
        return RenderLayoutToFile(GetParam().type, PathOf(name).c_str(), "");
    }

    // Older files at every name the render writes: the movie or the stills, and the page,
    // which the render is asked to write too. Answers the folder's contents.
    std::map<std::string, std::string> PlaceOlderFiles() {
        std::map<std::string, std::string> older;
        for (const char* name : {"movie.out", "movie.html", "movie1.out", "movie2.out",
                                 "movie3.out", "movie4.out", "movie5.out", "movie6.out"}) {
            older[name] = std::string("older ") + name;
            std::ofstream(PathOf(name)) << older[name];
        }
        Engine().CurrentLayout->settings.makehtml = 1;
        fake.state().calls.clear();
        return older;
    }

    std::optional<RecordingCallbacks> host;
};

TEST_P(EveryWriterTest, CancelAtTheThirdFrameKeepsEveryOlderFileAndClosesTheDialog) {
    const std::map<std::string, std::string> older = PlaceOlderFiles();

    EXPECT_EQ(Render("movie.out", true), Cancelled);
    // The third frame was being rendered while the second was written; nothing after it.
    EXPECT_EQ(fake.state().calls.size(), 3u);
    const std::vector<std::string> reports = host->CallsStartingWith("ReportProgress");
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports.back(), "ReportProgress(-1,)");
    EXPECT_TRUE(OutputFileList().empty());
    EXPECT_EQ(GetRenderSlot(1).pixels, nullptr);
    // Not one older file changed, and nothing of the render is left beside them.
    EXPECT_EQ(FolderContents(dir), older);
}

TEST_P(EveryWriterTest, CancelAnsweredOnceEveryFrameIsWrittenStillKeepsEveryOlderFile) {
    const std::map<std::string, std::string> older = PlaceOlderFiles();
    SetReportProgressCallback(CancelOnceEveryFrameIsWritten);
    EXPECT_EQ(RenderLayoutToFile(GetParam().type, PathOf("movie.out").c_str(), ""), Cancelled);
    EXPECT_EQ(fake.state().calls.size(), 4u);
    const std::vector<std::string> reports = host->CallsStartingWith("ReportProgress");
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.end()[-2].rfind("ReportProgress(10000,", 0), 0u);
    EXPECT_TRUE(OutputFileList().empty());
    EXPECT_EQ(FolderContents(dir), older);
}

TEST_P(EveryWriterTest, ThroughALinkTheFileItPointsToIsReplacedOnlyOnSuccess) {
    // The link stands at the movie's name, or at the first still's.
    const std::string link = GetParam().still ? "movie1.out" : "movie.out";
    std::filesystem::create_directories(dir + "real");
    { std::ofstream(PathOf("real/target.out")) << "older"; }
    std::filesystem::create_symlink("real/target.out", PathOf(link));

    EXPECT_EQ(Render("movie.out", true), Cancelled);
    EXPECT_TRUE(std::filesystem::is_symlink(PathOf(link)));
    EXPECT_EQ(FolderContents(dir + "real"),
              (std::map<std::string, std::string>{{"target.out", "older"}}));

    ASSERT_EQ(Render("movie.out", false), Ok);
    EXPECT_TRUE(std::filesystem::is_symlink(PathOf(link)));
    const auto real = FolderContents(dir + "real");
    ASSERT_EQ(real.size(), 1u);
    EXPECT_NE(real.at("target.out"), "older");
    EXPECT_GE(real.at("target.out").size(), GetParam().writesAtLeast);
    if (GetParam().still) {
        ASSERT_FALSE(OutputFileList().empty());
        EXPECT_EQ(OutputFileList().front(), PathOf(link));
    } else {
        EXPECT_THAT(OutputFileList(), ElementsAre(PathOf(link)));
    }
}

INSTANTIATE_TEST_SUITE_P(Writer, EveryWriterTest, ::testing::ValuesIn(kEveryWriter),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderDriverTest, OutputsThatAreNotRegularFilesAreRefusedWithoutBeingOpened) {
    // One frame, so that a still is written under the output name itself.
    UseLayout({{MorphTypeComposite, 0, 1, 0}});
    const std::string fifo = PathOf("pipe.out");
    const std::string pageFifo = PathOf("page.html");
    ASSERT_TRUE(MakeFifo(fifo));
    ASSERT_TRUE(MakeFifo(pageFifo));
    constexpr std::chrono::seconds Limit(5);
    for (int type : {ToInt(OutputType::OutputUncompressedAvi), ToInt(OutputType::OutputPng),
                     ToInt(OutputType::OutputJpeg), ToInt(OutputType::OutputSwf),
                     ToInt(OutputType::OutputAnimatedGif)}) {
        SCOPED_TRACE(type);
        Settings().makehtml = 0;
        for (const std::string& path : {fifo, std::string("/dev/zero")}) {
            EXPECT_EQ(FinishesWithin(
                          Limit, [&] { return RenderLayoutToFile(type, path.c_str(), ""); },
                          "a render into a FIFO"),
                      FileOpenFailed)
                << path;
            EXPECT_EQ(FinishesWithin(
                          Limit, [&] { return RenderFrameToFile(0, type, path.c_str(), ""); },
                          "a single frame into a FIFO"),
                      FileOpenFailed)
                << path;
        }
        // The page's name is a FIFO: refused before anything is rendered.
        Settings().makehtml = 1;
        fake.state().calls.clear();
        EXPECT_EQ(
            FinishesWithin(
                Limit, [&] { return RenderLayoutToFile(type, PathOf("page.out").c_str(), ""); },
                "a render with its page into a FIFO"),
            FileOpenFailed);
        EXPECT_TRUE(fake.state().calls.empty());
    }
    // The sharing thumbnail too.
    EXPECT_EQ(FinishesWithin(
                  Limit, [&] { return MakeThumbnail(0, fifo.c_str()); }, "a thumbnail into a FIFO"),
              FileOpenFailed);
    EXPECT_EQ(MakeThumbnail(0, "/dev/zero"), FileOpenFailed);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_fifo(pageFifo));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              2);
}

TEST_F(RenderDriverTest, WithoutAProgressCallbackNothingIsReportedOrCancelled) {
    UseLayout(kOneMorph);
    ASSERT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputPng), PathOf("still.png").c_str(), ""),
              Ok);
    EXPECT_EQ(fake.state().calls.size(), 3u);
    EXPECT_THAT(OutputFileList(),
                ElementsAre(PathOf("still1.png"), PathOf("still4.png"), PathOf("still5.png")));
}

// On a full disk every writer fails with the write failure, and the file it was writing and
// the system's reason are recorded for the message the user sees; nothing is left behind.
TEST_F(RenderDriverTest, EveryWriterNamesItsFileAndTheReasonOnAFullDisk) {
    UseLayout({{MorphTypeMorph, 0, 1, 0}});
    FaultFolder folder;
    struct Case {
        const char* name;
        std::function<int(const std::string&)> render;
        const char* file;
    };
    const auto whole = [](OutputType type) {
        return [type](const std::string& path) {
            return RenderLayoutToFile(ToInt(type), path.c_str(), "");
        };
    };
    const Case cases[] = {
        {"uncompressed AVI", whole(OutputType::OutputUncompressedAvi), "movie.avi"},
        {"SWF", whole(OutputType::OutputSwf), "movie.swf"},
        {"animated GIF", whole(OutputType::OutputAnimatedGif), "movie.gif"},
        {"PNG", whole(OutputType::OutputPng), "still.png"},
        {"JPEG", whole(OutputType::OutputJpeg), "still.jpg"},
        {"TIFF", whole(OutputType::OutputTiff), "still.tif"},
        {"BMP", whole(OutputType::OutputBmp), "still.bmp"},
        {"TGA", whole(OutputType::OutputTga), "still.tga"},
        {"XPM", whole(OutputType::OutputXpm), "still.xpm"},
        {"single frame",
         [](const std::string& path) {
             return RenderFrameToFile(0, ToInt(OutputType::OutputPng), path.c_str(), "");
         },
         "frame.png"},
        {"thumbnail", [](const std::string& path) { return MakeThumbnail(0, path.c_str()); },
         "movie.thm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.file);
        int result = Ok;
        int expected = 0;
        {
            FullDisk full(folder);
            expected = full.error();
            result = c.render(path);
        }
        EXPECT_EQ(result, FileWriteFailed);
        EXPECT_EQ(LastFileFailure().path, path);
        EXPECT_EQ(LastFileFailure().error, expected);
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }
}

// A page that cannot take the place of its name stops the render of a movie or an animation
// before anything is rendered, and the page is named with the system's reason, as the output
// itself would be. Each way is one that stops root as it stops a plain user, who may write the
// movie beside it: root passes over a folder's permissions, so a read-only folder counts only
// as a read-only file system.
TEST_F(RenderDriverTest, APageThatCannotBeWrittenIsNamedWithTheReason) {
    UseLayout({{MorphTypeMorph, 0, 1, 0}}).settings.makehtml = 1;
    struct Case {
        const char* name;
        OutputType type;
        // Puts something in the page's way; the error it meets, or 0 where it cannot be had.
        std::function<int(const FaultFolder&, const std::string& page,
                          std::unique_ptr<ReadOnlyFolder>& readOnly)>
            block;
        // The movie's name and its page's beside it.
        std::string movie = "movie.out";
        std::string page = "movie.html";
        // The way needs a file system of its own for the folder, which the machine may not give
        // (it is said so); any other way that cannot be had fails the test.
        const char* needs = nullptr;
    };
    // The movie's name takes the most bytes a name may have; the page's, five more.
    const std::string longest(NAME_MAX, 'm');
    const Case cases[] = {
        {"a folder of that name", OutputType::OutputAnimatedGif,
         [](const FaultFolder&, const std::string& page, std::unique_ptr<ReadOnlyFolder>&) {
             return std::filesystem::create_directory(page) ? EISDIR : 0;
         }},
        {"a FIFO of that name", OutputType::OutputUncompressedAvi,
         [](const FaultFolder&, const std::string& page, std::unique_ptr<ReadOnlyFolder>&) {
             return ::mkfifo(page.c_str(), 0600) == 0 ? NotRegularFileError : 0;
         }},
        {"an older page on a read-only file system", OutputType::OutputSwf,
         [](const FaultFolder& folder, const std::string& page,
            std::unique_ptr<ReadOnlyFolder>& readOnly) {
             std::ofstream(page) << "<html>an older page</html>";
             readOnly = std::make_unique<ReadOnlyFolder>(folder);
             return readOnly->active() && readOnly->error() == EROFS ? EROFS : 0;
         },
         "movie.out", "movie.html", "a file system of its own to mount read-only"},
        {"a page's name longer than the system takes", OutputType::OutputUncompressedAvi,
         [](const FaultFolder&, const std::string&, std::unique_ptr<ReadOnlyFolder>&) {
             return ENAMETOOLONG;
         },
         longest, longest + ".html"},
    };
    std::string notTried;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultFolder folder;
        const std::string movie = folder.file(c.movie);
        const std::string page = folder.file(c.page);
        std::unique_ptr<ReadOnlyFolder> readOnly;
        const int error = c.block(folder, page, readOnly);
        if (error == 0) {
            ASSERT_TRUE(c.needs != nullptr && !folder.mounted()) << "could not be set up";
            notTried +=
                std::string(notTried.empty() ? "" : "; ") + c.name + " (needs " + c.needs + ")";
            continue;
        }
        ClearFileFailure();
        EXPECT_EQ(RenderLayoutToFile(ToInt(c.type), movie.c_str(), ""), FileOpenFailed);
        EXPECT_EQ(LastFileFailure().path, page);
        EXPECT_EQ(LastFileFailure().error, error);
        EXPECT_TRUE(fake.state().calls.empty());
    }
    if (!notTried.empty()) GTEST_SKIP() << "not tried on this machine: " << notTried;
}

TEST_F(RenderDriverTest, TheNextRenderRemovesWhatAKilledRenderLeft) {
    UseLayout({{MorphTypeMorph, 0, 200, 0}});
    const std::string movie = PathOf("movie.avi");
    StoppedWriter killed(dir, [&] {
        RenderLayoutToFile(ToInt(OutputType::OutputUncompressedAvi), movie.c_str(), "");
    });
    ASSERT_TRUE(killed.caught());
    killed.Kill();
    const std::vector<std::string> left = TemporaryFilesIn(dir);
    ASSERT_EQ(left.size(), 1u);
    // A killed copy's file is taken once nothing has changed it for an hour.
    ASSERT_TRUE(SetAge(dir + left[0], std::chrono::hours(2)));
    ASSERT_EQ(RenderFrameToFile(0, ToInt(OutputType::OutputPng), PathOf("still.png").c_str(), ""),
              Ok);
    EXPECT_TRUE(TemporaryFilesIn(dir).empty());
}

// The desktop's default limit of 1,024 descriptors: a render holds the same few whatever its
// length, so that a sequence of more stills than the limit renders, every still in place. So
// does a base name longer than a temporary name keeps whole, whose stills' temporary names
// still differ (one session for them all).
TEST_F(RenderDriverTest, AStillSequenceLongerThanTheDescriptorLimitRenders) {
    constexpr int Stills = 1500;
    constexpr rlim_t DesktopLimit = 1024;
    UseLayout({{MorphTypeMorph, 0, Stills, 0}}, 8, 8);
    for (const std::string& base : {std::string("frame"), std::string(200, 'f')}) {
        SCOPED_TRACE(base.size());
        // Its own small file system where one can be had: a still's sync then costs nothing.
        FaultFolder folder(32 << 20);
        int result = 0;
        {
            DescriptorLimit limit(DesktopLimit);
            ASSERT_TRUE(limit.active());
            result = RenderLayoutToFile(ToInt(OutputType::OutputJpeg),
                                        folder.file(base + ".jpg").c_str(), "");
        }
        ASSERT_EQ(result, Ok) << LastFileFailure().path << ": "
                              << std::strerror(LastFileFailure().error);
        EXPECT_EQ(OutputFileList().size(), static_cast<size_t>(Stills));
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
            ++files;
        }
        EXPECT_EQ(files, static_cast<size_t>(Stills));
        EXPECT_EQ(FreeImage_GetFileType(folder.file(base + "1500.jpg").c_str()), FIF_JPEG);
    }
}

// The user renames the folder a render writes into, as the render draws this frame.
struct FolderMove {
    std::string from;
    std::string to;
    int atFrame = -1;
    // Another folder is then made under the name the folder had.
    bool replaced = false;
};
FolderMove& PendingMove() {
    static FolderMove move;
    return move;
}

int RenderMovingFolder(int slot, int morph, int frame, int keyLocation, int* width, int* height,
                       int regionX, int regionY, int regionWidth, int regionHeight, int useOptions,
                       int speed, int exact, int drawDots, int drawLines, int drawTriangles,
                       uint32_t** pixels) {
    if (frame == PendingMove().atFrame) {
        std::filesystem::rename(PendingMove().from, PendingMove().to);
        if (PendingMove().replaced) std::filesystem::create_directory(PendingMove().from);
    }
    return fake_frames::Render(slot, morph, frame, keyLocation, width, height, regionX, regionY,
                               regionWidth, regionHeight, useOptions, speed, exact, drawDots,
                               drawLines, drawTriangles, pixels);
}

// A folder renamed while a still sequence renders into it: the render fails naming the still
// it could no longer make and saying that the folder was moved, and the stills it had finished go
// from the folder where it is now. Whatever might stay there keeps its session's lock file, so that
// the next render into the folder sweeps it once it is old: nothing hidden is left.
TEST_F(RenderDriverTest, AFolderRenamedDuringAStillRenderKeepsNothingHidden) {
    UseLayout({{MorphTypeMorph, 0, 50, 0}}, 8, 8);
    const std::string from = PathOf("stills"), to = PathOf("renamed");
    std::filesystem::create_directory(from);
    { std::ofstream(from + "/notes.txt") << "the user's"; }
    PendingMove() = {from, to, 20};
    const FrameRenderFn previous = SetFrameRenderer(RenderMovingFolder);
    ClearFileFailure();
    const int result =
        RenderLayoutToFile(ToInt(OutputType::OutputPng), (from + "/frames.png").c_str(), "");
    SetFrameRenderer(previous);
    PendingMove() = {};
    EXPECT_EQ(result, FileOpenFailed);
    EXPECT_EQ(LastFileFailure().error, FolderSwappedError);
    EXPECT_EQ(LastFileFailure().path.rfind(from + "/frames", 0), 0u) << LastFileFailure().path;

    std::vector<std::string> left = TemporaryFilesIn(to);
    for (const std::string& lock : SessionLocksIn(to)) left.push_back(lock);
    for (const std::string& name : left)
        ASSERT_TRUE(SetAge(to + "/" + name, std::chrono::hours(2)));
    ASSERT_EQ(RenderFrameToFile(0, ToInt(OutputType::OutputPng), (to + "/still.png").c_str(), ""),
              Ok);
    EXPECT_EQ(FolderContents(to).size(), 2u);
    EXPECT_EQ(FolderContents(to).at("notes.txt"), "the user's");
    EXPECT_TRUE(FolderContents(to).contains("still.png"));
}

// Another member of a shared folder's group swaps the folder a movie renders into for another
// while it renders: the movie is put in neither, the render fails naming the movie's path, and
// the older movie and the user's files stay in the folder moved away.
TEST_F(RenderDriverTest, AFolderSwappedDuringAMovieTakesNothing) {
    UseLayout({{MorphTypeMorph, 0, 4, 0}}, 8, 8);
    const std::string from = PathOf("movies"), to = PathOf("moved");
    std::filesystem::create_directory(from);
    { std::ofstream(from + "/movie.avi") << "older"; }
    PendingMove() = {from, to, 2, true};
    const FrameRenderFn previous = SetFrameRenderer(RenderMovingFolder);
    ClearFileFailure();
    const int result = RenderLayoutToFile(ToInt(OutputType::OutputUncompressedAvi),
                                          (from + "/movie.avi").c_str(), "");
    SetFrameRenderer(previous);
    PendingMove() = {};
    EXPECT_NE(result, Ok);
    EXPECT_EQ(LastFileFailure().error, FolderSwappedError);
    EXPECT_EQ(LastFileFailure().path, from + "/movie.avi");
    EXPECT_TRUE(std::filesystem::is_empty(from));
    EXPECT_EQ(FolderContents(to), (std::map<std::string, std::string>{{"movie.avi", "older"}}));
    EXPECT_TRUE(OutputFileList().empty());
}

TEST_F(RenderDriverTest, FullDiskDuringTheMovieRemovesIt) {
    // Room for the header and one 64 x 48 frame, not the second.
    UseLayout({{MorphTypeMorph, 0, 4, 0}});
    RecordingCallbacks host;
    int result = Ok;
    {
        FileSizeCap cap(232 + 8 + 64 * 48 * 3 + 4000);
        result = RenderLayoutToFile(ToInt(OutputType::OutputUncompressedAvi),
                                    PathOf("movie.avi").c_str(), "");
    }
    EXPECT_EQ(result, FileWriteFailed);
    EXPECT_EQ(host.calls.back(), "ReportProgress(-1,)");
    EXPECT_TRUE(OutputFileList().empty());
    EXPECT_FALSE(std::filesystem::exists(PathOf("movie.avi")));
}

TEST_F(RenderDriverTest, MovieThatCannotBeClosedIsAFailure) {
    // Everything fits the stream buffer; only flushing at the end meets the full disk.
    UseLayout({{MorphTypeMorph, 0, 1, 0}}, 4, 4);
    { std::ofstream(PathOf("movie.avi")) << "older"; }
    int result = Ok;
    {
        FileSizeCap cap(100);
        result = RenderLayoutToFile(ToInt(OutputType::OutputUncompressedAvi),
                                    PathOf("movie.avi").c_str(), "");
    }
    EXPECT_EQ(result, FileWriteFailed);
    EXPECT_TRUE(OutputFileList().empty());
    EXPECT_EQ(ReadText(PathOf("movie.avi")), "older");
}

TEST_F(RenderDriverTest, PageThatCannotBeWrittenKeepsTheOlderMovie) {
    UseLayout(kOneMorph).settings.makehtml = 1;
    { std::ofstream(PathOf("movie.avi")) << "older"; }
    std::filesystem::create_directory(PathOf("movie.html"));  // in the page's way
    EXPECT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputUncompressedAvi),
                                 PathOf("movie.avi").c_str(), ""),
              FileOpenFailed);
    EXPECT_EQ(ReadText(PathOf("movie.avi")), "older");
    EXPECT_TRUE(OutputFileList().empty());
    // Refused before anything was rendered.
    EXPECT_TRUE(fake.state().calls.empty());
}

TEST_F(RenderDriverTest, PageIsWrittenAndListedInsteadOfTheMovie) {
    UseLayout(kOneMorph).settings.makehtml = 1;
    ASSERT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputUncompressedAvi),
                                 PathOf("movie.avi").c_str(), ""),
              Ok);
    EXPECT_THAT(OutputFileList(), ElementsAre(PathOf("movie.html")));
    EXPECT_NE(ReadText(PathOf("movie.html")).find("movie.avi"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(PathOf("movie.avi")));
}

// --- the files, read back by independent readers ------------------------------------------

// The colour of every output frame of a timeline played forward: each morph's transition
// frames with their repeats.
std::vector<uint32_t> ForwardColours(const Layout& layout) {
    std::vector<uint32_t> colours;
    for (int m = 0; m < layout.MorphCount(); ++m) {
        const Morph& morph = *layout.morphs[m];
        const TransitionFrames frames = GetTransitionFrames(morph);
        for (int k = 0; k < frames.count; ++k)
            colours.insert(colours.end(), static_cast<size_t>(GetFrameRepeat(morph, k).count),
                           FrameColour(m, frames.startHold + k));
    }
    return colours;
}

// The colour of every output frame of the movie as ffmpeg reads it. Its AVI reader merges a
// run of index entries naming one chunk into one packet whose successor starts later by the
// run's length, so each decoded packet stands until the next packet's time, the last one
// until the frame count of the header.
std::vector<uint32_t> DecodedColours(const std::string& path, int width, int height,
                                     int frameCount) {
    std::vector<int> starts;
    std::istringstream times(
        RunCommand("/usr/bin/ffprobe -v error -show_entries packet=pts "
                   "-of csv=p=0 " +
                   ShellQuote(path)));
    for (std::string line; std::getline(times, line);) starts.push_back(std::stoi(line));
    starts.push_back(frameCount);

    const std::string raw = RunCommand("/usr/bin/ffmpeg -v error -i " + ShellQuote(path) +
                                       " -fps_mode passthrough -f rawvideo -pix_fmt bgr24 -");
    const size_t frameBytes = static_cast<size_t>(width) * height * 3;
    std::vector<uint32_t> colours;
    if (raw.size() != frameBytes * (starts.size() - 1)) return colours;
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(raw.data() + i * frameBytes);
        colours.insert(colours.end(), static_cast<size_t>(starts[i + 1] - starts[i]),
                       uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    }
    return colours;
}

TEST_F(RenderDriverTest, MovieReadBackPlaysHoldsRepeatsAndDirections) {
    const std::vector<Item> items = {
        {MorphTypeMorph, 2, 3, 1}, {MorphTypeLinked, 0, 2, 1}, {MorphTypeComposite, 0, 1, 0}};
    for (int direction : {ToInt(PlayDirection::PlayForward), ToInt(PlayDirection::PlayBackward),
                          ToInt(PlayDirection::PlayBoth)}) {
        Layout& layout = UseLayout(items);
        layout.settings.direction = direction;
        layout.settings.fps = 12.5f;
        fake.state().calls.clear();
        const std::string path = PathOf("movie" + std::to_string(direction) + ".avi");
        ASSERT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputUncompressedAvi), path.c_str(), ""),
                  Ok);

        std::vector<uint32_t> expected = ForwardColours(layout);
        ASSERT_EQ(expected.size(), 10u);
        if (direction == ToInt(PlayDirection::PlayBackward))
            std::reverse(expected.begin(), expected.end());
        if (direction == ToInt(PlayDirection::PlayBoth))
            expected.insert(expected.end(), expected.rbegin(), expected.rend());
        // Both directions repeat the written frames instead of rendering them again.
        EXPECT_EQ(fake.state().calls.size(), 6u) << direction;

        const std::string probe = RunCommand(
            "/usr/bin/ffprobe -v error -select_streams v:0 -show_entries "
            "stream=width,height,r_frame_rate,nb_frames -of csv=p=0 " +
            ShellQuote(path));
        EXPECT_EQ(probe, "64,48,25/2," + std::to_string(expected.size()) + "\n") << direction;
        EXPECT_EQ(DecodedColours(path, 64, 48, static_cast<int>(expected.size())), expected)
            << direction;
    }
}

TEST_F(RenderDriverTest, GifBothWaysRendersTheWayBackAgain) {
    // The GIF writer cannot repeat its pages, so the backward half is rendered anew.
    UseLayout({{MorphTypeMorph, 1, 3, 2}}).settings.direction = ToInt(PlayDirection::PlayBoth);
    ASSERT_EQ(
        RenderLayoutToFile(ToInt(OutputType::OutputAnimatedGif), PathOf("anim.gif").c_str(), ""),
        Ok);
    std::vector<int> frames;
    for (const auto& call : fake.state().calls) frames.push_back(call.frame);
    EXPECT_THAT(frames, ElementsAre(1, 2, 3, 3, 2, 1));

    FIMULTIBITMAP* gif =
        FreeImage_OpenMultiBitmap(FIF_GIF, PathOf("anim.gif").c_str(), FALSE, TRUE, FALSE, 0);
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(FreeImage_GetPageCount(gif), 6);
    FreeImage_CloseMultiBitmap(gif, 0);
}

// The first luminance quantiser of a JPEG file: small for high quality, large for low.
int FirstQuantiser(const std::vector<uint8_t>& jpeg) {
    for (size_t at = 2; at + 5 < jpeg.size();) {
        if (jpeg[at] != 0xFF) return -1;
        const int marker = jpeg[at + 1];
        const size_t length = static_cast<size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (marker == 0xDB) return jpeg[at + 5];
        at += 2 + length;
    }
    return -1;
}

TEST_F(RenderDriverTest, StillsCarryTheHoldFlagOnTheirFirstAndLastFrames) {
    Layout& layout = UseLayout({{MorphTypeMorph, 2, 4, 1}});
    layout.settings.quality = 95;
    layout.settings.endquality = 10;
    ASSERT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputJpeg), PathOf("still.jpg").c_str(), ""),
              Ok);
    ASSERT_THAT(OutputFileList(), ElementsAre(PathOf("still1.jpg"), PathOf("still4.jpg"),
                                              PathOf("still5.jpg"), PathOf("still6.jpg")));
    const int held = FirstQuantiser(ReadBytes(PathOf("still1.jpg")));
    const int moving = FirstQuantiser(ReadBytes(PathOf("still4.jpg")));
    EXPECT_GT(held, 20);
    EXPECT_LT(moving, 5);
    EXPECT_EQ(FirstQuantiser(ReadBytes(PathOf("still5.jpg"))), moving);
    EXPECT_EQ(FirstQuantiser(ReadBytes(PathOf("still6.jpg"))), held);

    BitmapHandle still(FreeImage_Load(FIF_JPEG, PathOf("still5.jpg").c_str(), 0));
    ASSERT_TRUE(still);
    EXPECT_EQ(FreeImage_GetWidth(still.get()), 64u);
    EXPECT_EQ(FreeImage_GetHeight(still.get()), 48u);
    RGBQUAD pixel{};
    ASSERT_TRUE(FreeImage_GetPixelColor(still.get(), 10, 10, &pixel));
    const uint32_t colour = FrameColour(0, 4);
    EXPECT_NEAR(pixel.rgbRed, (colour >> 16) & 0xFF, 3);
    EXPECT_NEAR(pixel.rgbGreen, (colour >> 8) & 0xFF, 3);
    EXPECT_NEAR(pixel.rgbBlue, colour & 0xFF, 3);
}

// Frames in flight are bounded by the render's memory budget, not by the number of cores: with
// a budget of two frames, rendering large frames to PNG stills or to an animated GIF takes little
// more than the frame being drawn, the one the writer converts and the budget.
TEST_F(RenderDriverTest, FramesInFlightStayWithinTheMemoryBudget) {
    constexpr int Side = 2048;
    constexpr int64_t FrameBytes = int64_t{Side} * Side * 4;
    constexpr int64_t Budget = 2 * FrameBytes;
    // The GIF writer's table of the colours it has mapped (32 MiB) and the encoders' others.
    constexpr int64_t EncoderTables = int64_t{40} << 20;
    UseLayout({{MorphTypeMorph, 0, 12, 0}}, Side, Side);
    SetFramesInFlightBudget(Budget);
    const std::pair<OutputType, const char*> outputs[] = {
        {OutputType::OutputPng, "still.png"}, {OutputType::OutputAnimatedGif, "movie.gif"}};
    for (const auto& [type, name] : outputs) {
        const PeakMemory peak;
        ASSERT_EQ(RenderLayoutToFile(ToInt(type), PathOf(name).c_str(), ""), Ok) << name;
        // Unbounded, a frame in flight for each core and two more took 300 and 170 MiB on eight
        // cores; about 120 on two.
        if (kMemoryIsBounded) {
            EXPECT_LT(peak.Growth(), FrameBytes * 7 / 4 + Budget + EncoderTables) << name;
        }
    }
    SetFramesInFlightBudget(0);
}

// The largest output (16384 x 16384, a gibibyte a frame) renders to PNG stills within 5 GiB of
// address space, which frames in flight for every core overran. It takes 4 GB of memory and tens
// of seconds, so it is left out of the ordinary run: the memory test runs it alone under
// ulimit -v.
TEST_F(RenderDriverTest, DISABLED_TheLargestOutputRendersWithinItsBudget) {
    UseLayout({{MorphTypeMorph, 0, 2, 0}}, 16384, 16384);
    EXPECT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputPng), PathOf("still.png").c_str(), ""),
              Ok);
}

// --- the preview frame --------------------------------------------------------------------

TEST_F(RenderDriverTest, PreviewFrameFindsItsMorphAndLocalFrame) {
    UseLayout({{MorphTypeMorph, 1, 1, 1}, {MorphTypeMorph, 1, 2, 1}});  // spans 3 and 4
    int width = 200;
    int height = 100;
    uint32_t* pixels = nullptr;
    ASSERT_EQ(RenderLayoutFrame(5, &width, &height, 3, 4, 50, 60, 0, 7, 1, 0, 1, &pixels), Ok);
    ASSERT_EQ(fake.state().calls.size(), 1u);
    const fake_frames::Call& call = fake.state().calls[0];
    EXPECT_EQ(std::tie(call.slot, call.morph, call.frame, call.keyLocation),
              std::make_tuple(0, 1, 2, -1));
    EXPECT_EQ(std::tie(call.width, call.height, call.regionX, call.regionY, call.regionWidth,
                       call.regionHeight),
              std::make_tuple(200, 100, 3, 4, 50, 60));
    EXPECT_EQ(std::tie(call.useOptions, call.speed, call.exact, call.drawDots, call.drawLines,
                       call.drawTriangles),
              std::make_tuple(0, 7, 0, 1, 0, 1));
    EXPECT_EQ(width, 133);  // the frame size comes back from the renderer
    EXPECT_EQ(pixels, GetRenderSlot(0).pixels);

    for (int outside : {7, 8, -1, INT_MIN})
        EXPECT_EQ(RenderLayoutFrame(outside, &width, &height, 0, 0, 1, 1, 1, 1, 0, 0, 0, &pixels),
                  BadIndex)
            << outside;
    fake.state().failAtCall = 1;
    EXPECT_EQ(RenderLayoutFrame(0, &width, &height, 0, 0, 1, 1, 1, 1, 0, 0, 0, &pixels), NoMemory);
    Engine().CurrentLayout.reset();
    EXPECT_EQ(RenderLayoutFrame(0, &width, &height, 0, 0, 1, 1, 1, 1, 0, 0, 0, &pixels), NoLayout);
}

}  // namespace

// --- with the real frame renderer --------------------------------------------------------

namespace {

class RealRenderTest : public WriterTest {};

// Random pixels in a picture of the morph; the renderer's frames of a morph whose layout size
// is the picture size show picture 1 exactly at the start and picture 2 at the end.
void FillRandom(Morph& morph, int side, unsigned seed) {
    FIBITMAP* bitmap = morph.Pictures[side].Bitmap.get();
    auto* bits = reinterpret_cast<uint32_t*>(FreeImage_GetBits(bitmap));
    const size_t count = size_t{FreeImage_GetWidth(bitmap)} * FreeImage_GetHeight(bitmap);
    uint32_t state = seed;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        bits[i] = state;
    }
}

TEST_F(RealRenderTest, TwoPictureMorphToAviStartsAndEndsOnItsPictures) {
    EXPECT_EQ(CurrentFrameRenderer(), &RenderMorphFrame);
    const int w = 64, h = 48;
    LayoutBuilder builder(w, h);
    builder.AddMorph().AddBitmap(0, w, h).AddBitmap(1, w, h);
    builder.CurrentOptions().HoldFrames[0] = 1;
    builder.CurrentOptions().Frames = 4;
    // Nearest sampling: the end frames are the pictures' own pixels, not bilinear mixes.
    builder.CurrentOptions().Smooth = 0;
    FillRandom(builder.CurrentMorph(), 0, 7);
    FillRandom(builder.CurrentMorph(), 1, 11);
    Engine().CurrentLayout = builder.Build();
    for (auto& morph : Engine().CurrentLayout->morphs) morph->RebuildLinkGroupMeshes();
    const Morph& morph = *Engine().CurrentLayout->morphs[0];

    const std::string path = dir + "morph.avi";
    ASSERT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputUncompressedAvi), path.c_str(), ""), Ok);
    EXPECT_THAT(OutputFileList(), ElementsAre(path));
    EXPECT_EQ(GetRenderSlot(1).pixels, nullptr);

    // ffmpeg's frames are top-down BGR; the pictures bottom-up 0xAARRGGBB.
    const std::string raw = RunCommand("/usr/bin/ffmpeg -v error -i " + ShellQuote(path) +
                                       " -fps_mode passthrough -f rawvideo -pix_fmt bgr24 -");
    const size_t frameBytes = size_t{w} * h * 3;
    ASSERT_EQ(raw.size(), 4 * frameBytes);  // the start hold is one packet with the first frame
    const auto differing = [&](size_t frame, int side) {
        const auto* bits =
            reinterpret_cast<const uint32_t*>(FreeImage_GetBits(morph.Pictures[side].Bitmap.get()));
        int wrong = 0;
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = bits[static_cast<size_t>(row) * w + x];
                const auto* q = reinterpret_cast<const uint8_t*>(raw.data()) + frame * frameBytes +
                                (static_cast<size_t>(h - 1 - row) * w + x) * 3;
                wrong +=
                    q[0] != (p & 0xFF) || q[1] != ((p >> 8) & 0xFF) || q[2] != ((p >> 16) & 0xFF);
            }
        return wrong;
    };
    EXPECT_EQ(differing(0, 0), 0);
    EXPECT_EQ(differing(3, 1), 0);
    EXPECT_GT(differing(1, 0), w * h / 2);  // the frames between are blends of both
    EXPECT_EQ(RunCommand("/usr/bin/ffprobe -v error -select_streams v:0 -show_entries "
                         "stream=nb_frames -of csv=p=0 " +
                         ShellQuote(path)),
              "5\n");
}

// Every file a render lists, by name, with its bytes.
std::map<std::string, std::string> RenderedFiles(int type, const std::string& path) {
    std::map<std::string, std::string> files;
    if (RenderLayoutToFile(type, path.c_str(), "") != Ok) return files;
    for (const std::string& name : OutputFileList()) files[name] = ReadText(name);
    return files;
}

TEST_F(RealRenderTest, RenderingAheadWritesTheSameBytesAsRenderingInTurn) {
    const int w = 96, h = 64;
    LayoutBuilder builder(w, h);
    builder.AddMorph().AddBitmap(0, w, h).AddBitmap(1, w, h);
    builder.CurrentOptions().HoldFrames[0] = 2;
    builder.CurrentOptions().Frames = 5;
    builder.CurrentOptions().HoldFrames[1] = 1;
    FillRandom(builder.CurrentMorph(), 0, 3);
    FillRandom(builder.CurrentMorph(), 1, 5);
    builder.AddMorph(MorphTypeLinked).AddBitmap(1, w / 2, h / 2);
    builder.CurrentOptions().Frames = 3;
    FillRandom(builder.CurrentMorph(), 1, 9);
    Engine().CurrentLayout = builder.Build();
    for (auto& morph : Engine().CurrentLayout->morphs) morph->RebuildLinkGroupMeshes();

    for (const int direction :
         {ToInt(PlayDirection::PlayForward), ToInt(PlayDirection::PlayBoth)}) {
        Engine().CurrentLayout->settings.direction = direction;
        for (const int type :
             {ToInt(OutputType::OutputUncompressedAvi), ToInt(OutputType::OutputSwf),
              ToInt(OutputType::OutputAnimatedGif), ToInt(OutputType::OutputPng)}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " direction " << direction);
            const std::string path = dir + "ahead" + std::to_string(type) + ".out";
            SetRenderAhead(false);
            const std::map<std::string, std::string> inTurn = RenderedFiles(type, path);
            SetRenderAhead(true);
            const std::map<std::string, std::string> ahead = RenderedFiles(type, path);
            ASSERT_FALSE(inTurn.empty());
            EXPECT_TRUE(ahead == inTurn);
            EXPECT_EQ(GetRenderSlot(1).pixels, nullptr);
        }
    }
}

}  // namespace

namespace {

// Cancels at the hundredth progress report of the frames, as a user pressing Cancel while the
// hold is being written would: the reports before the hold's pages (the palette's, the first
// frame's) are a handful.
constexpr int CancelAtReport = 100;
int g_reports = 0;

int CancelAtTheHundredthReport(int value, const char* text) {
    if (value < 0 || text == nullptr || std::string_view(text).find("Frame: ") != 0) return 1;
    return ++g_reports < CancelAtReport ? 1 : 0;
}

struct HoldCase {
    int type;
    int expected;     // what a render of a two-billion-frame hold answers
    int mostReports;  // of the frames, on the way to the answer
};

}  // namespace

// A layout file can ask for any hold: a render of one answers after a few steps (its code, or
// done for stills whose holds cost nothing), honours a cancel at its next step and never takes
// memory per held frame. Every step reports (no interval between reports), so the reports count
// the steps whatever the machine's speed. A watchdog ends the test binary if a writer hangs.
TEST_F(RenderDriverTest, AHoldOfTwoBillionFramesAnswersPromptlyAndHonoursCancel) {
    const HoldCase cases[] = {
        {ToInt(OutputType::OutputAnimatedGif), Cancelled, CancelAtReport},
        {ToInt(OutputType::OutputPng), Ok, 3},
        {ToInt(OutputType::OutputUncompressedAvi), FileWriteFailed,
         1},                                              // past the 2 GiB an AVI index can hold
        {ToInt(OutputType::OutputSwf), InvalidParam, 1},  // past the 65535 frames of a movie
    };
    SetProgressReportInterval(std::chrono::milliseconds{0});
    for (const HoldCase& c : cases) {
        // At one frame a second the GIF's hold is three million pages.
        UseLayout({{MorphTypeMorph, 2'000'000'000, 2, 3}}, 16, 12).settings.fps = 1;
        RecordingCallbacks host;
        SetReportProgressCallback(CancelAtTheHundredthReport);
        g_reports = 0;
        fake.state().calls.clear();
        alarm(kTimeIsBounded ? 60 : 600);
        const int result = RenderLayoutToFile(c.type, PathOf("hold.out").c_str(), "");
        alarm(0);
        EXPECT_EQ(result, c.expected) << c.type;
        EXPECT_LE(g_reports, c.mostReports) << c.type;
        // The morph's two frames at most, one of them rendered ahead.
        EXPECT_LE(fake.state().calls.size(), 2u) << c.type;
        if (result == Ok) {
            EXPECT_EQ(OutputFileList().size(), 2u);
            for (const std::string& file : OutputFileList()) std::filesystem::remove(file);
        }
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << c.type;
    }
    SetProgressReportInterval(DefaultProgressReportInterval);
}

// The length an uncompressed AVI will have is known before rendering, holds, alpha and both
// directions included, so that a render past the format's limit is refused before it starts;
// what fits instead fits.
TEST_F(RenderDriverTest, UncompressedAviLengthIsKnownBeforeRendering) {
    struct Case {
        std::vector<Item> items;
        int direction;
        int alpha;
        int width;
    };
    const Case cases[] = {
        {{{MorphTypeMorph, 0, 3, 0}}, ToInt(PlayDirection::PlayForward), 0, 16},
        {{{MorphTypeMorph, 4, 3, 2}, {MorphTypeWarp, 1, 2, 0}},
         ToInt(PlayDirection::PlayForward),
         0,
         15},
        {{{MorphTypeMorph, 2, 3, 1}}, ToInt(PlayDirection::PlayBoth), 1, 16},
        {{{MorphTypeMorph, 0, 2, 3}, {MorphTypeComposite, 0, 1, 2}},
         ToInt(PlayDirection::PlayBackward),
         0,
         13},
    };
    for (const Case& c : cases) {
        Layout& layout = UseLayout(c.items, c.width, 12);
        layout.settings.direction = c.direction;
        layout.settings.morph_alpha = c.alpha;
        const std::string path = PathOf("predicted.avi");
        ASSERT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputUncompressedAvi), path.c_str(), ""),
                  Ok);
        const UncompressedAviFit fit = CheckUncompressedAviFit(layout);
        EXPECT_TRUE(fit.fits);
        EXPECT_EQ(fit.length, static_cast<int64_t>(std::filesystem::file_size(path))) << &c - cases;
    }

    // Four minutes at 640 x 480: far past 2 GiB.
    Layout& layout = UseLayout({{MorphTypeMorph, 0, 6000, 0}}, 640, 480);
    const UncompressedAviFit tooLong = CheckUncompressedAviFit(layout);
    EXPECT_FALSE(tooLong.fits);
    EXPECT_EQ(tooLong.limit, int64_t{INT32_MAX});
    EXPECT_EQ(tooLong.length, 232 + int64_t{6000} * (8 + 640 * 480 * 3) + 8 + 6000 * 16);
    EXPECT_EQ(tooLong.framesThatFit, (int64_t{INT32_MAX} - 240) / (8 + 640 * 480 * 3 + 16));
    layout.morphs[0]->Options.Frames = static_cast<int>(tooLong.framesThatFit);
    EXPECT_TRUE(CheckUncompressedAviFit(layout).fits);
    layout.morphs[0]->Options.Frames = static_cast<int>(tooLong.framesThatFit) + 1;
    EXPECT_FALSE(CheckUncompressedAviFit(layout).fits);
    layout.morphs[0]->Options.Frames = 6000;
    EXPECT_EQ(tooLong.heightThatFits, tooLong.widthThatFits * 480 / 640);
    layout.settings.width = tooLong.widthThatFits;
    layout.settings.height = tooLong.heightThatFits;
    EXPECT_TRUE(CheckUncompressedAviFit(layout).fits);
    layout.settings.width = tooLong.widthThatFits + 4;
    layout.settings.height = (tooLong.widthThatFits + 4) * 480 / 640;
    EXPECT_FALSE(CheckUncompressedAviFit(layout).fits);
}
