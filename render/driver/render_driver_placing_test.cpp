// The steps of a render after its frames: its files take their names, and on a stick that a
// driver in user space serves they are read back once all have. Each step reports its own
// progress, and a cancel stops it before the next file.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_result.h"
#include "engine/model/output_file_list.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "render/driver/fake_frame_renderer.h"
#include "render/driver/render_agreement.h"
#include "render/driver/render_driver.h"
#include "render/writers/writer_test_support.h"
#include "tests/support/fat_volume.h"
#include "tests/support/layout_builder.h"

namespace {

// What the progress callback saw: each report's text, a question without text as the text
// before it with " (ask)"; and the entry at which it answers 0 (none when empty).
struct ProgressLog {
    std::vector<std::string> entries;
    std::vector<int> values;
    std::string cancelAt;
};
ProgressLog g_log;

int LogProgress(int value, const char* text) {
    const std::string before = g_log.entries.empty() ? "" : g_log.entries.back();
    std::string entry = text != nullptr ? text : before.substr(0, before.find(" (ask)")) + " (ask)";
    const bool cancel = !g_log.cancelAt.empty() && entry == g_log.cancelAt;
    g_log.entries.push_back(std::move(entry));
    g_log.values.push_back(value);
    return cancel ? 0 : 1;
}

std::string PlacingText(int number, int total) {
    return GetLanguageText("_RENDERING_PLACING") + std::to_string(number) + "/" +
           std::to_string(total);
}

std::string CheckingText(int number, int total) {
    return GetLanguageText("_RENDERING_CHECKING") + std::to_string(number) + "/" +
           std::to_string(total);
}

// Reports of a step after the frames, as the log holds them.
struct Step {
    std::vector<std::string> entries;
    std::vector<int> values;
    bool operator==(const Step&) const = default;
};

void PrintTo(const Step& step, std::ostream* out) {
    for (size_t at = 0; at < step.entries.size(); ++at)
        *out << "\n  " << step.values[at] << " " << step.entries[at];
}

// The logged reports from the first of the step's texts on.
Step StepFrom(const std::string& firstText) {
    Step step;
    for (size_t at = 0; at < g_log.entries.size(); ++at) {
        if (step.entries.empty() && g_log.entries[at] != firstText) continue;
        step.entries.push_back(g_log.entries[at]);
        step.values.push_back(g_log.values[at]);
    }
    return step;
}

// What a step of `total` files reports when every report is due, up to the render's final report:
// each file's text (made by `text`) and value, and where the files take their names, the question
// after each.
template <class Text>
Step ExpectedStep(const Text& text, int total, bool asks) {
    Step step;
    for (int number = 1; number <= total; ++number) {
        step.entries.push_back(text(number, total));
        step.values.push_back((number - 1) * ProgressRange / total);
        if (!asks) continue;
        step.entries.push_back(text(number, total) + " (ask)");
        step.values.push_back(ProgressRange);
    }
    step.entries.push_back("");
    step.values.push_back(-1);
    return step;
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> FolderContents(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadText(entry.path().string());
    return files;
}

class RenderPlacingTest : public WriterTest {
protected:
    void SetUp() override {
        WriterTest::SetUp();
        LoadLanguageText(BuiltInLanguageText());
        Engine().CurrentLayout = BuildTimedLayout({{MorphTypeMorph, 1, 4, 1}}, 16, 12);
        Settings().makehtml = 1;
        SetProgressReportInterval(std::chrono::milliseconds{0});
        g_log = {};
    }
    void TearDown() override {
        SetReportProgressCallback(nullptr);
        SetProgressReportInterval(DefaultProgressReportInterval);
        WriterTest::TearDown();
    }

    // A render of the type into the folder, with the progress logged.
    int Render(int type, const std::string& folder) {
        SetReportProgressCallback(LogProgress);
        return RenderLayoutToFile(type, (folder + "movie.out").c_str(), "");
    }

    // The names of the files a render of the type writes into the test's folder, in the order
    // they take their names, each with older bytes of its own there now.
    std::vector<std::string> PlaceOlderFiles(int type) {
        const std::string probe = dir + "probe/";
        std::filesystem::create_directories(probe);
        EXPECT_EQ(RenderLayoutToFile(type, (probe + "movie.out").c_str(), ""), Ok);
        std::vector<std::string> names;
        for (const PlacedFile& file : PlacedRenderFiles()) {
            const std::string name = std::filesystem::path(file.path).filename().string();
            names.push_back(name);
            std::ofstream(dir + name) << "older " << name;
        }
        std::filesystem::remove_all(probe);
        return names;
    }

    fake_frames::Scope fake;
};

// The type of each case: a still for every frame and the page after them, or the page and then
// one movie.
const int kStills = ToInt(OutputType::OutputPng);
const int kMovie = ToInt(OutputType::OutputAnimatedGif);

TEST_F(RenderPlacingTest, PuttingFilesInPlaceCountsUpAndAsksBeforeEachFile) {
    for (const int type : {kStills, kMovie}) {
        SCOPED_TRACE(type);
        const int total = static_cast<int>(PlaceOlderFiles(type).size());
        ASSERT_GE(total, 2);
        g_log = {};
        ASSERT_EQ(Render(type, dir), Ok);

        // On a local disk nothing is read back: the final report follows.
        EXPECT_EQ(StepFrom(PlacingText(1, total)), ExpectedStep(PlacingText, total, true));
    }
}

struct CancelCase {
    const char* name;
    int type;
    int placedBefore;  // the files in place when the cancel comes, before the next one
    bool atTheQuestion;
};

class RenderPlacingCancelTest : public RenderPlacingTest,
                                public ::testing::WithParamInterface<CancelCase> {};

// A cancel answered at a file's progress report, or at the question just before it takes its
// name, leaves that file's older namesake and all after it as they were; those in place already
// stay, and the render says which they are.
TEST_P(RenderPlacingCancelTest, LeavesTheOlderFilesNotYetReplacedAndNamesThosePlaced) {
    const CancelCase& c = GetParam();
    const std::vector<std::string> names = PlaceOlderFiles(c.type);
    const std::map<std::string, std::string> older = FolderContents(dir);
    const int total = static_cast<int>(names.size());
    ASSERT_LT(c.placedBefore, total);
    g_log = {};
    g_log.cancelAt = PlacingText(c.placedBefore + 1, total) + (c.atTheQuestion ? " (ask)" : "");

    EXPECT_EQ(Render(c.type, dir), Cancelled);
    const std::map<std::string, std::string> now = FolderContents(dir);
    std::vector<std::string> placed;
    for (int at = 0; at < total; ++at) {
        const std::string& name = names[at];
        ASSERT_TRUE(now.contains(name)) << name;
        EXPECT_EQ(now.at(name) != older.at(name), at < c.placedBefore) << name;
        if (at < c.placedBefore) placed.push_back(dir + name);
    }
    EXPECT_EQ(now.size(), older.size()) << "new files left beside the older ones";
    std::vector<std::string> told;
    for (const PlacedFile& file : PlacedRenderFiles()) told.push_back(file.path);
    EXPECT_EQ(told, placed);
    EXPECT_TRUE(UncheckedRenderFiles().empty());
    EXPECT_TRUE(OutputFileList().empty());
    ASSERT_FALSE(g_log.entries.empty());
    EXPECT_EQ(g_log.values.back(), -1);
}

const CancelCase kCancelCases[] = {
    {"StillsAtAReport", kStills, 2, false},
    {"StillsAtTheQuestion", kStills, 2, true},
    {"StillsBeforeTheFirst", kStills, 0, true},
    {"MovieAfterItsPage", kMovie, 1, true},
};

INSTANTIATE_TEST_SUITE_P(Cancel, RenderPlacingCancelTest, ::testing::ValuesIn(kCancelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// On a FAT stick through fusefat every file put in place is read back once all are: that step
// counts up too, and a cancel there ends the render as cancelled, not as a success, with every
// file in place and those not read back named.
TEST_F(RenderPlacingTest, ReadingBackOnAStickCountsUpAndACancelNamesWhatWasNotChecked) {
    FatVolume volume(FatVolume::Kind::FuseFat);
    if (!volume.mounted()) GTEST_SKIP() << volume.reason();
    const std::string stick = volume.path() + "/";
    ASSERT_EQ(Render(kStills, dir), Ok);
    const std::map<std::string, std::string> written = FolderContents(dir);
    const int total = static_cast<int>(written.size());

    g_log = {};
    ASSERT_EQ(Render(kStills, stick), Ok);
    EXPECT_EQ(StepFrom(CheckingText(1, total)), ExpectedStep(CheckingText, total, false));
    EXPECT_FALSE(StepFrom(PlacingText(total, total)).entries.empty());

    g_log = {};
    g_log.cancelAt = CheckingText(3, total);
    EXPECT_EQ(Render(kStills, stick), Cancelled);
    EXPECT_EQ(FolderContents(stick), written);
    const std::vector<PlacedFile>& placed = PlacedRenderFiles();
    ASSERT_EQ(static_cast<int>(placed.size()), total);
    std::vector<std::string> unchecked;
    for (int at = 2; at < total; ++at) unchecked.push_back(placed[at].path);
    EXPECT_EQ(UncheckedRenderFiles(), unchecked);
    EXPECT_TRUE(OutputFileList().empty());
}

}  // namespace
