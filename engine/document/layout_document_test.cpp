#include "engine/document/layout_document.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/engine_core.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/core/regular_file.h"
#include "engine/layout_files/layout_writer.h"
#include "engine/model/layout.h"
#include "engine/pictures/morph_properties.h"
#include "engine/pictures/picture_set.h"
#include "engine/placing/file_identity.h"
#include "engine/placing/write_plan.h"
#include "engine/timeline/morph_list.h"
#include "engine/undo/undo_manager.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/fault_folders.h"
#include "tests/support/fuse_view.h"
#include "tests/support/hostile_files.h"
#include "tests/support/layout_builder.h"
#include "tests/support/picture_files.h"
#include "tests/support/recording_callbacks.h"
#include "tests/support/shared_project.h"
#include "tests/support/time_bounds.h"

namespace fs = std::filesystem;

namespace {

// Processor time of the calling thread, untouched by other work on the machine.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string LayoutXml(const char* version = "3.16", int quality = 75) {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ilos_tavrolin_layout>\n"
               "\t<options>\n\t\t<version value=\"") +
           version + "\"/>\n\t\t<size width=\"320\" height=\"240\"/>\n\t\t<fps value=\"15\"/>\n" +
           "\t\t<quality value=\"" + std::to_string(quality) + "\"/>\n" +
           "\t</options>\n</ilos_tavrolin_layout>\n";
}

// Each test works in a folder of its own and gets the current directory back afterwards,
// since opening a layout changes it.
class LayoutDocumentTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_startDirectory = fs::current_path();
        m_folder = fs::temp_directory_path() /
                   ("tavrolin_document_" +
                    std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        EngineTest::TearDown();
        fs::current_path(m_startDirectory);
        fs::remove_all(m_folder);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = m_folder / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    fs::path m_startDirectory;
    fs::path m_folder;
};

TEST_F(LayoutDocumentTest, NewLayoutTakesOnlyTheTypesItCreates) {
    for (int type : {-1, 0, 2, 3}) {
        EXPECT_EQ(NewLayout(type), Ok) << type;
        EXPECT_EQ(IsLayoutOpen(), 1);
        EXPECT_EQ(IsLayoutUnchanged(), 1);
        EXPECT_EQ(GetLayoutPath(), nullptr);
        EXPECT_EQ(CurrentLayout()->MorphCount(), type == -1 ? 0 : 1);
        if (type != -1) {
            EXPECT_EQ(CurrentLayout()->morphs[0]->Type, type);
        }
    }
    for (int type : {1, 4, -2}) {
        ASSERT_EQ(NewLayout(0), Ok);
        EXPECT_EQ(NewLayout(type), InvalidParam) << type;
        EXPECT_EQ(IsLayoutOpen(), 0);
        EXPECT_EQ(Engine().SavedLayout, nullptr);
    }
}

TEST_F(LayoutDocumentTest, NewAndOpenEmptyTheHistory) {
    ASSERT_EQ(NewLayout(0), Ok);
    SetQuality(50);
    EndEdit();
    ASSERT_EQ(GetUndoCount(), 1);
    CloseLayout();
    EXPECT_EQ(GetUndoCount(), 1);  // closing keeps it
    ASSERT_EQ(NewLayout(0), Ok);
    EXPECT_EQ(GetUndoCount(), 0);
    SetQuality(50);
    ASSERT_EQ(OpenLayoutFromText(LayoutXml().c_str()), Ok);
    EXPECT_EQ(GetUndoCount(), 0);
}

struct SettingCase {
    const char* name;
    std::function<int(int)> set;  // the int is the value, or x100 for the frame rate
    std::function<int(int*)> get;
    int value;
    int stored;
};

int SetFps100(int value) {
    return SetFrameRate(value / 100.0f);
}
int GetFps100(int* value) {
    float fps = 0;
    const int result = GetFrameRate(&fps);
    if (result == Ok) *value = static_cast<int>(fps * 100.0f + 0.5f);
    return result;
}

const SettingCase kSettings[] = {
    {"FrameRateZero", SetFps100, GetFps100, 0, 1500},
    {"FrameRateTooHigh", SetFps100, GetFps100, 10000, 1500},
    {"FrameRateHighest", SetFps100, GetFps100, 9999, 9999},
    {"DirectionOutside", SetPlayDirection, GetPlayDirection, 3, 0},
    {"DirectionBoth", SetPlayDirection, GetPlayDirection, 2, 2},
    {"OpenAfterRenderOutside", SetOpenAfterRender, GetOpenAfterRender, 2, 1},
    {"QualityZero", SetQuality, GetQuality, 0, 75},
    {"QualityHundred", SetQuality, GetQuality, 100, 100},
    {"RenderSpeedOutside", SetRenderSpeed, GetRenderSpeed, 16, 1},
    {"LoopNegative", SetLoopCount, GetLoopCount, -5, 1},
    {"LoopHighest", SetLoopCount, GetLoopCount, 65535, 65535},
    {"EndQualityOutside", SetEndQuality, GetEndQuality, 101, 0},
    {"WaitForLoadOutside", SetWaitForLoad, GetWaitForLoad, -1, 0},
    {"MakeHtmlOn", SetMakeHtml, GetMakeHtml, 1, 1},
    {"MorphAlphaOutside", SetMorphAlpha, GetMorphAlpha, 2, 0},
    {"ThresholdOutside", SetAlphaThreshold, GetAlphaThreshold, 256, 128},
    {"OutputQuickTime", SetOutputType, GetOutputType, 2, 0},
    {"OutputXpm", SetOutputType, GetOutputType, 11, 11},
    {"OutputOutside", SetOutputType, GetOutputType, 12, 0},
};

class OutputSettingTest : public EngineTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(OutputSettingTest, StoresTheValueOrItsReplacementUndoably) {
    const SettingCase& c = GetParam();
    int value = -77;
    EXPECT_EQ(c.set(c.value), NoLayout);
    EXPECT_EQ(c.get(&value), NoLayout);
    EXPECT_EQ(value, -77);
    ASSERT_EQ(NewLayout(0), Ok);
    int before = 0;
    c.get(&before);
    EXPECT_EQ(c.set(c.value), Ok);
    EndEdit();
    EXPECT_EQ(c.get(&value), Ok);
    EXPECT_EQ(value, c.stored);
    EXPECT_EQ(IsLayoutUnchanged(), before == c.stored ? 1 : 0);
    PerformUndo(0);
    c.get(&value);
    EXPECT_EQ(value, before);
    EXPECT_EQ(IsLayoutUnchanged(), 1);
}

