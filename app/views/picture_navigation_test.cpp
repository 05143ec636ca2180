/*
 * Checks the picture navigation functions against a fake engine with a small fixed setup. The
 * tests cover timeline jumps, the linked chain, input-movie key-frame and frame stepping, and the
 * slider, label and enable states. NavigationEngine answers from plain sets and numbers held in
 * public fields that each test adjusts. The fixture hands the fake to ScopedEngineApi, and the
 * functions under test reach it through TheEngine().
 */
#include "app/views/picture_navigation.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ui/bridge/fake_engine_api.h"

namespace {

// Three morphs (the second continues the first), timeline key frames at 3000 and 6000 on
// morph 0, and an input movie of 101 frames on morph 2's start picture with key frames at
// 2500 and 7500.
class NavigationEngine : public FakeEngineApi {
public:
    // Morph 1 gets the type that LinkedChainStep treats as linked, as the first chain expectation
    // shows.
    NavigationEngine() { morphTypes = {0, 1, 0}; }
    std::set<int> timelineKeys{3000, 6000};
    std::set<int> movieKeys{2500, 7500};
    int frames = 101;
    double movieTime = 3.5;
    float movieStart = 2.0f;

    // From the end, the next stop wraps to the start. From the start, it is the first timeline key
    // above -1, and past the last key it is the end. Timeline keys are reported with side -1.
    int FindNextKeyFrame(int, int* side, int* location) override {
        if (*side == 1) {
            *side = 0;
            *location = -1;
            return 0;
        }
        const auto next = timelineKeys.upper_bound(*side == 0 ? -1 : *location);
        if (next != timelineKeys.end()) {
            *side = -1;
            *location = *next;
        } else {
            *side = 1;
            *location = -1;
        }
        return 0;
    }
    // This mirrors the next-stop search: the start wraps to the end, and the end searches below
    // 99999 for the last key. Below the first key, the start follows.
    int FindPreviousKeyFrame(int, int* side, int* location) override {
        if (*side == 0) {
            *side = 1;
            *location = -1;
            return 0;
        }
        auto at = timelineKeys.lower_bound(*side == 1 ? 99999 : *location);
        if (at != timelineKeys.begin()) {
            *side = -1;
            *location = *std::prev(at);
        } else {
            *side = 0;
            *location = -1;
        }
        return 0;
    }
    int IsInputMovie(int morph, int side) override { return morph == 2 && side == 0; }
    int GetMorphFrames(int, int* out) override {
        *out = frames;
        return 0;
    }
    // -1 stands for the picture itself and lies below every key. So the key after it is 2500, and
    // after 7500 the walk returns to -1.
    int GetNextKeyFrame(int, int, int* location) override {
        const auto next = movieKeys.upper_bound(*location);
        *location = next != movieKeys.end() ? *next : -1;
        return 0;
    }
    // When stepping back, -1 counts as above every key. Back from the picture gives 7500, and back
    // from 2500 gives -1.
    int GetPrevKeyFrame(int, int, int* location) override {
        auto at = movieKeys.lower_bound(*location == -1 ? 999999 : *location);
        *location = at != movieKeys.begin() ? *std::prev(at) : -1;
        return 0;
    }
    // Reports success whatever the base class returns.
    int GetFrameOfKey(int morph, int side, int location, int* frame) override {
        FakeEngineApi::GetFrameOfKey(morph, side, location, frame);
        return 0;
    }
    // The tests both set inputMovieFrame and read it back as the movie's shown frame.
    int SetInputMovieFrame(int morph, int side, int frame) override {
        inputMovieFrame = frame;
        return FakeEngineApi::SetInputMovieFrame(morph, side, frame);
    }
    int KeyFrameExists(int, int, int location) override { return movieKeys.count(location); }
    // Frame f maps to location f * 100, so frame 25 has the key at 2500.
    int KeyFrameExistsAtFrame(int, int, int frame) override {
        return movieKeys.count(frame * 100) ? 1 : 0;
    }
    int GetInputMovieTime(int, int, double* seconds) override {
        *seconds = movieTime;
        return 0;
    }
    int GetInputMovieStartTime(int, int, float* seconds) override {
        *seconds = movieStart;
        return 0;
    }
};

class PictureNavigationTest : public ::testing::Test {
protected:
    // m_engine is declared before m_scope, so it is constructed before m_scope receives it.
    PictureNavigationTest() : m_scope(m_engine) {
        m_engine.layoutOpen = 1;
        // These texts and the point separator fix the exact label strings the tests expect.
        m_engine.texts = {{"UNITS_DECSEP", "."},
                          {"UNITS_TIMESEP", ":"},
                          {"PICTURE_INPUTMOVIE_TIMELABEL_TIME", "Time: "},
                          {"PICTURE_INPUTMOVIE_TIMELABEL_KEYFRAME", " Editing Key Frame: "}};
    }
    NavigationEngine m_engine;
    ScopedEngineApi m_scope;
};

}  // namespace

