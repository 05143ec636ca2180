/*
 * Tests the dot helpers with worked values: blends at and between the ends, pixel-centre rescaling
 * with thousandth rounding, and fade curves built from typed fade points. A further test checks
 * that key dot positions between key frames follow straight lines, whatever path a key dot
 * records. A second group drives MovieFrameCache through counting or recording host callbacks. It
 * checks that still pictures bypass the cache, that a repeated time is a hit, and that a 33rd
 * frame evicts the oldest while a holder keeps it alive.
 */
#include "engine/timeline/dot_interpolation.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "engine/timeline/movie_frame_cache.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"
#include "tests/support/recording_callbacks.h"

TEST(DotInterpolationTest, InterpolateDotsKeepsEndsAndBlendsBetween) {
    const MeshPointList a = {{0, 10, 7}, {4, 4, 1}};
    const MeshPointList b = {{10, 20, 3}, {8, 0, 2}, {99, 99, 0}};
    MeshPointList out;
    InterpolateDots(a, b, 0, out);
    EXPECT_EQ(out, a);  // flags included
    InterpolateDots(a, b, 0.5, out);
    // Each point is a midpoint, for example (0+10)/2 = 5 and (10+20)/2 = 15. The third point of b
    // has no partner in a and is dropped, and blended points get Flags 0.
    EXPECT_EQ(out, (MeshPointList{{5, 15, 0}, {6, 2, 0}}));
    InterpolateDots(a, b, 1.5, out);
    EXPECT_EQ(out, b);
}

TEST(DotInterpolationTest, ScaleDotsMapsPixelCentres) {
    MeshPointList out;
    // (0 + 0.5) x 640 / 320 - 0.5 = 0.5, so a pixel centre lands on the centre of the 2 x 2 block
    // it becomes.
    ScaleDots(out, 640, 480, {{0, 0, 5}, {319, 239, 0}}, 320, 240);
    EXPECT_EQ(out, (MeshPointList{{0.5f, 0.5f, 0}, {638.5f, 478.5f, 0}}));
    ScaleDots(out, 320, 240, {{0, 0, 0}, {1, 1, 0}}, 640, 480);
    // When halving, (0 + 0.5) / 2 - 0.5 = -0.25 and (1 + 0.5) / 2 - 0.5 = 0.25.
    EXPECT_FLOAT_EQ(out[0].X, -0.25f);
    EXPECT_FLOAT_EQ(out[1].X, 0.25f);
    ScaleDots(out, 320, 240, {{3, 4, 0}}, 0, 0);  // no extent: left where it is
    EXPECT_EQ(out, (MeshPointList{{3, 4, 0}}));
}

