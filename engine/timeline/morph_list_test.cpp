/*
 * Tests the three morph-list edits against layouts built in code and opened as a file would be,
 * with pictures written to a temporary folder. Each test checks the edit's result code, the
 * changed morphs, the undo step it records and, mostly through ExpectRoundTrip, that undo and redo
 * restore the layouts before and after exactly. Failing calls must leave the layout and the undo
 * list untouched. Other tests cover how a morph that leaves a linked group takes its start
 * picture, dots and options from the group, how warp and morph sides swap pictures, and how
 * editing focus follows inserted and deleted morphs.
 */
#include "engine/timeline/morph_list.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/editing/dot_editing.h"
#include "engine/editing/editing_state.h"
#include "engine/model/layout.h"
#include "engine/pictures/picture_set.h"
#include "engine/timeline/key_frames.h"
#include "engine/timeline/timeline_table.h"
#include "engine/undo/undo_manager.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"
#include "tests/support/picture_files.h"
#include "tests/support/recording_callbacks.h"

namespace fs = std::filesystem;

namespace {

// Fixture on top of EngineTest. It gives each test a fresh picture folder and helpers to open a
// built layout and read its morphs and undo list.
class MorphListTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The folder name joins the process id and the test name, so parallel runs and tests
        // within one run never share a folder.
        m_folder = fs::path(::testing::TempDir()) /
                   ("morph_list_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        // The layout is dropped before its picture files are deleted, and before the base fixture
        // tears down the engine.
        Engine().CurrentLayout.reset();
        fs::remove_all(m_folder);
        EngineTest::TearDown();
    }
    // Pictures of the output size, so that loading them moves no dots.
    std::string Picture(const char* name) {
        // A blank 24-bit bitmap at 320 x 240, saved as PNG. A failed save fails the test but still
        // returns the path.
        BitmapHandle bitmap(FreeImage_Allocate(320, 240, 24));
        const std::string path = (m_folder / name).string();
        EXPECT_TRUE(FreeImage_Save(FIF_PNG, bitmap.get(), path.c_str(), 0));
        return path;
    }
    // Opens the layout with its pictures loaded, as opening a file does.
    void Open(LayoutBuilder& builder) {
        // The order matters: pictures are loaded into the built layout, then the timeline table is
        // rebuilt from it.
        Engine().CurrentLayout = builder.Build();
        ReloadAllPictures();
        GetTimelineTable().Rebuild();
    }
    // Indexes the layout's morph list directly, with no range check; callers pass indexes the test
    // knows exist.
    Morph& At(int i) { return *CurrentLayout()->morphs[i]; }
    // Reads the newest undo entry, so it needs at least one undo step on the list.
    int LastUndoType() { return UndoManager().undoList.back()->type; }

    // Undo and redo twice each, comparing with the layouts before and after the edit.
    void ExpectRoundTrip(const Layout& before) {
        // A copy of the edited layout, taken before any undo, for the redo comparisons.
        const Layout after(*CurrentLayout());
        EXPECT_TRUE(LayoutInvariantsHold(after));
        // Two rounds check that a redo leaves an undo step that still works, not just the first
        // undo.
        for (int round = 0; round < 2; ++round) {
            PerformUndo(0);
            EXPECT_TRUE(LayoutsDeepEqual(before, *CurrentLayout()));
            EXPECT_TRUE(LayoutInvariantsHold(*CurrentLayout()));
            PerformRedo(0);
            EXPECT_TRUE(LayoutsDeepEqual(after, *CurrentLayout()));
            EXPECT_TRUE(LayoutInvariantsHold(*CurrentLayout()));
        }
    }

    fs::path m_folder;
};

