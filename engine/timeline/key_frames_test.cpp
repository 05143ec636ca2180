/*
 * Exercises the key-frame, focus and input-movie functions on small layouts that each test builds
 * and installs as the engine's current layout. The tests check result codes, the locations stored
 * on each side, undo steps, and the host calls that a RecordingCallbacks object records. Locations
 * are hundredths of a percent of a timeline, so 10000 is its end, and -1 names the picture itself.
 */
#include "engine/timeline/key_frames.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/editing/editing_state.h"
#include "engine/model/layout.h"
#include "engine/timeline/timeline_table.h"
#include "engine/undo/undo_commands.h"
#include "engine/undo/undo_manager.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"
#include "tests/support/recording_callbacks.h"

namespace {

// Open installs a built layout, At gives morph i, and Locations lists a side's key-frame locations
// in the order KeyFramesOf yields them.
class KeyFramesTest : public EngineTest {
protected:
    void Open(LayoutBuilder& builder) { Engine().CurrentLayout = builder.Build(); }
    Morph& At(int i) { return *CurrentLayout()->morphs[i]; }
    std::vector<int> Locations(int morph, int side) {
        std::vector<int> all;
        for (const auto& [location, keyFrame] : At(morph).KeyFramesOf(side))
            all.push_back(location);
        return all;
    }
};

TEST_F(KeyFramesTest, CreationAtFrames) {
    LayoutBuilder builder;
    // Morph 0 is plain with one dot, morph 1 is linked after it with one more, and morph 2 stands
    // alone; CurrentOptions belongs to the last morph added, so only morph 2 has one frame.
    builder.AddMorph().AddDot(10, 10).AddMorph(MorphTypeLinked).AddDot(20, 20).AddMorph();
    builder.CurrentOptions().Frames = 1;
    Open(builder);
    At(0).Options.Frames = 30;
    At(1).Options.Frames = 30;
    RecordingCallbacks host;
    EXPECT_EQ(0, CreateKeyFrameAtFrame(0, -1, 10));
    // Frame 10 of 30 lies at 10/29 of the timeline, 34.48 percent, hence location 3448.
    EXPECT_EQ(std::vector<int>{3448}, Locations(0, -1));
    EXPECT_EQ(1u, At(0).KeyFrames.at(3448).KeyDots.size());
    EXPECT_EQ(100.0f, At(0).KeyFrames.at(3448).Zoom);
    EXPECT_EQ(0, CreateKeyFrameAtFrame(1, -1, 10));
    // Counted from one step after the start, frame 10 lies at (10+1)/30, 36.67 percent, hence
    // 3667.
    EXPECT_EQ(std::vector<int>{3667}, Locations(1, -1));
    // The picture's own movie timeline does not count from one step on.
    EXPECT_EQ(0, CreateKeyFrameAtFrame(1, 1, 10));
    EXPECT_EQ(std::vector<int>{3448}, Locations(1, 1));
    // A one-frame morph puts frame 0 at location 0.
    EXPECT_EQ(0, CreateKeyFrameAtFrame(2, 0, 0));
    EXPECT_EQ(std::vector<int>{0}, Locations(2, 0));
    EXPECT_EQ(1, KeyFrameExistsAtFrame(0, -1, 10));
    EXPECT_EQ(0, KeyFrameExistsAtFrame(0, -1, 11));
    // Frame 30 lies past the last frame, 29, so it has no key frame.
    EXPECT_EQ(0, KeyFrameExistsAtFrame(0, -1, 30));
    EXPECT_EQ(1, KeyFrameExists(1, 1, 3448));
    EXPECT_EQ(0, KeyFrameExists(1, 1, -1));

    host.Clear();
    EXPECT_EQ(0, CreateKeyFrameAtFrame(1, 1, 10));  // exists: nothing happens
    EXPECT_TRUE(host.calls.empty());
    // Percent 25 on side 1 becomes location 2500, and the host is told to close that picture's
    // windows and refresh two kinds of views.
    EXPECT_EQ(0, CreateKeyFrame(0, 1, 25.0f));
    EXPECT_EQ((std::vector<std::string>{"ClosePictureWindows(0,1,2500)", "RefreshViews(2,0,0,0)",
                                        "RefreshViews(3,0,0,0)"}),
              host.calls);

    const struct {
        int morph, side, frame, result;
    } failures[] = {{0, -1, 30, 2}, {0, -1, -1, 2}, {0, 2, 0, 2}, {3, -1, 0, 2}};
    for (const auto& f : failures)
        EXPECT_EQ(f.result, CreateKeyFrameAtFrame(f.morph, f.side, f.frame));
    EXPECT_EQ(2, CreateKeyFrame(0, -1, 100.5f));
    EXPECT_EQ(2, CreateKeyFrame(0, -1, -0.1f));
}

TEST_F(KeyFramesTest, DeletionAndLookup) {
    LayoutBuilder builder;
    // The last key frame lands on side -1, the only side KeyFrames holds, as the empty check after
    // its deletion shows.
    builder.AddMorph().AddKeyFrame(2000, 1).AddKeyFrame(6000, 1).AddKeyFrame(8000, 1).AddKeyFrame(
        5000);
    Open(builder);
    At(0).Options.Frames = 11;
    RecordingCallbacks host;
    int count = 0;
    int locations[3] = {};
    // A capacity of 0 is too small, so the call answers 3 and sets count to the number needed; the
    // next call has room for all three.
    EXPECT_EQ(3, GetKeyFrameLocations(0, 1, &count, locations));
    EXPECT_EQ(3, count);
    EXPECT_EQ(0, GetKeyFrameLocations(0, 1, &count, locations));
    EXPECT_EQ((std::vector<int>{2000, 6000, 8000}), std::vector<int>(locations, locations + 3));
    // Null locations with a capacity only report the count.
    count = 10;
    EXPECT_EQ(3, GetKeyFrameLocations(0, 1, &count, nullptr));
    EXPECT_EQ(3, count);
    EXPECT_EQ(7, GetKeyFrameLocations(0, 1, nullptr, locations));

    // A location of -1 means no key frame. Previous from -1 gives the last one, and stepping past
    // either end gives -1.
    int location = -1;
    EXPECT_EQ(0, GetPrevKeyFrame(0, 1, &location));
    EXPECT_EQ(8000, location);
    location = 2000;
    EXPECT_EQ(0, GetPrevKeyFrame(0, 1, &location));
    EXPECT_EQ(-1, location);
    location = 2000;
    EXPECT_EQ(0, GetNextKeyFrame(0, 1, &location));
    EXPECT_EQ(6000, location);
    location = 8000;
    EXPECT_EQ(0, GetNextKeyFrame(0, 1, &location));
    EXPECT_EQ(-1, location);
    EXPECT_EQ(2, GetNextKeyFrame(0, -1, &location));

    EXPECT_EQ(0, DeleteKeyFrame(0, 1, 8000));
    EXPECT_EQ((std::vector<int>{2000, 6000}), Locations(0, 1));
    EXPECT_EQ((std::vector<std::string>{"RefreshViews(2,0,0,0)", "ClosePictureWindows(0,1,8000)",
                                        "RefreshViews(3,0,0,0)"}),
              host.calls);
    EXPECT_EQ(2, DeleteKeyFrame(0, 1, 8000));
    EXPECT_EQ(2, DeleteKeyFrame(0, 1, -1));
    EXPECT_EQ(0, DeleteKeyFrame(0, -1, 5000));
    EXPECT_TRUE(At(0).KeyFrames.empty());

    // Nearest input-movie key frame of picture 2 (the picture itself stands at 10000).
    const struct {
        int frame, location;
    } nearest[] = {{4, 6000}, {9, -1}, {0, 2000}, {2, 2000}, {6, 6000}, {10, -1}};
    for (const auto& n : nearest) {
        int found = 0;
        EXPECT_EQ(0, FindNearestMovieKeyFrame(0, 1, n.frame, &found));
        EXPECT_EQ(n.location, found) << "frame " << n.frame;
    }
    int found = 0;
    // Side 0 has no key frames and its picture stands at 0, so frame 0 finds the picture.
    EXPECT_EQ(0, FindNearestMovieKeyFrame(0, 0, 0, &found));
    EXPECT_EQ(-1, found);
    EXPECT_EQ(2, FindNearestMovieKeyFrame(0, 1, 11, &found));
    // One frame: no division by zero, frame 0 lies at location 0.
    At(0).Options.Frames = 1;
    EXPECT_EQ(0, FindNearestMovieKeyFrame(0, 1, 0, &found));
    EXPECT_EQ(2000, found);
}

TEST_F(KeyFramesTest, FramesOfLocations) {
    LayoutBuilder builder;
    builder.AddMorph();
    Open(builder);
    At(0).Options.Frames = 4;
    const struct {
        int side, location, frame;
    } cases[] = {{0, 5000, 1}, {0, -1, 0}, {1, -1, 3}, {1, 10000, 3}, {0, 6667, 2}};
    for (const auto& c : cases) {
        int frame = -9;
        EXPECT_EQ(0, GetFrameOfKey(0, c.side, c.location, &frame));
        EXPECT_EQ(c.frame, frame) << c.location;
    }
    int frame = 0;
    // The morph's own timeline has no key frame at 5000 here.
    EXPECT_EQ(2, GetFrameOfKey(0, -1, 5000, &frame));
    // With atEnd 0 the location is clamped to the start, 0; with atEnd 1 it is clamped to the end,
    // 10000. A location inside the range is kept.
    EXPECT_EQ(0, ClampKeyLocation(0, 0, -5));
    EXPECT_EQ(10000, ClampKeyLocation(0, 1, 10001));
    EXPECT_EQ(77, ClampKeyLocation(0, 1, 77));
}

TEST_F(KeyFramesTest, InputMovieTiming) {
    LayoutBuilder builder;
    builder.AddMorph().AddBitmap(0, 4, 4);
    builder.CurrentOptions().MovieStartTime[0] = 2.0f;
    MorphPicture& picture = builder.CurrentMorph().Pictures[0];
    picture.IsMovie = 1;
    picture.MovieDuration = 9.5;
    picture.MovieTime = 1.0;
    builder.AddMorph(MorphTypeWarp);
    builder.CurrentMorph().Pictures[1].IsMovie = 1;
    Open(builder);
    int frame = -1;
    // A time before the start time of 2.0 gives frame 0, and a time far past the end gives frame
    // 14, the last one, since 15 is refused below.
    EXPECT_EQ(0, GetInputMovieFrame(0, 0, &frame));
    EXPECT_EQ(0, frame);
    At(0).Pictures[0].MovieTime = 100.0;
    EXPECT_EQ(0, GetInputMovieFrame(0, 0, &frame));
    EXPECT_EQ(14, frame);
    EXPECT_EQ(1, IsInputMovie(0, 0));
    EXPECT_EQ(0, IsInputMovie(0, 1));
    EXPECT_EQ(0, IsInputMovie(1, 1));  // a warp's canvas side is never a movie
    EXPECT_EQ(9.5, GetInputMovieLength(0, 0));
    EXPECT_EQ(0.0, GetInputMovieLength(0, 5));

    // No frame reader is set yet, so the call answers 3.
    EXPECT_EQ(3, SetInputMovieTime(0, 0, 3.0));
    RecordingCallbacks host;
    // The vector is static so that the lambda needs no capture, can convert to the callback's
    // function pointer, and still records each time read.
    static std::vector<double> reads;
    reads.clear();
    SetReadMovieFrameCallback([](MovieHandle, double s, unsigned int*) { reads.push_back(s); });
    // Once a movie handle is set, the reader is called once with the new time, 2.2.
    At(0).Pictures[0].Movie = reinterpret_cast<MovieHandle>(0x5);
    EXPECT_EQ(0, SetInputMovieFrame(0, 0, 3));
    EXPECT_EQ(2.2, At(0).Pictures[0].MovieTime);
    EXPECT_EQ(std::vector<double>{2.2}, reads);
    EXPECT_EQ((std::vector<std::string>{"RefreshViews(1,0,0,-1)", "RefreshViews(2,0,0,0)",
                                        "RefreshViews(3,0,0,0)"}),
              host.calls);
    host.Clear();
    EXPECT_EQ(0, SetInputMovieTime(0, 0, 2.2));  // the present time: nothing happens
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(1u, reads.size());
    EXPECT_EQ(2, SetInputMovieFrame(0, 0, 15));
    double seconds = 0;
    EXPECT_EQ(0, GetInputMovieTime(0, 0, &seconds));
    EXPECT_EQ(2.2, seconds);
    At(0).Pictures[0].Movie = nullptr;

    // A warp's canvas shows the warped frame and must be drawn again.
    At(1).Pictures[0].CanvasStale = 0;
    At(1).Pictures[1].CanvasStale = 0;
    // Moving side 0 of the warp marks its canvas, side 1, stale.
    EXPECT_EQ(0, SetInputMovieTime(1, 0, 1.0));
    EXPECT_EQ(1, At(1).Pictures[1].CanvasStale);
}

}  // namespace