INSTANTIATE_TEST_SUITE_P(Document, OutputSettingTest, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutDocumentTest, TextSettingsFollowTheSizeProtocol) {
    int size = 5;
    EXPECT_EQ(GetOutputCodec(nullptr, &size), NoLayout);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(SetOutputFile("x"), NoLayout);
    ASSERT_EQ(NewLayout(0), Ok);
    EXPECT_EQ(SetOutputFile("out/movie.avi"), Ok);
    EXPECT_EQ(SetOutputCodec(nullptr), Ok);
    size = 0;
    EXPECT_EQ(GetOutputFile(nullptr, &size), BufferTooSmall);
    EXPECT_EQ(size, 14);
    std::string text(size, '\0');
    EXPECT_EQ(GetOutputFile(text.data(), &size), Ok);
    EXPECT_STREQ(text.c_str(), "out/movie.avi");
    EXPECT_EQ(IsLayoutUnchanged(), 0);
    SetOutputFile("");  // back to what it was
    EXPECT_EQ(IsLayoutUnchanged(), 1);
}

TEST_F(LayoutDocumentTest, SettersOfOneActionShareOneStep) {
    ASSERT_EQ(NewLayout(0), Ok);
    const Layout before(*CurrentLayout());
    SetQuality(40);
    SetLayoutSize(640, 480);
    SetOutputCodec("codec");
    SetQuality(60);
    EndEdit();
    EXPECT_EQ(GetUndoCount(), 1);
    const Layout after(*CurrentLayout());
    PerformUndo(0);
    EXPECT_TRUE(LayoutsDeepEqual(before, *CurrentLayout()));
    PerformRedo(0);
    EXPECT_TRUE(LayoutsDeepEqual(after, *CurrentLayout()));
    // Without an open group of type 200 a size change is a step of its own.
    SetLayoutSize(0, 0);
    SetQuality(10);
    EndEdit();
    EXPECT_EQ(GetUndoCount(), 3);
    int width = 0, height = 0;
    EXPECT_EQ(GetLayoutSize(&width, &height), Ok);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
}

TEST_F(LayoutDocumentTest, SizeWithoutANaturalSizeLeavesTheBounds) {
    auto layout =
        LayoutBuilder(320, 240).AddMorph().AddBitmap(0, 100, 80).AddBitmap(1, 100, 80).Build();
    layout->morphs[0]->Options.X2[0] = 50;  // bounds not the whole frame: no natural size
    Engine().CurrentLayout = std::move(layout);
    int state = -1;
    EXPECT_EQ(GetLayoutSizeState(&state), Ok);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(FitLayoutSizeToPictures(), NoPicture);
    EXPECT_EQ(SetLayoutSize(400, 300), Ok);
    EXPECT_EQ(CurrentLayout()->morphs[0]->Options.X2[0], 50);
    EXPECT_EQ(CurrentLayout()->morphs[0]->Options.X2[1], 319);
}

TEST_F(LayoutDocumentTest, FrameRateKeepsMoviesOnTheirFrame) {
    ASSERT_EQ(NewLayout(0), Ok);
    MorphPicture& movie = CurrentLayout()->morphs[0]->Pictures[1];
    movie.IsMovie = 1;
    movie.MovieTime = 2.0;
    RecordingCallbacks host;
    EXPECT_EQ(SetFrameRate(30.0f), Ok);
    EXPECT_DOUBLE_EQ(movie.MovieTime, 1.0);
    EXPECT_EQ(host.calls, std::vector<std::string>{"RefreshViews(1,0,1,-1)"});
    EndEdit();
    PerformUndo(0);
    EXPECT_DOUBLE_EQ(CurrentLayout()->morphs[0]->Pictures[1].MovieTime, 2.0);
}

TEST_F(LayoutDocumentTest, OpenFailuresLeaveNoLayout) {
    const struct {
        const char* name;
        std::string bytes;
        int result;
    } cases[] = {
        // Cut short before its first two bytes, as a copy under way leaves it.
        {"empty.tvl", "", XmlSyntaxError},
        {"one.tvl", "<", XmlSyntaxError},
        {"bom.tvl", "\xEF\xBB\xBF" + LayoutXml(), UnknownFileFormat},
        {"other.tvl", "<?xml version=\"1.0\"?>\n<other/>\n", NotALayout},
        {"notxml.tvl", "<?php echo 1; ?>", NotXml},
        {"broken.tvl", "<?xml version=\"1.0\"?>\n<ilos_tavrolin_layout><options>", XmlSyntaxError},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(NewLayout(0), Ok);
        EXPECT_EQ(OpenLayout(Write(c.name, c.bytes).c_str()), c.result) << c.name;
        EXPECT_EQ(IsLayoutOpen(), 0) << c.name;
        EXPECT_EQ(Engine().SavedLayout, nullptr);
        EXPECT_EQ(GetLayoutPath(), nullptr);
    }
    EXPECT_EQ(OpenLayout((m_folder / "missing.tvl").c_str()), FileOpenFailed);
    EXPECT_EQ(OpenLayout(nullptr), FileOpenFailed);
    EXPECT_EQ(OpenLayoutFromText("<ilos_tavrolin_layout/>"), NotXml);
    EXPECT_EQ(OpenLayoutFromText(nullptr), NotXml);
    EXPECT_EQ(IsLayoutOpen(), 0);
}

TEST_F(LayoutDocumentTest, NewerVersionOpensWithAWarning) {
    EXPECT_EQ(OpenLayout(Write("newer.tvl", LayoutXml("3.17")).c_str()), NewerVersion);
    EXPECT_EQ(IsLayoutOpen(), 1);
    EXPECT_EQ(IsLayoutUnchanged(), 1);
    EXPECT_EQ(OpenLayoutFromText(LayoutXml("3.16").c_str()), Ok);
    EXPECT_EQ(GetLayoutPath(), nullptr);
}

TEST_F(LayoutDocumentTest, SaveOpenRevertAndClose) {
    ASSERT_EQ(NewLayout(0), Ok);
    EXPECT_EQ(SaveLayout(), InvalidParam);
    EXPECT_EQ(RevertLayout(), InvalidParam);
    SetQuality(33);
    EndEdit();
    EXPECT_EQ(IsLayoutUnchanged(), 0);
    const std::string path = (m_folder / "saved.tvl").string();
    EXPECT_EQ(SaveLayoutAs(path.c_str()), Ok);
    EXPECT_EQ(IsLayoutUnchanged(), 1);
    ASSERT_NE(GetLayoutPath(), nullptr);
    EXPECT_EQ(std::string(GetLayoutPath()), path);
    EXPECT_EQ(CurrentLayout()->settings.version, 3.16f);

    SetQuality(90);
    EndEdit();
    EXPECT_EQ(IsLayoutUnchanged(), 0);
    EXPECT_EQ(RevertLayout(), Ok);
    EXPECT_EQ(IsLayoutUnchanged(), 1);
    int quality = 0;
    GetQuality(&quality);
    EXPECT_EQ(quality, 33);
    EXPECT_EQ(GetUndoCount(), 0);
    EXPECT_EQ(fs::current_path(), m_folder);
    EXPECT_EQ(std::string(GetLayoutPath()), path);

    CloseLayout();
    EXPECT_EQ(IsLayoutOpen(), 0);
    EXPECT_EQ(IsLayoutUnchanged(), 0);
    EXPECT_EQ(GetLayoutPath(), nullptr);
    EXPECT_EQ(SaveLayout(), InvalidParam);
    EXPECT_EQ(SaveLayoutAs(path.c_str()), NoLayout);
    CloseLayout();  // nothing to close
}

