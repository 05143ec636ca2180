#include "render/frame/morph_frame.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/render_slot.h"
#include "engine/document/layout_document.h"
#include "engine/model/layout.h"
#include "render/kernel/mesh_kernel.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"

namespace {

class MorphFrameTest : public EngineTest {
protected:
    Layout& Install(LayoutBuilder& builder) {
        Engine().CurrentLayout = builder.Build();
        Layout& layout = *Engine().CurrentLayout;
        for (auto& morph : layout.morphs) morph->RebuildLinkGroupMeshes();
        return layout;
    }

    static void Fill(Morph& morph, int side, std::mt19937& rng) {
        FIBITMAP* bitmap = morph.Pictures[side].Bitmap.get();
        auto* bits = reinterpret_cast<uint32_t*>(FreeImage_GetBits(bitmap));
        const size_t count = size_t{FreeImage_GetWidth(bitmap)} * FreeImage_GetHeight(bitmap);
        for (size_t i = 0; i < count; ++i) bits[i] = static_cast<uint32_t>(rng());
    }

    static const uint32_t* Bits(const Morph& morph, int side) {
        return reinterpret_cast<const uint32_t*>(
            FreeImage_GetBits(morph.Pictures[side].Bitmap.get()));
    }

    struct Rendered {
        int result, width, height;
        const uint32_t* pixels;
    };

    static Rendered Render(int morph, int frame, int width, int height, int useOptions = 0,
                           int exact = 0, int keyLocation = -1, int dots = 0) {
        Rendered r{0, width, height, nullptr};
        uint32_t* pixels = nullptr;
        r.result = RenderMorphFrame(0, morph, frame, keyLocation, &r.width, &r.height, 0, 0, width,
                                    height, useOptions, 1, exact, dots, 0, 0, &pixels);
        r.pixels = pixels;
        return r;
    }
};

}  // namespace

TEST_F(MorphFrameTest, CornerMeshShowsEachPictureExactlyAtTheEnds) {
    std::mt19937 rng(3);
    const int w = 61, h = 43;
    LayoutBuilder builder(w, h);
    builder.AddMorph().AddBitmap(0, w, h).AddBitmap(1, w, h);
    builder.CurrentOptions().Frames = 5;
    Fill(builder.CurrentMorph(), 0, rng);
    Fill(builder.CurrentMorph(), 1, rng);
    const Morph& morph = *Install(builder).morphs[0];
    for (auto [frame, side] : {std::pair{0, 0}, std::pair{4, 1}}) {
        const Rendered r = Render(0, frame, w, h);
        ASSERT_EQ(r.result, 0);
        ASSERT_EQ(r.width, w);
        ASSERT_EQ(r.height, h);
        const uint32_t* expected = Bits(morph, side);
        int wrong = 0;
        for (int i = 0; i < w * h; ++i) wrong += r.pixels[i] != (expected[i] & 0xFFFFFF);
        EXPECT_EQ(wrong, 0) << "frame " << frame;
    }
    // The middle frame blends both halves evenly.
    const Rendered mid = Render(0, 2, w, h);
    const uint32_t a = Bits(morph, 0)[5 * w + 7], b = Bits(morph, 1)[5 * w + 7];
    auto half = [](uint32_t p, uint32_t q, int shift) {
        return static_cast<uint32_t>(
                   static_cast<int>((q >> shift & 0xFF) * 0.5 + (p >> shift & 0xFF) * 0.5))
               << shift;
    };
    EXPECT_EQ(mid.pixels[5 * w + 7], half(a, b, 16) | half(a, b, 8) | half(a, b, 0));
}