TEST_F(MorphListTest, InsertChecksAndSteps) {
    // Runs before any layout is open and expects code 4.
    EXPECT_EQ(4, InsertMorph(0, 0));
    LayoutBuilder builder;
    builder.AddMorph().AddDot(5, 5).AddMorph(MorphTypeWarp).AddMorph(MorphTypeComposite);
    Open(builder);
    // Snapshot used to prove that none of the failing calls below changes anything.
    const Layout before(*CurrentLayout());
    const struct {
        int index, type, result;
    } failures[] = {{0, 1, 7},  {2, 1, 7}, {3, 1, 7},  {5, 1, 2},
                    {-1, 1, 2}, {1, 4, 7}, {1, -2, 7}, {5, 0, 2}};
    for (const auto& f : failures) EXPECT_EQ(f.result, InsertMorph(f.index, f.type));
    EXPECT_TRUE(LayoutsDeepEqual(before, *CurrentLayout()));
    // Failing inserts record no undo step.
    EXPECT_EQ(0, GetUndoCount());

    RecordingCallbacks host;
    // The new linked morph gets one dot, the count morph 0's group already has.
    ASSERT_EQ(0, InsertMorph(1, MorphTypeLinked));
    EXPECT_EQ(MorphTypeLinked, At(1).Type);
    EXPECT_EQ(1u, At(1).Dots.size());
    EXPECT_EQ(UndoAddMorph, LastUndoType());
    // The exact host notifications in order, as recorded by the RecordingCallbacks object created
    // just above.
    EXPECT_EQ((std::vector<std::string>{"RefreshViews(2,0,0,0)", "RenumberPictureWindows(1,3,1)",
                                        "UpdatePictureTitles(-1,0,0)", "RefreshViews(3,0,0,0)"}),
              host.calls);
    ExpectRoundTrip(before);

    // After the insert the list holds four morphs, so index 4 appends. Inserting at the count is
    // valid, while 5 on three morphs was not.
    ASSERT_EQ(0, InsertMorph(4, MorphTypeWarp));
    EXPECT_EQ(UndoAddWarp, LastUndoType());
    ASSERT_EQ(0, InsertMorph(0, MorphTypeComposite));
    EXPECT_EQ(UndoAddComposite, LastUndoType());
    // A new composite has a single frame.
    EXPECT_EQ(1, At(0).Options.Frames);
    // One undo step for each of the three successful inserts.
    EXPECT_EQ(3, GetUndoCount());
}

TEST_F(MorphListTest, DeletingAGroupHeadStartsTheNextMorphAtItsEnd) {
    const std::string dawn = Picture("dawn.png");
    const std::string noon = Picture("noon.png");
    LayoutBuilder builder;
    // Morph 0 heads a group of three linked morphs. Each linked morph's start positions equal its
    // predecessor's end positions: (100,110), then (200,210).
    builder.AddMorph().AddDot(10, 10, 100, 110).AddLine(0, 0);
    builder.CurrentMorph().Pictures[0].PicturePath = dawn;
    builder.CurrentMorph().Pictures[1].PicturePath = noon;
    // Options set on the head, so the test can see which of them the next morph inherits.
    builder.CurrentOptions().DotColor = 0x123456;
    builder.CurrentOptions().DotBorder[1] = 4;
    builder.AddMorph(MorphTypeLinked).AddDot(100, 110, 200, 210);
    builder.AddMorph(MorphTypeLinked).AddDot(200, 210, 300, 220);
    Open(builder);
    // The line is removed after opening and before the snapshot, so the round trip compares
    // layouts without it.
    At(0).Lines.clear();
    const Layout before(*CurrentLayout());
    RecordingCallbacks host;
    ASSERT_EQ(0, DeleteMorph(0));
    EXPECT_EQ(2, CurrentLayout()->MorphCount());
    const Morph& next = At(0);
    EXPECT_EQ(MorphTypeMorph, next.Type);
    // The new head starts on the deleted head's end picture, with its bitmap loaded.
    EXPECT_EQ(noon, next.Pictures[0].PicturePath);
    EXPECT_NE(nullptr, next.Pictures[0].Bitmap);
    // The head's end-side border, DotBorder[1] = 4, becomes the next morph's start-side border.
    EXPECT_EQ(4, next.Options.DotBorder[0]);
    EXPECT_EQ(0x123456, next.Options.DotColor);
    // The dot starts where the deleted head's dot ended, (100, 110).
    EXPECT_FLOAT_EQ(100.0f, next.Dots[0].X[0]);
    EXPECT_FLOAT_EQ(110.0f, next.Dots[0].Y[0]);
    // The third morph stays linked, now to the new head at index 0.
    EXPECT_EQ(MorphTypeLinked, At(1).Type);
    EXPECT_EQ(1, GetUndoCount());
    EXPECT_EQ(UndoDeleteMorph, LastUndoType());
    // Only the two refreshes whose first argument is 1 are checked.
    EXPECT_EQ((std::vector<std::string>{"RefreshViews(1,1,-1,-1)", "RefreshViews(1,2,-1,-1)"}),
              host.CallsStartingWith("RefreshViews(1"));
    EXPECT_EQ(std::vector<std::string>{"ClosePictureWindows(0,-1,-1)"},
              host.CallsStartingWith("ClosePictureWindows"));
    ExpectRoundTrip(before);
}