TEST_F(LayoutDocumentTest, FailedSaveKeepsTheLayoutPathAndSavedCopy) {
    ASSERT_EQ(OpenLayout(Write("kept.tvl", LayoutXml("2.5")).c_str()), Ok);
    SetQuality(20);
    EndEdit();
    const std::string kept = GetLayoutPath();
    EXPECT_EQ(SaveLayoutAs((m_folder / "no" / "such" / "folder.tvl").c_str()), FileOpenFailed);
    EXPECT_EQ(std::string(GetLayoutPath()), kept);
    EXPECT_EQ(IsLayoutUnchanged(), 0);
    // A failed save changes nothing in the layout, not even the version.
    EXPECT_FLOAT_EQ(CurrentLayout()->settings.version, 2.5f);
    EXPECT_FLOAT_EQ(Engine().SavedLayout->settings.version, 2.5f);
}

TEST_F(LayoutDocumentTest, AFailedSaveNamesTheFileAndTheSystemsReason) {
    FaultFolder folder;
    const std::string path = folder.file("kept.tvl");
    { std::ofstream(path) << LayoutXml("2.5"); }
    ASSERT_EQ(OpenLayout(path.c_str()), Ok);
    SetQuality(20);
    EndEdit();
    {
        FullDisk full(folder);
        // A write that fails is a write failure, not a malformed layout.
        EXPECT_EQ(SaveLayout(), FileWriteFailed);
        EXPECT_EQ(LastFileFailure().path, path);
        EXPECT_EQ(LastFileFailure().error, full.error());
    }
    EXPECT_EQ(SaveLayout(), Ok);
    EXPECT_TRUE(LastFileFailure().path.empty());  // each save begins afresh

    fs::create_directory(folder.file("folder.tvl"));
    EXPECT_EQ(SaveLayoutAs(folder.file("folder.tvl").c_str()), FileOpenFailed);
    EXPECT_EQ(LastFileFailure().path, folder.file("folder.tvl"));
    EXPECT_EQ(LastFileFailure().error, EISDIR);

    ReadOnlyFolder readOnly(folder);
    if (!readOnly.active()) GTEST_SKIP() << "no way to make a folder read-only here";
    EXPECT_EQ(SaveLayout(), FileOpenFailed);
    EXPECT_EQ(LastFileFailure().path, path);
    EXPECT_EQ(LastFileFailure().error, readOnly.error());
}

// A layout that cannot be opened or read names the file and the system's reason; so does a
// revert whose file was replaced meanwhile. Each open begins afresh.
TEST_F(LayoutDocumentTest, ALayoutThatCannotBeOpenedNamesTheFileAndTheReason) {
    SpecialFilesFolder special;
    for (const UnreadableFile& c : UnreadableFiles(special)) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OpenLayout(c.path.c_str()), c.result);
        EXPECT_EQ(LastFileFailure().path, c.path);
        EXPECT_EQ(LastFileFailure().error, c.error);
        EXPECT_EQ(IsLayoutOpen(), 0);
    }
    // A file read whole that is no layout is named too: one cut short, empty included, says
    // so; one of another kind has no reason of the system's.
    const std::string xml = LayoutXml();
    const struct {
        std::string path;
        int error;
    } damaged[] = {{Write("cut.tvl", xml.substr(0, xml.size() / 2)), XmlEndsEarlyError},
                   {Write("empty.tvl", ""), XmlEndsEarlyError},
                   {Write("alien.tvl", "GIF89a"), 0}};
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.path);
        EXPECT_GT(OpenLayout(d.path.c_str()), 0);
        EXPECT_EQ(LastFileFailure().path, d.path);
        EXPECT_EQ(LastFileFailure().error, d.error);
    }
    const std::string path = Write("reverted.tvl", LayoutXml());
    ASSERT_EQ(OpenLayout(path.c_str()), Ok);
    EXPECT_TRUE(LastFileFailure().path.empty());
    fs::remove(path);
    fs::create_directory(path);
    EXPECT_EQ(RevertLayout(), FileOpenFailed);
    EXPECT_EQ(LastFileFailure().path, path);
    EXPECT_EQ(LastFileFailure().error, EISDIR);
}

// A revert whose file cannot be read, or is no layout, leaves the open layout as it was: its
// changes, its undo history and its file. Only a read that worked replaces it (a newer
// version's file too), and the host hears of that while the old layout is still open.
TEST_F(LayoutDocumentTest, ARevertKeepsTheLayoutUntilItsFileIsRead) {
    const std::string path = (m_folder / "kept.tvl").string();
    const std::string xml = LayoutXml();
    struct Case {
        const char* what;
        std::function<void()> spoil;
        int result;
        int error;
    };
    const Case cases[] = {
        {"removed", [] {}, FileOpenFailed, ENOENT},
        {"a folder now", [&] { fs::create_directory(path); }, FileOpenFailed, EISDIR},
        {"a FIFO now", [&] { MakeFifo(path); }, FileOpenFailed, NotRegularFileError},
        {"damaged", [&] { Write("kept.tvl", xml.substr(0, xml.size() / 2)); }, XmlSyntaxError,
         XmlEndsEarlyError},
    };
    int replacements = 0;
    const BeforeLayoutReplacedFn countReplacement = [](void* count) {
        ++*static_cast<int*>(count);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path);
        Write("kept.tvl", xml);
        ASSERT_EQ(OpenLayout(path.c_str()), Ok);
        SetQuality(40);
        EndEdit();
        fs::remove(path);
        c.spoil();
        const int result = FinishesWithin(
            std::chrono::seconds(5), [&] { return RevertLayout(countReplacement, &replacements); },
            c.what);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(LastFileFailure().path, path);
        EXPECT_EQ(LastFileFailure().error, c.error);
        EXPECT_EQ(replacements, 0);
        ASSERT_EQ(IsLayoutOpen(), 1);
        EXPECT_EQ(IsLayoutUnchanged(), 0);
        int quality = 0;
        GetQuality(&quality);
        EXPECT_EQ(quality, 40);
        EXPECT_EQ(GetUndoCount(), 1);
        ASSERT_NE(GetLayoutPath(), nullptr);
        EXPECT_EQ(std::string(GetLayoutPath()), path);
    }
    // What stayed open can be saved again.
    fs::remove_all(path);
    ASSERT_EQ(SaveLayout(), Ok);
    Write("kept.tvl", LayoutXml("3.17"));
    struct Seen {
        int calls = 0;
        int quality = 0;
    } seen;
    EXPECT_EQ(RevertLayout(
                  [](void* context) {
                      auto* s = static_cast<Seen*>(context);
                      ++s->calls;
                      GetQuality(&s->quality);
                  },
                  &seen),
              NewerVersion);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.quality, 40);
    int quality = 0;
    GetQuality(&quality);
    EXPECT_EQ(quality, 75);
    EXPECT_EQ(IsLayoutUnchanged(), 1);
    EXPECT_EQ(GetUndoCount(), 0);
}

