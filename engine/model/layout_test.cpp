/*
 * Tests the layout: deep copying and equality, Clear, folder extraction from paths, the natural
 * output size and size state, morph insertion, validation after a load, resetting picture bounds,
 * and the refresh of flagged meshes with its close-window callback. Layouts come from
 * LayoutBuilder, and checks lean on LayoutsDeepEqual and LayoutInvariantsHold.
 */
#include "engine/model/layout.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"

TEST(Layout, CopyIsEqualWhateverTheControlBlockAndFolder) {
    auto layout = LayoutBuilder(400, 300)
                      .AddMorph()
                      .AddDot(1, 2)
                      .AddMorph(MorphTypeLinked)
                      .AddDot(3, 4)
                      .Build();
    layout->folder = "/home/user/";
    layout->control.messages.push_back(ControlMessage{1, 2, 3, 4});
    // The copy drops the folder but keeps the control message. Equals ignores both, while a
    // changed dot in the copy makes the layouts differ, which shows the morphs are not shared.
    Layout copy(*layout);
    EXPECT_TRUE(copy.folder.empty());
    EXPECT_TRUE(copy.Equals(*layout));
    EXPECT_TRUE(LayoutsDeepEqual(*layout, copy));
    for (const auto& morph : copy.morphs) EXPECT_EQ(morph->Owner, &copy);
    copy.control.close_after_render = 1;
    copy.folder = "x/";
    EXPECT_TRUE(copy.Equals(*layout));
    copy.morphs[1]->Dots[0].X[1] = 3.5f;
    EXPECT_FALSE(copy.Equals(*layout));
    EXPECT_FALSE(LayoutsDeepEqual(*layout, copy));
}

TEST(Layout, ClearKeepsTheFolder) {
    auto layout = LayoutBuilder(400, 300).AddMorph().Build();
    layout->folder = "/a/";
    layout->Clear();
    EXPECT_TRUE(layout->morphs.empty());
    EXPECT_EQ(layout->settings.width, 320);
    EXPECT_EQ(layout->folder, "/a/");
}

TEST(Layout, GetPathFolder) {
    struct Case {
        const char* path;
        const char* folder;
    };
    // A backslash at index 0 gives no folder while a slash there gives the root; mixed separators
    // split at whichever comes last.
    for (Case c : {Case{"C:\\pics/sub/x.jpg", "C:\\pics/sub/"}, Case{"a/b\\c.jpg", "a/b\\"},
                   Case{"x.jpg", ""}, Case{"\\x.jpg", ""}, Case{"/x.jpg", "/"},
                   Case{"/home/u/l.tvl", "/home/u/"}, Case{"", ""}}) {
        EXPECT_EQ(GetPathFolder(c.path), c.folder) << c.path;
    }
}

namespace {

struct NaturalCase {
    std::vector<std::pair<int, int>> pictures;  // one morph per pair, bitmap on both sides
    int width;
    int height;
};

}  // namespace

TEST(Layout, NaturalSizeFromTheLargestPictures) {
    // The widest and tallest pictures decide. 1000 x 500 is wider than 4:3 and fits 320 wide,
    // giving 320 x 160. 640 x 480 with 200 x 600 counts as 640 x 600, taller than 4:3, so 640 *
    // 240 / 600 = 256 by 240. 2000 x 3 gives 3 * 320 / 2000 = 0, which is raised to 4.
    const NaturalCase cases[] = {
        {{{1000, 500}}, 320, 160},
        {{{400, 400}}, 240, 240},
        {{{300, 250}}, 288, 240},
        {{{203, 150}}, 200, 148},
        {{{640, 480}, {200, 600}}, 256, 240},
        // Tiny and thin pictures never give an empty frame.
        {{{1, 1}}, 4, 4},
        {{{2000, 3}}, 320, 4},
    };
    for (const NaturalCase& c : cases) {
        LayoutBuilder builder;
        for (auto [w, h] : c.pictures) builder.AddMorph().AddBitmap(0, w, h).AddBitmap(1, w, h);
        int width = -1, height = -1;
        builder.layout().GetNaturalSize(&width, &height);
        EXPECT_EQ(width, c.width) << c.pictures[0].first << "x" << c.pictures[0].second;
        EXPECT_EQ(height, c.height) << c.pictures[0].first << "x" << c.pictures[0].second;
    }
}

