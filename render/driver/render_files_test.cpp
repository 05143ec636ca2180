#include "render/driver/render_files.h"

#include <FreeImage.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/core/regular_file.h"
#include "engine/model/morph_type.h"
#include "engine/model/output_file_list.h"
#include "engine/model/output_settings.h"
#include "engine/placing/file_identity.h"
#include "engine/placing/permission_shortfalls.h"
#include "engine/placing/replacement_file.h"
#include "engine/placing/temporary_files.h"
#include "render/driver/fake_frame_renderer.h"
#include "render/driver/render_driver.h"
#include "render/driver/single_frame.h"
#include "render/writers/writer_test_support.h"
#include "tests/support/file_acls.h"
#include "tests/support/hostile_files.h"
#include "tests/support/layout_builder.h"
#include "tests/support/recording_callbacks.h"
#include "tests/support/shared_project.h"
#include "tests/support/time_bounds.h"

namespace {

using Item = TimedMorph;

void UseLayout(const std::vector<Item>& items, int direction, bool page) {
    Engine().CurrentLayout = BuildTimedLayout(items, 16, 12);
    Engine().CurrentLayout->settings.direction = direction;
    Engine().CurrentLayout->settings.makehtml = page ? 1 : 0;
}

// One output of each writer; the GIF's case also writes its page.
const struct WriterCase {
    OutputType type;
    const char* file;
    bool page;
} kEveryWriter[] = {
    {OutputType::OutputPng, "frames.png", false},
    {OutputType::OutputUncompressedAvi, "movie.avi", false},
    {OutputType::OutputAvi, "movie.avi", false},
    {OutputType::OutputAnimatedGif, "anim.gif", true},
    {OutputType::OutputSwf, "flash.swf", false},
};

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> PathsOf(const std::vector<PlannedFile>& plan) {
    std::vector<std::string> paths;
    for (const PlannedFile& file : plan) paths.push_back(file.path);
    return paths;
}

std::vector<std::string> Sorted(std::vector<std::string> files) {
    std::sort(files.begin(), files.end());
    return files;
}

class RenderFilesTest : public WriterTest {
protected:
    fake_frames::Scope fake;
};

// What is planned before a render is what the render then writes, in every order, with every
// hold and repeat, with and without the page: the user is asked about exactly those files.
TEST_F(RenderFilesTest, ThePlanIsWhatTheRenderWrites) {
    // Spans 13, 1 and 3 (a morph, a composite and a linked morph): stills take two digits.
    const std::vector<Item> threeItems = {
        {MorphTypeMorph, 1, 10, 2}, {MorphTypeComposite, 5, 1, 7}, {MorphTypeLinked, 9, 2, 1}};
    const int forward = ToInt(PlayDirection::PlayForward);
    const int backward = ToInt(PlayDirection::PlayBackward);
    const int both = ToInt(PlayDirection::PlayBoth);
    struct Case {
        const char* name;
        std::vector<Item> items;
        int direction;
        OutputType type;
        const char* file;
        bool page;
    };
    const Case cases[] = {
        {"PNG forward", threeItems, forward, OutputType::OutputPng, "photo.png", false},
        {"JPEG backward with page", threeItems, backward, OutputType::OutputJpeg, "photo.jpg",
         true},
        {"TIFF both ways", threeItems, both, OutputType::OutputTiff, "photo.tif", true},
        {"one frame, no number",
         {{MorphTypeMorph, 0, 1, 0}},
         forward,
         OutputType::OutputBmp,
         "photo.bmp",
         true},
        {"GIF both ways with page", threeItems, both, OutputType::OutputAnimatedGif, "clip.gif",
         true},
        {"AVI backward", threeItems, backward, OutputType::OutputUncompressedAvi, "clip.avi",
         false},
        {"SWF with page", threeItems, forward, OutputType::OutputSwf, "clip.swf", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir + std::to_string(++n);
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        const std::string path = folder + "/" + c.file;
        UseLayout(c.items, c.direction, c.page);
        const std::vector<std::string> planned =
            PathsOf(PlanRenderFiles(ToInt(c.type), path, true));
        ASSERT_EQ(RenderLayoutToFile(ToInt(c.type), path.c_str(), ""), Ok);
        const std::vector<std::string> written = FilesIn(folder);
        EXPECT_EQ(Sorted(planned), written);
        if (c.page) {
            EXPECT_EQ(planned.back(), path.substr(0, path.rfind('.')) + ".html");
        }
    }
}

// A single frame writes its one file, unnumbered and without a page, whatever the layout says.
TEST_F(RenderFilesTest, AFrameRenderPlansItsOneFile) {
    UseLayout({{MorphTypeMorph, 2, 30, 1}}, ToInt(PlayDirection::PlayBoth), true);
    const std::string path = dir + "frame.jpg";
    EXPECT_EQ(PathsOf(PlanRenderFiles(ToInt(OutputType::OutputJpeg), path, false)),
              std::vector<std::string>{path});
    ASSERT_EQ(RenderFrameToFile(3, ToInt(OutputType::OutputJpeg), path.c_str(), ""), Ok);
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{path});
}

// A movie of a billion frames is one file: its frames are not walked, nor listed.
TEST_F(RenderFilesTest, AMovieOfABillionFramesPlansItsOneFileAtOnce) {
    UseLayout({{MorphTypeMorph, 0, 1'000'000'000, 0}}, ToInt(PlayDirection::PlayBoth), false);
    const std::string path = dir + "long.avi";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PathsOf(PlanRenderFiles(ToInt(OutputType::OutputUncompressedAvi), path, true)),
              std::vector<std::string>{path});
    if (kTimeIsBounded) {
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    }
}

// A file put under a planned name by another program once the user was asked.
struct Arrival {
    std::string path;
    int atFrame = -1;  // put there as the render draws this local frame
};
Arrival& PendingArrival() {
    static Arrival arrival;
    return arrival;
}

int RenderWithArrival(int slot, int morph, int frame, int keyLocation, int* width, int* height,
                      int regionX, int regionY, int regionWidth, int regionHeight, int useOptions,
                      int speed, int exact, int drawDots, int drawLines, int drawTriangles,
                      uint32_t** pixels) {
    if (frame == PendingArrival().atFrame) std::ofstream(PendingArrival().path) << "the user's";
    return fake_frames::Render(slot, morph, frame, keyLocation, width, height, regionX, regionY,
                               regionWidth, regionHeight, useOptions, speed, exact, drawDots,
                               drawLines, drawTriangles, pixels);
}

// What the user agreed to is replaced, and only that: a file that appears under a planned name
// after the question, before the render reaches its name or while the render's own still waits
// to take its place, is left as it is and named; the render writes all the others, the page
// included, and lists only what it put in place.
TEST_F(RenderFilesTest, AFileThatAppearsAfterTheQuestionIsLeftAndNamed) {
    UseLayout({{MorphTypeMorph, 0, 50, 0}}, ToInt(PlayDirection::PlayForward), false);
    const std::string path = dir + "frames.png";
    const auto still = [&](int number) {
        return dir + "frames" + (number < 10 ? "0" : "") + std::to_string(number) + ".png";
    };
    std::ofstream(still(1)) << "older";
    const std::vector<PlannedFile> plan = PlanRenderFiles(ToInt(OutputType::OutputPng), path, true);
    ASSERT_EQ(plan.size(), 50u);
    EXPECT_EQ(plan[0].found, ReadFileIdentity(still(1)));
    EXPECT_FALSE(plan[1].found);
    AgreeToRenderFiles(plan);

    std::ofstream(still(10)) << "the user's";
    PendingArrival() = {still(40), 45};
    const FrameRenderFn previous = SetFrameRenderer(RenderWithArrival);
    const int result = RenderLayoutToFile(ToInt(OutputType::OutputPng), path.c_str(), "");
    SetFrameRenderer(previous);
    PendingArrival() = {};
    ASSERT_EQ(result, Ok);

    EXPECT_EQ(KeptRenderFiles(), (std::vector<std::string>{still(10), still(40)}));
    for (const int kept : {10, 40}) EXPECT_EQ(ReadText(still(kept)), "the user's") << kept;
    EXPECT_EQ(FreeImage_GetFileType(still(1).c_str()), FIF_PNG);
    ASSERT_EQ(PlacedRenderFiles().size(), 48u);
    for (const PlacedFile& placed : PlacedRenderFiles()) {
        EXPECT_EQ(placed.identity, ReadFileIdentity(placed.path)) << placed.path;
        EXPECT_NE(placed.path, still(10));
        EXPECT_NE(placed.path, still(40));
    }
    EXPECT_EQ(OutputFileList().size(), 48u);
    EXPECT_EQ(FilesIn(dir).size(), 50u);

    // The next render was not asked about: it replaces what is there, as every render that
    // nobody asks about (a sharing render into its own new file).
    ASSERT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputPng), path.c_str(), ""), Ok);
    EXPECT_TRUE(KeptRenderFiles().empty());
    EXPECT_EQ(FreeImage_GetFileType(still(10).c_str()), FIF_PNG);
}

