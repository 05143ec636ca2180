#include "engine/placing/output_path_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine_result.h"
#include "engine/core/fd_handle.h"
#include "engine/placing/file_failure.h"
#include "engine/placing/replacement_file.h"

namespace fs = std::filesystem;

namespace {

class OutputPathCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavrolin_walk_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
        fs::create_directory(dir + "real");
        std::ofstream(dir + "real/target.avi") << "older";
        std::ofstream(dir + "plain.avi") << "older";
        fs::create_symlink("real/target.avi", dir + "link.avi");
        fs::create_symlink("real", dir + "linked");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::string dir;
};

// A name that ends in a slash, "." or ".." names a folder whatever stands there, as the system
// takes it: refused as a folder (EISDIR), never written under another name or failing for a
// folder that is not there; so is a link of the user's whose text names a folder that way.
TEST_F(OutputPathCheckTest, ANameOfAFolderByItsFormIsRefusedAsAFolder) {
    fs::create_symlink("real/new.avi/", dir + "to_folder.avi");
    for (const std::string& path :
         {dir + "out.png/", dir + "no/such/out.png/", dir + "plain.avi/", dir + "real/",
          dir + "real/.", dir + "real/..", dir + "linked/", dir + "to_folder.avi"}) {
        SCOPED_TRACE(path);
        OutputTarget found;
        EXPECT_EQ(CheckOutputTarget(path, &found), FileOpenFailed);
        EXPECT_EQ(found.error, EISDIR);
        ClearFileFailure();
        ReplacementFile file;
        EXPECT_EQ(file.Create(path), FileOpenFailed);
        EXPECT_EQ(LastFileFailure().path, path);
        EXPECT_EQ(LastFileFailure().error, EISDIR);
    }
    EXPECT_FALSE(fs::exists(dir + "out.png"));
    EXPECT_FALSE(fs::exists(dir + "real/new.avi"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir + "real"), fs::directory_iterator()), 1);
}

// Whether any link was followed on the way, the named file's own or a folder's, and where the
// way then leads: what a question about replacing the file names.
TEST_F(OutputPathCheckTest, EveryLinkFollowedOnTheWayIsTold) {
    const struct {
        std::string path;
        bool throughLink;
        std::string file;
    } cases[] = {
        {dir + "plain.avi", false, dir + "plain.avi"},
        {dir + "new.avi", false, dir + "new.avi"},
        {dir + "link.avi", true, dir + "real/target.avi"},
        {dir + "linked/target.avi", true, dir + "real/target.avi"},
        {dir + "linked/new.avi", true, dir + "real/new.avi"},
        {dir + "linked/../plain.avi", true, dir + "plain.avi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        OutputTarget found;
        ASSERT_EQ(CheckOutputTarget(c.path, &found), Ok);
        EXPECT_EQ(found.throughLink, c.throughLink);
        EXPECT_EQ(found.file, c.file);
    }
    // The many names of a still sequence, judged through their folder, say the same.
    for (const bool linked : {false, true}) {
        const std::string folder = dir + (linked ? "linked/" : "real/");
        OutputTarget walked;
        ASSERT_EQ(CheckOutputFolder(folder, &walked), Ok);
        const FdHandle fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        OutputTarget found;
        ASSERT_EQ(CheckOutputName(folder + "target.avi", fd.get(), "target.avi", walked, &found),
                  Ok);
        EXPECT_EQ(found.throughLink, linked);
        EXPECT_EQ(found.file, dir + "real/target.avi");
    }
}

}  // namespace
