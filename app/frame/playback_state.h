#pragma once

// The preview playback as a state machine, one step per timer period. States: 1 playing
// forward, -1 playing backward, 2 / -2 the end / start was reached and the turn comes next,
// 3 / -3 a pass ended and the playback restarts next.
class PlaybackStateMachine {
public:
    struct Step {
        int frame = 0;
        bool redraw = false;  // the frame changed
        bool stop = false;    // the playback is over: stop the timer
    };

    // Play forward (state 1) or backward (-1); the loop count restarts.
    void start(int state);
    int state() const { return m_state; }
    int loopsDone() const { return m_loopsDone; }

    // One timer period with the viewer at `frame` of `frameCount` frames; direction 0 forward,
    // 1 backward, 2 both; loopCount 0 plays until stopped.
    Step advance(int frame, int frameCount, int direction, int loopCount);

private:
    Step endOfPass(Step step, int loopCount);

    int m_state = 0;
    int m_loopsDone = 0;
};

// Where a start of play puts the viewer: play forward from frame 0 when standing on the last
// frame, play backward from the last frame when standing on frame 0, else where it stands.
int PlaybackStartFrame(int state, int frame, int frameCount);

// The frame of the preview after Alt+Left or Alt+Right with Ctrl (first, last) or Shift (the
// same frame of the neighbouring morph); -1 when it stays. spanOf answers a morph's frame count.
class FrameArithmetic {
public:
    virtual ~FrameArithmetic() = default;
    virtual int totalFrames() = 0;
    virtual int morphCount() = 0;
    virtual int morphSpan(int morph) = 0;
    virtual void split(int global, int* morph, int* frame) = 0;
    virtual int join(int morph, int frame) = 0;
};
int SteppedPreviewFrame(int frame, bool right, bool ctrl, bool shift, FrameArithmetic& frames);

// Keeps the playback on the clock: a timer period that comes late (a frame took longer to
// draw than the period) counts every period that has passed, so the preview skips frames
// instead of falling behind the layout's frame rate.
class PlaybackClock {
public:
    // intervalMs is at least 1.
    void start(int intervalMs);
    int interval() const { return m_interval; }
    // The periods to step at a timer firing `elapsedMs` after the start: at least 1 (a firing
    // a little early still steps once), at most maxSteps (a stall of many periods, such as a
    // suspended machine, is not caught up).
    int stepsDue(long long elapsedMs, int maxSteps);

private:
    int m_interval = 1;
    long long m_periodsDone = 0;
};

// The timer period of a frame rate, truncated to whole milliseconds; 0 for a rate that gives
// no period (0 or less, or not a number): the preview does not play.
int PlaybackIntervalMs(float fps);