TEST_F(MorphFrameTest, LocalFramesGiveTheMorphTime) {
    LayoutBuilder builder(320, 240);
    builder.AddMorph();  // 0: 15 frames
    builder.AddMorph();  // 1: start hold 3, 10 frames
    builder.CurrentOptions().HoldFrames[0] = 3;
    builder.CurrentOptions().Frames = 10;
    builder.AddMorph(MorphTypeLinked);  // 2: 4 frames
    builder.CurrentOptions().Frames = 4;
    builder.AddMorph();  // 3: one transition frame, start hold 2
    builder.CurrentOptions().Frames = 1;
    builder.CurrentOptions().HoldFrames[0] = 2;
    builder.AddMorph(MorphTypeComposite);  // 4: 30 %
    builder.CurrentOptions().CompositeAmount = 30;
    Install(builder);
    struct Case {
        int morph, frame, key;
        double t;
        int location;
    } cases[] = {
        {0, 0, -1, 0.0, 0},        {0, 14, -1, 1.0, 10000}, {0, 7, -1, 0.5, 5000},
        {1, 0, -1, 0.0, 0},        {1, 3, -1, 0.0, 0},      {1, 12, -1, 1.0, 10000},
        {1, 20, -1, 1.0, 10000},   {2, 0, -1, 0.25, 2500},  {2, 3, -1, 1.0, 10000},
        {3, 2, -1, 0.0, 0},        {3, 3, -1, 1.0, 10000},  {4, 9, -1, 0.3, 3000},
        {0, -1, 2500, 0.25, 2500},
    };
    for (const Case& c : cases) {
        const MorphFrameTime time = ComputeMorphFrameTime(c.morph, c.frame, c.key);
        EXPECT_DOUBLE_EQ(time.t, c.t) << c.morph << " " << c.frame;
        EXPECT_EQ(time.keyLocation, c.location) << c.morph << " " << c.frame;
    }
    EXPECT_DOUBLE_EQ(ComputeMorphFrameTime(0, -1, 2500).movieTime, 14 * 0.25 / 15.0f);
    EXPECT_DOUBLE_EQ(ComputeMorphFrameTime(1, 12, -1).movieTime, 9 / 15.0);
}

TEST_F(MorphFrameTest, FittingAndFailures) {
    LayoutBuilder builder(320, 200);
    builder.AddMorph();
    builder.CurrentOptions().BackgroundColor = 0x123456;
    builder.CurrentOptions().DrawPicture[0] = 0;
    builder.CurrentOptions().DrawPicture[1] = 0;
    Install(builder);
    const Rendered fitted = Render(0, 0, 160, 120);
    EXPECT_EQ(fitted.result, 0);
    EXPECT_EQ(fitted.width, 160);
    EXPECT_EQ(fitted.height, 100);
    for (int i = 0; i < 160 * 100; ++i) ASSERT_EQ(fitted.pixels[i], 0x123456u) << i;
    const RenderSlot& slot = GetRenderSlot(0);
    EXPECT_EQ(slot.clipXMax, 160);
    EXPECT_EQ(slot.clipYMax, 100);

    Engine().CurrentLayout->settings.width = 640;
    Engine().CurrentLayout->settings.height = 480;
    const Rendered wide = Render(0, 0, 200, 200);
    EXPECT_EQ(wide.width, 200);
    EXPECT_EQ(wide.height, 150);

    int width = 50, height = 40;
    uint32_t* pixels = nullptr;
    EXPECT_EQ(
        RenderMorphFrame(0, 0, -1, -1, &width, &height, 0, 0, 50, 40, 0, 1, 0, 0, 0, 0, &pixels),
        2);
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 38);  // written back before the failure
    EXPECT_EQ(pixels, nullptr);

    // A box too large for a buffer answers 1 with the size written back.
    width = 40000;
    height = 30000;
    EXPECT_EQ(RenderMorphFrame(0, 0, 0, -1, &width, &height, 0, 0, 40000, 30000, 0, 1, 0, 0, 0, 0,
                               &pixels),
              1);
    EXPECT_EQ(width, 40000);
    EXPECT_EQ(pixels, nullptr);
}

