/*
 * Checks the open layout's frame arithmetic on a two-morph layout: per-morph and total frame
 * counts, conversions between global frames and (morph, frame) pairs, durations from the frame
 * rate, saturation of huge holds and transition positions. It also covers the answers without a
 * layout, the output file-name and control-message queries with their size-query protocol, and
 * beginner mode. Tests that need a layout call OpenTwoMorphs first and then edit the result
 * through layout().
 */
#include "engine/model/frame_arithmetic.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/core/beginner_mode.h"
#include "engine/core/engine_globals.h"
#include "engine/model/layout_control_queries.h"
#include "engine/model/output_file_list.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"

namespace {

class FrameArithmeticTest : public EngineTest {
protected:
    // [morph 5 + 15 + 10 = 30 frames, linked 15 + 10 = 25 frames]
    void OpenTwoMorphs() {
        LayoutBuilder builder;
        builder.AddMorph().AddMorph(MorphTypeLinked);
        for (auto& morph : builder.layout().morphs) {
            morph->Options.Frames = 15;
            morph->Options.HoldFrames[0] = 5;
            morph->Options.HoldFrames[1] = 10;
        }
        // The built layout becomes the engine's current layout, which the free functions under
        // test read.
        Engine().CurrentLayout = builder.Build();
    }
    Layout& layout() { return *Engine().CurrentLayout; }
};

}  // namespace

TEST_F(FrameArithmeticTest, NoLayout) {
    int morph = -1, frame = -1;
    // Without a layout the counts and times are 0, and the calls that return a result code give 4.
    EXPECT_EQ(GlobalFrameToMorphFrame(3, &morph, &frame), 4);
    EXPECT_EQ(GetMorphFrameCount(0), 0);
    EXPECT_EQ(GetTotalFrameCount(), 0);
    EXPECT_EQ(GetTotalDuration(), 0.0);
    EXPECT_EQ(FrameToSeconds(3), 0.0);
    EXPECT_EQ(MorphFrameToGlobalFrame(0, 3, 1), 0);
    EXPECT_EQ(GetRequiredVersion(), 0.0);
    EXPECT_EQ(GetLayoutControlFlags(), 0);
    int count = 0;
    EXPECT_EQ(GetControlMessages(&count, nullptr, nullptr, nullptr, nullptr), 4);
}

TEST_F(FrameArithmeticTest, SpansAndConversions) {
    OpenTwoMorphs();
    EXPECT_EQ(GetMorphFrameCount(0), 30);
    EXPECT_EQ(GetMorphFrameCount(1), 25);
    EXPECT_EQ(GetMorphFrameCount(2), 0);
    // A composite morph spans one frame whatever its frame and hold settings.
    layout().morphs[1]->Type = MorphTypeComposite;
    EXPECT_EQ(GetMorphFrameCount(1), 1);
    layout().morphs[1]->Type = MorphTypeLinked;
    EXPECT_EQ(GetTotalFrameCount(), 55);

    struct Case {
        int global, morph, frame, result;
    };
    // Global 30 is morph 1's first frame because morph 0 spans 0..29; 55 is past the end and gives
    // morph 2 with result 2; -3 stays in morph 0 as frame -3.
    for (Case c : {Case{30, 1, 0, 0}, Case{55, 2, 0, 2}, Case{-3, 0, -3, 0}, Case{29, 0, 29, 0}}) {
        int morph = -1, frame = -1;
        EXPECT_EQ(GlobalFrameToMorphFrame(c.global, &morph, &frame), c.result) << c.global;
        EXPECT_EQ(morph, c.morph) << c.global;
        EXPECT_EQ(frame, c.frame) << c.global;
    }
    EXPECT_EQ(MorphFrameToGlobalFrame(1, 0, 1), 30);
    EXPECT_EQ(MorphFrameToGlobalFrame(1, 3, 1), 33);
    // With the last argument 1, morph 0's first hold of 5 comes before its frame 3 (3 + 5 = 8),
    // while linked morph 1, counted without a first hold, starts at 30.
    EXPECT_EQ(MorphFrameToGlobalFrame(0, 3, 1), 8);
    EXPECT_EQ(MorphFrameToGlobalFrame(0, 0, 1), 0);
    EXPECT_EQ(MorphFrameToGlobalFrame(0, 3, 0), 3);

    layout().settings.fps = 15.0f;
    // With morph 0 alone, 30 frames at 15 fps last 2.0 seconds.
    layout().morphs.pop_back();
    EXPECT_DOUBLE_EQ(GetTotalDuration(), 2.0);
    EXPECT_DOUBLE_EQ(FrameToSeconds(7), 7.0 / 15.0);
}

