#include "ui/bridge/engine_facade.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/file_failure.h"
#include "engine/placing/placed_read_back.h"
#include "tests/support/fuse_view.h"
#include "ui/bridge/fake_engine_api.h"

namespace {

namespace behind {
std::string file;
void Remove(const std::string& /*written*/) {
    EXPECT_EQ(::unlink(file.c_str()), 0) << file;
}
}  // namespace behind

}  // namespace

// A whole file written (a desktop entry, the layouts kept for the next copy) through a view
// (bindfs) is read back once it has its name: it holds what was written, or, removed behind the
// view meanwhile, the write fails naming it and the system's reason.
TEST(EngineFacade, AWholeFileWrittenThroughAViewIsReadBackOnceItHasItsName) {
    char pattern[] = "/tmp/tavrolin_facade_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string real = pattern;
    {
        FuseView view(real);
        if (!view.mounted()) GTEST_SKIP() << view.reason();
        const std::string path = view.path() + "/entry.desktop";
        FakeEngineApi engine;
        ClearFileFailure();
        ASSERT_EQ(engine.WriteWholeFile(path.c_str(), "[Desktop Entry]\n"), Ok);
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[Desktop Entry]\n");

        behind::file = real + "/entry.desktop";
        SetReadBackCallForTests(behind::Remove);
        EXPECT_EQ(engine.WriteWholeFile(path.c_str(), "[Desktop Entry]\nName=x\n"),
                  FileWriteFailed);
        EXPECT_EQ(LastFileFailure().path, path);
        EXPECT_EQ(LastFileFailure().error, ENOENT);
        // The program's own files answer the system's error, recording nothing.
        ClearFileFailure();
        EXPECT_EQ(engine.WriteOwnFile(path.c_str(), "/a.tvl\n"), ENOENT);
        EXPECT_EQ(LastFileFailure().error, 0);
        SetReadBackCallForTests(nullptr);
    }
    std::filesystem::remove_all(real);
}