TEST_F(MorphFrameTest, WarpDrawsPictureOneOnlyAndOverlaysDrawWithoutPictures) {
    std::mt19937 rng(9);
    LayoutBuilder builder(32, 24);
    builder.AddMorph(MorphTypeWarp).AddBitmap(0, 32, 24).AddBitmap(1, 32, 24).AddDot(10, 12);
    Fill(builder.CurrentMorph(), 0, rng);
    Fill(builder.CurrentMorph(), 1, rng);
    const Morph& morph = *Install(builder).morphs[0];
    const Rendered warp = Render(0, 0, 32, 24);
    // Where nothing moved, picture 1 comes through as it is, alpha byte included.
    EXPECT_EQ(warp.pixels[23 * 32 + 31], Bits(morph, 0)[23 * 32 + 31]);
    EXPECT_EQ(warp.pixels[0], Bits(morph, 0)[0]);

    Engine().CurrentLayout->morphs[0]->Options.DrawPicture[0] = 0;
    Engine().CurrentLayout->morphs[0]->Options.DrawPicture[1] = 0;
    Engine().CurrentLayout->morphs[0]->Options.BackgroundColor = 0xFFFFFF;
    const Rendered plain = Render(0, 0, 32, 24, 0, 0, -1, /*dots*/ 1);
    // The dot (8-colour scheme: dot 0 is black) sits on row 24 - 1 - 12 = 11, column 10.
    EXPECT_EQ(plain.pixels[11 * 32 + 10], 0x000000u);
    EXPECT_EQ(plain.pixels[0], 0xFFFFFFu);
}

TEST_F(MorphFrameTest, KeyFramesMoveTheShape) {
    // One dot at (10, 10) in both pictures; the morph's own key frame at 50 % puts it at
    // (30, 20). At the key frame's time the overlay dot stands there.
    LayoutBuilder builder(64, 48);
    builder.AddMorph()
        .AddBitmap(0, 64, 48)
        .AddBitmap(1, 64, 48)
        .AddDot(10, 10)
        .AddKeyFrame(5000)
        .AddKeyDot(30, 20);
    builder.CurrentOptions().DrawPicture[0] = 0;
    builder.CurrentOptions().DrawPicture[1] = 0;
    builder.CurrentOptions().BackgroundColor = 0xFFFFFF;
    builder.CurrentOptions().DotSize = 1;
    Install(builder);
    const Rendered at = Render(0, -1, 64, 48, 0, 0, 5000, /*dots*/ 1);
    EXPECT_EQ(at.pixels[(47 - 20) * 64 + 30], 0u);
    EXPECT_EQ(at.pixels[(47 - 10) * 64 + 10], 0xFFFFFFu);
    // Halfway to the key frame the dot is halfway there (the pictures have the frame's size,
    // so their dots are not rescaled).
    const Rendered before = Render(0, -1, 64, 48, 0, 0, 2500, 1);
    EXPECT_EQ(before.pixels[(47 - 15) * 64 + 20], 0u);
}

TEST_F(MorphFrameTest, LinkedMorphContinuesFromThePreviousEndPicture) {
    std::mt19937 rng(5);
    const int w = 24, h = 18;
    LayoutBuilder builder(w, h);
    builder.AddMorph().AddBitmap(0, w, h).AddBitmap(1, w, h);
    Fill(builder.CurrentMorph(), 0, rng);
    Fill(builder.CurrentMorph(), 1, rng);
    builder.AddMorph(MorphTypeLinked).AddBitmap(1, w, h);
    builder.CurrentOptions().Frames = 4;
    Fill(builder.CurrentMorph(), 1, rng);
    const Layout& layout = Install(builder);
    const Rendered last = Render(1, 3, w, h);
    int wrong = 0;
    for (int i = 0; i < w * h; ++i)
        wrong += last.pixels[i] != (Bits(*layout.morphs[1], 1)[i] & 0xFFFFFF);
    EXPECT_EQ(wrong, 0);
    // Its first frame is a quarter of the way from the previous morph's picture 2.
    const Rendered first = Render(1, 0, w, h);
    const uint32_t a = Bits(*layout.morphs[0], 1)[40], b = Bits(*layout.morphs[1], 1)[40];
    const int red = static_cast<int>((b >> 16 & 0xFF) * 0.25 + (a >> 16 & 0xFF) * 0.75);
    EXPECT_EQ(static_cast<int>(first.pixels[40] >> 16 & 0xFF), red);
}

