#include "engine/placing/write_plan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/placing/replacement_file.h"
#include "engine/placing/temporary_files.h"
#include "tests/support/shared_project.h"

namespace fs = std::filesystem;

namespace {

// The folders of a group's project and the user's link to a private folder (shared_project.h),
// with a file of the same name in the output folder and in the private one.
class SharedProject : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(project.made());
        Put(Out("movie.avi"), "the group's");
        Put(Private("movie.avi"), "private");
        ASSERT_EQ(::chmod(Private("movie.avi").c_str(), 0600), 0);
    }
    std::string Out(const std::string& name) const { return project.out(name); }
    std::string Private(const std::string& name) const { return project.mine(name); }
    // What the other member does: out becomes the link, and back again.
    void Swap() const { ASSERT_TRUE(project.swap()); }
    static void Put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static FileIdentity IdentityOfFile(const std::string& path) {
        return ReadRegularFileIdentity(path).value_or(FileIdentity{});
    }

    SharedProjectFolders project;
};

// One walk names the file a write would replace: through the user's link on the way, where it
// leads, with the file and its folder as that same walk found them.
TEST_F(SharedProject, APlanNamesTheFileWhereTheLinksOnTheWayLead) {
    const PlannedFile straight = PlanFile(Out("movie.avi"));
    EXPECT_FALSE(straight.refused);
    EXPECT_FALSE(straight.throughLink);
    EXPECT_EQ(straight.file, Out("movie.avi"));
    EXPECT_EQ(straight.found, IdentityOfFile(Out("movie.avi")));
    struct stat out {};
    ASSERT_EQ(::stat(project.out().c_str(), &out), 0);
    EXPECT_EQ(straight.folderInode, out.st_ino);

    Swap();
    const PlannedFile reached = PlanFile(Out("movie.avi"));
    EXPECT_TRUE(reached.throughLink);
    EXPECT_EQ(reached.path, Out("movie.avi"));
    EXPECT_EQ(reached.file, Private("movie.avi"));
    EXPECT_EQ(reached.found, IdentityOfFile(Private("movie.avi")));
    EXPECT_FALSE(IsSameLook(straight, reached));

    const PlannedFile free = PlanFile(Out("new.avi"));
    EXPECT_FALSE(free.found);
    EXPECT_EQ(free.file, Private("new.avi"));
    EXPECT_TRUE(IsSameLook(reached, PlanFile(project.at("proj/myrenders/../out/movie.avi"))));
}

// A write is held to what one look found: the folder swapped between the plan (the question is
// worded from it) and the moment the file is put in place, either way, fails the write naming
// the folder, and neither the group's file nor the user's private file is touched; nor is a new
// file left in the other folder where the name was free.
TEST_F(SharedProject, AWriteIsPutInPlaceOnlyWhereThePlanLooked) {
    const struct {
        const char* name;
        const char* file;
        bool swappedAtPlan;
        bool swappedAtWrite;
        bool placed;
    } cases[] = {
        {"nothing swapped", "movie.avi", false, false, true},
        {"swapped back after the plan saw the link", "movie.avi", true, false, false},
        {"swapped for the link after the plan", "movie.avi", false, true, false},
        {"a free name, swapped after the plan", "new.avi", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.swappedAtPlan) Swap();
        const PlannedFile plan = PlanFile(Out(c.file));
        if (c.swappedAtPlan != c.swappedAtWrite) Swap();
        ClearFileFailure();
        ReplacementFile file;
        ASSERT_EQ(file.Create(Out(c.file)), Ok);
        ASSERT_TRUE(file.Write("new bytes"));
        const ReplacementFile::Placement placed = file.CommitOver(AgreedTarget(plan));
        if (c.swappedAtWrite) Swap();

        EXPECT_EQ(placed, c.placed ? ReplacementFile::Placement::Placed
                                   : ReplacementFile::Placement::Failed);
        EXPECT_EQ(Read(Private("movie.avi")), "private");
        EXPECT_FALSE(fs::exists(Private("new.avi")));
        if (c.placed) {
            EXPECT_EQ(Read(Out(c.file)), "new bytes");
            Put(Out("movie.avi"), "the group's");
            continue;
        }
        EXPECT_EQ(Read(Out("movie.avi")), "the group's");
        EXPECT_EQ(LastFileFailure().error, FolderSwappedError);
        EXPECT_EQ(LastFileFailure().path, Out(c.file));
        // Nothing of the write is left in either folder.
        for (const std::string& folder : {project.out(), project.mine()})
            for (const auto& entry : fs::directory_iterator(folder))
                EXPECT_FALSE(IsTemporaryName(entry.path().filename().string())) << entry.path();
    }
}