// What another program may do to the file between this copy's open or save and its next save,
// and whether that counts as a change.
TEST_F(LayoutDocumentTest, AFileChangedByAnotherProgramIsToldApart) {
    const std::string path = Write("shared.tvl", LayoutXml());
    const std::string other = LayoutXml("3.16", 100);  // longer
    struct Case {
        const char* name;
        std::function<void()> change;
        int changed;
    };
    const Case cases[] = {
        {"left alone", [] {}, 0},
        {"rewritten in place", [&] { std::ofstream(path, std::ios::binary) << other; }, 1},
        // The bytes this copy read are no change, whatever the time or the file under the name.
        {"touched",
         [&] {
             struct stat info {};
             ::stat(path.c_str(), &info);
             timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
             times[1].tv_sec += 1;
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
         },
         0},
        {"put back by a rename with the same bytes",
         [&] {
             const std::string copy = Write("copy.tvl", LayoutXml());
             ASSERT_NE(ReadFileIdentity(copy)->inode, ReadFileIdentity(path)->inode);
             fs::rename(copy, path);
         },
         0},
        {"replaced by another file with the same size and time",
         [&] {
             const std::string twin = Write("twin.tvl", LayoutXml("3.15"));
             struct stat info {};
             ::stat(path.c_str(), &info);
             const timespec times[2] = {info.st_atim, info.st_mtim};
             ::utimensat(AT_FDCWD, twin.c_str(), times, 0);
             fs::rename(twin, path);
         },
         1},
        // Rewritten in place with as many bytes and the old time put back: what a copy that
        // keeps times does, or a second write within a coarse time stamp.
        {"same size, same time",
         [&] {
             struct stat info {};
             ::stat(path.c_str(), &info);
             std::ofstream(path, std::ios::binary) << LayoutXml("3.15");
             const timespec times[2] = {info.st_atim, info.st_mtim};
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
         },
         1},
        {"permissions changed",
         [&] { fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write); }, 0},
        {"removed", [&] { fs::remove(path); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("shared.tvl", LayoutXml());
        ASSERT_EQ(OpenLayout(path.c_str()), Ok);
        EXPECT_EQ(IsLayoutFileChanged(), 0);
        c.change();
        EXPECT_EQ(IsLayoutFileChanged(), c.changed);
        // This copy's own save is what it knows from then on.
        ASSERT_EQ(SaveLayout(), Ok);
        EXPECT_EQ(IsLayoutFileChanged(), 0);
        SetQuality(40);
        EndEdit();
        ASSERT_EQ(SaveLayout(), Ok);
        EXPECT_EQ(IsLayoutFileChanged(), 0);
    }
    // An untitled layout has no file to compare.
    ASSERT_EQ(OpenLayoutFromText(LayoutXml().c_str()), Ok);
    EXPECT_EQ(IsLayoutFileChanged(), 0);
    ASSERT_EQ(OpenLayout(path.c_str()), Ok);
    CloseLayout();
    EXPECT_EQ(IsLayoutFileChanged(), 0);
}

// Another member of a group folder swaps the layout's folder and the user's own link to a private
// folder (rename with RENAME_EXCHANGE). A save is held to one look at its file: the look that
// tells whether the file changed counts a file in the other folder as changed, even with the very
// bytes this copy last wrote; and a save whose folder is swapped after that look fails naming
// the folder and replaces nothing. A save that no look preceded holds to what is there as it
// begins.
TEST_F(LayoutDocumentTest, ASaveIsHeldToOneLookAtItsFile) {
    const SharedProjectFolders project;
    ASSERT_TRUE(project.made());
    const std::string path = project.out("shared.tvl");
    const std::string mine = project.mine("shared.tvl");
    for (const std::string& file : {path, mine})
        std::ofstream(file, std::ios::binary) << LayoutXml();
    const auto swap = [&] { ASSERT_TRUE(project.swap()); };
    ASSERT_EQ(OpenLayout(path.c_str()), Ok);
    const std::optional<FileIdentity> kept = ReadFileIdentity(mine);

    swap();
    const PlannedFile throughLink = PlanLayoutSave(path.c_str());
    EXPECT_TRUE(throughLink.throughLink);
    EXPECT_EQ(throughLink.file, mine);
    EXPECT_EQ(IsLayoutFileChanged(throughLink), 1);
    swap();

    const PlannedFile plan = PlanLayoutSave(path.c_str());
    EXPECT_EQ(IsLayoutFileChanged(plan), 0);
    AgreeToLayoutSave(plan);
    swap();
    EXPECT_EQ(SaveLayout(), FileWriteFailed);
    EXPECT_EQ(LastFileFailure().error, FolderSwappedError);
    EXPECT_EQ(LastFileFailure().path, path);
    swap();
    EXPECT_EQ(ReadFileIdentity(mine), kept);
    EXPECT_EQ(IsLayoutUnchanged(), 1);

    // Another file under the name after the look: kept, and the save fails naming it.
    AgreeToLayoutSave(PlanLayoutSave(path.c_str()));
    std::ofstream(project.out("theirs.tvl"), std::ios::binary) << LayoutXml("3.15");
    fs::rename(project.out("theirs.tvl"), path);
    EXPECT_EQ(SaveLayout(), FileWriteFailed);
    EXPECT_EQ(LastFileFailure().error, TargetChangedError);
    EXPECT_EQ(LastFileFailure().path, path);
    EXPECT_EQ(IsLayoutFileChanged(), 1);

    EXPECT_EQ(SaveLayout(), Ok);
    EXPECT_EQ(IsLayoutFileChanged(), 0);
    EXPECT_EQ(ReadFileIdentity(mine), kept);
}

// A share that drops (its server gone) after the look a save is held to: the save cannot tell
// what is under the name, so it fails naming the file and the system's reason, and the layout
// keeps its changes and its name, for Ctrl+S and for Save As to a new name there alike.
TEST_F(LayoutDocumentTest, AShareThatDropsAfterTheLookFailsTheSave) {
    for (const bool saveAs : {false, true}) {
        SCOPED_TRACE(saveAs ? "Save As" : "Ctrl+S");
        const std::string shared = Write("share/shared.tvl", LayoutXml());
        FuseView share(fs::path(shared).parent_path().string());
        if (!share.mounted()) GTEST_SKIP() << share.reason();
        const std::string path = share.path() + "/shared.tvl";
        const std::string target = saveAs ? share.path() + "/new.tvl" : path;
        ASSERT_EQ(OpenLayout(path.c_str()), Ok);
        SetQuality(20);
        EndEdit();
        const PlannedFile plan = PlanLayoutSave(target.c_str());
        ASSERT_FALSE(plan.refused);
        AgreeToLayoutSave(plan);
        ASSERT_TRUE(share.Drop());
        EXPECT_NE(saveAs ? SaveLayoutAs(target.c_str()) : SaveLayout(), Ok);
        EXPECT_EQ(LastFileFailure().path, target);
        EXPECT_EQ(LastFileFailure().error, ENOTCONN);
        EXPECT_EQ(IsLayoutUnchanged(), 0);
        EXPECT_EQ(std::string(GetLayoutPath()), path);
        CloseLayout();
        std::ifstream kept(shared, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), LayoutXml());
        EXPECT_FALSE(fs::exists(fs::path(shared).parent_path() / "new.tvl"));
    }
}