namespace {

TEST_F(KeyFramesTest, CreateAndDeleteAreUndoSteps) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(10, 10).AddDot(40, 30);
    Open(builder);
    At(0).Options.Frames = 30;
    const Layout before(*CurrentLayout());
    // The group is left open with one command in it, and the key-frame step that follows must
    // close it.
    BeginUndoGroup(UndoMorphOption);
    PushUndo(MakeUndo<MorphOptionCommand>(0, ToInt(MorphOptionId::OptHoldFrames1), 0, 0));
    EXPECT_EQ(0, CreateKeyFrameAtFrame(0, -1, 10));
    EXPECT_EQ(0, OpenUndoGroupType());  // the step closed the open group
    // Undoes the newest step, and ClearUndo then empties the lists so that the counts below start
    // from nothing.
    PerformUndo(0);
    ClearUndo();
    EXPECT_EQ(0, CreateKeyFrameAtFrame(0, -1, 10));
    EXPECT_EQ(1, GetUndoCount());
    const Layout created(*CurrentLayout());
    // Location 3448 is frame 10 of 30, as in CreationAtFrames.
    EXPECT_EQ(0, DeleteKeyFrame(0, -1, 3448));
    EXPECT_EQ(2, GetUndoCount());
    PerformUndo(0);
    // Each undo and redo brings back a layout deeply equal to the snapshot taken at that point.
    EXPECT_TRUE(LayoutsDeepEqual(created, *CurrentLayout()));
    PerformUndo(0);
    EXPECT_TRUE(LayoutsDeepEqual(before, *CurrentLayout()));
    PerformRedo(0);
    EXPECT_TRUE(LayoutsDeepEqual(created, *CurrentLayout()));
    EXPECT_TRUE(LayoutInvariantsHold(*CurrentLayout()));
}

}  // namespace