TEST(DotInterpolationTest, EvaluateDotFadesFollowsTypedPoints) {
    std::vector<float> out;
    // With no key frames, the built-in points (0, 0) and (1, 1) give every dot the value t.
    EvaluateDotFades({}, nullptr, nullptr, 0.3, 2, out);
    EXPECT_EQ(out, (std::vector<float>{0.3f, 0.3f}));

    KeyFrame half;
    half.Location = 5000;
    half.KeyDots.resize(2);
    half.KeyDots[0].Fade = 100;
    half.KeyDots[0].FadeType = ToInt(FadeType::FadeTypeLine);
    half.KeyDots[1].Fade = -100;
    half.KeyDots[1].FadeType = ToInt(FadeType::FadeTypeSpline);
    const std::vector<const KeyFrame*> frames = {&half};
    // The search runs forward from half. Dot 0 goes from (0, 0) to (0.5, 1) and reads 0.5 at t =
    // 0.25, while dot 1 goes to (0.5, -1) and reads -0.5.
    EvaluateDotFades(frames, nullptr, &half, 0.25, 2, out);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);  // -0.5 clamped
    // Dot 1 runs from (0.5, -1) to (1, 1), so it reads -1 + 0.25 / 0.5 x 2 = 0 at t = 0.75 and 1
    // at t = 1.
    EvaluateDotFades(frames, &half, nullptr, 0.75, 2, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EvaluateDotFades(frames, &half, nullptr, 1.0, 2, out);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
    half.KeyDots[0].Fade = 200;
    // A fade of 200 gives 2 at location 0.5, which is clamped to 1.
    EvaluateDotFades(frames, &half, nullptr, 0.5, 1, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EvaluateDotFades(frames, nullptr, nullptr, 0.5, 0, out);
    EXPECT_TRUE(out.empty());
}

namespace {

// The plain callback functions below count through these globals, so the test that uses them
// resets them first.
int g_reads = 0;
int g_locks = 0;
void CountingRead(MovieHandle, double seconds, unsigned int* pixels) {
    ++g_reads;
    // The first pixel records the time in milliseconds, so a frame read at 0.5 s holds 500.
    pixels[0] = static_cast<unsigned int>(seconds * 1000);
}
void Enter(int) {
    ++g_locks;
}
void Leave(int) {}

}  // namespace

// A layout whose morph shows a still picture on side 0 and a 3 x 2 input movie on side 1.
class MovieFrameCacheTest : public EngineTest {
protected:
    // Static so that the lambda in InstallReader, which captures nothing, can record each
    // requested time.
    static inline std::vector<double> reads;
    void SetUp() override {
        EngineTest::SetUp();
        reads.clear();
        LayoutBuilder builder;
        builder.AddMorph().AddBitmap(0, 4, 4).AddBitmap(1, 2, 2);
        MorphPicture& movie = builder.CurrentMorph().Pictures[1];
        movie.IsMovie = 1;
        movie.Movie = reinterpret_cast<MovieHandle>(0x77);
        movie.MovieWidth = 3;
        movie.MovieHeight = 2;
        Engine().CurrentLayout = builder.Build();
    }
    void TearDown() override {
        CurrentLayout()->morphs[0]->Pictures[1].Movie = nullptr;  // no host movie to close
        EngineTest::TearDown();
    }
    static void InstallReader() {
        SetReadMovieFrameCallback([](MovieHandle, double seconds, unsigned int* pixels) {
            reads.push_back(seconds);
            // The first pixel records tenths of a second, so 0.5 s gives 5.
            pixels[0] = static_cast<unsigned>(seconds * 10);
        });
    }
    const Morph& morph() { return *CurrentLayout()->morphs[0]; }
};

TEST_F(MovieFrameCacheTest, CachesFramesByMorphSideAndTime) {
    g_reads = 0;
    g_locks = 0;
    SetReadMovieFrameCallback(CountingRead);
    SetEnterLockCallback(Enter);
    SetLeaveLockCallback(Leave);
    Layout layout;
    // This morph is never added to layout.morphs; the cache is handed the Morph directly.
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
    // Times 2..33 add 32 new frames, and since the cache stays at 32 entries, the frame at 0.5 is
    // pushed out.
    for (int i = 1; i <= 32; ++i) cache.GetPicture(morph, 1, 1.0 + i);
    EXPECT_EQ(cache.size(), 32u);
    // The first frame was evicted but stays alive while it is held.
    EXPECT_NE(cache.GetPicture(morph, 1, 0.5), first);
    EXPECT_EQ(reinterpret_cast<unsigned int*>(FreeImage_GetBits(first.get()))[0], 500u);
    // That is 1 read for 0.5, 32 for the loop and 1 more for 0.5 after its eviction.
    EXPECT_EQ(g_reads, 34);
    morph.Pictures[1].Movie = nullptr;  // no host movie to close
}

namespace {

TEST(InterpolateDotsTest, BlendsAndCopiesAtTheEnds) {
    const MeshPointList a = {{0.0f, 10.0f, 3}, {100.0f, -20.0f, 1}};
    const MeshPointList b = {{10.0f, 20.0f, 5}, {50.0f, 20.0f, 2}};
    // out starts non-empty to show that each call replaces its contents.
    MeshPointList out = {{1, 1, 1}};
    InterpolateDots(a, b, 0.0, out);
    EXPECT_EQ(a, out);
    InterpolateDots(a, b, -1.0, out);
    EXPECT_EQ(a, out);
    InterpolateDots(a, b, 0.5, out);
    EXPECT_EQ((MeshPointList{{5.0f, 15.0f, 0}, {75.0f, 0.0f, 0}}), out);
    InterpolateDots(a, b, 0.25, out);
    // At t = 0.25: 0 x 0.75 + 10 x 0.25 = 2.5 and 100 x 0.75 + 50 x 0.25 = 87.5.
    EXPECT_EQ((MeshPointList{{2.5f, 12.5f, 0}, {87.5f, -10.0f, 0}}), out);
    InterpolateDots(a, b, 1.5, out);
    EXPECT_EQ(b, out);
}

TEST(DotInterpolationTest, ScaleDotsRoundsToThousandths) {
    const struct {
        float x;
        int from, to;
        float expected;
    } cases[] = {
        {0, 320, 640, 0.5f}, {319, 320, 640, 638.5f}, {0, 640, 320, -0.25f}, {1, 640, 320, 0.25f},
        {10, 3, 7, 24.0f},   {1, 3, 7, 3.0f},         {0.3f, 3, 1, -0.233f}, {2, 3, 1, 0.333f},
    };
    // {10, 3, 7} gives 10.5 x 7 / 3 - 0.5 = 24. {0.3, 3, 1} gives 0.8 / 3 - 0.5 = -0.2333, kept as
    // -0.233. {2, 3, 1} gives 2.5 / 3 - 0.5 = 0.3333, kept as 0.333.
    for (const auto& c : cases) {
        MeshPointList out = {{9, 9, 9}};
        // The same value goes in for X, Y and both extents. Flags 7 must come back as 0, and the
        // seeded point in out must be replaced.
        ScaleDots(out, c.to, c.to, {{c.x, c.x, 7}}, c.from, c.from);
        ASSERT_EQ(1u, out.size());
        EXPECT_FLOAT_EQ(c.expected, out[0].X) << c.x << " " << c.from << "->" << c.to;
        EXPECT_FLOAT_EQ(c.expected, out[0].Y);
        EXPECT_EQ(0, out[0].Flags);
    }
}

// Key frames with one fade point each for dot 0; dot 1 has no typed point anywhere.
std::vector<KeyFrame> FadePoints(const std::vector<std::tuple<int, float, int>>& points) {
    std::vector<KeyFrame> frames;
    for (const auto& [location, fade, type] : points) {
        // Each frame gets two key dots: the given fade point for dot 0 and a default-constructed
        // one for dot 1.
        KeyFrame& keyFrame = frames.emplace_back();
        keyFrame.Location = location;
        KeyDot keyDot;
        keyDot.Fade = fade;
        keyDot.FadeType = type;
        keyFrame.KeyDots = {keyDot, KeyDot{}};
    }
    return frames;
}

// The kernel's choice: the last key frame at or before t and the first after it.
std::vector<float> Fades(const std::vector<KeyFrame>& frames, double t) {
    std::vector<const KeyFrame*> ordered;
    const KeyFrame* earlier = nullptr;
    const KeyFrame* later = nullptr;
    for (const KeyFrame& keyFrame : frames) {
        ordered.push_back(&keyFrame);
        // Location 5000 scales to 0.5, so a frame exactly at t counts as earlier. Only the first
        // frame beyond t becomes later.
        if (keyFrame.Location * 0.0001 <= t)
            earlier = &keyFrame;
        else if (later == nullptr)
            later = &keyFrame;
    }
    std::vector<float> out = {7.0f};
    EvaluateDotFades(ordered, earlier, later, t, 2, out);
    return out;
}

TEST(DotInterpolationTest, FadeGraphTables) {
    const auto full = FadePoints({{5000, 100.0f, ToInt(FadeType::FadeTypeLine)}});
    const struct {
        double t;
        float first, second;
    } fullCases[] = {{0.25, 0.5f, 0.25f}, {0.5, 1.0f, 0.5f}, {0.8, 1.0f, 0.8f}};
    for (const auto& c : fullCases)
        EXPECT_EQ((std::vector<float>{c.first, c.second}), Fades(full, c.t)) << c.t;

    const auto negative = FadePoints({{5000, -100.0f, ToInt(FadeType::FadeTypeSpline)}});
    const std::pair<double, float> negativeCases[] = {
        {0.6, 0.0f}, {0.75, 0.0f}, {0.875, 0.5f}, {1.0, 1.0f}};
    for (const auto& [t, value] : negativeCases) EXPECT_FLOAT_EQ(value, Fades(negative, t)[0]);

    const auto over = FadePoints({{5000, 200.0f, ToInt(FadeType::FadeTypeLine)}});
    // A fade of 2 at 0.5 overshoots on both sides, giving 1.6 at 0.4 and 1.2 at 0.9, and the clamp
    // holds both to 1.
    for (double t : {0.1, 0.4, 0.5, 0.9}) EXPECT_LE(Fades(over, t)[0], 1.0f);

    // An untyped point is skipped: the value runs between its typed neighbours.
    const auto skipped = FadePoints({{2000, 40.0f, ToInt(FadeType::FadeTypeLine)},
                                     {5000, 0.0f, ToInt(FadeType::FadeTypeNone)},
                                     {8000, 100.0f, ToInt(FadeType::FadeTypeLine)}});
    // The untyped frame at 5000 is the later start at t = 0.4 and the earlier start at t = 0.6.
    // Both searches pass over it, so the line from (0.2, 0.4) to (0.8, 1.0) gives 0.6 and 0.8.
    EXPECT_FLOAT_EQ(0.6f, Fades(skipped, 0.4)[0]);
    EXPECT_FLOAT_EQ(0.8f, Fades(skipped, 0.6)[0]);
    // A typed point at the start takes the place of the built-in one.
    const auto single = FadePoints({{0, 30.0f, ToInt(FadeType::FadeTypeLine)}});
    // The line from (0, 0.3) to the built-in (1, 1) gives 0.3 at t = 0.
    EXPECT_FLOAT_EQ(0.3f, Fades(single, 0.0)[0]);
}

}  // namespace

namespace {

// A key dot's path (line, circle, spline) is kept in the file, but dots move on straight lines
// between key frames whatever it says; the blend of the key frames' points agrees.
TEST(DotInterpolationTest, EveryKeyDotPathMovesOnAStraightLine) {
    // Only the spline case gets a non-zero second control point, and it changes neither result.
    const struct {
        int path;
        float x2, y2;
    } paths[] = {{ToInt(KeyDotPath::KeyDotPathLine), 0, 0},
                 {ToInt(KeyDotPath::KeyDotPathCircle), 0, 0},
                 {ToInt(KeyDotPath::KeyDotPathSpline), 300, 10}};
    for (const auto& p : paths) {
        Layout layout;
        auto morph = std::make_unique<Morph>(&layout);
        Dot dot;
        dot.X[0] = 20;
        dot.Y[0] = 40;
        dot.X[1] = 220;
        dot.Y[1] = 140;
        morph->Dots.push_back(dot);
        for (const auto& [location, x, y] :
             {std::tuple{2000, 60.0f, 80.0f}, std::tuple{6000, 100.0f, 40.0f}}) {
            // KeyFrames is indexed by location, and each frame's own Location is set to the same
            // value.
            KeyFrame& keyFrame = morph->KeyFrames[location];
            keyFrame.Location = location;
            KeyDot keyDot;
            keyDot.X = x;
            keyDot.Y = y;
            keyDot.X2 = p.x2;
            keyDot.Y2 = p.y2;
            keyDot.Path = p.path;
            keyFrame.KeyDots.push_back(keyDot);
        }
        layout.morphs.push_back(std::move(morph));
        const Morph& m = *layout.morphs[0];
        float x = 0, y = 0;
        // 3000 lies a quarter of the way from 2000 to 6000, so x = 60 + 0.25 x 40 = 70 and y = 80
        // - 0.25 x 40 = 70.
        ASSERT_TRUE(m.InterpolateKeyDotPosition(MorphSide, 3000, 0, 2000, 6000, x, y));
        EXPECT_FLOAT_EQ(70.0f, x) << "path " << p.path;
        EXPECT_FLOAT_EQ(70.0f, y) << "path " << p.path;
        // 8000 is halfway from 6000 to 10000, and (160, 90) is halfway from (100, 40) to the dot's
        // side-1 position (220, 140).
        ASSERT_TRUE(m.InterpolateKeyDotPosition(MorphSide, 8000, 0, 6000, NoLocation, x, y));
        EXPECT_FLOAT_EQ(160.0f, x) << "path " << p.path;
        EXPECT_FLOAT_EQ(90.0f, y) << "path " << p.path;

        const MeshPointList a = {{60.0f, 80.0f, 0}};
        const MeshPointList b = {{100.0f, 40.0f, 0}};
        MeshPointList out;
        InterpolateDots(a, b, 0.25, out);
        EXPECT_EQ((MeshPointList{{70.0f, 70.0f, 0}}), out);  // the same point as at 3000
    }
}

TEST_F(MovieFrameCacheTest, StillPicturesBypassTheCache) {
    RecordingCallbacks host;
    MovieFrameCache cache;
    const auto still = cache.GetPicture(morph(), 0, 1.0);
    EXPECT_EQ(morph().Pictures[0].Bitmap.get(), still.get());
    EXPECT_EQ(0u, cache.size());
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(MovieFrameCacheTest, HitsEvictionAndSharedFrames) {
    RecordingCallbacks host;
    InstallReader();
    MovieFrameCache cache;
    const auto first = cache.GetPicture(morph(), 1, 0.5);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(3u, FreeImage_GetWidth(first.get()));
    EXPECT_EQ(5u, reinterpret_cast<unsigned*>(FreeImage_GetBits(first.get()))[0]);
    // The single read happens inside one EnterLock/LeaveLock pair.
    EXPECT_EQ((std::vector<std::string>{"EnterLock(0)", "LeaveLock(0)"}), host.calls);
    EXPECT_EQ(first, cache.GetPicture(morph(), 1, 0.5));
    EXPECT_EQ(1u, reads.size());
    for (int i = 1; i < 32; ++i) cache.GetPicture(morph(), 1, 0.5 + i);
    EXPECT_EQ(32u, cache.size());
    EXPECT_EQ(first, cache.GetPicture(morph(), 1, 0.5));  // a hit keeps the order
    // The 33rd frame evicts the first inserted; its holder keeps it alive.
    cache.GetPicture(morph(), 1, 100.0);
    EXPECT_EQ(32u, cache.size());
    EXPECT_EQ(1, first.use_count());  // only this test holds it now
    EXPECT_EQ(5u, reinterpret_cast<unsigned*>(FreeImage_GetBits(first.get()))[0]);
    const size_t readsBefore = reads.size();
    // After eviction, 0.5 is a miss again and costs exactly one more read.
    EXPECT_NE(first, cache.GetPicture(morph(), 1, 0.5));
    EXPECT_EQ(readsBefore + 1, reads.size());
    host.Clear();
    // Clear takes the lock once, as the recorded pair shows, and leaves the cache empty.
    cache.Clear();
    EXPECT_EQ(0u, cache.size());
    EXPECT_EQ((std::vector<std::string>{"EnterLock(0)", "LeaveLock(0)"}), host.calls);
}

}  // namespace
