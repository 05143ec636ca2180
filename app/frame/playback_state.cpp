/*
 * Moves the preview one frame per timer period: the state machine pauses a period at each turn and
 * restarts or stops at the end of a pass, and the free functions pick where a start of play or an
 * Alt+arrow key puts the viewer. The machine holds only its state and the passes counted, so the
 * caller passes in the frame shown and applies the returned frame before the next advance.
 * PlaybackClock turns elapsed time into the number of periods to step.
 */
#include "app/frame/playback_state.h"

#include <algorithm>

#include "engine/model/output_settings.h"

namespace {

// The states of the header's comment.
constexpr int PlayingForward = 1;
constexpr int EndReached = 2;
constexpr int RestartForward = 3;
constexpr int PlayingBackward = -1;
constexpr int StartReached = -2;
constexpr int RestartBackward = -3;

constexpr int Forward = ToInt(PlayDirection::PlayForward);
constexpr int Backward = ToInt(PlayDirection::PlayBackward);
constexpr int BothWays = ToInt(PlayDirection::PlayBoth);

}  // namespace

void PlaybackStateMachine::start(int state) {
    m_state = state < 0 ? PlayingBackward : PlayingForward;
    m_loopsDone = 0;
}

PlaybackStateMachine::Step PlaybackStateMachine::endOfPass(Step step, int loopCount) {
    // A loop count of 0 never stops; otherwise every end of a pass is counted, so with loopCount 2
    // the second pass ends with stop set.
    bool again = loopCount == 0;
    if (!again) {
        ++m_loopsDone;
        again = m_loopsDone < loopCount;
    }
    if (again) {
        m_state = m_state < 0 ? RestartBackward : RestartForward;
    } else {
        step.stop = true;
    }
    return step;
}

PlaybackStateMachine::Step PlaybackStateMachine::advance(int frame, int frameCount, int direction,
                                                         int loopCount) {
    Step step;
    step.frame = frame;
    const int last = frameCount - 1;
    switch (m_state) {
        case PlayingForward:
            if (step.frame < last) {
                ++step.frame;
                step.redraw = true;
            }
            if (step.frame < last) return step;
            // A pass that must come back does not end here: EndReached holds the last frame for
            // one more period before the turn.
            if (direction == Backward || direction == BothWays) {
                m_state = EndReached;
                return step;
            }
            return endOfPass(step, loopCount);
        case EndReached:
            m_state = PlayingBackward;
            return step;
        case PlayingBackward:
            if (step.frame > 0) {
                --step.frame;
                step.redraw = true;
            }
            if (step.frame > 0) return step;
            // Only the forward direction turns at frame 0; backward or both ways reaching 0 ends
            // the pass.
            if (direction == Forward) {
                m_state = StartReached;
                return step;
            }
            return endOfPass(step, loopCount);
        case StartReached:
            m_state = PlayingForward;
            return step;
        // The restart states, and state 0 before any start, jump to the start of the next pass:
        // the last frame for backward play, else frame 0. With no frames, max keeps the frame at
        // 0.
        default:
            if (direction == Backward) {
                step.frame = std::max(0, last);
                m_state = PlayingBackward;
            } else {
                step.frame = 0;
                m_state = PlayingForward;
            }
            step.redraw = true;
            return step;
    }
}

int PlaybackStartFrame(int state, int frame, int frameCount) {
    const int last = std::max(0, frameCount - 1);
    if (state > 0 && frame >= last) return 0;
    if (state < 0 && frame <= 0) return last;
    return frame;
}

int SteppedPreviewFrame(int frame, bool right, bool ctrl, bool shift, FrameArithmetic& frames) {
    const int last = frames.totalFrames() - 1;
    if (last < 0) return -1;
    if (ctrl) {
        const int target = right ? last : 0;
        return target == frame ? -1 : target;
    }
    if (shift) {
        int morph = 0;
        int k = 0;
        // Example with spans 10, 4, 6: frame 7 to the right is morph 0 frame 7, which moves to
        // morph 1, is cut to its last frame 3 and joins to global frame 13.
        frames.split(frame, &morph, &k);
        const int count = frames.morphCount();
        if (count <= 0) return -1;
        if (!right) {
            if (morph > 0) {
                --morph;
            } else {
                if (k == 0) return -1;
                k = 0;
            }
        } else {
            if (morph < count - 1) {
                ++morph;
            } else {
                const int end = frames.morphSpan(morph) - 1;
                if (k == end) return -1;
                k = end;
            }
        }
        k = std::min(k, frames.morphSpan(morph) - 1);
        // A morph of no frames would make the cut -1; this holds it at 0.
        k = std::max(k, 0);
        const int target = frames.join(morph, k);
        return target == frame ? -1 : target;
    }
    if (right) return frame < last ? frame + 1 : -1;
    return frame > 0 ? frame - 1 : -1;
}

void PlaybackClock::start(int intervalMs) {
    m_interval = std::max(1, intervalMs);
    m_periodsDone = 0;
}

int PlaybackClock::stepsDue(long long elapsedMs, int maxSteps) {
    const long long due = std::max(0LL, elapsedMs) / m_interval;
    long long steps = due - m_periodsDone;
    // A firing before the next period is due still steps once and counts that period. At interval
    // 40, a firing at 30 ms steps 1; one at 80 ms then steps 2 - 1 = 1.
    if (steps < 1) {
        steps = 1;
        m_periodsDone += 1;
    } else if (steps > maxSteps) {
        steps = std::max(1, maxSteps);
        m_periodsDone = due;
    } else {
        m_periodsDone = due;
    }
    return static_cast<int>(steps);
}

int PlaybackIntervalMs(float fps) {
    // Written negated so that NaN, for which every comparison is false, also gives 0.
    if (!(fps > 0.0f)) return 0;
    const double interval = 1000.0 / static_cast<double>(fps);
    if (interval >= 2147483647.0) return 2147483647;
    return std::max(1, static_cast<int>(interval));
}