TEST(Layout, SizeStateAndCountedPictures) {
    LayoutBuilder empty(320, 240);
    // Without morphs the natural size is the default 320 x 240, so a 320 x 240 layout answers 2
    // and a 400 x 240 one answers 1.
    EXPECT_EQ(empty.layout().GetSizeState(), 2);
    LayoutBuilder other(400, 240);
    EXPECT_EQ(other.layout().GetSizeState(), 1);

    LayoutBuilder bounded;
    bounded.AddMorph();
    // Bounds on an unloaded side still count and make the natural size 0 x 0.
    bounded.CurrentOptions().X1[1] = 5;  // not loaded, still counted
    EXPECT_EQ(bounded.layout().GetSizeState(), 0);

    LayoutBuilder warp;
    warp.AddMorph(MorphTypeWarp).AddBitmap(0, 100, 80).AddBitmap(1, 200, 160);
    int width = 0, height = 0;
    // Only the 100 x 80 side counts, because the other is the warp's canvas. Once DrawPicture[0]
    // is cleared, the 200 x 160 side counts instead and side 0's bounds are ignored.
    warp.layout().GetNaturalSize(&width, &height);
    EXPECT_EQ(width, 100);
    warp.CurrentOptions().DrawPicture[0] = 0;
    warp.CurrentOptions().X1[0] = 7;  // the canvas side's bounds do not count
    warp.layout().GetNaturalSize(&width, &height);
    EXPECT_EQ(width, 200);
}

TEST(Layout, InsertMorphTakesItsTypeFromTheNeighbour) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(10, 20, 30, 40).AddMorph(MorphTypeWarp);
    Layout& layout = builder.layout();
    EXPECT_EQ(layout.InsertMorph(3, 0), 2);
    EXPECT_EQ(layout.InsertMorph(-1, 0), 2);
    // Type -1 after a plain morph gives a linked morph, and the group's one dot reaches it with
    // X[0] at 30.
    ASSERT_EQ(layout.InsertMorph(1, -1), 0);
    EXPECT_EQ(layout.morphs[1]->Type, MorphTypeLinked);
    ASSERT_EQ(layout.morphs[1]->Dots.size(), 1u);  // the group's dots reached it
    EXPECT_FLOAT_EQ(layout.morphs[1]->Dots[0].X[0], 30.0f);
    EXPECT_EQ(layout.morphs[1]->Pictures[0].MeshPoints.size(), 5u);
    // Index 3 now follows the warp, so type -1 gives a warp.
    ASSERT_EQ(layout.InsertMorph(3, -1), 0);
    EXPECT_EQ(layout.morphs[3]->Type, MorphTypeWarp);
    // A composite gets one frame and a key frame at location 5000 with zoom 100.
    ASSERT_EQ(layout.InsertMorph(0, MorphTypeComposite), 0);
    const Morph& composite = *layout.morphs[0];
    EXPECT_EQ(composite.Options.Frames, 1);
    ASSERT_EQ(composite.KeyFrames.size(), 1u);
    EXPECT_EQ(composite.KeyFrames.begin()->first, 5000);
    EXPECT_EQ(composite.KeyFrames.begin()->second.Zoom, 100.0f);
    for (const auto& morph : layout.morphs) EXPECT_EQ(morph->Owner, &layout);
    EXPECT_TRUE(LayoutInvariantsHold(layout));
}

TEST(Layout, ValidateRepairsSettingsAndAdoptsTheNaturalSizeWhenMissing) {
    LayoutBuilder builder(0, 0);
    builder.AddMorph().AddBitmap(0, 400, 400).AddBitmap(1, 400, 400).AddDot(500, 500);
    builder.AddMorph(MorphTypeWarp).AddBitmap(0, 100, 100);
    Layout& layout = builder.layout();
    layout.settings.open_after_render = 5;
    layout.settings.loop = 70000;
    layout.settings.output = ToInt(OutputType::OutputQuickTime);
    layout.control.automatic_render = 3;
    layout.Validate();
    EXPECT_EQ(layout.settings.open_after_render, 1);
    EXPECT_EQ(layout.settings.loop, 0);
    EXPECT_EQ(layout.settings.output, ToInt(OutputType::OutputPrompt));
    EXPECT_EQ(layout.control.automatic_render, 0);
    EXPECT_TRUE(LayoutInvariantsHold(layout));
    // The missing size comes from the 400 x 400 pictures, which are taller than 4:3, so the size
    // is 240 x 240 with bounds ending at 239; the dot at 500 ends just inside the 400-pixel
    // picture.
    EXPECT_EQ(layout.settings.width, 240);
    EXPECT_EQ(layout.settings.height, 240);
    EXPECT_EQ(layout.morphs[0]->Options.X2[1], 239);
    EXPECT_FLOAT_EQ(layout.morphs[0]->Dots[0].X[0], 399.495f);  // clamped into its picture
    const MorphPicture& canvas = layout.morphs[1]->Pictures[1];
    ASSERT_NE(canvas.Bitmap, nullptr);
    EXPECT_EQ(canvas.CanvasStale, 1);
}