// Another user of a shared folder, acting as the render writes each still: their file, that anyone
// may write, is put under the still's name as the still is completed; once all are complete they
// open every new file they can and remove their files again.
namespace planted {
std::atomic<int> completed{0};
int stills = 0;
std::string folder;
int opened = 0;
bool acted = false;

void PutTheirs(const std::string& target) {
    (void)MakeOtherUsersFile(target, 0666);
    ++completed;
}

int OpenAndRemove(int, const char*) {
    if (acted || completed < stills) return 1;
    acted = true;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (IsTemporaryName(name)) {
            opened += OpenAsOtherUser(entry.path().string(), O_RDWR) == 0 ? 1 : 0;
        } else if (name.ends_with(".png")) {
            std::filesystem::remove(entry.path());
        }
    }
    return 1;
}
}  // namespace planted

// The stills then take nothing of the other user's files: each is placed with a new file's
// permissions (the umask's here), stays the user's own, and the other user holds no descriptor
// that can write it.
TEST_F(RenderFilesTest, AnotherUsersFilesUnderTheStillsNamesGiveThemNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user takes root";
    ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
    UseLayout({{MorphTypeMorph, 0, 12, 0}}, ToInt(PlayDirection::PlayForward), false);
    const std::string path = dir + "frames.png";
    const std::vector<PlannedFile> plan = PlanRenderFiles(ToInt(OutputType::OutputPng), path, true);
    ASSERT_EQ(plan.size(), 12u);
    AgreeToRenderFiles(plan);
    planted::stills = static_cast<int>(plan.size());
    planted::folder = dir;
    planted::completed = 0;
    planted::opened = 0;
    planted::acted = false;
    const mode_t previous = ::umask(022);
    SetCompletionCallForTests(planted::PutTheirs);
    SetReportProgressCallback(planted::OpenAndRemove);
    const int result = RenderLayoutToFile(ToInt(OutputType::OutputPng), path.c_str(), "");
    SetReportProgressCallback(nullptr);
    SetCompletionCallForTests(nullptr);
    ::umask(previous);
    ASSERT_EQ(result, Ok);
    EXPECT_TRUE(planted::acted);
    EXPECT_EQ(planted::opened, 0);
    EXPECT_TRUE(KeptRenderFiles().empty());
    for (const PlannedFile& still : plan) {
        struct stat info {};
        ASSERT_EQ(::stat(still.path.c_str(), &info), 0) << still.path;
        EXPECT_EQ(info.st_mode & 07777, 0644u) << still.path;
        EXPECT_EQ(info.st_uid, 0u) << still.path;
        EXPECT_EQ(OpenAsOtherUser(still.path, O_RDWR), EACCES) << still.path;
        EXPECT_EQ(FreeImage_GetFileType(still.path.c_str()), FIF_PNG) << still.path;
    }
}