namespace {

TEST_F(KeyFramesTest, FocusPictureKeepsSelectionsInsideTheLinkGroup) {
    EXPECT_EQ(0, SetFocusPicture(-1, 0, -1));  // no layout: clearing still answers 0
    // Setting a focus without a layout answers 4.
    EXPECT_EQ(4, SetFocusPicture(0, 0, -1));
    LayoutBuilder builder;
    // Morphs 0 and 1 form one link group, and morph 2 forms another.
    builder.AddMorph().AddDot(10, 10).AddDot(20, 20).AddLine(0, 1).AddKeyFrame(5000);
    builder.AddKeyDot(10, 10).AddKeyDot(20, 20);
    builder.AddMorph(MorphTypeLinked).AddDot(30, 30).AddDot(40, 40);
    builder.AddMorph().AddDot(50, 50);
    Open(builder);
    RecordingCallbacks host;
    EditingState& state = Editing();
    EXPECT_EQ(0, SetFocusPicture(0, 0, -1));
    state.ActiveDot = 1;
    state.DotSelection = {0, 1};
    state.ActiveLine = 0;
    state.LineSelection = {0};
    host.Clear();
    // Moving the focus within the group keeps the active items and selections, and the picture
    // rectangles are invalidated.
    EXPECT_EQ(0, SetFocusPicture(1, 1, -1));
    EXPECT_EQ((PictureRef{1, 1, -1}), state.FocusPicture);
    EXPECT_EQ((std::set<int>{0, 1}), state.DotSelection);
    EXPECT_EQ(0, state.ActiveLine);
    EXPECT_FALSE(host.CallsStartingWith("InvalidatePictureRect").empty());
    EXPECT_EQ(0, SetFocusPicture(0, -1, 5000));
    EXPECT_EQ(1, state.ActiveDot);

    // Failed checks change nothing, but any open undo group is closed all the same.
    const struct {
        int morph, side, location;
    } bad[] = {{3, 0, -1}, {0, 2, -1}, {0, -1, 2500}, {0, 0, 2500}};
    for (const auto& b : bad) {
        BeginUndoGroup(UndoDotsMove);
        EXPECT_EQ(2, SetFocusPicture(b.morph, b.side, b.location));
        EXPECT_EQ(0, OpenUndoGroupType());
        EXPECT_EQ((PictureRef{0, -1, 5000}), state.FocusPicture);
    }

    // Moving to another group empties the active items and selections.
    EXPECT_EQ(0, SetFocusPicture(2, 0, -1));
    EXPECT_EQ(-1, state.ActiveDot);
    EXPECT_TRUE(state.DotSelection.empty());
    EXPECT_EQ(-1, state.ActiveLine);
    EXPECT_TRUE(state.LineSelection.empty());
    state.DotSelection = {0};
    // Clearing the focus leaves the selections as they are.
    EXPECT_EQ(0, SetFocusPicture(-1, 0, -1));
    EXPECT_TRUE(state.FocusPicture.IsNone());
    EXPECT_EQ((std::set<int>{0}), state.DotSelection);
}

}  // namespace
