// Random edits through the public API over every morph type, link groups, pictures of several
// sizes beside the layout and in a subfolder, key frames, fades and output settings. After each
// step the model's invariants hold; undoing the steps one at a time gives back the saved text
// from before each; redo gives the end state; save, close, reopen and save give the same bytes;
// Save As into another folder and reopening there finds every picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/document/layout_document.h"
#include "engine/editing/dot_editing.h"
#include "engine/editing/fade_graph_editing.h"
#include "engine/editing/line_editing.h"
#include "engine/layout_files/layout_writer.h"
#include "engine/model/layout.h"
#include "engine/pictures/morph_properties.h"
#include "engine/pictures/picture_set.h"
#include "engine/timeline/key_frames.h"
#include "engine/timeline/morph_list.h"
#include "engine/timeline/timeline_table.h"
#include "engine/undo/undo_manager.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"
#include "tests/support/picture_files.h"
#include "tests/support/recording_callbacks.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode, so the bytes compared after two saves are exactly those
// written, with no newline translation.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The current layout as XML text; these snapshots are what the edit and undo checks compare.
std::string Text() {
    return LayoutToXml(*CurrentLayout());
}

// Equal texts, or the first line where they differ.
::testing::AssertionResult SameText(const std::string& expected, const std::string& actual) {
    // Only unequal texts reach the loop below, so it stops at the first line where the contents
    // differ or where one text has run out.
    if (expected == actual) return ::testing::AssertionSuccess();
    std::istringstream a(expected), b(actual);
    std::string lineA, lineB;
    for (int line = 1;; ++line) {
        // Each flag says whether that text still gave a line; comparing the flags as well reports
        // a text that is a prefix of the other at the line where it ends.
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (lineA != lineB || moreA != moreB)
            return ::testing::AssertionFailure() << "line " << line << ": expected\n"
                                                 << lineA << "\nactual\n"
                                                 << lineB;
    }
}

// Every dot and key dot lies inside the rectangle of its frame, as a reopened file keeps it.
::testing::AssertionResult DotsInsideTheirFrames(const Layout& layout) {
    // Each dot is checked on both sides against the bounds at location -1, then each key dot
    // against the bounds GetMeshBounds gives for its own side and key-frame location.
    for (int m = 0; m < layout.MorphCount(); ++m) {
        const Morph& morph = *layout.morphs[m];
        // Edges count as inside. The width, height and border outputs are filled but not used.
        auto inside = [&](int side, int location, float x, float y) {
            int w = 0, h = 0, border = 0;
            float left = 0, right = 0, top = 0, bottom = 0;
            morph.GetMeshBounds(side, location, w, h, border, left, right, top, bottom);
            return x >= left && x <= right && y >= top && y <= bottom;
        };
        for (size_t d = 0; d < morph.Dots.size(); ++d)
            for (int side = 0; side < 2; ++side)
                if (!inside(side, -1, morph.Dots[d].X[side], morph.Dots[d].Y[side]))
                    return ::testing::AssertionFailure()
                           << "morph " << m << " dot " << d << " side " << side << " at "
                           << morph.Dots[d].X[side] << ", " << morph.Dots[d].Y[side];
        for (int side : {MorphSide, 0, 1})
            for (const auto& [location, keyFrame] : morph.KeyFramesOf(side))
                for (size_t d = 0; d < keyFrame.KeyDots.size(); ++d)
                    if (!inside(side, location, keyFrame.KeyDots[d].X, keyFrame.KeyDots[d].Y))
                        return ::testing::AssertionFailure()
                               << "morph " << m << " key frame " << side << "/" << location
                               << " dot " << d;
    }
    return ::testing::AssertionSuccess();
}

// Runs once per seed, with the engine started before each run and shut down after it.
class LayoutPropertyTest : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override { InitEngine(); }
    void TearDown() override { ShutdownEngine(); }
};

// One random edit; its name for the trace.
class RandomEditor {
public:
    // The edits depend only on the seed and on the counts the engine reports, so a failing seed
    // replays the same sequence.
    explicit RandomEditor(unsigned seed) : m_rng(seed) {}

