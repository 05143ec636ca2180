#include "engine/dot_interpolation.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "engine/engine_globals.h"
#include "engine/layout.h"
#include "engine/movie_frame_cache.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"
#include "tests/support/recording_callbacks.h"

namespace {

TEST(InterpolateDotsTest, BlendsAndCopiesAtTheEnds) {
    const MeshPointList a = {{0.0f, 10.0f, 3}, {100.0f, -20.0f, 1}};
    const MeshPointList b = {{10.0f, 20.0f, 5}, {50.0f, 20.0f, 2}};
    MeshPointList out = {{1, 1, 1}};
    InterpolateDots(a, b, 0.0, out);
    EXPECT_EQ(a, out);
    InterpolateDots(a, b, -1.0, out);
    EXPECT_EQ(a, out);
    InterpolateDots(a, b, 0.5, out);
    EXPECT_EQ((MeshPointList{{5.0f, 15.0f, 0}, {75.0f, 0.0f, 0}}), out);
    InterpolateDots(a, b, 0.25, out);
    EXPECT_EQ((MeshPointList{{2.5f, 12.5f, 0}, {87.5f, -10.0f, 0}}), out);
    InterpolateDots(a, b, 1.5, out);
    EXPECT_EQ(b, out);
}

TEST(ScaleDotsTest, PixelCentresInThousandths) {
    const struct {
        float x;
        int from, to;
        float expected;
    } cases[] = {
        {0, 320, 640, 0.5f}, {319, 320, 640, 638.5f}, {0, 640, 320, -0.25f}, {1, 640, 320, 0.25f},
        {10, 3, 7, 24.0f},   {1, 3, 7, 3.0f},         {0.3f, 3, 1, -0.233f}, {2, 3, 1, 0.333f},
    };
    for (const auto& c : cases) {
        MeshPointList out = {{9, 9, 9}};
        ScaleDots(out, c.to, c.to, {{c.x, c.x, 7}}, c.from, c.from);
        ASSERT_EQ(1u, out.size());
        EXPECT_FLOAT_EQ(c.expected, out[0].X) << c.x << " " << c.from << "->" << c.to;
        EXPECT_FLOAT_EQ(c.expected, out[0].Y);
        EXPECT_EQ(0, out[0].Flags);
    }
}

KeyFrameMap FadePoints(std::vector<std::tuple<int, float, int>> points) {
    KeyFrameMap map;
    for (const auto& [location, fade, type] : points) {
        KeyFrame& keyFrame = map[location];
        keyFrame.Location = location;
        KeyDot keyDot;
        keyDot.Fade = fade;
        keyDot.FadeType = type;
        keyFrame.KeyDots = {keyDot, KeyDot{}};  // the second dot has no typed point
    }
    return map;
}

// The kernel's choice: the last key frame at or before t and the first after it.
std::vector<float> Fades(const KeyFrameMap& map, double t, int count = 2) {
    const KeyFrame* earlier = nullptr;
    const KeyFrame* later = nullptr;
    for (const auto& [location, keyFrame] : map) {
        if (location * 0.0001 <= t)
            earlier = &keyFrame;
        else if (later == nullptr)
            later = &keyFrame;
    }
    std::vector<float> out = {7.0f};
    EvaluateDotFades(map, earlier, later, t, count, out);
    return out;
}

TEST(EvaluateDotFadesTest, FadeGraphs) {
    const KeyFrameMap none;
    EXPECT_EQ((std::vector<float>{0.3f, 0.3f}), Fades(none, 0.3));
    EXPECT_TRUE(Fades(none, 0.3, 0).empty());

    const KeyFrameMap full = FadePoints({{5000, 100.0f, FadeTypeLine}});
    const struct {
        double t;
        float first, second;
    } fullCases[] = {{0.25, 0.5f, 0.25f}, {0.5, 1.0f, 0.5f}, {0.8, 1.0f, 0.8f}};
    for (const auto& c : fullCases)
        EXPECT_EQ((std::vector<float>{c.first, c.second}), Fades(full, c.t)) << c.t;

    const KeyFrameMap negative = FadePoints({{5000, -100.0f, FadeTypeSpline}});
    EXPECT_EQ(0.0f, Fades(negative, 0.6)[0]);
    EXPECT_EQ(0.0f, Fades(negative, 0.75)[0]);
    EXPECT_FLOAT_EQ(0.5f, Fades(negative, 0.875)[0]);
    EXPECT_EQ(1.0f, Fades(negative, 1.0)[0]);

    const KeyFrameMap over = FadePoints({{5000, 200.0f, FadeTypeLine}});
    for (double t : {0.1, 0.4, 0.5, 0.9}) EXPECT_LE(Fades(over, t)[0], 1.0f);

    // Untyped points are skipped: the value runs between the typed neighbours.
    const KeyFrameMap skipped = FadePoints(
        {{2000, 40.0f, FadeTypeLine}, {5000, 0.0f, FadeTypeNone}, {8000, 100.0f, FadeTypeLine}});
    EXPECT_FLOAT_EQ(0.6f, Fades(skipped, 0.4)[0]);
    EXPECT_FLOAT_EQ(0.8f, Fades(skipped, 0.6)[0]);
    // Two typed points at one place: the earlier fade.
    const KeyFrameMap single = FadePoints({{0, 30.0f, FadeTypeLine}});
    EXPECT_FLOAT_EQ(0.3f, Fades(single, 0.0)[0]);
}

class MovieFrameCacheTest : public EngineTest {
protected:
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
        CurrentLayout()->morphs[0]->Pictures[1].Movie = nullptr;
        EngineTest::TearDown();
    }
    static void InstallReader() {
        SetReadMovieFrameCallback([](MovieHandle, double seconds, unsigned int* pixels) {
            reads.push_back(seconds);
            pixels[0] = static_cast<unsigned>(seconds * 10);
        });
    }
    const Morph& morph() { return *CurrentLayout()->morphs[0]; }
};

TEST_F(MovieFrameCacheTest, StillPicturesBypassTheCache) {
    RecordingCallbacks host;
    MovieFrameCache cache;
    const auto still = cache.GetPicture(morph(), 0, 1.0);
    EXPECT_EQ(morph().Pictures[0].Bitmap.get(), still.get());
    EXPECT_EQ(0u, cache.size());
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(nullptr, cache.GetPicture(morph(), 2, 1.0));
}

TEST_F(MovieFrameCacheTest, HitsEvictionAndSharedFrames) {
    RecordingCallbacks host;
    InstallReader();
    MovieFrameCache cache;
    const auto first = cache.GetPicture(morph(), 1, 0.5);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(3u, FreeImage_GetWidth(first.get()));
    EXPECT_EQ(5u, reinterpret_cast<unsigned*>(FreeImage_GetBits(first.get()))[0]);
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
    EXPECT_NE(first, cache.GetPicture(morph(), 1, 0.5));
    EXPECT_EQ(readsBefore + 1, reads.size());
    host.Clear();
    cache.Clear();
    EXPECT_EQ(0u, cache.size());
    EXPECT_EQ((std::vector<std::string>{"EnterLock(0)", "LeaveLock(0)"}), host.calls);
}

}  // namespace