TEST_F(MorphFrameTest, TriangulatedMeshesCoverTheWholeFrame) {
    std::mt19937 rng(17);
    for (int round = 0; round < 6; ++round) {
        const int w = 120 + static_cast<int>(rng() % 100), h = 90 + static_cast<int>(rng() % 80);
        LayoutBuilder builder(w, h);
        builder.AddMorph().AddBitmap(0, w, h).AddBitmap(1, w, h);
        builder.CurrentOptions().BackgroundColor = 0x123456;
        for (int side = 0; side < 2; ++side) {
            FIBITMAP* bitmap = builder.CurrentMorph().Pictures[side].Bitmap.get();
            auto* bits = reinterpret_cast<uint32_t*>(FreeImage_GetBits(bitmap));
            std::fill(bits, bits + w * h, 0xFFFFFFFFu);
        }
        // Dots on a coarse lattice with jitter, moved independently in the second picture.
        for (int y = 8; y < h - 8; y += 17)
            for (int x = 8; x < w - 8; x += 19)
                builder.AddDot(float(x + rng() % 7), float(y + rng() % 7), float(x + rng() % 7),
                               float(y + rng() % 7));
        Install(builder);
        for (int frame : {0, 5, 14}) {
            const Rendered r = Render(0, frame, w, h, 0, 1);
            int unpainted = 0;
            for (int i = 0; i < w * h; ++i) unpainted += r.pixels[i] == 0x123456u;
            EXPECT_EQ(unpainted, 0) << "round " << round << " frame " << frame;
        }
    }
}

// The mesh's corner points lie 0.495 pixel outside the picture (-0.495 and w - 1 + 0.495)
// while their output vertices are the frame's edge pixels (trunc(p + 0.5)), so a
// corners-only morph maps output column x to source x' = x (w - 1 + 0.99) / (w - 1) - 0.495:
// within 0.495 of x, exact at the middle, clamped at the edges. Nearest sampling rounds x'
// back to x and reproduces the picture; bilinear sampling mixes each pixel with a neighbour
// by up to 0.495, most next to the edges, so a sharp picture is softened there.
TEST_F(MorphFrameTest, BilinearCornerMeshSoftensNextToTheEdges) {
    const int w = 9, h = 3;
    LayoutBuilder builder(w, h);
    builder.AddMorph().AddBitmap(0, w, h).AddBitmap(1, w, h);
    // Columns alternate: odd ones blue 200, even ones green 200.
    for (int side = 0; side < 2; ++side) {
        auto* bits = reinterpret_cast<uint32_t*>(
            FreeImage_GetBits(builder.CurrentMorph().Pictures[side].Bitmap.get()));
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) bits[row * w + x] = x % 2 ? 200u : 200u << 8;
    }
    Layout& layout = Install(builder);
    const uint32_t* picture = Bits(*layout.morphs[0], 0);
    layout.morphs[0]->Options.Smooth = 0;
    const Rendered nearest = Render(0, 0, w, h, 1);
    for (int i = 0; i < w * h; ++i) EXPECT_EQ(nearest.pixels[i], picture[i]) << i;

    layout.morphs[0]->Options.Smooth = 1;
    const Rendered bilinear = Render(0, 0, w, h, 1);
    // x' = 0 (clamped), 0.62875, 1.7525, 2.87625, 4, 5.12375, 6.2475, 7.37125, 8 (clamped).
    const int blue[w] = {0, 125, 49, 175, 0, 175, 49, 125, 0};
    const int green[w] = {200, 74, 150, 24, 200, 24, 150, 74, 200};
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(bilinear.pixels[row * w + x], static_cast<uint32_t>(green[x] << 8 | blue[x]))
                << x << "," << row;
}

// Every choice of vector lanes and threads gives the same frame, with dots moved far between
// the pictures (sources read across rows), both samplings and morph alpha on and off.
TEST_F(MorphFrameTest, LanesAndThreadsGiveTheSameFrame) {
    std::mt19937 rng(31);
    const int w = 173, h = 131;
    LayoutBuilder builder(w, h);
    builder.AddMorph().AddBitmap(0, w, h).AddBitmap(1, w, h);
    for (int i = 0; i < 14; ++i)
        builder.AddDot(float(rng() % w), float(rng() % h), float(rng() % w), float(rng() % h));
    Layout& layout = Install(builder);
    Fill(*layout.morphs[0], 0, rng);
    Fill(*layout.morphs[0], 1, rng);
    for (int variant = 0; variant < 4; ++variant) {
        layout.morphs[0]->Options.Smooth = variant & 1;
        layout.settings.morph_alpha = variant >> 1;
        SetFrameRenderLanes(0);
        SetFrameRenderThreads(1);
        const Rendered first = Render(0, 7, w, h, 1);
        const std::vector<uint32_t> expected(first.pixels, first.pixels + w * h);
        for (int lanes : {8, 16, 0})
            for (int threads : {1, 3}) {
                SetFrameRenderLanes(lanes);
                SetFrameRenderThreads(threads);
                const Rendered r = Render(0, 7, w, h, 1);
                EXPECT_EQ(std::vector<uint32_t>(r.pixels, r.pixels + w * h), expected)
                    << "variant " << variant << " lanes " << lanes << " threads " << threads;
            }
    }
    SetFrameRenderLanes(0);
    SetFrameRenderThreads(0);
}