// Every writer replaces a file one named user may read, and its group may not, keeping exactly
// that ACL and those permissions, as getfacl reads them: the stills, both AVIs, the GIF, the SWF
// and the page.
TEST_F(RenderFilesTest, EveryWriterKeepsTheWholeAclOfTheFileItReplaces) {
    if (!SetAcl(dir, "u::rwx") || AclText(dir).empty()) GTEST_SKIP() << NoAclReason;
    RecordingCallbacks host;
    host.InstallMovieWriter();
    for (const auto& c : kEveryWriter) {
        SCOPED_TRACE(c.file);
        UseLayout({{MorphTypeMorph, 0, 3, 0}}, ToInt(PlayDirection::PlayForward), c.page);
        const std::string path = dir + c.file;
        const int type = ToInt(c.type);
        std::vector<std::string> acls;
        for (const PlannedFile& file : PlanRenderFiles(type, path, true)) {
            std::ofstream(file.path) << "older";
            ASSERT_EQ(::chmod(file.path.c_str(), 0600), 0);
            ASSERT_TRUE(SetAcl(file.path, "u:nobody:r,g::-,m::r"));
            acls.push_back(AclText(file.path));
        }
        const std::vector<PlannedFile> plan = PlanRenderFiles(type, path, true);
        ASSERT_EQ(plan.size(), acls.size());
        AgreeToRenderFiles(plan);
        ASSERT_EQ(RenderLayoutToFile(type, path.c_str(), ""), Ok);
        // The digest of what each writer wrote, taken as it wrote it: none where the movie
        // library wrote its file itself.
        EXPECT_EQ(PlacedRenderFiles().size(), plan.size());
        for (const PlacedFile& placed : PlacedRenderFiles()) {
            EXPECT_EQ(placed.digest,
                      c.type == OutputType::OutputAvi ? std::nullopt : ReadFileDigest(placed.path))
                << placed.path;
        }
        for (size_t i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(AclText(plan[i].path), acls[i]) << plan[i].path;
            EXPECT_NE(ReadText(plan[i].path), "older") << plan[i].path;
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            std::filesystem::remove(entry.path());
    }
}

namespace removed {
void Target(const std::string& target) {
    std::filesystem::remove(target);
}
}  // namespace removed

// Every writer, in a folder shared with another user, takes nothing from their files, that
// anyone may write, under its names when the user was asked: its files get a new file's
// permissions (the umask's here) and stay the user's. And where the user's own private files it
// was to replace are removed just before it puts its files in place, its files are the user's
// alone, each named in the record of what was given less than may be due.
TEST_F(RenderFilesTest, EveryWriterGivesNothingWiderThanAFileTheUserChose) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user takes root";
    ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
    RecordingCallbacks host;
    host.InstallMovieWriter();
    const mode_t previous = ::umask(022);
    for (const auto& c : kEveryWriter) {
        for (const bool theirs : {true, false}) {
            SCOPED_TRACE(std::string(c.file) + (theirs ? ", their files" : ", removed"));
            UseLayout({{MorphTypeMorph, 0, 3, 0}}, ToInt(PlayDirection::PlayForward), c.page);
            const std::string path = dir + c.file;
            const int type = ToInt(c.type);
            for (const PlannedFile& file : PlanRenderFiles(type, path, true)) {
                if (theirs) {
                    ASSERT_TRUE(MakeOtherUsersFile(file.path, 0666));
                } else {
                    std::ofstream(file.path) << "older";
                    ASSERT_EQ(::chmod(file.path.c_str(), 0600), 0);
                }
            }
            const std::vector<PlannedFile> plan = PlanRenderFiles(type, path, true);
            AgreeToRenderFiles(plan);
            SetCompletionCallForTests(theirs ? nullptr : removed::Target);
            const int result = RenderLayoutToFile(type, path.c_str(), "");
            SetCompletionCallForTests(nullptr);
            ASSERT_EQ(result, Ok);
            EXPECT_EQ(PlacedRenderFiles().size(), plan.size());
            EXPECT_EQ(PermissionShortfalls().size(), theirs ? 0u : plan.size());
            for (const PlannedFile& file : plan) {
                struct stat info {};
                ASSERT_EQ(::stat(file.path.c_str(), &info), 0) << file.path;
                EXPECT_EQ(info.st_mode & 07777, theirs ? 0644u : 0600u) << file.path;
                EXPECT_EQ(info.st_uid, 0u) << file.path;
                EXPECT_NE(ReadText(file.path), "older") << file.path;
            }
            for (const auto& entry : std::filesystem::directory_iterator(dir))
                std::filesystem::remove(entry.path());
        }
    }
    ::umask(previous);
}