TEST_F(PictureNavigationTest, JumpsFollowALinkedChainInTheDirectionItWasWalked) {
    // From the end of morph 0, having come from morph 1 or later, the walk goes on in morph 1.
    EXPECT_EQ(LinkedChainStep({0, 1, -1}, 1), (PictureRef{1, 0, -1}));
    // When the walk comes from morph 0 itself, or stands on the start picture, the chain is not
    // followed.
    EXPECT_EQ(LinkedChainStep({0, 1, -1}, 0), (PictureRef{0, 1, -1}));
    EXPECT_EQ(LinkedChainStep({0, 0, -1}, 2), (PictureRef{0, 0, -1}));
    EXPECT_EQ(LinkedChainStep({1, 1, -1}, 2), (PictureRef{1, 1, -1}));  // morph 2 is not linked
    EXPECT_EQ(LinkedChainStep({2, 1, -1}, 5), (PictureRef{2, 1, -1}));  // the last morph

    EXPECT_EQ(OtherEndPicture({0, 0, -1}, -1), (PictureRef{0, 1, -1}));
    EXPECT_EQ(OtherEndPicture({0, 1, -1}, -1), (PictureRef{0, 0, -1}));
    // The chain step first moves to {1, 0, -1}, and the flip then gives morph 1's end.
    EXPECT_EQ(OtherEndPicture({0, 1, -1}, 1), (PictureRef{1, 1, -1}));
    // A timeline key is not the end picture, so its other end is the end picture.
    EXPECT_EQ(OtherEndPicture({0, -1, 3000}, -1), (PictureRef{0, 1, -1}));

    // Start, 3000, 6000, end, around.
    PictureRef at{0, 0, -1};
    // The stops cycle through start, 3000, 6000 and end, then wrap back to start.
    const PictureRef expected[] = {{0, -1, 3000}, {0, -1, 6000}, {0, 1, -1}, {0, 0, -1}};
    for (const PictureRef& stop : expected) {
        ASSERT_TRUE(NeighbourStop(at, -1, true, &at));
        EXPECT_EQ(at, stop);
    }
    // Stepping back from the start wraps to the end.
    ASSERT_TRUE(NeighbourStop(at, -1, false, &at));
    EXPECT_EQ(at, (PictureRef{0, 1, -1}));
}

TEST_F(PictureNavigationTest, MovieKeyFrameStepsCycleThroughThePicture) {
    PictureRef ref{2, 0, -1};
    // From the picture itself (-1), forward steps visit 2500, 7500, -1 and then 2500 again.
    const int forward[] = {2500, 7500, -1, 2500};
    for (const int location : forward) {
        ASSERT_TRUE(StepMovieKeyFrame(&ref, true));
        EXPECT_EQ(ref.location, location);
    }
    // The last step focuses key 2500 and sets the movie to frame 25.
    EXPECT_EQ(m_engine.calls.back(), "SetFocusPicture 2,0,2500");
    EXPECT_EQ(m_engine.inputMovieFrame, 25);
    // Back from 2500 there is no earlier key, giving -1; back from -1 gives the last key, 7500.
    ASSERT_TRUE(StepMovieKeyFrame(&ref, false));
    EXPECT_EQ(ref.location, -1);
    ASSERT_TRUE(StepMovieKeyFrame(&ref, false));
    EXPECT_EQ(ref.location, 7500);
}