TEST(Layout, ResetPictureBoundsKeepsKeyFrameDotsInPlace) {
    LayoutBuilder builder(320, 240);
    builder.AddMorph().AddDot(10, 10).AddKeyFrame(5000).AddKeyDot(99.5f, 49.5f);
    Layout& layout = builder.layout();
    layout.settings.width = 640;
    layout.settings.height = 480;
    // Mode 0 does nothing. Mode 1 keeps the 640 x 480 size, sets the bounds to it and returns the
    // last index, 0.
    EXPECT_EQ(layout.ResetPictureBounds(0), 0);
    EXPECT_EQ(layout.ResetPictureBounds(1), 0);
    EXPECT_EQ(layout.morphs[0]->Options.X2[0], 639);
    const KeyFrame& keyFrame = layout.morphs[0]->KeyFrames.at(5000);
    // The output doubled and the key dot moves with it: (99.5 + 0.5) * 2 - 0.5 = 199.5 and (49.5 +
    // 0.5) * 2 - 0.5 = 99.5.
    EXPECT_FLOAT_EQ(keyFrame.KeyDots[0].X, 199.5f);
    EXPECT_FLOAT_EQ(keyFrame.KeyDots[0].Y, 99.5f);
    EXPECT_EQ(keyFrame.ZoomedWidth, 640);
    EXPECT_EQ(keyFrame.MeshPoints.size(), 5u);
    EXPECT_EQ(Engine().ChangedMorphRange.first, 0);
    EXPECT_EQ(Engine().ChangedMorphRange.last, 0);
}

namespace {
std::vector<std::array<int, 3>> g_closedWindows;
void RecordClose(int morph, int side, int key) {
    g_closedWindows.push_back({morph, side, key});
}
}  // namespace

class LayoutRefreshTest : public EngineTest {};

TEST_F(LayoutRefreshTest, RefreshRebuildsFlaggedMeshesAndReportsMovieKeyFrames) {
    g_closedWindows.clear();
    SetClosePictureWindowsCallback(RecordClose);
    LayoutBuilder builder;
    builder.AddMorph().AddDot(400, 10).AddKeyFrame(3000).AddKeyDot(1, 1);
    builder.AddKeyFrame(2000, 1).AddKeyDot(2, 2).AddKeyFrame(7000, 1).AddKeyDot(3, 3);
    Morph& morph = builder.CurrentMorph();
    morph.DotsNeedClamp = 1;
    morph.Pictures[1].MeshStale = 1;
    morph.PictureKeyFrames[1].at(2000).MeshStale = 1;
    morph.PictureKeyFrames[1].at(7000).MeshStale = 1;
    builder.layout().RefreshChangedMorphs();
    // The dot at 400 is clamped just inside the 320-wide frame, to 319.495.
    EXPECT_FLOAT_EQ(morph.Dots[0].X[0], 319.495f);
    EXPECT_EQ(morph.DotsNeedClamp, 0);
    EXPECT_EQ(morph.Pictures[1].MeshStale, 0);
    EXPECT_EQ(morph.Pictures[1].MeshPoints.size(), 5u);
    EXPECT_TRUE(morph.Pictures[0].MeshPoints.empty());
    EXPECT_EQ(morph.PictureKeyFrames[1].at(7000).MeshPoints.size(), 5u);
    // Both movie key frames were rebuilt, but only the last one, 7000, is reported, and only once.
    EXPECT_EQ(g_closedWindows, (std::vector<std::array<int, 3>>{{0, 1, 7000}}));
    builder.layout().InvalidateAll();
    // InvalidateAll rebuilds what was never flagged before: side 0 and key frame 3000.
    EXPECT_EQ(morph.Pictures[0].MeshPoints.size(), 5u);
    EXPECT_EQ(morph.KeyFrames.at(3000).MeshPoints.size(), 5u);
}