    // A morph and a side are drawn before the edit, whether or not the edit uses them. Of 22
    // outcomes, an edit listed under two or three cases comes up that many times as often, e.g.
    // adding a dot 3 in 22. The returned name labels the step in failure traces.
    std::string Step() {
        const int morphs = GetMorphCount();
        const int morph = Pick(0, morphs - 1);
        const int side = Pick(0, 1);
        switch (Pick(0, 21)) {
            case 0:
            case 1: {
                // The index may equal the morph count, placing the new morph after the last.
                const int index = Pick(0, morphs);
                const int type = Pick(-1, 3);
                InsertMorph(index, type);
                return "InsertMorph(" + Str(index) + "," + Str(type) + ")";
            }
            case 2:
                // The last morph is never deleted; this step changes nothing, and the loop then
                // checks that the text is unchanged.
                if (morphs <= 1) return "none";
                DeleteMorph(morph);
                return "DeleteMorph(" + Str(morph) + ")";
            case 3: {
                const int type = Pick(0, 3);
                SetMorphType(morph, type);
                return "SetMorphType(" + Str(morph) + "," + Str(type) + ")";
            }
            case 4:
            case 5: {
                static const char* const pictures[] = {"a.png", "b.png", "sub/c.png", "sub/d.png",
                                                       ""};
                const char* picture = pictures[Pick(0, 4)];
                LoadPicture(morph, side, picture, nullptr);
                return "LoadPicture(" + Str(morph) + "," + Str(side) + "," + picture + ")";
            }
            case 6:
            case 7:
            case 8: {
                int location = -1;
                // One draw in three aims at a key frame; if the morph has none, location stays -1
                // and the dot goes onto the drawn picture side instead.
                const int where = Pick(-1, 1);
                if (where == -1) location = AnyKeyFrame(morph);
                const int pictureSide = where == -1 && location != -1 ? -1 : side;
                float x = 0, y = 0;
                ViewPoint(morph, pictureSide, location, x, y);
                AddDot(morph, pictureSide, location, x, y);
                return "AddDot(" + Str(morph) + "," + Str(pictureSide) + "," + Str(location) + ")";
            }
            case 9:
            case 10: {
                // With no dots Pick returns 0, so the move then names a dot that does not exist.
                const int dot = Pick(0, GetDotCount(morph) - 1);
                // Half the time the move is made on a random key frame of the morph itself,
                // otherwise on a picture side.
                int location = Pick(0, 1) == 0 ? AnyKeyFrame(morph) : -1;
                const int pictureSide = location != -1 ? -1 : side;
                float x = 0, y = 0;
                ViewPoint(morph, pictureSide, location, x, y);
                MoveDot(morph, pictureSide, location, dot, x, y);
                return "MoveDot(" + Str(morph) + "," + Str(pictureSide) + "," + Str(location) +
                       "," + Str(dot) + ")";
            }
            case 11: {
                const int dot = Pick(0, GetDotCount(morph) - 1);
                DeleteDot(morph, side, -1, dot);
                return "DeleteDot(" + Str(morph) + "," + Str(dot) + ")";
            }
            case 12: {
                const int count = GetDotCount(morph);
                const int a = Pick(0, count - 1);
                const int b = Pick(0, count - 1);
                AddLine(morph, side, -1, a, b);
                return "AddLine(" + Str(morph) + "," + Str(a) + "," + Str(b) + ")";
            }
            case 13:
            case 14: {
                const int keySide = Pick(-1, 1);
                const float percent = static_cast<float>(Pick(0, 100));
                CreateKeyFrame(morph, keySide, percent);
                return "CreateKeyFrame(" + Str(morph) + "," + Str(keySide) + "," +
                       Str(static_cast<int>(percent)) + ")";
            }
            case 15: {
                const int location = AnyKeyFrame(morph);
                DeleteKeyFrame(morph, -1, location);
                return "DeleteKeyFrame(" + Str(morph) + "," + Str(location) + ")";
            }
            case 16: {
                const int dot = Pick(0, GetDotCount(morph) - 1);
                const int preset = Pick(0, 2);
                ResetDotsFadeGraph(morph, 1, &dot, preset);
                return "ResetDotsFadeGraph(" + Str(morph) + "," + Str(dot) + ")";
            }
            case 17: {
                // One time in four the layout is fitted to its pictures; otherwise a size of
                // 40..400 by 30..300 is set.
                if (Pick(0, 3) == 0) {
                    FitLayoutSizeToPictures();
                    return "FitLayoutSizeToPictures";
                }
                const int width = Pick(40, 400);
                const int height = Pick(30, 300);
                SetLayoutSize(width, height);
                return "SetLayoutSize(" + Str(width) + "," + Str(height) + ")";
            }
            case 18: {
                // Three setting changes in one step; the loop still requires the step to add at
                // most one undo step.
                SetQuality(Pick(1, 100));
                SetFrameRate(static_cast<float>(Pick(1, 60)));
                SetOutputType(Pick(0, 11));
                return "settings";
            }
            case 19: {
                SetMorphFrames(morph, Pick(1, 40));
                SetMorphHoldFrames(morph, side, Pick(0, 5));
                SetMorphCompositeAmount(morph, static_cast<float>(Pick(0, 100)));
                return "morph options(" + Str(morph) + ")";
            }
            case 20: {
                const int x1 = Pick(-20, 100);
                const int y1 = Pick(-20, 100);
                // The left/top corner can start at -20, outside the layout; width and height are
                // each 10 to 300.
                SetPictureBounds(morph, side, x1, y1, x1 + Pick(10, 300), y1 + Pick(10, 300));
                SetPictureDotBorder(morph, side, Pick(0, 6));
                return "bounds(" + Str(morph) + "," + Str(side) + ")";
            }
            default: {
                SetMorphDrawPicture(morph, side, Pick(0, 1));
                SetMorphHideCornerDots(morph, Pick(0, 1));
                return "draw(" + Str(morph) + "," + Str(side) + ")";
            }
        }
    }

private:
    // Inclusive at both ends. An empty range returns low instead of passing reversed bounds to
    // uniform_int_distribution.
    int Pick(int low, int high) {
        if (high < low) return low;
        return std::uniform_int_distribution<int>(low, high)(m_rng);
    }
    static std::string Str(int value) { return std::to_string(value); }
    // Reads up to 16 locations of the morph's own key frames (side -1); count goes in as the array
    // size and comes back as the number filled. A nonzero result or no key frames gives -1.
    int AnyKeyFrame(int morph) {
        int count = 16;
        int locations[16] = {};
        if (GetKeyFrameLocations(morph, -1, &count, locations) != 0 || count == 0) return -1;
        return locations[Pick(0, count - 1)];
    }
    // Points lie on a quarter-pixel grid shifted by an eighth: width 64 gives Pick(0, 256) * 0.25
    // + 0.125, so 0.125 up to 64.125. max(1, ...) keeps the range open when a size is 0.
    void ViewPoint(int morph, int side, int location, float& x, float& y) {
        int width = 100, height = 100;
        GetPictureViewSize(morph, side, location, &width, &height);
        x = static_cast<float>(Pick(0, std::max(1, width * 4)) * 0.25 + 0.125);
        y = static_cast<float>(Pick(0, std::max(1, height * 4)) * 0.25 + 0.125);
    }

