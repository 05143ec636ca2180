#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/document/layout_document.h"
#include "engine/model/layout.h"
#include "tests/support/engine_fixture.h"

namespace fs = std::filesystem;

namespace {

fs::path SamplesFolder() {
    const char* source = std::getenv("TAVROLIN_SOURCE_DIR");
    // Absolute, since opening a layout makes its folder the current one.
    return fs::absolute(fs::path(source != nullptr ? source : ".") / "res" / "data" / "Samples");
}

}  // namespace

// The sample layouts ship with the program and its help pages open them: each must open
// cleanly and find every picture it names beside it.
TEST_F(EngineTest, EverySampleLayoutOpensWithItsPictures) {
    const fs::path before = fs::current_path();
    int samples = 0;
    const fs::path folder = SamplesFolder();
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".tvl") continue;
        ++samples;
        SCOPED_TRACE(entry.path().filename().string());
        ASSERT_EQ(OpenLayout(entry.path().c_str()), Ok);
        const Layout& layout = *CurrentLayout();
        ASSERT_GT(layout.MorphCount(), 0);
        for (const auto& morph : layout.morphs) {
            for (const MorphPicture& picture : morph->Pictures) {
                if (picture.PicturePath.empty()) continue;
                EXPECT_TRUE(picture.Bitmap) << picture.PicturePath;
            }
            EXPECT_GE(morph->Dots.size(), 3u);
        }
        CloseLayout();
    }
    fs::current_path(before);
    EXPECT_GE(samples, 2);
}
