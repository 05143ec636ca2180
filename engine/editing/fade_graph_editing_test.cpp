/*
 * Tests the fade graph functions against a layout with three dots and two morph key frames:
 * reading points, presets, limiting in the caller's arrays, merging repeated edits into one undo
 * step, grouping order and a morph with no key frames. Each test opens its own layout through the
 * fixture, and values are checked by reading the key dots back through At.
 */
#include "engine/editing/fade_graph_editing.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/undo/undo_manager.h"
#include "tests/support/editing_fixture.h"

namespace {

class FadeGraphTest : public EditingTest {
protected:
    // Three dots and morph key frames at 25.5 % and 75 %.
    void OpenWithKeyFrames() {
        LayoutBuilder builder;
        builder.AddMorph().AddDot(1, 1).AddDot(2, 2).AddDot(3, 3);
        // Locations are in hundredths, so 2550 is read back as 25.5; the fourth argument of
        // AddKeyDot is the fade and the fifth the fade type.
        builder.AddKeyFrame(2550)
            .AddKeyDot(1, 1, 80, 1)
            .AddKeyDot(2, 2, 20, 1)
            .AddKeyDot(3, 3, 80, 1);
        builder.AddKeyFrame(7500)
            .AddKeyDot(1, 1, 10, 2)
            .AddKeyDot(2, 2, 10, 2)
            .AddKeyDot(3, 3, 10, 2);
        Open(builder.Build());
    }
    KeyDot& At(int location, int dot) {
        // Looks the key frame up by its location and returns the dot's key dot for direct checks
        // and edits.
        return MorphAt(0).FindKeyFrame(-1, location)->KeyDots[dot];
    }
};

TEST_F(FadeGraphTest, ReadsOnePointPerKeyFrame) {
    OpenWithKeyFrames();
    float locations[2] = {};
    int types[2] = {};
    float fades[2] = {};
    ASSERT_EQ(GetDotFadeGraph(0, 1, locations, types, fades), 0);
    EXPECT_FLOAT_EQ(locations[0], 25.5f);
    EXPECT_FLOAT_EQ(locations[1], 75.0f);
    EXPECT_EQ(types[0], 1);
    EXPECT_FLOAT_EQ(fades[0], 20.0f);
    EXPECT_EQ(types[1], 2);
    // With three dots, index 3 and -1 are out of range, and morph 1 does not exist, all giving 2.
    EXPECT_EQ(GetDotFadeGraph(0, 3, locations, types, fades), 2);
    EXPECT_EQ(GetDotFadeGraph(0, -1, locations, types, fades), 2);
    EXPECT_EQ(GetDotFadeGraph(1, 0, locations, types, fades), 2);
}

TEST_F(FadeGraphTest, PresetsAsATable) {
    struct Case {
        int preset;
        float fade;
        int type;
    };
    // Presets 2, 5 and -1 all fall through to fade 50 with type 0.
    const Case cases[] = {
        {0, 0.0f, 1}, {1, 100.0f, 1}, {2, 50.0f, 0}, {5, 50.0f, 0}, {-1, 50.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        // Reopening per case keeps one preset's writes from leaking into the next.
        OpenWithKeyFrames();
        const int dots[] = {0, 2};
        ExpectRoundTrip([&] { return ResetDotsFadeGraph(0, 2, dots, c.preset); });
        for (int location : {2550, 7500})
            for (int dot : dots) {
                EXPECT_FLOAT_EQ(At(location, dot).Fade, c.fade);
                EXPECT_EQ(At(location, dot).FadeType, c.type);
            }
        // Dot 1 is not listed, so it keeps its fade of 20.
        EXPECT_FLOAT_EQ(At(2550, 1).Fade, 20.0f);
        ClearUndo();
    }
}

TEST_F(FadeGraphTest, SetLimitsValuesInTheCallersArrays) {
    OpenWithKeyFrames();
    const int dots[] = {1};
    // Type 7 is out of range while 2 is kept; both fades fall outside -100..200.
    int types[] = {7, 2};
    float fades[] = {250.0f, -150.0f};
    ExpectRoundTrip([&] { return SetDotsFadeGraph(0, 1, dots, types, fades); });
    EXPECT_EQ(types[0], 0);
    EXPECT_FLOAT_EQ(fades[0], 200.0f);
    EXPECT_FLOAT_EQ(fades[1], -100.0f);
    EXPECT_FLOAT_EQ(At(2550, 1).Fade, 200.0f);
    EXPECT_EQ(At(2550, 1).FadeType, 0);
    EXPECT_EQ(At(7500, 1).FadeType, 2);
    EXPECT_EQ(OpenUndoGroupType(), 0);  // ended by the round trip
    const int bad[] = {3};
    // Dot 3 is out of range for three dots, so the call stops before touching the arrays.
    EXPECT_EQ(SetDotsFadeGraph(0, 1, bad, types, fades), 2);
}

TEST_F(FadeGraphTest, RepeatedEditsStayOneStep) {
    OpenWithKeyFrames();
    const int dots[] = {0};
    int types[] = {1, 1};
    // Each call leaves the UndoFadeGraph group open, so three calls merge into one step.
    for (float fade : {10.0f, 20.0f, 30.0f}) {
        float fades[] = {fade, fade};
        ASSERT_EQ(SetDotsFadeGraph(0, 1, dots, types, fades), 0);
        EXPECT_EQ(OpenUndoGroupType(), UndoFadeGraph);
    }
    EndEdit();
    EXPECT_EQ(GetUndoCount(), 1);
    PerformUndo(0);
    // The single undo restores the values from before the first of the three calls.
    EXPECT_FLOAT_EQ(At(2550, 0).Fade, 80.0f);
    EXPECT_FLOAT_EQ(At(7500, 0).Fade, 10.0f);
}

TEST_F(FadeGraphTest, GroupsCountDownFromTheGreatestGraph) {
    OpenWithKeyFrames();
    // Dots 0 and 2 have equal graphs, and the repeated 0 reuses its group.
    const int dots[] = {0, 1, 2, 0};
    int groups = 0;
    int keyFrames = 0;
    ASSERT_EQ(CountFadeGraphGroups(0, 4, dots, &groups, &keyFrames), 0);
    EXPECT_EQ(groups, 2);
    EXPECT_EQ(keyFrames, 2);
    int groupOfDot[4] = {};
    ASSERT_EQ(GetFadeGraphGroups(0, 4, dots, groupOfDot), 0);
    EXPECT_EQ(std::vector<int>(groupOfDot, groupOfDot + 4), (std::vector<int>{0, 1, 0, 0}));
    // The fade type decides last.
    At(7500, 1).Fade = 10.0f;
    At(2550, 1).Fade = 80.0f;
    // Dot 1 now differs from dot 0 only in its last fade type, 1 against 2, so it still sorts
    // first and keeps group 1.
    At(7500, 1).FadeType = 1;
    ASSERT_EQ(GetFadeGraphGroups(0, 4, dots, groupOfDot), 0);
    EXPECT_EQ(std::vector<int>(groupOfDot, groupOfDot + 4), (std::vector<int>{0, 1, 0, 0}));
}

TEST_F(FadeGraphTest, AMorphWithoutKeyFramesHasEmptyGraphs) {
    Open(LayoutBuilder().AddMorph().AddDot(1, 1).AddDot(2, 2).Build());
    const int dots[] = {0, 1};
    int groups = -1;
    int keyFrames = -1;
    ASSERT_EQ(CountFadeGraphGroups(0, 2, dots, &groups, &keyFrames), 0);
    // Both dots have empty graphs, which count as one group.
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(keyFrames, 0);
    ASSERT_EQ(CountFadeGraphGroups(0, 0, dots, &groups, &keyFrames), 0);
    EXPECT_EQ(groups, 0);
    float location = -1.0f;
    // With no key frames nothing is written, so location keeps -1.
    EXPECT_EQ(GetDotFadeGraph(0, 0, &location, nullptr, nullptr), 0);
    EXPECT_FLOAT_EQ(location, -1.0f);
    // Null arrays are accepted because there are no key frames to read, yet the undo group is
    // still opened.
    EXPECT_EQ(SetDotsFadeGraph(0, 2, dots, nullptr, nullptr), 0);
    EXPECT_EQ(OpenUndoGroupType(), UndoFadeGraph);
    Engine().CurrentLayout.reset();
    // Removing the layout makes every call give 4.
    EXPECT_EQ(ResetDotsFadeGraph(0, 2, dots, 0), 4);
}

}  // namespace