// The way the plan took through the user's own link is the way the write is held to: that link
// moved away after the plan, with the group's output folder put in its place, leaves the name as
// given leading into another folder than the one the user agreed to, and the write fails naming
// the folder, though the file agreed to is still where the link led.
TEST_F(SharedProject, AWriteThroughALinkFailsOnceTheLinkNoLongerLeadsThere) {
    const std::string path = project.at("proj/myrenders/movie.avi");
    for (const bool swapBeforeCreate : {false, true}) {
        SCOPED_TRACE(swapBeforeCreate ? "swapped before the file was made"
                                      : "swapped once the file was made");
        Put(Private("movie.avi"), "private");
        const PlannedFile plan = PlanFile(path);
        ASSERT_TRUE(plan.throughLink);
        ASSERT_EQ(plan.found, IdentityOfFile(Private("movie.avi")));
        if (swapBeforeCreate) Swap();
        ClearFileFailure();
        ReplacementFile file;
        ASSERT_EQ(file.Create(path), Ok);
        ASSERT_TRUE(file.Write("new bytes"));
        if (!swapBeforeCreate) Swap();
        EXPECT_EQ(file.CommitOver(AgreedTarget(plan)), ReplacementFile::Placement::Failed);
        Swap();
        EXPECT_EQ(Read(Private("movie.avi")), "private");
        EXPECT_EQ(Read(Out("movie.avi")), "the group's");
        EXPECT_EQ(LastFileFailure().error, FolderSwappedError);
        EXPECT_EQ(LastFileFailure().path, path);
    }
}

// A look that found no folder under the name (one on the way was still missing) holds the write
// to the way it took: a folder of that name made on the other side, with the output folder and
// the user's link swapped, fails the write naming the path and makes nothing there; a folder made
// on the way the look took takes the file.
TEST_F(SharedProject, AWriteIntoAFolderTheLookDidNotFindIsHeldToTheWayItTook) {
    const struct {
        const char* name;
        const char* path;      // in the project's temporary folder
        const char* madeThen;  // the folder made after the look, there too
        bool swapped;
    } cases[] = {
        {"the output folder swapped for the link", "proj/out/sub/x.bin", "private/sub", true},
        {"the link swapped for the output folder", "proj/myrenders/sub/x.bin", "proj/out/sub",
         true},
        {"the folder made where the look went", "proj/out/sub/x.bin", "proj/out/sub", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = project.at(c.path);
        const PlannedFile plan = PlanFile(path);
        ASSERT_FALSE(plan.refused);
        ASSERT_EQ(plan.folderInode, 0u);
        const std::string made = project.at(c.madeThen);
        ASSERT_TRUE(fs::create_directory(made));
        if (c.swapped) Swap();
        int error = 0;
        EXPECT_EQ(CheckAgreedTarget(path, AgreedTarget(plan), &error),
                  c.swapped ? AgreedTargetState::Elsewhere : AgreedTargetState::Free);
        ClearFileFailure();
        ReplacementFile file;
        ASSERT_EQ(file.Create(path), Ok);
        ASSERT_TRUE(file.Write("new bytes"));
        const ReplacementFile::Placement placed = file.CommitOver(AgreedTarget(plan));
        if (c.swapped) Swap();

        if (c.swapped) {
            EXPECT_EQ(placed, ReplacementFile::Placement::Failed);
            EXPECT_EQ(LastFileFailure().error, FolderSwappedError);
            EXPECT_EQ(LastFileFailure().path, path);
            EXPECT_TRUE(fs::is_empty(made));
        } else {
            EXPECT_EQ(placed, ReplacementFile::Placement::Placed);
            EXPECT_EQ(Read(made + "/x.bin"), "new bytes");
        }
        EXPECT_EQ(Read(Private("movie.avi")), "private");
        fs::remove_all(made);
    }
}

}  // namespace