// In a folder shared with another user, a link they put under one of a render's names (a still
// of a sequence, the movie, the page) or in place of its folder is not followed to the private
// file it names: the plan marks what the render would refuse, naming the link and whose it is
// (so that nobody is asked about it), and the render fails naming it, having written nothing
// anywhere.
TEST_F(RenderFilesTest, ALinkAnotherUserPutOnTheWayIsRefusedByThePlanAndTheRender) {
    const std::string secret = dir + "profile";
    std::ofstream(secret) << "the user's own";
    const struct {
        const char* name;
        OutputType type;
        const char* file;
        bool page;
        int linked;  // the planned file that becomes their link; -1: the folder does
    } cases[] = {
        {"a still of a sequence", OutputType::OutputPng, "frames.png", false, 2},
        {"the movie", OutputType::OutputUncompressedAvi, "clip.avi", false, 0},
        {"the page", OutputType::OutputAnimatedGif, "clip.gif", true, 1},
        {"the folder", OutputType::OutputJpeg, "frames.jpg", true, -1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir + "shared" + std::to_string(++n);
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        UseLayout({{MorphTypeMorph, 0, 5, 0}}, ToInt(PlayDirection::PlayForward), c.page);
        std::string path = folder + "/" + c.file;
        std::string link;
        if (c.linked >= 0) {
            link =
                PlanRenderFiles(ToInt(c.type), path, true).at(static_cast<size_t>(c.linked)).path;
            if (!MakeOtherUsersLink(secret, link)) GTEST_SKIP() << NoOtherUserReason;
        } else {
            link = dir + "theirs" + std::to_string(n);
            if (!MakeOtherUsersLink(folder, link)) GTEST_SKIP() << NoOtherUserReason;
            path = link + "/" + c.file;
        }
        ClearFileFailure();
        const std::vector<PlannedFile> plan = PlanRenderFiles(ToInt(c.type), path, true);
        ASSERT_FALSE(plan.empty());
        for (size_t i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(plan[i].refused, c.linked < 0 || static_cast<int>(i) == c.linked) << i;
        }
        const auto expectLinkNamed = [&] {
            EXPECT_EQ(LastFileFailure().path, link);
            EXPECT_EQ(LastFileFailure().error, ForeignLinkError);
            EXPECT_EQ(LastFileFailure().linkOwner, OtherUserId());
        };
        expectLinkNamed();
        EXPECT_EQ(RenderLayoutToFile(ToInt(c.type), path.c_str(), ""), FileOpenFailed);
        expectLinkNamed();
        EXPECT_EQ(ReadText(secret), "the user's own");
        EXPECT_EQ(FilesIn(folder),
                  c.linked < 0 ? std::vector<std::string>{} : std::vector<std::string>{link});
    }
}

// The plan judges each name as the render's own check does, though it looks at a sequence's
// folder once and at each name through the folder: whatever is under a still's name, the plan
// refuses it exactly where the render would.
TEST_F(RenderFilesTest, ThePlanJudgesEachNameAsTheRenderDoes) {
    UseLayout({{MorphTypeMorph, 0, 8, 0}}, ToInt(PlayDirection::PlayForward), false);
    const std::string path = dir + "frames.png";
    const std::vector<PlannedFile> empty =
        PlanRenderFiles(ToInt(OutputType::OutputPng), path, true);
    ASSERT_EQ(empty.size(), 8u);
    const auto still = [&](size_t i) { return empty[i].path; };
    std::ofstream(dir + "mine.png") << "mine";
    ASSERT_TRUE(MakeFifo(still(0)));
    std::filesystem::create_directory(still(1));
    std::filesystem::create_symlink("gone.png", still(2));
    std::filesystem::create_symlink("mine.png", still(3));
    std::ofstream(still(4)) << "read-only";
    std::filesystem::permissions(still(4), std::filesystem::perms::owner_read);
    std::ofstream(still(5)) << "older";
    const bool theirs = MakeOtherUsersLink("mine.png", still(7));
    const std::vector<PlannedFile> plan = PlanRenderFiles(ToInt(OutputType::OutputPng), path, true);
    ASSERT_EQ(plan.size(), 8u);
    for (size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(plan[i].refused, CheckOutputTarget(plan[i].path) != Ok) << i;
        EXPECT_EQ(plan[i].found,
                  plan[i].refused ? std::nullopt : ReadRegularFileIdentity(plan[i].path))
            << i;
    }
    EXPECT_TRUE(plan[0].refused && plan[1].refused && plan[2].refused);
    EXPECT_TRUE(plan[3].found && plan[5].found);
    EXPECT_FALSE(plan[6].found || plan[6].refused);
    if (!theirs) GTEST_SKIP() << NoOtherUserReason;
    EXPECT_TRUE(plan[7].refused);
}

TEST_F(RenderFilesTest, ANameTheSystemRefusesPlansNothing) {
    UseLayout({{MorphTypeMorph, 0, 3, 0}}, ToInt(PlayDirection::PlayForward), true);
    const std::string path = dir + std::string(PATH_MAX, 'a') + ".png";
    EXPECT_TRUE(PlanRenderFiles(ToInt(OutputType::OutputPng), path, true).empty());
    EXPECT_EQ(RenderLayoutToFile(ToInt(OutputType::OutputPng), path.c_str(), ""), FileOpenFailed);
}

// Another member of the group swaps the output folder for the user's own link to a private folder
// after the user was asked, where the private folder holds files of the stills' names: the render
// fails naming the folder, as where it holds none, instead of taking the private files for files
// that appeared meanwhile; neither folder's files are touched.
TEST_F(RenderFilesTest, AFolderSwappedAfterTheQuestionFailsTheRenderWhateverItHolds) {
    UseLayout({{MorphTypeMorph, 0, 3, 0}}, ToInt(PlayDirection::PlayForward), true);
    for (const bool privateStills : {true, false}) {
        SCOPED_TRACE(privateStills ? "the private folder holds the stills' names" : "it does not");
        const SharedProjectFolders project;
        ASSERT_TRUE(project.made());
        const std::string path = project.out("frames.png");
        const std::vector<PlannedFile> plan =
            PlanRenderFiles(ToInt(OutputType::OutputPng), path, true);
        ASSERT_EQ(plan.size(), 4u);
        for (const PlannedFile& file : plan) {
            const std::string name = file.path.substr(file.path.rfind('/') + 1);
            std::ofstream(project.out(name)) << "the group's";
            if (privateStills) std::ofstream(project.mine(name)) << "private";
        }
        AgreeToRenderFiles(PlanRenderFiles(ToInt(OutputType::OutputPng), path, true));
        ASSERT_TRUE(project.swap());
        EXPECT_NE(RenderLayoutToFile(ToInt(OutputType::OutputPng), path.c_str(), ""), Ok);
        EXPECT_EQ(LastFileFailure().error, FolderSwappedError);
        EXPECT_EQ(LastFileFailure().path, plan.front().path);
        EXPECT_TRUE(KeptRenderFiles().empty());
        for (const PlannedFile& file : plan) {
            const std::string name = file.path.substr(file.path.rfind('/') + 1);
            EXPECT_EQ(ReadText(project.at("proj/myrenders/" + name)), "the group's") << name;
            EXPECT_EQ(std::filesystem::exists(project.mine(name)), privateStills) << name;
            if (privateStills) {
                EXPECT_EQ(ReadText(project.mine(name)), "private") << name;
            }
        }
        EXPECT_EQ(FilesIn(project.mine()).size(), privateStills ? 4u : 0u);
    }
}

}  // namespace
