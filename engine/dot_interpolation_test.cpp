/*
 * Unit tests of the dot blending, scaling and fade helpers, and of the movie frame cache, driven
 * by counting host callbacks that show how many reads and locks each request takes.
 */
#include "engine/dot_interpolation.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include "engine/engine_callbacks.h"
#include "engine/layout.h"
#include "engine/movie_frame_cache.h"
#include "tests/support/engine_fixture.h"

TEST(DotInterpolationTest, InterpolateDotsKeepsEndsAndBlendsBetween) {
    const MeshPointList a = {{0, 10, 7}, {4, 4, 1}};
    const MeshPointList b = {{10, 20, 3}, {8, 0, 2}, {99, 99, 0}};
    MeshPointList out;
    InterpolateDots(a, b, 0, out);
    EXPECT_EQ(out, a);  // flags included
    InterpolateDots(a, b, 0.5, out);
    // Halfway: (0+10)/2 = 5 and (10+20)/2 = 15; the third fields come out 0 and b's extra point is
    // dropped.
    EXPECT_EQ(out, (MeshPointList{{5, 15, 0}, {6, 2, 0}}));
    InterpolateDots(a, b, 1.5, out);
    EXPECT_EQ(out, b);
}

TEST(DotInterpolationTest, ScaleDotsMapsPixelCentres) {
    MeshPointList out;
    // Doubling sends 319 to 319.5 * 2 - 0.5 = 638.5; the third field is not carried over.
    ScaleDots(out, 640, 480, {{0, 0, 5}, {319, 239, 0}}, 320, 240);
    EXPECT_EQ(out, (MeshPointList{{0.5f, 0.5f, 0}, {638.5f, 478.5f, 0}}));
    ScaleDots(out, 320, 240, {{0, 0, 0}, {1, 1, 0}}, 640, 480);
    EXPECT_FLOAT_EQ(out[0].X, -0.25f);
    EXPECT_FLOAT_EQ(out[1].X, 0.25f);
    ScaleDots(out, 320, 240, {{3, 4, 0}}, 0, 0);  // no extent: left where it is
    EXPECT_EQ(out, (MeshPointList{{3, 4, 0}}));
}

TEST(DotInterpolationTest, EvaluateDotFadesFollowsTypedPoints) {
    std::vector<float> out;
    // With no key frames the fade runs from 0 at 0 to 1 at 1, so it equals t.
    EvaluateDotFades({}, nullptr, nullptr, 0.3, 2, out);
    EXPECT_EQ(out, (std::vector<float>{0.3f, 0.3f}));

    KeyFrame half;
    half.Location = 5000;
    half.KeyDots.resize(2);
    half.KeyDots[0].Fade = 100;
    half.KeyDots[0].FadeType = FadeTypeLine;
    half.KeyDots[1].Fade = -100;
    half.KeyDots[1].FadeType = FadeTypeSpline;
    const std::vector<const KeyFrame*> frames = {&half};
    // half is the later point at 0.5: dot 0 rises 0 to 1, giving 0.5 at t 0.25; dot 1 falls 0 to
    // -1, giving -0.5.
    EvaluateDotFades(frames, nullptr, &half, 0.25, 2, out);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);  // -0.5 clamped
    // half is now the earlier point and 1 at 1 the later one: dot 1 rises from -1 to 1, crossing 0
    // at t 0.75.
    EvaluateDotFades(frames, &half, nullptr, 0.75, 2, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EvaluateDotFades(frames, &half, nullptr, 1.0, 2, out);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
    half.KeyDots[0].Fade = 200;
    EvaluateDotFades(frames, &half, nullptr, 0.5, 1, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EvaluateDotFades(frames, nullptr, nullptr, 0.5, 0, out);
    EXPECT_TRUE(out.empty());
}

namespace {

int g_reads = 0;
int g_locks = 0;
// Writes seconds times 1000 into the first pixel, so a frame shows which time was read: 0.5 gives
// 500.
void CountingRead(MovieHandle, double seconds, unsigned int* pixels) {
    ++g_reads;
    pixels[0] = static_cast<unsigned int>(seconds * 1000);
}
void Enter(int) {
    ++g_locks;
}
void Leave(int) {}

}  // namespace

using MovieFrameCacheTest = EngineTest;

TEST_F(MovieFrameCacheTest, CachesFramesByMorphSideAndTime) {
    g_reads = 0;
    g_locks = 0;
    SetReadMovieFrameCallback(CountingRead);
    SetEnterLockCallback(Enter);
    SetLeaveLockCallback(Leave);
    Layout layout;
    Morph morph(&layout);
    morph.Pictures[0].Bitmap = AllocateBitmap32(4, 4);
    MovieFrameCache cache;
    // A still picture comes straight from the morph, without the lock.
    EXPECT_EQ(cache.GetPicture(morph, 0, 1.0).get(), morph.Pictures[0].Bitmap.get());
    EXPECT_EQ(g_locks, 0);

    morph.Pictures[1].IsMovie = 1;
    morph.Pictures[1].Movie = reinterpret_cast<MovieHandle>(0x1);
    morph.Pictures[1].MovieWidth = 8;
    morph.Pictures[1].MovieHeight = 6;
    const FramePicture first = cache.GetPicture(morph, 1, 0.5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(first.get()), 8u);
    EXPECT_EQ(reinterpret_cast<unsigned int*>(FreeImage_GetBits(first.get()))[0], 500u);
    EXPECT_EQ(cache.GetPicture(morph, 1, 0.5), first);
    EXPECT_EQ(g_reads, 1);
    // 32 more times after 0.5; with 32 entries kept, 0.5 is the one gone, and asking again reads
    // it anew: 1 + 32 + 1 = 34 reads.
    for (int i = 1; i <= 32; ++i) cache.GetPicture(morph, 1, 1.0 + i);
    EXPECT_EQ(cache.size(), 32u);
    // The first frame was evicted but stays alive while it is held.
    EXPECT_NE(cache.GetPicture(morph, 1, 0.5), first);
    EXPECT_EQ(reinterpret_cast<unsigned int*>(FreeImage_GetBits(first.get()))[0], 500u);
    EXPECT_EQ(g_reads, 34);
    morph.Pictures[1].Movie = nullptr;  // no host movie to close
}