TEST_F(LayoutDocumentTest, RelativePathStillNamesTheFileAfterOpening) {
    Write("sub/relative.tvl", LayoutXml("3.16", 40));
    fs::current_path(m_folder);
    ASSERT_EQ(OpenLayout("sub/relative.tvl"), Ok);
    // Opening made the layout's folder the current directory.
    EXPECT_EQ(fs::current_path(), m_folder / "sub");
    EXPECT_EQ(std::string(GetLayoutPath()), (m_folder / "sub" / "relative.tvl").string());
    SetQuality(41);
    EndEdit();
    EXPECT_EQ(SaveLayout(), Ok);
    EXPECT_FALSE(fs::exists(m_folder / "sub" / "sub"));
    EXPECT_EQ(RevertLayout(), Ok);
    int quality = 0;
    GetQuality(&quality);
    EXPECT_EQ(quality, 41);
}

TEST_F(LayoutDocumentTest, OpenGivesLinkedMorphsThePreviousMorphsEndPositions) {
    // Stored start positions of linked morphs that differ from the previous morph's end
    // positions, as a hand-written file or an older version may hold them.
    const std::string xml =
        "<?xml version=\"1.0\"?><ilos_tavrolin_layout><options><size width=\"320\" "
        "height=\"240\"/></options><morphs>"
        "<morph><dots><dot x1=\"10\" y1=\"20\" x2=\"100\" y2=\"110\"/></dots></morph>"
        "<morph type=\"morphlink\"><dots><dot x1=\"5\" y1=\"5\" x2=\"200\" y2=\"210\"/>"
        "</dots></morph>"
        "<morph type=\"morphlink\"><dots><dot x1=\"7\" y1=\"7\" x2=\"50\" y2=\"60\"/>"
        "</dots></morph></morphs></ilos_tavrolin_layout>";
    ASSERT_EQ(OpenLayout(Write("linked.tvl", xml).c_str()), Ok);
    const Layout& layout = *CurrentLayout();
    for (int i = 1; i < 3; ++i) {
        const Dot& previous = layout.morphs[i - 1]->Dots.at(0);
        const Dot& dot = layout.morphs[i]->Dots.at(0);
        EXPECT_EQ(dot.X[0], previous.X[1]) << i;
        EXPECT_EQ(dot.Y[0], previous.Y[1]) << i;
        EXPECT_EQ(layout.morphs[i]->Pictures[0].MeshPoints.at(0).X, previous.X[1]) << i;
    }
    EXPECT_EQ(layout.morphs[2]->Dots[0].X[0], 200.0f);
    EXPECT_EQ(IsLayoutUnchanged(), 1);
    // Save, reopen and save give the same bytes.
    ASSERT_EQ(SaveLayout(), Ok);
    const std::string saved = LayoutToXml(*CurrentLayout());
    ASSERT_EQ(OpenLayout((m_folder / "linked.tvl").c_str()), Ok);
    EXPECT_EQ(LayoutToXml(*CurrentLayout()), saved);
}

// Every dot position and key dot of the open layout, in one order.
std::vector<float> AllPositions() {
    std::vector<float> positions;
    for (const auto& morph : CurrentLayout()->morphs) {
        for (const Dot& dot : morph->Dots)
            positions.insert(positions.end(), {dot.X[0], dot.Y[0], dot.X[1], dot.Y[1]});
        for (int side : {MorphSide, 0, 1})
            for (const auto& [location, keyFrame] : morph->KeyFramesOf(side))
                for (const KeyDot& keyDot : keyFrame.KeyDots)
                    positions.insert(positions.end(), {keyDot.X, keyDot.Y});
    }
    return positions;
}

// A photo refused for memory and one on a disk that is not plugged in (its file missing) keep
// their places, and what is drawn on them stays where it is: the refused photo's frame is the
// size its header gives, and the missing one's positions are left alone, also those of the
// linked morph that starts on it. After an edit and a save, the photos load again at a reopen
// with every dot and key dot where it was.
TEST_F(LayoutDocumentTest, DotsOnPicturesThatAreNotLoadedStayWhereTheyAre) {
    const std::string xml =
        "<?xml version=\"1.0\"?><ilos_tavrolin_layout><options><version value=\"3.16\"/>"
        "<size width=\"1600\" height=\"1200\"/></options><morphs>"
        "<morph pic1=\"big.png\" pic2=\"gone.png\"><dots>"
        "<dot x1=\"700\" y1=\"500\" x2=\"650.25\" y2=\"450\"/>"
        "<dot x1=\"1100\" y1=\"900\" x2=\"1200\" y2=\"800.5\"/>"
        "<dot x1=\"1500\" y1=\"1100\" x2=\"1400\" y2=\"1000\"/></dots>"
        "<lines><line dot1=\"0\" dot2=\"1\"/></lines>"
        "<keyframes><keyframe location=\"50\"><keydot x=\"900\" y=\"700\"/>"
        "<keydot x=\"1150.75\" y=\"850\"/><keydot x=\"1450\" y=\"1050\"/></keyframe>"
        "</keyframes></morph>"
        "<morph type=\"morphlink\" pic2=\"small.png\"><dots>"
        "<dot x1=\"650.25\" y1=\"450\" x2=\"30\" y2=\"20\"/>"
        "<dot x1=\"1200\" y1=\"800.5\" x2=\"40\" y2=\"30\"/>"
        "<dot x1=\"1400\" y1=\"1000\" x2=\"50\" y2=\"40\"/></dots></morph>"
        "</morphs></ilos_tavrolin_layout>";
    const std::string layoutFile = Write("photos.tvl", xml);
    WriteTestPng(m_folder / "big.png", 1600, 1200);
    WriteTestPng(m_folder / "small.png", 64, 48);
    const std::string gone = WriteTestPng(m_folder / "gone.png", 1600, 1200);
    ASSERT_EQ(OpenLayout(layoutFile.c_str()), Ok);
    ASSERT_TRUE(UnloadedPicturePaths().empty());
    const std::vector<float> original = AllPositions();
    ASSERT_EQ(original.size(), 30u);
    EXPECT_EQ(original[4], 1100.0f);
    CloseLayout();

    fs::remove(gone);
    {
        // Room for a header, none for the pixels beside the reserve.
        const AddressSpaceLimit limit(int64_t{64} << 20);
        ASSERT_EQ(OpenLayout(layoutFile.c_str()), Ok);
    }
    ASSERT_EQ(UnloadedPicturePaths(),
              (std::vector<std::string>{(m_folder / "big.png").string(), gone,
                                        (m_folder / "small.png").string()}));
    EXPECT_EQ(AllPositions(), original);
    int width = 0, height = 0;
    ASSERT_EQ(GetPictureViewSize(0, 0, NoLocation, &width, &height), Ok);
    EXPECT_EQ(width, 1600);
    EXPECT_EQ(height, 1200);
    // Edits elsewhere, one of which clamps the morph's dots again.
    ASSERT_EQ(SetMorphFrames(0, 30), Ok);
    ASSERT_EQ(SetPictureDotBorder(0, 0, 2), Ok);
    ASSERT_EQ(SetPictureDotBorder(1, 1, 1), Ok);
    EndEdit();
    CurrentLayout()->RefreshChangedMorphs();
    EXPECT_EQ(AllPositions(), original);
    ASSERT_EQ(SaveLayout(), Ok);
    CloseLayout();

    WriteTestPng(gone, 1600, 1200);
    ASSERT_EQ(OpenLayout(layoutFile.c_str()), Ok);
    EXPECT_TRUE(UnloadedPicturePaths().empty());
    EXPECT_EQ(AllPositions(), original);
    int frames = 0;
    ASSERT_EQ(GetMorphFrames(0, &frames), Ok);
    EXPECT_EQ(frames, 30);
}