// The shipped samples with their photos and a layout of 10,000 dots, at the start, middle and
// end of each morph and with both smoothings: the vector paths must draw every byte the scalar
// path draws.
TEST_F(MorphFrameTest, EveryPathDrawsRealLayoutsAlike) {
    namespace fs = std::filesystem;
    const char* source = std::getenv("TAVROLIN_SOURCE_DIR");
    // Absolute, since opening a layout makes its folder the current one.
    const fs::path samples =
        fs::absolute(fs::path(source != nullptr ? source : ".") / "res" / "data" / "Samples");
    std::vector<std::string> layouts;
    for (const fs::directory_entry& entry : fs::directory_iterator(samples))
        if (entry.path().extension() == ".tvl") layouts.push_back(entry.path().string());
    std::sort(layouts.begin(), layouts.end());
    ASSERT_GE(layouts.size(), 2u) << samples.string();
    layouts.push_back("");  // the many dots
    std::vector<int> lanes;
    if (MeshKernelHasSimd()) lanes.push_back(8);
    if (MeshKernelHasWideSimd()) lanes.push_back(16);
    const fs::path before = fs::current_path();
    for (const std::string& path : layouts) {
        if (path.empty()) {
            std::mt19937 rng(47);
            const int w = 480, h = 360, grid = 100;
            LayoutBuilder builder(w, h);
            builder.AddMorph().AddBitmap(0, w, h).AddBitmap(1, w, h);
            auto jitter = [&] { return float(rng() % 1000) / 1000.0f - 0.5f; };
            for (int y = 0; y < grid; ++y)
                for (int x = 0; x < grid; ++x) {
                    const float px = (x + 0.5f) * w / grid, py = (y + 0.5f) * h / grid;
                    builder.AddDot(px + jitter(), py + jitter(), px + 2 * jitter(),
                                   py + 2 * jitter());
                }
            Layout& layout = Install(builder);
            Fill(*layout.morphs[0], 0, rng);
            Fill(*layout.morphs[0], 1, rng);
        } else {
            ASSERT_EQ(OpenLayout(path.c_str()), Ok) << path;
        }
        Layout& layout = *Engine().CurrentLayout;
        const int w = layout.settings.width, h = layout.settings.height;
        for (int morph = 0; morph < layout.MorphCount(); ++morph)
            for (int smooth : {0, 1})
                // Not half way: mixing halves is exact in float, so a rounding fault would hide.
                for (int key : {0, 3737, 10000}) {
                    SCOPED_TRACE(testing::Message()
                                 << (path.empty() ? "10,000 dots" : path) << " morph " << morph
                                 << " smooth " << smooth << " key " << key);
                    layout.morphs[morph]->Options.Smooth = smooth;
                    SetFrameRenderLanes(-1);
                    const Rendered scalar = Render(morph, -1, w, h, 1, 0, key);
                    ASSERT_EQ(scalar.result, 0);
                    const std::vector<uint32_t> expected(
                        scalar.pixels, scalar.pixels + scalar.width * scalar.height);
                    for (int width : lanes) {
                        SetFrameRenderLanes(width);
                        const Rendered r = Render(morph, -1, w, h, 1, 0, key);
                        ASSERT_EQ(r.width * r.height, scalar.width * scalar.height);
                        const size_t at =
                            std::mismatch(expected.begin(), expected.end(), r.pixels).first -
                            expected.begin();
                        EXPECT_EQ(at, expected.size())
                            << width << " lanes differ first at pixel " << at;
                    }
                }
        CloseLayout();
    }
    fs::current_path(before);
    SetFrameRenderLanes(0);
}