// A linked morph that starts on a photo that is missing (a disk not plugged in) leaves its
// group, by unlinking or by the deletion of its head: it starts on that photo's kept place,
// and its dots there, far outside the 320 x 240 the place is shown in, stay where they are.
TEST_F(MorphListTest, AMorphLeavingItsGroupKeepsTheStartPhotoThatIsNotLoadedAndItsDots) {
    const std::string dawn = Picture("dawn.png");
    // This path is never written, so morph 0's end picture cannot load and counts as an unknown
    // frame.
    const std::string gone = (m_folder / "gone.jpg").string();
    const struct {
        const char* name;
        std::function<int()> edit;
        int morph;
    } edits[] = {
        {"unlink", [] { return SetMorphType(1, MorphTypeMorph); }, 1},
        {"delete the head", [] { return DeleteMorph(0); }, 0},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        LayoutBuilder builder;
        // End positions such as (3100, 2100) lie far outside the 320 x 240 shown, which would move
        // them if the missing picture were treated as one of that size.
        builder.AddMorph().AddDot(10, 10, 700, 500).AddDot(20, 20, 3100, 2100);
        builder.CurrentMorph().Pictures[0].PicturePath = dawn;
        builder.CurrentMorph().Pictures[1].PicturePath = gone;
        builder.AddMorph(MorphTypeLinked).AddDot(700, 500, 30, 30).AddDot(3100, 2100, 40, 40);
        // Morph 1's end picture loads, so only its start side depends on the missing photo.
        builder.CurrentMorph().Pictures[1].PicturePath = dawn;
        Open(builder);
        ASSERT_TRUE(At(0).HasUnknownFrame(1));
        const Layout before(*CurrentLayout());
        ASSERT_EQ(0, e.edit());
        const Morph& plain = At(e.morph);
        EXPECT_EQ(MorphTypeMorph, plain.Type);
        EXPECT_EQ(gone, plain.Pictures[0].PicturePath);
        EXPECT_TRUE(plain.HasUnknownFrame(0));
        // Exact comparisons: the positions must come through unscaled.
        EXPECT_EQ(700.0f, plain.Dots[0].X[0]);
        EXPECT_EQ(500.0f, plain.Dots[0].Y[0]);
        EXPECT_EQ(3100.0f, plain.Dots[1].X[0]);
        EXPECT_EQ(2100.0f, plain.Dots[1].Y[0]);
        ExpectRoundTrip(before);
    }
}

TEST_F(MorphListTest, DeletingAPlainHeadAfterAnotherGroupDoesNotJoinIt) {
    LayoutBuilder builder;
    // Morph 0 stands alone with three dots. Morph 1 heads a two-morph group with one dot each.
    builder.AddMorph().AddDot(1, 1).AddDot(2, 2).AddDot(3, 3);  // its own group of three dots
    builder.AddMorph().AddDot(5, 5).AddMorph(MorphTypeLinked).AddDot(6, 6);
    Open(builder);
    const Layout before(*CurrentLayout());
    // Deleting morph 1 moves its linked follower to index 1. That follower must become a plain
    // morph with its own one dot, not a link to morph 0's three-dot group.
    ASSERT_EQ(0, DeleteMorph(1));
    EXPECT_EQ(MorphTypeMorph, At(1).Type);
    EXPECT_EQ(1u, At(1).Dots.size());
    ExpectRoundTrip(before);

    // A linked morph in the middle of a group goes alone; the next continues the group.
    LayoutBuilder chain;
    chain.AddMorph()
        .AddDot(1, 1)
        .AddMorph(MorphTypeLinked)
        .AddDot(2, 2)
        .AddMorph(MorphTypeLinked)
        .AddDot(3, 3);
    Open(chain);
    // Clears the undo list so that LastUndoType reads the delete's own step.
    ClearUndo();
    ASSERT_EQ(0, DeleteMorph(1));
    // The old morph 2, now at index 1, stays linked and links to morph 0 directly.
    EXPECT_EQ(MorphTypeLinked, At(1).Type);
    EXPECT_EQ(UndoDeleteMorph, LastUndoType());
}

