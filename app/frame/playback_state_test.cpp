/*
 * Checks playback by running the state machine period by period and comparing the frames shown
 * with expected sequences. It also checks the start frame at both ends and steps the preview over
 * a fake of three morph spans.
 */
#include "app/frame/playback_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the machine from frame `start` and records the frame after every period until it stops
// (or the limit of periods).
std::vector<int> Play(int state, int start, int frames, int direction, int loops, int limit = 40) {
    PlaybackStateMachine machine;
    machine.start(state);
    std::vector<int> shown;
    // As in the program, a start of play first moves the viewer off the end it would leave from,
    // so a forward start at frame 2 of 3 begins at 0.
    int frame = PlaybackStartFrame(machine.state(), start, frames);
    for (int i = 0; i < limit; ++i) {
        const PlaybackStateMachine::Step step = machine.advance(frame, frames, direction, loops);
        frame = step.frame;
        shown.push_back(frame);
        // The frame of the stopping period is kept, so the last entry is where playback ends.
        if (step.stop) break;
    }
    return shown;
}

TEST(PlaybackStateMachineTest, TableOfDirectionsAndLoopCounts) {
    struct Case {
        const char* name;
        int state, start, frames, direction, loops;
        std::vector<int> shown;
    } cases[] = {
        {"forward twice", 1, 0, 3, 0, 2, {1, 2, 0, 1, 2}},
        {"forward once from the end restarts at 0", 1, 2, 3, 0, 1, {1, 2}},
        {"both once pauses at each turn", 1, 0, 3, 2, 1, {1, 2, 2, 1, 0}},
        {"both twice restarts at 0", 1, 0, 3, 2, 2, {1, 2, 2, 1, 0, 0, 1, 2, 2, 1, 0}},
        {"backward direction from the end", -1, 0, 3, 1, 2, {1, 0, 2, 1, 0}},
        {"reverse play of a forward layout turns and loops", -1, 2, 3, 0, 1, {1, 0, 0, 1, 2}},
        {"one frame", 1, 0, 1, 0, 2, {0, 0, 0}},
        {"empty timeline", 1, 0, 0, 0, 1, {0}},
    };
    // The "both twice" row traces the turns: 1, 2, then 2 again while EndReached holds the end for
    // a period, then 1 and 0, which ends the pass. Next comes 0 again as the restart jumps to
    // frame 0, then the second pass.
    for (const Case& c : cases) {
        EXPECT_EQ(Play(c.state, c.start, c.frames, c.direction, c.loops), c.shown) << c.name;
    }
}

TEST(PlaybackStateMachineTest, LoopCountZeroPlaysUntilStopped) {
    const std::vector<int> shown = Play(1, 0, 4, 0, 0, 100);
    EXPECT_EQ(shown.size(), 100u);
    // With 4 frames and no turn, the pass ends on frame 3 at period 2 and the restart shows 0 at
    // period 3, with no pause.
    EXPECT_EQ(shown[3], 0);  // 1 2 3 0 ...
}

TEST(PlaybackStateMachineTest, StartFrameWrapsAtTheEnds) {
    EXPECT_EQ(PlaybackStartFrame(1, 9, 10), 0);
    EXPECT_EQ(PlaybackStartFrame(1, 4, 10), 4);
    EXPECT_EQ(PlaybackStartFrame(-1, 0, 10), 9);
    EXPECT_EQ(PlaybackStartFrame(-1, 4, 10), 4);
}

// A fake FrameArithmetic over a list of morph lengths laid end to end.
struct Spans : FrameArithmetic {
    std::vector<int> spans;
    int totalFrames() override {
        int t = 0;
        for (int s : spans) t += s;
        return t;
    }
    int morphCount() override { return static_cast<int>(spans.size()); }
    int morphSpan(int m) override { return spans[static_cast<size_t>(m)]; }
    void split(int g, int* m, int* f) override {
        *m = 0;
        // Stops at the last morph, so a frame past the total lands there with a frame number
        // beyond its span.
        while (*m < morphCount() - 1 && g >= spans[static_cast<size_t>(*m)])
            g -= spans[static_cast<size_t>((*m)++)];
        *f = g;
    }
    // Adds the spans of the earlier morphs, undoing split: morph 1 frame 2 gives 10 + 2 = 12.
    int join(int m, int f) override {
        for (int i = 0; i < m; ++i) f += spans[static_cast<size_t>(i)];
        return f;
    }
};

TEST(PreviewSteppingTest, AltArrowsOverMorphSpans) {
    Spans frames;
    frames.spans = {10, 4, 6};  // globals 0..9, 10..13, 14..19
    struct Case {
        const char* name;
        int frame;
        bool right, ctrl, shift;
        int expected;
    } cases[] = {
        {"step right", 5, true, false, false, 6},
        {"step left at 0 stays", 0, false, false, false, -1},
        {"step right at the end stays", 19, true, false, false, -1},
        {"ctrl left to the first", 7, false, true, false, 0},
        {"ctrl left at 0 stays", 0, false, true, false, -1},
        {"ctrl right to the last", 7, true, true, false, 19},
        {"shift right keeps the frame, cut to the next span", 7, true, false, true, 13},
        {"shift right from a short span", 11, true, false, true, 15},
        {"shift right at the last morph goes to its end", 15, true, false, true, 19},
        {"shift right at the last frame stays", 19, true, false, true, -1},
        {"shift left to the previous morph", 12, false, false, true, 2},
        {"shift left in the first morph goes to 0", 4, false, false, true, 0},
        {"shift left at 0 stays", 0, false, false, true, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SteppedPreviewFrame(c.frame, c.right, c.ctrl, c.shift, frames), c.expected)
            << c.name;
    }
    // With no morphs totalFrames is 0, so even a plain step reports that the frame stays.
    frames.spans.clear();
    EXPECT_EQ(SteppedPreviewFrame(0, true, false, false, frames), -1);
}

}  // namespace