TEST_F(LayoutDocumentTest, ShutdownClosesTheLayout) {
    ASSERT_EQ(NewLayout(2), Ok);
    ShutdownEngine();
    EXPECT_EQ(CurrentLayout(), nullptr);
    EXPECT_EQ(Engine().SavedLayout, nullptr);
    InitEngine();
}

TEST(ResolvePicturePathTest, OnlyRelativeFolderPathsTakeTheLayoutFolder) {
    const struct {
        const char* folder;
        const char* path;
        const char* resolved;
    } cases[] = {
        {"/home/u/layouts/", "pics/a.jpg", "/home/u/layouts/pics/a.jpg"},
        {"/home/u/layouts/", "../a.jpg", "/home/u/layouts/../a.jpg"},
        {"/home/u/layouts/", "/abs/a.jpg", "/abs/a.jpg"},
        {"/home/u/layouts/", "a.jpg", "/home/u/layouts/a.jpg"},
        {"/home/u/layouts/", "C:\\pics\\a.jpg", "C:\\pics\\a.jpg"},
        {"/home/u/layouts/", "\\\\server\\a.jpg", "\\\\server\\a.jpg"},
        {"", "pics/a.jpg", "pics/a.jpg"},
        {"/home/u/layouts/", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolvePicturePath(c.folder, c.path), c.resolved) << c.path;
}

TEST(RelocatePicturePathTest, RelativePathsNameTheSameFileFromTheNewFolder) {
    const struct {
        const char* path;
        const char* from;
        const char* to;
        const char* relocated;
    } cases[] = {
        {"sub/a.png", "/l/a/", "/l/b/", "../a/sub/a.png"},
        {"sub/a.png", "/l/a/", "/l/a/deeper/", "../sub/a.png"},
        {"deeper/sub/a.png", "/l/a/", "/l/a/deeper/", "sub/a.png"},
        {"../pics/a.png", "/l/a/", "/l/b/", "../pics/a.png"},
        {"a.png", "/l/a/", "/x/", "../l/a/a.png"},
        {"/abs/a.png", "/l/a/", "/l/b/", "/abs/a.png"},
        {"sub/a.png", "/l/a/", "/l/a/", "sub/a.png"},
        {"", "/l/a/", "/l/b/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RelocatePicturePath(c.path, c.from, c.to), c.relocated) << c.path << " " << c.to;
}

// A layout in folder a/ whose pictures are named relative to it, as hand-written and older
// layouts hold them.
std::string RelativeLayoutXml() {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ilos_tavrolin_layout>\n"
           "\t<options>\n\t\t<version value=\"3.16\"/>\n"
           "\t\t<size width=\"40\" height=\"30\"/>\n\t\t<fps value=\"15\"/>\n\t</options>\n"
           "\t<morphs>\n\t\t<morph pic1=\"sub/p1.png\" pic2=\"sub/p2.png\">\n"
           "\t\t\t<dots>\n\t\t\t\t<dot x1=\"3.5\" y1=\"4\" x2=\"20.25\" y2=\"10\"/>\n"
           "\t\t\t</dots>\n\t\t</morph>\n"
           "\t\t<morph pic1=\"sub/p1.png\" type=\"warp\"/>\n\t</morphs>\n"
           "</ilos_tavrolin_layout>\n";
}

bool BothPicturesLoaded(int morph) {
    const Morph& item = *CurrentLayout()->morphs[morph];
    return item.Pictures[0].Bitmap != nullptr && item.Pictures[1].Bitmap != nullptr;
}

TEST_F(LayoutDocumentTest, RelativePicturePathsLoadFromTheLayoutFolderWhereverTheProcessIs) {
    WriteTestPng(m_folder / "a" / "sub" / "p1.png", 40, 30);
    WriteTestPng(m_folder / "a" / "sub" / "p2.png", 40, 30);
    const std::string layoutPath = Write("a/l.tvl", RelativeLayoutXml());
    fs::create_directories(m_folder / "b");
    fs::current_path(m_folder / "b");
    RecordingCallbacks host;
    ASSERT_EQ(OpenLayout(layoutPath.c_str()), Ok);
    EXPECT_TRUE(host.CallsStartingWith("ReportPictureLoadFailure").empty());
    EXPECT_EQ(CurrentLayout()->morphs[0]->Pictures[0].PicturePath, "sub/p1.png");
    EXPECT_TRUE(BothPicturesLoaded(0));

    // Undoing a deletion after the current directory moved reloads from the layout's folder.
    ASSERT_EQ(DeleteMorph(0), Ok);
    EndEdit();
    fs::current_path("/");
    PerformUndo(0);
    EXPECT_EQ(CurrentLayout()->morphs[0]->Pictures[1].PicturePath, "sub/p2.png");
    EXPECT_TRUE(BothPicturesLoaded(0));
    EXPECT_EQ(IsLayoutUnchanged(), 1);
    ReloadAllPictures();
    EXPECT_TRUE(BothPicturesLoaded(0));
    EXPECT_TRUE(host.CallsStartingWith("ReportPictureLoadFailure").empty());

    // Save As into another folder rewrites the relative paths; the copy finds its pictures.
    const std::string copyPath = (m_folder / "b" / "copy.tvl").string();
    ASSERT_EQ(SaveLayoutAs(copyPath.c_str()), Ok);
    EXPECT_EQ(CurrentLayout()->morphs[0]->Pictures[0].PicturePath, "../a/sub/p1.png");
    EXPECT_EQ(CurrentLayout()->morphs[1]->Pictures[0].PicturePath, "../a/sub/p1.png");
    EXPECT_EQ(IsLayoutUnchanged(), 1);
    const std::string saved = LayoutToXml(*CurrentLayout());
    fs::current_path("/");
    ASSERT_EQ(OpenLayout(copyPath.c_str()), Ok);
    EXPECT_TRUE(host.CallsStartingWith("ReportPictureLoadFailure").empty());
    EXPECT_TRUE(BothPicturesLoaded(0));
    EXPECT_TRUE(BothPicturesLoaded(1));
    EXPECT_EQ(LayoutToXml(*CurrentLayout()), saved);

    // Saving in the same folder keeps the paths as written.
    ASSERT_EQ(SaveLayout(), Ok);
    EXPECT_EQ(CurrentLayout()->morphs[0]->Pictures[0].PicturePath, "../a/sub/p1.png");
}

TEST_F(LayoutDocumentTest, ACopyIsUntitledAndItsPicturesStillResolve) {
    WriteTestPng(m_folder / "a" / "sub" / "p1.png", 40, 30);
    WriteTestPng(m_folder / "a" / "sub" / "p2.png", 40, 30);
    const std::string layoutPath = Write("a/l.tvl", RelativeLayoutXml());
    fs::create_directories(m_folder / "b");
    fs::current_path(m_folder / "b");
    RecordingCallbacks host;
    ASSERT_EQ(OpenLayoutCopy(layoutPath.c_str()), Ok);
    EXPECT_TRUE(host.CallsStartingWith("ReportPictureLoadFailure").empty());
    EXPECT_TRUE(BothPicturesLoaded(0));
    EXPECT_EQ(GetLayoutPath(), nullptr);
    EXPECT_EQ(IsLayoutUnchanged(), 1);
    // Save has no name to write to; the original is left alone.
    EXPECT_EQ(SaveLayout(), InvalidParam);
    EXPECT_EQ(RevertLayout(), InvalidParam);
    const std::string copyPath = (m_folder / "b" / "copy.tvl").string();
    ASSERT_EQ(SaveLayoutAs(copyPath.c_str()), Ok);
    EXPECT_EQ(CurrentLayout()->morphs[0]->Pictures[0].PicturePath, "../a/sub/p1.png");
    EXPECT_EQ(std::string(GetLayoutPath()), copyPath);
    std::ifstream in(layoutPath, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), RelativeLayoutXml());
    EXPECT_EQ(OpenLayoutCopy(nullptr), FileOpenFailed);
    EXPECT_EQ(OpenLayoutCopy((m_folder / "a").string().c_str()), FileOpenFailed);
}

TEST_F(LayoutDocumentTest, UndoAfterSaveAsIntoAnotherFolderFindsTheEarlierPictures) {
    WriteTestPng(m_folder / "a" / "sub" / "p1.png", 40, 30);
    WriteTestPng(m_folder / "a" / "sub" / "p2.png", 40, 30);
    WriteTestPng(m_folder / "a" / "sub" / "p3.png", 40, 30);
    fs::create_directories(m_folder / "b");
    RecordingCallbacks host;
    ASSERT_EQ(OpenLayout(Write("a/l.tvl", RelativeLayoutXml()).c_str()), Ok);
    const std::string opened = LayoutToXml(*CurrentLayout());
    // History holding relative paths: a picture load replacing one, a deletion, a redo entry.
    const char* message = nullptr;
    ASSERT_EQ(LoadPicture(0, 0, (m_folder / "a" / "sub" / "p3.png").c_str(), &message), Ok);
    EndEdit();
    ASSERT_EQ(LoadPicture(0, 1, "sub/p3.png", &message), Ok);
    EndEdit();
    ASSERT_EQ(DeleteMorph(1), Ok);
    EndEdit();
    PerformUndo(0);
    ASSERT_EQ(GetRedoCount(), 1);

    ASSERT_EQ(SaveLayoutAs((m_folder / "b" / "copy.tvl").c_str()), Ok);
    fs::current_path("/");
    PerformRedo(0);
    ASSERT_EQ(CurrentLayout()->MorphCount(), 1);
    PerformUndo(0);
    ASSERT_EQ(CurrentLayout()->MorphCount(), 2);
    EXPECT_EQ(CurrentLayout()->morphs[1]->Pictures[0].PicturePath, "../a/sub/p1.png");
    EXPECT_TRUE(BothPicturesLoaded(1));
    PerformUndo(0);
    EXPECT_EQ(CurrentLayout()->morphs[0]->Pictures[1].PicturePath, "../a/sub/p2.png");
    PerformUndo(0);
    EXPECT_EQ(CurrentLayout()->morphs[0]->Pictures[0].PicturePath, "../a/sub/p1.png");
    EXPECT_TRUE(BothPicturesLoaded(0));
    EXPECT_TRUE(host.CallsStartingWith("ReportPictureLoadFailure").empty());
    PerformRedo(0);
    PerformRedo(0);
    EXPECT_EQ(CurrentLayout()->morphs[0]->Pictures[1].PicturePath, "../a/sub/p3.png");
    EXPECT_TRUE(BothPicturesLoaded(0));

    // Undone to the start, the layout is the one opened, its paths named from the new folder.
    PerformUndo(1);
    std::string relocated = opened;
    for (size_t at = 0; (at = relocated.find("\"sub/", at)) != std::string::npos; at += 9)
        relocated.replace(at, 5, "\"../a/sub/");
    EXPECT_EQ(LayoutToXml(*CurrentLayout()), relocated);
}

// In a folder shared with another user, a link they put under the layout's name (or under the
// name chosen for Save As) is not followed to the private file it names: the save is refused,
// naming the link and whose it is, and nothing is written anywhere.
TEST_F(LayoutDocumentTest, ASaveFollowsNoLinkAnotherUserPutUnderItsName) {
    const std::string secret = Write("private/profile", "the user's own");
    const std::string layout = Write("shared/layout.tvl", LayoutXml("2.5"));
    const std::string copy = (m_folder / "shared" / "copy.tvl").string();
    ASSERT_EQ(OpenLayout(layout.c_str()), Ok);
    SetQuality(20);
    EndEdit();
    fs::remove(layout);
    if (!MakeOtherUsersLink(secret, layout) || !MakeOtherUsersLink(secret, copy))
        GTEST_SKIP() << NoOtherUserReason;
    const struct {
        const char* name;
        std::string link;
        std::function<int()> save;
    } saves[] = {
        {"Save", layout, [] { return SaveLayout(); }},
        {"Save As", copy, [&] { return SaveLayoutAs(copy.c_str()); }},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.name);
        ClearFileFailure();
        EXPECT_EQ(save.save(), FileOpenFailed);
        EXPECT_EQ(LastFileFailure().path, save.link);
        EXPECT_EQ(LastFileFailure().error, ForeignLinkError);
        EXPECT_EQ(LastFileFailure().linkOwner, OtherUserId());
        EXPECT_EQ(std::string(GetLayoutPath()), layout);
        EXPECT_EQ(IsLayoutUnchanged(), 0);
    }
    std::ifstream in(secret, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own");
    std::vector<std::string> shared;
    for (const auto& entry : fs::directory_iterator(m_folder / "shared"))
        shared.push_back(entry.path().filename().string());
    std::sort(shared.begin(), shared.end());
    EXPECT_EQ(shared, (std::vector<std::string>{"copy.tvl", "layout.tvl"}));
}

TEST_F(LayoutDocumentTest, FoldersAreRefusedAndAFailedSaveChangesNothing) {
    fs::create_directories(m_folder / "folder.tvl");
    fs::current_path(m_folder);
    EXPECT_EQ(OpenLayout((m_folder / "folder.tvl").c_str()), FileOpenFailed);
    EXPECT_EQ(IsLayoutOpen(), 0);
    EXPECT_EQ(fs::current_path(), m_folder);

    LayoutBuilder builder;
    builder.AddMorph(MorphTypeComposite).AddDot(10, 20, 30, 40).AddKeyFrame(5000).AddKeyDot(7, 8);
    builder.AddMorph().CurrentMorph().Pictures[0].PicturePath = "pics/x.png";
    WriteTestPng(m_folder / "c" / "pics" / "x.png", 320, 240);
    ASSERT_EQ(OpenLayout(Write("c/kept.tvl", LayoutToXml(*builder.Build())).c_str()), Ok);
    const std::string before = LayoutToXml(*CurrentLayout());
    const std::string folder = CurrentLayout()->folder;
    for (const fs::path& target : {m_folder / "folder.tvl", m_folder / "no" / "such" / "x.tvl"}) {
        EXPECT_EQ(SaveLayoutAs(target.c_str()), FileOpenFailed) << target;
        EXPECT_EQ(LayoutToXml(*CurrentLayout()), before) << target;
        EXPECT_EQ(CurrentLayout()->folder, folder);
        EXPECT_EQ(IsLayoutUnchanged(), 1);
    }
    EXPECT_TRUE(fs::is_directory(m_folder / "folder.tvl"));
    EXPECT_EQ(CurrentLayout()->morphs[1]->Pictures[0].PicturePath, "pics/x.png");
}

}  // namespace

TEST_F(LayoutDocumentTest, PicturesThatAreNotRegularFilesFailWithoutWaiting) {
    // A layout someone sends may name a FIFO or a device as its pictures.
    const SpecialFilesFolder special;
    const std::string path =
        Write("pipes.tvl", "<?xml version=\"1.0\"?><ilos_tavrolin_layout><morphs><morph pic1=\"" +
                               special.fifo() +
                               "\" pic2=\"/dev/zero\"/></morphs></ilos_tavrolin_layout>");
    RecordingCallbacks host;
    ExpectFinishesWithin(
        std::chrono::seconds(10), [&] { EXPECT_EQ(OpenLayout(path.c_str()), Ok); },
        "opening a layout whose pictures are special files");
    EXPECT_EQ(
        (std::vector<std::string>{"ReportPictureLoadFailure(0,0,101," + special.fifo() + ",(null))",
                                  "ReportPictureLoadFailure(0,1,101,/dev/zero,(null))"}),
        host.CallsStartingWith("ReportPictureLoadFailure"));
    for (const std::string& specialPath : {special.fifo(), std::string("/dev/zero")}) {
        ExpectFinishesWithin(
            std::chrono::seconds(10),
            [&] { EXPECT_EQ(OpenLayout(specialPath.c_str()), FileOpenFailed); },
            "opening a special file as a layout");
        EXPECT_EQ(IsLayoutOpen(), 0);
    }
}

// Only a hang ends these opens early; where time is not bounded, a much slower one is no hang.
constexpr std::chrono::seconds OpenWatchdog(kTimeIsBounded ? 120 : 1200);

TEST_F(LayoutDocumentTest, TwoHundredThousandEmptyMorphsOpenPromptly) {
    // Looking up each morph's place in the list walked the list from its start: 33 s for this.
    std::string xml =
        "<?xml version=\"1.0\"?><ilos_tavrolin_layout><options><size width=\"320\" "
        "height=\"240\"/></options><morphs>";
    for (int i = 0; i < 200000; ++i) xml += "<morph/>";
    xml += "</morphs></ilos_tavrolin_layout>";
    // Judged by the processor time of the opening thread: on a busy machine the wall time of
    // the linear form came near the old quadratic one.
    ExpectFinishesWithin(
        OpenWatchdog,
        [&] {
            const double start = ThreadSeconds();
            ASSERT_EQ(OpenLayoutFromText(xml.c_str()), Ok);
            if (kTimeIsBounded) {
                EXPECT_LT(ThreadSeconds() - start, 15.0);
            }
            EXPECT_EQ(CurrentLayout()->MorphCount(), 200000);
            EXPECT_EQ(IsLayoutUnchanged(), 1);
            CloseLayout();
        },
        "opening 200,000 empty morphs");

    // One long linked run: its group was walked for every morph's mesh.
    std::string linked =
        "<?xml version=\"1.0\"?><ilos_tavrolin_layout><options><size width=\"320\" "
        "height=\"240\"/></options><morphs><morph/>";
    for (int i = 1; i < 20000; ++i) linked += "<morph type=\"morphlink\"/>";
    linked += "</morphs></ilos_tavrolin_layout>";
    ExpectFinishesWithin(
        OpenWatchdog,
        [&] {
            const double start = ThreadSeconds();
            ASSERT_EQ(OpenLayoutFromText(linked.c_str()), Ok);
            if (kTimeIsBounded) {
                EXPECT_LT(ThreadSeconds() - start, 15.0);
            }
            EXPECT_EQ(CurrentLayout()->MorphCount(), 20000);
            CloseLayout();
        },
        "opening 20,000 linked morphs");
}

TEST_F(LayoutDocumentTest, SetLayoutSizeStaysWithinTheCap) {
    ASSERT_EQ(NewLayout(0), Ok);
    ASSERT_EQ(SetLayoutSize(2147483647, 100000), Ok);
    int width = 0, height = 0;
    ASSERT_EQ(GetLayoutSize(&width, &height), Ok);
    EXPECT_EQ(width, MaxLayoutSide);
    EXPECT_EQ(height, MaxLayoutSide);
}