    std::mt19937 m_rng;
};

TEST_P(LayoutPropertyTest, EditsUndoRedoSaveAndReopenKeepEverything) {
    const unsigned seed = GetParam();
    SCOPED_TRACE("seed " + std::to_string(seed));
    ScratchFolder folder("layout_property_" + std::to_string(seed));
    // Four pictures of different sizes, two beside the layout and two in sub, matching the paths
    // RandomEditor picks from.
    WriteTestPng(folder / "a.png", 64, 48, 0x102030);
    WriteTestPng(folder / "b.png", 40, 40, 0x405060);
    WriteTestPng(folder / "sub" / "c.png", 80, 50, 0x708090);
    WriteTestPng(folder / "sub" / "d.png", 30, 60, 0xA0B0C0);
    RecordingCallbacks host;
    const fs::path layoutPath = folder / "layout.tvl";
    ASSERT_EQ(NewLayout(0), 0);
    // Saving first gives the layout a path inside the scratch folder before any picture is loaded.
    ASSERT_EQ(SaveLayoutAs(layoutPath.c_str()), 0);
    // The working directory is moved away, so pictures can be found only through the layout's own
    // location.
    fs::current_path("/");

    RandomEditor editor(seed);
    std::vector<std::string> before;  // the text before each undo step, oldest first
    std::vector<std::string> names;
    constexpr int Steps = 120;
    for (int step = 0; step < Steps; ++step) {
        const std::string text = Text();
        const int undoCount = GetUndoCount();
        const std::string name = editor.Step();
        EndEdit();
        SCOPED_TRACE("step " + std::to_string(step) + ": " + name);
        ASSERT_TRUE(LayoutInvariantsHold(*CurrentLayout()));
        ASSERT_TRUE(DotsInsideTheirFrames(*CurrentLayout()));
        // A step adds exactly one undo step or none; with one, its earlier text is kept for the
        // undo pass, and with none the text must be unchanged.
        if (GetUndoCount() > undoCount) {
            ASSERT_EQ(GetUndoCount(), undoCount + 1);
            before.push_back(text);
            names.push_back(name);
        } else {
            ASSERT_TRUE(SameText(text, Text())) << "a change without an undo step";
        }
    }
    const std::string end = Text();

    // Counts down from the last recorded step to 0; i-- > 0 tests before it decrements, so the
    // unsigned index never wraps.
    for (size_t i = before.size(); i-- > 0;) {
        SCOPED_TRACE("undo of " + names[i]);
        PerformUndo(0);
        ASSERT_TRUE(LayoutInvariantsHold(*CurrentLayout()));
        ASSERT_TRUE(SameText(before[i], Text()));
    }
    // With every step undone the layout is back to the empty layout as first saved, so it reads as
    // unchanged.
    EXPECT_EQ(IsLayoutUnchanged(), 1);
    // A single redo call has to bring back the whole end state, compared right after.
    PerformRedo(-1);
    ASSERT_TRUE(LayoutInvariantsHold(*CurrentLayout()));
    ASSERT_TRUE(SameText(end, Text()));

    // Save, close, reopen, save: the same bytes.
    ASSERT_EQ(SaveLayout(), 0);
    const std::string saved = ReadBytes(layoutPath);
    CloseLayout();
    ASSERT_EQ(OpenLayout(layoutPath.c_str()), 0);
    // Reopening must load every picture, with no load failure reported to the host.
    EXPECT_TRUE(host.CallsStartingWith("ReportPictureLoadFailure").empty());
    ASSERT_EQ(SaveLayout(), 0);
    EXPECT_TRUE(SameText(saved, ReadBytes(layoutPath)));

    // Save As into another folder; reopened from there, every picture loads.
    const fs::path copyPath = folder / "elsewhere" / "deeper" / "copy.tvl";
    // Two folder levels below the original, so picture paths taken relative to the old location no
    // longer lead to the files.
    fs::create_directories(copyPath.parent_path());
    ASSERT_EQ(SaveLayoutAs(copyPath.c_str()), 0);
    CloseLayout();
    fs::current_path("/");
    ASSERT_EQ(OpenLayout(copyPath.c_str()), 0);
    EXPECT_TRUE(host.CallsStartingWith("ReportPictureLoadFailure").empty());
    // Every picture slot with a path must have its bitmap loaded.
    for (const auto& morph : CurrentLayout()->morphs)
        for (const MorphPicture& picture : morph->Pictures)
            if (!picture.PicturePath.empty()) {
                EXPECT_NE(picture.Bitmap, nullptr) << picture.PicturePath;
            }
}

// Fixed seeds, among them those that once found faults; a failure names its seed and step.
INSTANTIATE_TEST_SUITE_P(Seeds, LayoutPropertyTest, ::testing::Values(1u, 7u, 25u, 60u, 97u));

}  // namespace
