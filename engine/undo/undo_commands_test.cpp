/*
 * Checks that undo commands give back the layout exactly as it was before an edit and as it was
 * after it, that two commands pushed in a row merge only when their rules allow, and that some
 * edge cases behave as expected. Each test puts a fresh layout into the engine's CurrentLayout and
 * records commands with PushUndo or PushUndoStep. Round-trip cases make their edit, call EndEdit,
 * then run undo and redo twice. Each round compares the whole layout with LayoutsDeepEqual and
 * checks LayoutInvariantsHold. RecordingCallbacks captures host calls so tests can check which
 * picture windows are shown, closed or renumbered.
 */
#include "engine/undo/undo_commands.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "engine/pictures/picture_set.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"
#include "tests/support/recording_callbacks.h"

namespace {

// A real picture file of the given size in the test folder, made once.
std::string TestPicture(const std::string& name, int width, int height) {
    // The name sets the file, so calling twice with one name writes the same path again. The PNG
    // is given a 24-bit blank bitmap of the requested size, and only its size matters to the
    // tests.
    const std::string path = ::testing::TempDir() + "undo_commands_" + name;
    BitmapHandle bitmap(FreeImage_Allocate(width, height, 24));
    FreeImage_Save(FIF_PNG, bitmap.get(), path.c_str(), 0);
    return path;
}

// Three linked morphs with lines and key frames, then a composite.
std::unique_ptr<Layout> GroupLayout() {
    // The output size is 320x240, the same size TestPicture uses, so the PicturePath case changes
    // nothing but the picture.
    LayoutBuilder builder(320, 240);
    builder.AddMorph().AddDot(10, 20).AddDot(30, 40).AddDot(50, 60).AddLine(0, 1).AddLine(1, 2);
    // The third key dot's extra arguments give the fade value 70 and fade type 1 that the
    // FadeGraph commands name as their old values.
    builder.AddKeyFrame(2500).AddKeyDot(11, 21).AddKeyDot(31, 41).AddKeyDot(51, 61, 70.0f, 1);
    // Morphs 0, 1 and 2 each have three dots, so AddDotEverywhere over 0..2 keeps their counts
    // equal.
    builder.AddMorph(MorphTypeLinked).AddDot(12, 22).AddDot(32, 42).AddDot(52, 62);
    builder.AddKeyFrame(5000).AddKeyDot(13, 23).AddKeyDot(33, 43).AddKeyDot(53, 63);
    // The trailing 1 places this key frame on picture side 1, where the tests reach it as
    // PictureKeyFrames[1][4000].
    builder.AddKeyFrame(4000, 1).AddKeyDot(14, 24).AddKeyDot(34, 44).AddKeyDot(54, 64);
    builder.AddMorph(MorphTypeLinked).AddDot(15, 25).AddDot(35, 45).AddDot(55, 65);
    // The composite's only key frame is at 5000, which CompositeAmountMovesItsKeyFrame moves to
    // 7000.
    builder.AddMorph(MorphTypeComposite).AddKeyFrame(5000);
    return builder.Build();
}

// A edits B's link; C follows B in its group and gains dots when B joins A.
std::unique_ptr<Layout> LinkLayout() {
    LayoutBuilder builder(320, 240);
    // Morph 0 has four dots and morphs 1 and 2 have three. After morph 1 joins morph 0, morph 2
    // must grow to four dots.
    builder.AddMorph().AddDot(1, 1).AddDot(2, 2).AddDot(3, 3).AddDot(4, 4).AddLine(0, 3);
    // CurrentOptions writes to the morph added last, so here DrawDots is 0 for morph 0 and 1 for
    // morph 1.
    builder.CurrentOptions().DrawDots = 0;
    builder.AddMorph().AddDot(5, 5).AddDot(6, 6).AddDot(7, 7);
    builder.CurrentOptions().DrawDots = 1;
    builder.AddMorph(MorphTypeLinked).AddDot(8, 8).AddDot(9, 9).AddDot(10, 10);
    builder.AddKeyFrame(3000).AddKeyDot(8, 8).AddKeyDot(9, 9).AddKeyDot(10, 10);
    return builder.Build();
}

// Shorthand for the morph at an index; the index is not range-checked.
Morph& M(Layout& layout, int index) {
    return *layout.morphs[index];
}

void AddDotEverywhere(Layout& layout, int first, int last, int at) {
    for (Line& line : M(layout, first).Lines) {
        if (line.Dot1 >= at) ++line.Dot1;
        if (line.Dot2 >= at) ++line.Dot2;
    }
    for (int i = first; i <= last; ++i) {
        Morph& morph = M(layout, i);
        Dot dot;
        // Each morph gets a different X, 100 + its index, so morph 2's new dot sits at 102 on both
        // sides.
        dot.X[0] = dot.X[1] = 100.0f + i;
        dot.Y[0] = dot.Y[1] = 90.0f;
        morph.Dots.insert(morph.Dots.begin() + at, dot);
        // These three sides cover the morph's own key frames and the key frames of both pictures.
        for (int side : {MorphSide, 0, 1})
            for (auto& [location, keyFrame] : morph.KeyFramesOf(side))
                keyFrame.KeyDots.insert(keyFrame.KeyDots.begin() + at, KeyDot{});
    }
}

// Removes dot `at` and the key dot at that index from each morph in the range. Lines are not
// touched, so the caller must first remove any line that uses the dot, as DeleteDotWithItsLines
// does.
void RemoveDotEverywhere(Layout& layout, int first, int last, int at) {
    for (int i = first; i <= last; ++i) {
        Morph& morph = M(layout, i);
        morph.Dots.erase(morph.Dots.begin() + at);
        for (int side : {MorphSide, 0, 1})
            for (auto& [location, keyFrame] : morph.KeyFramesOf(side))
                keyFrame.KeyDots.erase(keyFrame.KeyDots.begin() + at);
    }
}

// Copies one side's bounds into the per-side X1, Y1, X2 and Y2 arrays of the options.
void SetBounds(MorphOptions& options, int side, PictureBounds bounds) {
    options.X1[side] = bounds.x1;
    options.Y1[side] = bounds.y1;
    options.X2[side] = bounds.x2;
    options.Y2[side] = bounds.y2;
}

// The test is named after `name`, `build` makes its starting layout, and `edit` runs against that
// layout.
struct RoundTripCase {
    const char* name;
    std::function<std::unique_ptr<Layout>()> build;
    // Records and makes one user action, the way the editing operation does.
    std::function<void(Layout&)> edit;
};

// Each edit pushes commands and changes the layout itself. Undo must therefore land on the built
// layout, and redo on the layout the edit left behind.
const RoundTripCase kRoundTrips[] = {
    {"OutputSetting", GroupLayout,
     [](Layout& l) {
         // BeginUndoGroup makes the commands that follow into one step, so a single PerformUndo
         // must restore both quality and file.
         BeginUndoGroup(UndoTimelineOption);
         // The old value 75 must match the built layout's quality, or undo would not give back the
         // "before" layout.
         PushUndo(std::make_unique<TimelineOptionCommand>(ToInt(OutputSettingId::SettingQuality),
                                                          75, 90));
         l.settings.quality = 90;
         PushUndo(std::make_unique<TimelineTextOptionCommand>(
             ToInt(OutputTextSettingId::SettingFile), "", "out.avi"));
         l.settings.file = "out.avi";
     }},
    {"FrameRateKeepsMoviesOnTheirFrame",
     [] {
         auto l = GroupLayout();
         M(*l, 0).Pictures[0].IsMovie = 1;
         M(*l, 0).Pictures[0].MovieTime = 2.0;
         return l;
     },
     [](Layout& l) {
         // The fps values are float bit patterns packed into the int command via FloatBits.
         PushUndo(std::make_unique<TimelineOptionCommand>(ToInt(OutputSettingId::SettingFps),
                                                          FloatBits(15.0f), FloatBits(30.0f)));
         // Frame positions are kept. For example, 2.0 s at 15 fps is frame 30, and at 30 fps frame
         // 30 is 1.0 s. Undo and redo of the fps command must therefore rescale MovieTime as well.
         M(l, 0).Pictures[0].MovieTime = 1.0;
         l.settings.fps = 30.0f;
     }},
    {"OutputSize", GroupLayout,
     [](Layout& l) {
         // The size state is read before the size changes, and bounds on side 1 are reset only
         // when it is non-zero. Undo and redo must reproduce whichever branch was taken.
         const int state = l.GetSizeState();
         PushUndoStep(std::make_unique<TimelineSizeCommand>(320, 240, 640, 480));
         l.settings.width = 640;
         l.settings.height = 480;
         if (state != 0) l.ResetPictureBounds(1);
     }},
    {"InsertMorph", GroupLayout,
     [](Layout& l) {
         // Index 4 falls after the composite, so the warp is appended, and InsertMorph returns 0
         // on success.
         ASSERT_EQ(l.InsertMorph(4, MorphTypeWarp), 0);
         PushUndoStep(std::make_unique<AddMorphCommand>(4, M(l, 4)));
         // Changes the kind of the entry just pushed to UndoAddWarp.
         RetagLastUndo(UndoAddWarp);
     }},
    {"DeleteMorph", GroupLayout,
     [](Layout& l) {
         BeginUndoGroup(UndoDeleteComposite);
         // The command is built from the composite before the erase, while M(l, 3) still refers to
         // it.
         PushUndo(std::make_unique<DeleteMorphCommand>(3, M(l, 3)));
         l.morphs.erase(l.morphs.begin() + 3);
     }},
    {"MorphType", GroupLayout,
     [](Layout& l) {
         // A full copy of the morph before the change is taken, so the command is given both
         // states: before and the edited morph.
         const Morph before(M(l, 3));
         M(l, 3).Type = MorphTypeWarp;
         M(l, 3).Options.DrawTriangles = 1;
         PushUndo(std::make_unique<MorphTypeCommand>(3, MorphTypeComposite, MorphTypeWarp, &before,
                                                     &M(l, 3)));
     }},
    {"LinkKeepsTheWholeFormerGroups", LinkLayout,
     [](Layout& l) {
         // Unlike most cases, the command makes the change itself through Redo before it is
         // pushed.
         auto command = std::make_unique<LinkMorphCommand>(1);
         command->Redo();
         BeginUndoGroup(UndoLinkMorph);
         PushUndo(std::move(command));
         // Morph 2 follows morph 1 into the group and grows from three dots to four, to match
         // morph 0.
         ASSERT_EQ(M(l, 2).Dots.size(), 4u);  // the morph after gained a dot
         ASSERT_EQ(M(l, 0).Options.DrawDots, 1);
     }},
    {"FrameCountMovesTheMovieTime",
     [] {
         auto l = GroupLayout();
         M(*l, 0).Pictures[1].IsMovie = 1;
         M(*l, 0).Pictures[1].MovieTime = 2.0;
         return l;
     },
     [](Layout& l) {
         // Doubling the frame count from 15 to 30 doubles picture 1's movie time from 2.0 to 4.0,
         // and the command must undo and redo that shift.
         PushUndo(std::make_unique<MorphOptionCommand>(0, ToInt(MorphOptionId::OptFrames), 15, 30));
         M(l, 0).Options.Frames = 30;
         M(l, 0).Pictures[1].MovieTime = 4.0;
     }},
    {"MovieStartMovesTheMovieTime",
     [] {
         auto l = GroupLayout();
         M(*l, 0).Pictures[0].IsMovie = 1;
         M(*l, 0).Pictures[0].MovieTime = 2.0;
         return l;
     },
     [](Layout& l) {
         // ForFloat builds the command from float values. Moving the start from 0.0 to 1.5 shifts
         // picture 0's MovieTime by the same amount, from 2.0 to 3.5.
         BeginUndoGroup(UndoPictureInMovie);
         PushUndo(
             MorphOptionCommand::ForFloat(0, ToInt(MorphOptionId::OptMovieStartTime1), 0.0f, 1.5f));
         M(l, 0).Options.MovieStartTime[0] = 1.5f;
         M(l, 0).Pictures[0].MovieTime = 3.5;
     }},
    {"CompositeAmountMovesItsKeyFrame", GroupLayout,
     [](Layout& l) {
         PushUndo(MorphOptionCommand::ForFloat(3, ToInt(MorphOptionId::OptCompositeAmount), 50.0f,
                                               70.0f));
         Morph& composite = M(l, 3);
         // The map node is extracted so it can be re-keyed in place. The key and the frame's
         // Location are both set to 7000, so the two stay equal.
         auto node = composite.KeyFrames.extract(5000);
         node.key() = 7000;
         node.mapped().Location = 7000;
         composite.KeyFrames.insert(std::move(node));
         composite.Options.CompositeAmount = 70.0f;
     }},
    {"DrawingOption", GroupLayout,
     [](Layout& l) {
         // The two DotColor commands share a morph and an option, so they merge under the
         // MorphOptionSame rule into 0 to 0x00FF00. Only the final color is written to the layout.
         BeginUndoGroup(UndoMorphOption);
         PushUndo(std::make_unique<MorphOptionCommand>(0, ToInt(MorphOptionId::OptDotColor), 0,
                                                       0xFF0000));
         PushUndo(std::make_unique<MorphOptionCommand>(0, ToInt(MorphOptionId::OptDotColor),
                                                       0xFF0000, 0x00FF00));
         M(l, 0).Options.DotColor = 0x00FF00;
         PushUndo(
             std::make_unique<MorphOptionCommand>(1, ToInt(MorphOptionId::OptHoldFrames2), 0, 4));
         M(l, 1).Options.HoldFrames[1] = 4;
     }},
    {"DotBorder", GroupLayout,
     [](Layout& l) {
         PushUndo(
             std::make_unique<MorphOptionCommand>(0, ToInt(MorphOptionId::OptDotBorder1), 0, 6));
         // Key frame positions are saved before the border changes and restored after the zoom is
         // applied again. The command must redo that same sequence.
         const KeyFrameSizeSnapshot snapshot = l.SaveKeyFramePositions();
         M(l, 0).Options.DotBorder[0] = 6;
         M(l, 0).ApplyPictureZoom(0, NoLocation, M(l, 0).Pictures[0].Zoom);
         l.RestoreKeyFramePositions(snapshot);
     }},
    {"PictureBounds", GroupLayout,
     [](Layout& l) {
         BeginUndoGroup(UndoPictureLayout);
         // The two pushes chain old to {5,5,100,90} to {10,10,200,200} on the same side, so they
         // merge. Only the final bounds are applied, with the same snapshot around the change.
         const PictureBounds old = GetPictureBounds(M(l, 0).Options, 1);
         PushUndo(std::make_unique<PictureLayoutCommand>(0, 1, old, PictureBounds{5, 5, 100, 90}));
         PushUndo(std::make_unique<PictureLayoutCommand>(0, 1, PictureBounds{5, 5, 100, 90},
                                                         PictureBounds{10, 10, 200, 200}));
         const KeyFrameSizeSnapshot snapshot = l.SaveKeyFramePositions();
         SetBounds(M(l, 0).Options, 1, PictureBounds{10, 10, 200, 200});
         l.RestoreKeyFramePositions(snapshot);
     }},
    {"PicturePath", GroupLayout,
     [](Layout& l) {
         // A picture of the output size, so that the load changes only the picture.
         (void)l;
         // LoadPicture both changes the layout and records its own undo, so this edit pushes no
         // command.
         LoadPicture(0, 1, TestPicture("b.png", 320, 240).c_str(), nullptr);
     }},
    {"CreateKeyFrame", GroupLayout,
     [](Layout& l) {
         // The returned frame is the new one at 75.0 on MorphSide, and the command is built from
         // it.
         KeyFrame& created = M(l, 0).GetOrCreateKeyFrame(75.0f, MorphSide);
         PushUndoStep(std::make_unique<CreateKeyFrameCommand>(0, MorphSide, created));
     }},
    {"DeleteMovieKeyFrame", GroupLayout,
     [](Layout& l) {
         // The command is built from the key frame while it still exists, and the frame is erased
         // only after the push.
         PushUndoStep(
             std::make_unique<DeleteKeyFrameCommand>(1, 1, M(l, 1).PictureKeyFrames[1][4000]));
         M(l, 1).PictureKeyFrames[1].erase(4000);
     }},
    {"AddDotInALinkGroup", GroupLayout,
     [](Layout& l) {
         // The dots are inserted across the whole link group before AddDotsCommand is pushed.
         AddDotEverywhere(l, 0, 2, 1);
         BeginUndoGroup(UndoDotsAdd);
         PushUndo(std::make_unique<AddDotsCommand>(1, 1));
     }},
    {"DeleteDotWithItsLines", GroupLayout,
     [](Layout& l) {
         BeginUndoGroup(UndoDotsDelete);
         // Lines 0-1 and 1-2 both use dot 1.
         for (int line = 0; line < 2; ++line) {
             // Each pass deletes line index 0, because erasing the first line moves the second
             // into its place.
             PushUndo(std::make_unique<DeleteLineCommand>(0, 0));
             M(l, 0).Lines.erase(M(l, 0).Lines.begin());
         }
         PushUndo(std::make_unique<DeleteDotsCommand>(2, 1));
         // Dot 1 is removed from all three linked morphs only after both of its lines have gone.
         RemoveDotEverywhere(l, 0, 2, 1);
     }},
    {"MoveDots", GroupLayout,
     [](Layout& l) {
         BeginUndoGroup(UndoDotsMove);
         // The old coordinates must match the layout. Dot 2 of morph 0 was built at (50, 60), and
         // the third push starts from (51, 61), where the first push left it.
         PushUndo(
             std::make_unique<MoveDotCommand>(0, 1, NoLocation, 2, 50.0f, 60.0f, 51.0f, 61.0f));
         // This move targets picture side 1's key frame at 4000, whose key dot 0 was built at (14,
         // 24).
         PushUndo(std::make_unique<MoveDotCommand>(1, 1, 4000, 0, 14.0f, 24.0f, 15.0f, 25.0f));
         PushUndo(
             std::make_unique<MoveDotCommand>(0, 1, NoLocation, 2, 51.0f, 61.0f, 52.5f, 63.0f));
         M(l, 0).Dots[2].X[1] = 52.5f;
         M(l, 0).Dots[2].Y[1] = 63.0f;
         M(l, 1).PictureKeyFrames[1][4000].KeyDots[0].X = 15.0f;
         M(l, 1).PictureKeyFrames[1][4000].KeyDots[0].Y = 25.0f;
     }},
    {"DotAndLineAttributes", GroupLayout,
     [](Layout& l) {
         BeginUndoGroup(UndoDotsOption);
         PushUndo(std::make_unique<DotOptionCommand>(0, 1, ToInt(DotOptionId::DotOptionStyle), -1,
                                                     ToInt(DotStyle::DotStyleHeart)));
         M(l, 0).Dots[1].Style = ToInt(DotStyle::DotStyleHeart);
         PushUndo(
             std::make_unique<LineOptionCommand>(2, 1, ToInt(LineOptionId::LineOptionSize), -1, 3));
         M(l, 0).Lines[1].Size = 3;
     }},
    {"AddLine", GroupLayout,
     [](Layout& l) {
         // A line is inserted at index 1 first, and the command is then pushed to record it.
         M(l, 0).Lines.insert(M(l, 0).Lines.begin() + 1, Line{0, 2, -1, -1, -1});
         BeginUndoGroup(UndoLinesAdd);
         PushUndo(std::make_unique<AddLineCommand>(0, 1));
     }},
    {"FadeGraph", GroupLayout,
     [](Layout& l) {
         BeginUndoGroup(UndoFadeGraph);
         // The old values 1 and 70 match the fade type and fade value built into key dot 2 of
         // frame 2500.
         PushUndo(std::make_unique<FadeGraphCommand>(0, 2500, 2,
                                                     ToInt(FadeGraphField::FadeFieldType), 1, 2));
         PushUndo(std::make_unique<FadeGraphCommand>(0, 2500, 2,
                                                     ToInt(FadeGraphField::FadeFieldValue),
                                                     FloatBits(70.0f), FloatBits(-20.5f)));
         M(l, 0).KeyFrames[2500].KeyDots[2].FadeType = 2;
         M(l, 0).KeyFrames[2500].KeyDots[2].Fade = -20.5f;
     }},
};

class UndoRoundTripTest : public EngineTest, public ::testing::WithParamInterface<RoundTripCase> {};

// The edit runs on the live layout held by the engine, and its copies are compared against it.
TEST_P(UndoRoundTripTest, UndoRestoresBeforeAndRedoRestoresAfter) {
    const RoundTripCase& c = GetParam();
    Engine().CurrentLayout = c.build();
    Layout& layout = *CurrentLayout();
    const Layout before(layout);
    c.edit(layout);
    // EndEdit closes the edit, so the commands it pushed become the entry that PerformUndo
    // reverts.
    EndEdit();
    const Layout after(layout);
    // An edit that changed nothing would let the equality checks below pass without proving
    // anything.
    ASSERT_FALSE(LayoutsDeepEqual(before, after));
    // A second round shows that undo and redo can be repeated. A command that worked only once
    // would fail here.
    for (int round = 0; round < 2; ++round) {
        PerformUndo(0);
        EXPECT_TRUE(LayoutsDeepEqual(before, *CurrentLayout()));
        EXPECT_TRUE(LayoutInvariantsHold(*CurrentLayout()));
        PerformRedo(0);
        EXPECT_TRUE(LayoutsDeepEqual(after, *CurrentLayout()));
        EXPECT_TRUE(LayoutInvariantsHold(*CurrentLayout()));
    }
}

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Commands, UndoRoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// --- merge rules -------------------------------------------------------------------------------

struct MergeCase {
    const char* name;
    std::function<std::unique_ptr<UndoCommand>()> older;
    std::function<std::unique_ptr<UndoCommand>()> newer;
    bool merges;
};

// The lambda captures the arguments by value, so each call builds a fresh command of the given
// type, returned as the base type.
template <typename Command, typename... Args>
std::function<std::unique_ptr<UndoCommand>()> Make(Args... args) {
    return [=] { return std::unique_ptr<UndoCommand>(std::make_unique<Command>(args...)); };
}

// An empty set passed to both set arguments of the selection commands.
const std::set<int> kNone;

// Most kinds merge only when they target the same thing. Sizes and selections merge whatever their
// values. Line additions, dot deletions, picture loads, key frames and morph types never merge.
const MergeCase kMerges[] = {
    {"OptionSameId", Make<TimelineOptionCommand>(3, 1, 2), Make<TimelineOptionCommand>(3, 2, 3),
     true},
    {"OptionOtherId", Make<TimelineOptionCommand>(3, 1, 2), Make<TimelineOptionCommand>(4, 2, 3),
     false},
    {"TextSameWhich", Make<TimelineTextOptionCommand>(0, "", "a"),
     Make<TimelineTextOptionCommand>(0, "a", "b"), true},
    {"TextOtherWhich", Make<TimelineTextOptionCommand>(0, "", "a"),
     Make<TimelineTextOptionCommand>(1, "a", "b"), false},
    {"SizeAlways", Make<TimelineSizeCommand>(1, 1, 2, 2), Make<TimelineSizeCommand>(5, 5, 6, 6),
     true},
    {"MorphOptionSame", Make<MorphOptionCommand>(0, 9, 1, 2), Make<MorphOptionCommand>(0, 9, 2, 3),
     true},
    {"MorphOptionOtherMorph", Make<MorphOptionCommand>(0, 9, 1, 2),
     Make<MorphOptionCommand>(1, 9, 2, 3), false},
    {"MorphOptionOtherId", Make<MorphOptionCommand>(0, 9, 1, 2),
     Make<MorphOptionCommand>(0, 10, 2, 3), false},
    {"BoundsSameSide", Make<PictureLayoutCommand>(0, 1, PictureBounds{}, PictureBounds{}),
     Make<PictureLayoutCommand>(0, 1, PictureBounds{}, PictureBounds{}), true},
    {"BoundsOtherSide", Make<PictureLayoutCommand>(0, 1, PictureBounds{}, PictureBounds{}),
     Make<PictureLayoutCommand>(0, 0, PictureBounds{}, PictureBounds{}), false},
    {"MoveSameDot", Make<MoveDotCommand>(0, 0, -1, 2, 0.f, 0.f, 1.f, 1.f),
     Make<MoveDotCommand>(0, 0, -1, 2, 1.f, 1.f, 2.f, 2.f), true},
    {"MoveOtherLocation", Make<MoveDotCommand>(0, 0, -1, 2, 0.f, 0.f, 1.f, 1.f),
     Make<MoveDotCommand>(0, 0, 2500, 2, 1.f, 1.f, 2.f, 2.f), false},
    {"MoveOtherSide", Make<MoveDotCommand>(0, 0, -1, 2, 0.f, 0.f, 1.f, 1.f),
     Make<MoveDotCommand>(0, 1, -1, 2, 1.f, 1.f, 2.f, 2.f), false},
    {"MoveOtherDot", Make<MoveDotCommand>(0, 0, -1, 2, 0.f, 0.f, 1.f, 1.f),
     Make<MoveDotCommand>(0, 0, -1, 3, 1.f, 1.f, 2.f, 2.f), false},
    {"DotOptionSame", Make<DotOptionCommand>(0, 1, 0, 1, 2), Make<DotOptionCommand>(0, 1, 0, 2, 3),
     true},
    {"DotOptionOtherOption", Make<DotOptionCommand>(0, 1, 0, 1, 2),
     Make<DotOptionCommand>(0, 1, 1, 2, 3), false},
    {"LineOptionSame", Make<LineOptionCommand>(0, 1, 2, 1, 2),
     Make<LineOptionCommand>(0, 1, 2, 2, 3), true},
    {"LineOptionOtherLine", Make<LineOptionCommand>(0, 1, 2, 1, 2),
     Make<LineOptionCommand>(0, 0, 2, 2, 3), false},
    {"FadeSame", Make<FadeGraphCommand>(0, 2500, 1, 1, 1, 2),
     Make<FadeGraphCommand>(0, 2500, 1, 1, 2, 3), true},
    {"FadeOtherField", Make<FadeGraphCommand>(0, 2500, 1, 1, 1, 2),
     Make<FadeGraphCommand>(0, 2500, 1, 0, 2, 3), false},
    {"DotSelectionAlways", Make<DotSelectionCommand>(0, 0, -1, 1, 2, kNone, kNone),
     Make<DotSelectionCommand>(1, 1, 2500, 3, 4, kNone, kNone), true},
    {"LineSelectionAlways", Make<LineSelectionCommand>(0, 0, -1, 1, 2, kNone, kNone),
     Make<LineSelectionCommand>(1, 1, -1, 3, 4, kNone, kNone), true},
    {"AddLineNever", Make<AddLineCommand>(0, 0), Make<AddLineCommand>(0, 0), false},
    {"DeleteDotsNever", Make<DeleteDotsCommand>(0, 0), Make<DeleteDotsCommand>(0, 0), false},
    {"LoadPictureNever", Make<LoadPictureCommand>(0, 0, "", "a", false),
     Make<LoadPictureCommand>(0, 0, "a", "b", false), false},
    {"KeyFrameNever", Make<CreateKeyFrameCommand>(0, -1, KeyFrame{}),
     Make<CreateKeyFrameCommand>(0, -1, KeyFrame{}), false},
    {"MorphTypeNever", Make<MorphTypeCommand>(0, 0, 2, nullptr, nullptr),
     Make<MorphTypeCommand>(0, 2, 0, nullptr, nullptr), false},
};

class UndoMergeTest : public EngineTest, public ::testing::WithParamInterface<MergeCase> {};

// With no group open, a merge leaves one entry on the undo stack, and no merge leaves two.
TEST_P(UndoMergeTest, MergesAsItsRuleSays) {
    Engine().CurrentLayout = GroupLayout();
    PushUndo(GetParam().older());
    PushUndo(GetParam().newer());
    EXPECT_EQ(GetUndoCount(), GetParam().merges ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(Commands, UndoMergeTest, ::testing::ValuesIn(kMerges),
                         [](const auto& info) { return std::string(info.param.name); });

// --- single behaviours ---------------------------------------------------------------------

class UndoCommandTest : public EngineTest {};

TEST_F(UndoCommandTest, DotInsertionChangesTheWholeGroupOrNothing) {
    Engine().CurrentLayout = GroupLayout();
    Layout& layout = *CurrentLayout();
    AddDotEverywhere(layout, 0, 2, 1);
    // The key frame at 4000 is erased after the push, so the recorded layout no longer fits the
    // group. The layout captured after that erase must come out of the undo unchanged.
    PushUndo(std::make_unique<AddDotsCommand>(0, 1));
    // The movie key frame of the second morph has gone in the meantime.
    M(layout, 1).PictureKeyFrames[1].erase(4000);
    const Layout before(layout);
    PerformUndo(0);
    EXPECT_TRUE(LayoutsDeepEqual(before, layout));
    EXPECT_TRUE(LayoutInvariantsHold(layout));
}

TEST_F(UndoCommandTest, MoveInADeletedKeyFrameDoesNothing) {
    Engine().CurrentLayout = GroupLayout();
    Layout& layout = *CurrentLayout();
    // The frame at 2500 is erased after the push. Undo and redo must then both leave the layout as
    // it is, without recreating the frame.
    PushUndo(std::make_unique<MoveDotCommand>(0, MorphSide, 2500, 0, 11.0f, 21.0f, 40.0f, 40.0f));
    M(layout, 0).KeyFrames.erase(2500);
    const Layout before(layout);
    PerformUndo(0);
    PerformRedo(0);
    EXPECT_TRUE(LayoutsDeepEqual(before, layout));
}

TEST_F(UndoCommandTest, FadeTypeUndoLeavesTheFadeValue) {
    Engine().CurrentLayout = GroupLayout();
    KeyDot& keyDot = M(*CurrentLayout(), 0).KeyFrames[2500].KeyDots[2];
    PushUndo(
        std::make_unique<FadeGraphCommand>(0, 2500, 2, ToInt(FadeGraphField::FadeFieldType), 1, 2));
    keyDot.FadeType = 2;
    // The fade value is changed outside the command. Undo of a type-only command must restore
    // FadeType to 1 and leave the value at 10.
    keyDot.Fade = 10.0f;
    PerformUndo(0);
    EXPECT_EQ(keyDot.FadeType, 1);
    EXPECT_EQ(keyDot.Fade, 10.0f);
}

TEST_F(UndoCommandTest, DeletedMorphComesBackWithItsWindowsRenumbered) {
    Engine().CurrentLayout = GroupLayout();
    Layout& layout = *CurrentLayout();
    // Morph 1 of the four is deleted. Undo puts it back, so the layout holds four morphs again.
    PushUndo(std::make_unique<DeleteMorphCommand>(1, M(layout, 1)));
    layout.morphs.erase(layout.morphs.begin() + 1);
    // The host records calls made from here on, so it sees only the undo's calls.
    RecordingCallbacks host;
    PerformUndo(0);
    EXPECT_EQ(host.CallsStartingWith("Renumber"),
              std::vector<std::string>{"RenumberPictureWindows(1,3,1)"});
    EXPECT_EQ(host.CallsStartingWith("UpdatePictureTitles"),
              std::vector<std::string>{"UpdatePictureTitles(-1,0,0)"});
    host.Clear();
    PerformRedo(0);
    // Redo first closes morph 1's windows and then renumbers the windows after it, in that order,
    // leaving three morphs.
    EXPECT_EQ(host.calls[0], "ClosePictureWindows(1,-1,-1)");
    EXPECT_EQ(host.calls[1], "RenumberPictureWindows(2,3,-1)");
    EXPECT_EQ(layout.MorphCount(), 3);
}

TEST_F(UndoCommandTest, LinkRedoKeepsThePreviousHeadOnATie) {
    // Both morphs have two dots, so neither has more. Morph 1 is asserted to join as linked, while
    // morph 0 keeps DrawLines 0 and its one line.
    LayoutBuilder builder;
    builder.AddMorph().AddDot(1, 1).AddDot(2, 2).AddLine(0, 1);
    builder.AddMorph().AddDot(3, 3).AddDot(4, 4);
    builder.CurrentOptions().DrawLines = 1;
    Engine().CurrentLayout = builder.Build();
    Layout& layout = *CurrentLayout();
    LinkMorphCommand command(1);
    command.Redo();
    EXPECT_EQ(M(layout, 1).Type, MorphTypeLinked);
    EXPECT_EQ(M(layout, 0).Options.DrawLines, 0);
    EXPECT_EQ(M(layout, 0).Lines.size(), 1u);
}

TEST_F(UndoCommandTest, PictureLoadShowsBothWindowsOfAWarp) {
    Engine().CurrentLayout = LayoutBuilder().AddMorph(MorphTypeWarp).Build();
    const std::string a = TestPicture("a.png", 320, 240);
    // Undo goes back to the file at `a`, which exists. Redo goes to "b.jpg", which this test never
    // creates.
    PushUndoStep(std::make_unique<LoadPictureCommand>(0, 1, a, "b.jpg", true));
    RecordingCallbacks host;
    PerformUndo(0);
    // A warp shows both of its picture windows, one for each side.
    EXPECT_EQ(
        host.CallsStartingWith("ShowPictureWindow"),
        (std::vector<std::string>{"ShowPictureWindow(0,0,-1,1)", "ShowPictureWindow(0,1,-1,1)"}));
    EXPECT_EQ(M(*CurrentLayout(), 0).Pictures[1].PicturePath, a);
    EXPECT_TRUE(host.CallsStartingWith("ReportPictureLoadFailure").empty());
    // Redo finds no "b.jpg": the side keeps its place, as for a file on a disk that is not
    // plugged in, and the user hears of it once.
    PerformRedo(0);
    EXPECT_EQ(M(*CurrentLayout(), 0).Pictures[1].PicturePath, "b.jpg");
    EXPECT_EQ(host.CallsStartingWith("ReportPictureLoadFailure").size(), 1u);
}

// No PushUndo appears here, so the change reaches the undo stack only through CopyPictureOptions
// inside the open group.
TEST_F(UndoCommandTest, CopyPictureOptionsIsOneUndoableChange) {
    Engine().CurrentLayout = GroupLayout();
    Layout& layout = *CurrentLayout();
    MorphOptions source;
    source.HoldFrames[1] = 7;
    source.DrawPicture[1] = 0;
    source.MovieStartTime[1] = 1.5f;
    source.X1[1] = 20;
    source.DotBorder[1] = 4;
    const Layout before(layout);
    BeginUndoGroup(UndoMorphType);
    // Side 1 of the source is copied into side 0 of the composite, as the checks on index 0 below
    // confirm.
    M(layout, 3).Options.CopyPictureOptions(0, source, 1);
    EndEdit();
    const MorphOptions& copied = M(layout, 3).Options;
    EXPECT_EQ(copied.HoldFrames[0], 7);
    EXPECT_EQ(copied.DrawPicture[0], 0);
    EXPECT_EQ(copied.MovieStartTime[0], 1.5f);
    EXPECT_EQ(copied.X1[0], 20);
    EXPECT_EQ(copied.DotBorder[0], 4);
    const Layout after(layout);
    PerformUndo(0);
    EXPECT_TRUE(LayoutsDeepEqual(before, layout));
    PerformRedo(0);
    EXPECT_TRUE(LayoutsDeepEqual(after, layout));
}

}  // namespace