TEST_F(PictureNavigationTest, MovieFrameStepsStopAtBothEnds) {
    PictureRef ref{2, 0, -1};
    // nearestMovieKey is the location the test expects *ref to take after a frame step.
    m_engine.nearestMovieKey = 2500;
    m_engine.inputMovieFrame = 0;
    EXPECT_FALSE(StepMovieFrame(&ref, -1));
    EXPECT_TRUE(StepMovieFrame(&ref, 1));
    EXPECT_EQ(m_engine.inputMovieFrame, 1);
    EXPECT_EQ(ref.location, 2500);
    m_engine.inputMovieFrame = 100;
    // Frame 100 is the last of 101, so one more step is refused.
    EXPECT_FALSE(StepMovieFrame(&ref, 1));
    // ShowMovieFrame jumps straight to any frame, with no step limit.
    EXPECT_TRUE(ShowMovieFrame(&ref, 40));
    EXPECT_EQ(m_engine.inputMovieFrame, 40);
}

TEST_F(PictureNavigationTest, MovieControlsStateAndLabel) {
    const PictureRef movie{2, 0, 2500};
    m_engine.inputMovieFrame = 30;
    const SliderState slider = MovieSliderState(movie);
    // With 101 frames: maximum 100, ticks 101 / 25 + 1 = 5, and the position is the shown frame,
    // 30.
    EXPECT_EQ(slider.maximum, 100);
    EXPECT_EQ(slider.tickFrequency, 5);
    EXPECT_EQ(slider.position, 30);
    const SliderState none = MovieSliderState({0, 0, -1});
    EXPECT_EQ(none.maximum, 0);
    EXPECT_EQ(none.tickFrequency, 0);

    // 3.5 s into a movie that starts at 2 s reads 1.5 s.
    EXPECT_EQ(MovieTimeLabel(movie), QStringLiteral("Time: 0:01.50 Editing Key Frame: 25.00%"));
    // Location -1 reads as 0.00% on a movie.
    EXPECT_EQ(MovieTimeLabel({2, 0, -1}), QStringLiteral("Time: 0:01.50 Editing Key Frame: 0.00%"));
    // A non-movie shows time 0 and key 0.00% without asking the engine for either.
    EXPECT_EQ(MovieTimeLabel({0, 0, -1}), QStringLiteral("Time: 0:00.00 Editing Key Frame: 0.00%"));
    EXPECT_EQ(FormatKeyPercent(10000, QStringLiteral(",")), QStringLiteral("100,00%"));
    EXPECT_EQ(FormatKeyPercent(3333, QStringLiteral(",")), QStringLiteral("33,33%"));

    // The start picture's first frame is the picture itself; so is a frame with a key frame.
    m_engine.inputMovieFrame = 0;
    // Frame 0 of the start picture is the picture itself. Frame 25 holds key 2500, frame 26 holds
    // none, and morph 0 is not a movie.
    EXPECT_FALSE(CanCreateMovieKeyFrame({2, 0, -1}));
    m_engine.inputMovieFrame = 25;
    EXPECT_FALSE(CanCreateMovieKeyFrame({2, 0, -1}));
    m_engine.inputMovieFrame = 26;
    EXPECT_TRUE(CanCreateMovieKeyFrame({2, 0, -1}));
    EXPECT_FALSE(CanCreateMovieKeyFrame({0, 0, -1}));
    // Deletion needs a movie with an existing key at the reference's location.
    EXPECT_TRUE(CanDeleteMovieKeyFrame({2, 0, 7500}));
    EXPECT_FALSE(CanDeleteMovieKeyFrame({2, 0, 5000}));
    EXPECT_FALSE(CanDeleteMovieKeyFrame({0, 0, 7500}));
}