TEST_F(MorphListTest, TypeChangesAreOneStepEach) {
    const std::string dawn = Picture("dawn.png");
    const std::string noon = Picture("noon.png");
    const std::string dusk = Picture("dusk.png");
    LayoutBuilder builder;
    builder.AddMorph().AddDot(10, 10, 20, 20).AddDot(30, 30, 40, 40).AddLine(0, 1);
    builder.CurrentMorph().Pictures[0].PicturePath = dawn;
    builder.CurrentMorph().Pictures[1].PicturePath = noon;
    builder.AddMorph(MorphTypeLinked).AddDot(20, 20, 50, 50).AddDot(40, 40, 60, 60);
    builder.CurrentMorph().Pictures[1].PicturePath = dusk;
    // Morph 2 is a separate one-dot morph with a key frame at 2500, used below to join a group of
    // a different dot count.
    builder.AddMorph().AddDot(70, 70).AddKeyFrame(2500).AddKeyDot(71, 71);
    builder.CurrentMorph().Pictures[0].PicturePath = dusk;
    builder.CurrentMorph().Pictures[1].PicturePath = dawn;
    Open(builder);

    // Morph 0 has no morph before it and is refused with 7. Type 4 is refused with 7, and index 3
    // is past the three morphs, giving 2.
    EXPECT_EQ(7, SetMorphType(0, MorphTypeLinked));
    EXPECT_EQ(7, SetMorphType(1, 4));
    EXPECT_EQ(2, SetMorphType(3, 0));
    // Setting morph 1 to the type it already has returns 0 and records no undo step.
    EXPECT_EQ(0, SetMorphType(1, MorphTypeLinked));
    EXPECT_EQ(0, GetUndoCount());

    struct Step {
        int morph, type, undoType;
    };
    // The steps run in order on the same layout, each starting from the previous step's result.
    // The third row changes morph 0, which unlinks morph 1 too, and the fourth row turns it back
    // into a plain morph.
    const Step steps[] = {
        {1, MorphTypeMorph, UndoUnlinkMorph},  // unlink
        {1, MorphTypeLinked, UndoLinkMorph},   // link again
        {0, MorphTypeWarp, UndoMorphType},     // unlinks the morph after it as well
        {0, MorphTypeMorph, UndoMorphType},
        {2, MorphTypeLinked, UndoLinkMorph},  // joins a group of a different size
        {2, MorphTypeComposite, UndoMorphType},
        {2, MorphTypeMorph, UndoMorphType},
    };
    for (const Step& s : steps) {
        // Cleared each time so that the count proves each change is exactly one step.
        ClearUndo();
        const Layout before(*CurrentLayout());
        ASSERT_EQ(0, SetMorphType(s.morph, s.type)) << s.morph << " -> " << s.type;
        EXPECT_EQ(s.type, At(s.morph).Type);
        EXPECT_EQ(1, GetUndoCount());
        EXPECT_EQ(s.undoType, LastUndoType());
        ExpectRoundTrip(before);
    }
}

