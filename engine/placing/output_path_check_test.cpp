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
#include "engine/core/file_failure.h"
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

// The walk names the file a write replaces by the folder it is really in and its name, however
// the name is spelt: "." pieces and repeated slashes dropped, each ".." taken from the folder the
// walk reached (after a link, from where the link led), and a relative name from the current
// folder as the system names it; with the folder that holds the name as given (the name's own
// link not followed).
TEST_F(OutputPathCheckTest, TheWalkNamesTheRealFileHoweverTheNameIsSpelt) {
    const std::string top = dir.substr(0, dir.size() - 1);
    const struct {
        std::string path;
        std::string file;
        std::string folder;
    } cases[] = {
        {dir + "real/./../plain.avi", dir + "plain.avi", top},
        {dir + "real//target.avi", dir + "real/target.avi", top + "/real"},
        {dir + "real/../real/./../new.avi", dir + "new.avi", top},
        {dir + "./././././././././././/./././././././plain.avi", dir + "plain.avi", top},
        {dir + "linked/../plain.avi", dir + "plain.avi", top},
        {dir + "link.avi", dir + "real/target.avi", top},
        {"/../../" + dir.substr(1) + "plain.avi", dir + "plain.avi", top},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        OutputTarget found;
        ASSERT_EQ(CheckOutputTarget(c.path, &found), Ok);
        EXPECT_EQ(found.file, c.file);
        EXPECT_EQ(found.folder, c.folder);
    }
    // From the current folder, through its parents by "..".
    const std::string before = fs::current_path().string();
    fs::current_path(dir + "real");
    OutputTarget found;
    const int checked = CheckOutputTarget("./.././real/../plain.avi", &found);
    OutputTarget folder;
    const int folderChecked = CheckOutputFolder("", &folder);
    fs::current_path(before);
    ASSERT_EQ(checked, Ok);
    EXPECT_EQ(found.file, dir + "plain.avi");
    EXPECT_FALSE(found.throughLink);
    ASSERT_EQ(folderChecked, Ok);
    EXPECT_EQ(folder.file, dir + "real");
}

}  // namespace