TEST_F(FrameArithmeticTest, HugeHoldsAreSummedWithoutOverflow) {
    OpenTwoMorphs();
    // Both spans exceed an int once an INT_MAX hold is added; the counts saturate at INT_MAX
    // rather than wrapping.
    layout().morphs[0]->Options.HoldFrames[0] = INT_MAX;
    layout().morphs[1]->Options.HoldFrames[1] = INT_MAX;
    EXPECT_EQ(GetMorphFrameCount(0), INT_MAX);
    EXPECT_EQ(GetTotalFrameCount(), INT_MAX);
    int morph = -1, frame = -1;
    EXPECT_EQ(GlobalFrameToMorphFrame(INT_MAX, &morph, &frame), 0);
    EXPECT_EQ(morph, 0);
}

TEST_F(FrameArithmeticTest, TransitionPositionOfOneFrameMorphs) {
    OpenTwoMorphs();
    Morph& morph = *layout().morphs[0];
    // A 15-frame morph maps frame f to f / 14, so 7 gives 0.5 and 14 gives 1.0; a one-frame morph
    // gives 0.0 instead of dividing by zero.
    EXPECT_DOUBLE_EQ(TransitionFramePosition(morph, 7), 0.5);
    EXPECT_DOUBLE_EQ(TransitionFramePosition(*layout().morphs[1], 14), 1.0);
    morph.Options.Frames = 1;
    EXPECT_EQ(TransitionFramePosition(morph, 0), 0.0);
}

TEST_F(FrameArithmeticTest, OutputFileNames) {
    OutputFileList() = {"/tmp/a.png", "/tmp/b.png"};
    EXPECT_EQ(GetOutputFileCount(), 2);
    char buffer[16] = {};
    int size = 10;  // one byte too small
    // The 10-character path needs 11 bytes with its terminator, so the call answers 3 and sets
    // size to 11; the retry with 11 copies it.
    EXPECT_EQ(GetOutputFileName(1, buffer, &size), 3);
    EXPECT_EQ(size, 11);
    EXPECT_EQ(GetOutputFileName(1, buffer, &size), 0);
    EXPECT_EQ(std::string(buffer), "/tmp/b.png");
    size = 5;
    // Index 2 is past the two-entry list: the result is 2 and size stays at 5.
    EXPECT_EQ(GetOutputFileName(2, buffer, &size), 2);
    EXPECT_EQ(size, 5);
}

TEST_F(FrameArithmeticTest, ControlBlockQueries) {
    OpenTwoMorphs();
    int count = 0;
    EXPECT_EQ(GetControlMessages(&count, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(count, 0);
    layout().control.require_version = 3.5f;
    layout().control.close_after_render = 1;
    layout().control.automatic_render = 1;
    layout().control.messages = {{1, 100, 200, 300}, {2, 101, 201, 301}};
    EXPECT_DOUBLE_EQ(GetRequiredVersion(), 3.5);
    // Both control flags set give bit 0 | bit 1 = 3.
    EXPECT_EQ(GetLayoutControlFlags(), 3);
    EXPECT_EQ(GetControlMessages(&count, nullptr, nullptr, nullptr, nullptr), 3);
    EXPECT_EQ(count, 2);
    // Null arrays with a capacity (the count of an earlier answer) only report the count.
    count = 5;
    EXPECT_EQ(GetControlMessages(&count, nullptr, nullptr, nullptr, nullptr), 3);
    EXPECT_EQ(count, 2);
    // A null count pointer is an invalid parameter, result 7.
    EXPECT_EQ(GetControlMessages(nullptr, nullptr, nullptr, nullptr, nullptr), 7);
    int triggers[2], hwnds[2], msgs[2], datas[2];
    EXPECT_EQ(GetControlMessages(&count, triggers, hwnds, msgs, datas), 0);
    EXPECT_EQ(triggers[1], 2);
    EXPECT_EQ(hwnds[0], 100);
    EXPECT_EQ(msgs[1], 201);
    EXPECT_EQ(datas[0], 300);
}

TEST(BeginnerMode, OnByDefaultAndAnyNonZeroTurnsItOn) {
    // Beginner mode starts on, and any non-zero value, even a negative one, reads back as 1.
    EXPECT_EQ(GetBeginnerMode(), 1);
    SetBeginnerMode(0);
    EXPECT_EQ(GetBeginnerMode(), 0);
    SetBeginnerMode(-7);
    EXPECT_EQ(GetBeginnerMode(), 1);
}