TEST_F(MorphListTest, TypeChangeDetails) {
    const std::string dawn = Picture("dawn.png");
    const std::string noon = Picture("noon.png");
    LayoutBuilder builder;
    builder.AddMorph().AddDot(10, 10, 20, 20);
    builder.CurrentMorph().Pictures[0].PicturePath = dawn;
    builder.CurrentMorph().Pictures[1].PicturePath = noon;
    builder.AddMorph(MorphTypeLinked).AddDot(20, 20, 50, 50);
    builder.AddMorph(MorphTypeWarp).AddKeyFrame(3000).AddKeyFrame(6000);
    builder.CurrentMorph().Pictures[0].PicturePath = dawn;
    builder.CurrentMorph().Pictures[1].PicturePath = dawn;
    Open(builder);
    // Unlinking: the start picture is the previous morph's end picture.
    ASSERT_EQ(0, SetMorphType(1, MorphTypeMorph));
    EXPECT_EQ(noon, At(1).Pictures[0].PicturePath);
    // The unlinked morph starts at morph 0's end position 20.
    EXPECT_FLOAT_EQ(20.0f, At(1).Dots[0].X[0]);

    // A warp that becomes a composite: one key frame at its amount, one frame.
    ASSERT_EQ(0, SetMorphType(2, MorphTypeComposite));
    ASSERT_EQ(1u, At(2).KeyFrames.size());
    // The composite's single key frame lands at 5000 even though the warp had frames at 3000 and
    // 6000.
    EXPECT_EQ(5000, At(2).KeyFrames.begin()->first);
    EXPECT_EQ(1, At(2).Options.Frames);
    EXPECT_EQ(dawn, At(2).Pictures[1].PicturePath);
    // The undo must bring back both original key frames.
    PerformUndo(0);
    EXPECT_EQ(MorphTypeWarp, At(2).Type);
    EXPECT_EQ(2u, At(2).KeyFrames.size());

    // A warp that becomes linked keeps its picture as its end picture.
    ASSERT_EQ(0, SetMorphType(2, MorphTypeLinked));
    // A linked morph takes its start from its predecessor, so its own start path is emptied, while
    // the end picture stays loaded.
    EXPECT_TRUE(At(2).Pictures[0].PicturePath.empty());
    EXPECT_EQ(dawn, At(2).Pictures[1].PicturePath);
    EXPECT_NE(nullptr, At(2).Pictures[1].Bitmap);
    EXPECT_TRUE(LayoutInvariantsHold(*CurrentLayout()));
}

// Whether every pixel of a 32-bit picture has the colour the pattern gives its 24-bit file:
// byte i of row y is i x 7 + y x 13 + seed (blue, green, red).
bool ShowsPattern(const FIBITMAP* picture, int width, int height, int seed) {
    // FreeImage's getters take a non-const pointer, but nothing here writes to the bitmap.
    FIBITMAP* bitmap = const_cast<FIBITMAP*>(picture);
    // A missing bitmap or one of the wrong depth or size counts as not showing the pattern.
    if (bitmap == nullptr || FreeImage_GetBPP(bitmap) != 32 ||
        static_cast<int>(FreeImage_GetWidth(bitmap)) != width ||
        static_cast<int>(FreeImage_GetHeight(bitmap)) != height)
        return false;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            RGBQUAD colour{};
            FreeImage_GetPixelColor(bitmap, x, y, &colour);
            const int base = x * 3 * 7 + y * 13 + seed;
            if (colour.rgbBlue != static_cast<BYTE>(base) ||
                colour.rgbGreen != static_cast<BYTE>(base + 7) ||
                colour.rgbRed != static_cast<BYTE>(base + 14))
                return false;
        }
    }
    return true;
}

TEST_F(MorphListTest, AWarpDrawingPicture2BecomesAMorphShowingItsPictureOnBothSides) {
    const int seed = 5;
    BitmapHandle file(FreeImage_Allocate(320, 240, 24));
    for (int y = 0; y < 240; ++y) {
        BYTE* line = FreeImage_GetScanLine(file.get(), y);
        // Fills each 24-bit row byte by byte with the formula ShowsPattern checks.
        for (int i = 0; i < 320 * 3; ++i) line[i] = static_cast<BYTE>(i * 7 + y * 13 + seed);
    }
    const std::string path = (m_folder / "pattern.png").string();
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, file.get(), path.c_str(), 0));
    LayoutBuilder builder;
    builder.AddMorph(MorphTypeWarp).AddDot(30, 40, 50, 60);
    builder.CurrentMorph().Pictures[0].PicturePath = path;
    builder.CurrentMorph().Pictures[1].PicturePath = path;
    // Picture 1 (index 0) is hidden, which makes side 0 the warp's drawing target.
    builder.CurrentOptions().DrawPicture[0] = 0;
    Open(builder);
    // Picture 1 was the warp's canvas: a blank frame to draw on.
    ASSERT_EQ(0, At(0).WarpTargetSide());
    ASSERT_TRUE(ShowsPattern(At(0).Pictures[1].Bitmap.get(), 320, 240, seed));
    // Side 0 holds the blank canvas, not the file's pixels.
    EXPECT_FALSE(ShowsPattern(At(0).Pictures[0].Bitmap.get(), 320, 240, seed));

    ASSERT_EQ(0, SetMorphType(0, MorphTypeMorph));
    // Ends the edit before the bitmaps are inspected.
    EndEdit();
    // Each round checks the morph, undoes to the warp, then redoes back to the morph for the next
    // round.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(path, At(0).Pictures[0].PicturePath);
        EXPECT_TRUE(ShowsPattern(At(0).Pictures[0].Bitmap.get(), 320, 240, seed)) << round;
        EXPECT_TRUE(ShowsPattern(At(0).Pictures[1].Bitmap.get(), 320, 240, seed)) << round;
        PerformUndo(0);
        EXPECT_EQ(MorphTypeWarp, At(0).Type);
        EXPECT_TRUE(ShowsPattern(At(0).Pictures[1].Bitmap.get(), 320, 240, seed)) << round;
        PerformRedo(0);
    }
}

TEST_F(MorphListTest, AMorphWithPicture1HiddenBecomesAWarpKeepingEachSide) {
    const int startSeed = 3;
    const int endSeed = 9;
    std::string paths[2];
    for (int side = 0; side < 2; ++side) {
        const int seed = side == 0 ? startSeed : endSeed;
        BitmapHandle file(FreeImage_Allocate(320, 240, 24));
        for (int y = 0; y < 240; ++y) {
            BYTE* line = FreeImage_GetScanLine(file.get(), y);
            // Same pattern as the earlier warp test, with a separate seed for each side so the two
            // files can be told apart.
            for (int i = 0; i < 320 * 3; ++i) line[i] = static_cast<BYTE>(i * 7 + y * 13 + seed);
        }
        paths[side] = (m_folder / (side == 0 ? "start.png" : "end.png")).string();
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, file.get(), paths[side].c_str(), 0));
    }
    LayoutBuilder builder;
    builder.AddMorph().AddDot(30, 40, 150, 160);
    builder.CurrentMorph().Pictures[0].PicturePath = paths[0];
    builder.CurrentMorph().Pictures[1].PicturePath = paths[1];
    builder.CurrentOptions().DrawPicture[0] = 0;
    Open(builder);
    const Layout before(*CurrentLayout());

    ASSERT_EQ(0, SetMorphType(0, MorphTypeWarp));
    EndEdit();
    // The warp draws picture 2 onto a canvas in picture 1's place; neither side's dots move.
    EXPECT_EQ(0, At(0).WarpTargetSide());
    // Picture 2 keeps its path and pixels on side 1, while side 0 becomes the canvas.
    EXPECT_EQ(paths[1], At(0).Pictures[1].PicturePath);
    EXPECT_TRUE(ShowsPattern(At(0).Pictures[1].Bitmap.get(), 320, 240, endSeed));
    EXPECT_FLOAT_EQ(30.0f, At(0).Dots[0].X[0]);
    EXPECT_FLOAT_EQ(40.0f, At(0).Dots[0].Y[0]);
    EXPECT_FLOAT_EQ(150.0f, At(0).Dots[0].X[1]);
    EXPECT_FLOAT_EQ(160.0f, At(0).Dots[0].Y[1]);
    ExpectRoundTrip(before);
    // ExpectRoundTrip ends on a redo, so this undo returns to the original morph, and both
    // pictures must be reloaded from their files.
    PerformUndo(0);
    EXPECT_TRUE(ShowsPattern(At(0).Pictures[0].Bitmap.get(), 320, 240, startSeed));
    EXPECT_TRUE(ShowsPattern(At(0).Pictures[1].Bitmap.get(), 320, 240, endSeed));
}

}  // namespace

namespace {

TEST_F(MorphListTest, InsertingBeforeALinkedMorphUnlinksIt) {
    const std::string noon = Picture("noon.png");
    LayoutBuilder builder;
    // Morph 1 links to morph 0's end positions (11,12) and (21,22) and shares its line.
    builder.AddMorph().AddDot(1, 1, 11, 12).AddDot(2, 2, 21, 22).AddLine(0, 1);
    builder.CurrentMorph().Pictures[1].PicturePath = noon;
    builder.AddMorph(MorphTypeLinked).AddDot(11, 12, 5, 5).AddDot(21, 22, 6, 6);
    Open(builder);
    // Each inserted type is undone at the end of its round, so every round starts from the same
    // two morphs.
    for (int type : {MorphTypeMorph, MorphTypeWarp, MorphTypeComposite}) {
        ClearUndo();
        const Layout before(*CurrentLayout());
        ASSERT_EQ(0, InsertMorph(1, type));
        EXPECT_TRUE(LayoutInvariantsHold(*CurrentLayout())) << type;
        // The insert pushes the linked morph to index 2, where it must stand alone, keeping the
        // old head's end picture, end positions and line.
        const Morph& unlinked = At(2);
        EXPECT_EQ(MorphTypeMorph, unlinked.Type);
        EXPECT_EQ(noon, unlinked.Pictures[0].PicturePath);
        EXPECT_FLOAT_EQ(21.0f, unlinked.Dots[1].X[0]);
        EXPECT_EQ(1u, unlinked.Lines.size());
        EXPECT_EQ(1, GetUndoCount());
        const int expectedUndo = type == MorphTypeWarp        ? UndoAddWarp
                                 : type == MorphTypeComposite ? UndoAddComposite
                                                              : UndoAddMorph;
        EXPECT_EQ(expectedUndo, LastUndoType());
        ExpectRoundTrip(before);
        // ExpectRoundTrip ends on a redo; this undo removes the insert before the next type.
        PerformUndo(0);
    }
}

TEST_F(MorphListTest, AMorphInsertedBeforeALinkedOneLeavesItTheEndPositions) {
    // The previous morph ends on a picture larger than the output: the unlinked morph starts
    // from the same positions, as when the morph before it changes type or is deleted.
    const std::string big = WriteTestPng(m_folder / "big.png", 640, 480);
    LayoutBuilder builder;
    builder.AddMorph().AddDot(1, 1, 600.25f, 450.5f).AddDot(2, 2, 10, 470);
    builder.CurrentMorph().Pictures[1].PicturePath = big;
    builder.AddMorph(MorphTypeLinked).AddDot(600.25f, 450.5f, 5, 5).AddDot(10, 470, 6, 6);
    Open(builder);
    // Three edits, each undone before the next. Each edit unlinks the linked morph and leaves it
    // at a different index.
    const std::vector<std::function<int()>> repairs = {
        [] { return SetMorphType(0, MorphTypeWarp); },
        [] { return InsertMorph(1, MorphTypeMorph); },
        [] { return DeleteMorph(0); },
    };
    for (size_t i = 0; i < repairs.size(); ++i) {
        ASSERT_EQ(0, repairs[i]()) << i;
        // i = 0 (type change) leaves it at 1, i = 1 (insert) moves it to 2, and i = 2 (delete of
        // the head) moves it to 0.
        const Morph& unlinked = At(i == 1 ? 2 : i == 0 ? 1 : 0);
        EXPECT_EQ(MorphTypeMorph, unlinked.Type) << i;
        // Compared exactly, so the fractional positions must survive without rescaling.
        EXPECT_EQ(600.25f, unlinked.Dots[0].X[0]) << i;
        EXPECT_EQ(450.5f, unlinked.Dots[0].Y[0]) << i;
        EXPECT_EQ(470.0f, unlinked.Dots[1].Y[0]) << i;
        EXPECT_TRUE(LayoutInvariantsHold(*CurrentLayout())) << i;
        PerformUndo(0);
    }
}

}  // namespace

TEST_F(MorphListTest, EditingStateFollowsTheMorphsAroundAnInsertOrDelete) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(10, 10).AddDot(20, 20);
    builder.AddMorph().AddDot(30, 30).AddDot(40, 40);
    Open(builder);
    // Focus goes on morph 1, with a dot of it selected.
    ASSERT_EQ(SetFocusPicture(1, 0, -1), Ok);
    ASSERT_EQ(SelectDot(1, 0, -1, 1), Ok);
    ASSERT_EQ(Editing().FocusPicture.morph, 1);

    ASSERT_EQ(InsertMorph(0, MorphTypeMorph), Ok);
    // The insert before it shifts the focus to index 2, and the selection set stays {1}.
    EXPECT_EQ(Editing().FocusPicture.morph, 2);
    EXPECT_EQ(Editing().DotSelection, std::set<int>{1});

    ASSERT_EQ(DeleteMorph(0), Ok);
    EXPECT_EQ(Editing().FocusPicture.morph, 1);
    // Deleting the morph that holds the focus clears the focus, the selection and the active dot.
    ASSERT_EQ(DeleteMorph(1), Ok);
    EXPECT_TRUE(Editing().FocusPicture.IsNone());
    EXPECT_TRUE(Editing().DotSelection.empty());
    EXPECT_EQ(Editing().ActiveDot, -1);
}
