#include "render/kernel/mesh_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "render/kernel/mesh_kernel_internal.h"

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    KernelPicture view(bool draw = true) const {
        return KernelPicture{pixels.data(), width, height, draw};
    }
};

Picture RandomPicture(std::mt19937& rng, int width, int height) {
    Picture p{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (uint32_t& px : p.pixels) px = static_cast<uint32_t>(rng());
    return p;
}

// A picture whose pixel (x, row) holds x in blue and row in green.
Picture CoordinatePicture(int width, int height) {
    Picture p{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            p.pixels[static_cast<size_t>(row) * width + x] = static_cast<uint32_t>(row << 8 | x);
    return p;
}

// Mesh points given in picture coordinates (y downward) of one size, drawn onto an output
// of the same size: the frame set-up's flips, done by hand.
struct Mesh {
    std::vector<float> sourceA, sourceB;
    std::vector<int> vertices;
    std::vector<int> triangles;
    std::vector<float> fades;
    int dotCount = 0;

    int pointCount() const { return static_cast<int>(vertices.size() / 2); }
};

struct Frame {
    int width, height;
    std::vector<uint32_t> pixels;
    Frame(int w, int h, uint32_t fill)
        : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    uint32_t at(int x, int row) const { return pixels[static_cast<size_t>(row) * width + x]; }
};

MeshKernelInput MakeInput(Frame& frame, const Mesh& mesh, const Picture& a, const Picture& b) {
    MeshKernelInput in;
    in.buffer = frame.pixels.data();
    in.pitch = frame.width;
    in.rows = frame.height;
    in.clipLeft = 0;
    in.clipRight = frame.width;
    in.clipTop = 0;
    in.clipBottom = frame.height;
    in.pictureA = a.view();
    in.pictureB = b.view();
    in.sourceA = mesh.sourceA.data();
    in.sourceB = mesh.sourceB.data();
    in.vertices = mesh.vertices.data();
    in.pointCount = mesh.pointCount();
    in.triangles = mesh.triangles.data();
    in.triangleCount = static_cast<int>(mesh.triangles.size() / 3);
    in.fades = mesh.fades.data();
    in.dotCount = mesh.dotCount;
    return in;
}

// Corners only: the four frame corners of a w x h picture drawn 1:1.
Mesh CornerMesh(int w, int h) {
    Mesh m;
    const float cx[4] = {0, float(w - 1), float(w - 1), 0};
    const float cy[4] = {0, 0, float(h - 1), float(h - 1)};
    for (int i = 0; i < 4; ++i) {
        m.sourceA.insert(m.sourceA.end(), {cx[i], float(h - 1) - cy[i]});
        m.sourceB.insert(m.sourceB.end(), {cx[i], float(h - 1) - cy[i]});
        m.vertices.insert(m.vertices.end(), {int(cx[i]), h - 1 - int(cy[i])});
    }
    m.triangles = {0, 1, 2, 0, 2, 3};
    return m;
}

// A jittered grid over a w x h output with random source positions in two pictures;
// the inner points are dots with random fades, the border points corners.
Mesh RandomMesh(std::mt19937& rng, int w, int h, int aw, int ah, int bw, int bh, int cells) {
    Mesh m;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int n = cells + 1;
    std::vector<int> index(static_cast<size_t>(n * n));
    // Dots first, then the border points, as in a mesh-point list.
    std::vector<std::pair<int, int>> order;
    for (int pass = 0; pass < 2; ++pass)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const bool border = i == 0 || j == 0 || i == cells || j == cells;
                if (border == (pass == 1)) order.emplace_back(i, j);
            }
    for (size_t k = 0; k < order.size(); ++k) {
        const auto [i, j] = order[k];
        index[static_cast<size_t>(j * n + i)] = static_cast<int>(k);
        const bool border = i == 0 || j == 0 || i == cells || j == cells;
        const float jitter = border ? 0.0f : 0.3f;
        float fx = (i + (unit(rng) - 0.5f) * jitter) / cells;
        float fy = (j + (unit(rng) - 0.5f) * jitter) / cells;
        m.vertices.insert(m.vertices.end(), {int(fx * (w - 1)), int(fy * (h - 1))});
        // Sources may stray outside the pictures; the kernel clamps them.
        m.sourceA.insert(m.sourceA.end(),
                         {(unit(rng) * 1.2f - 0.1f) * aw, (unit(rng) * 1.2f - 0.1f) * ah});
        m.sourceB.insert(m.sourceB.end(),
                         {(unit(rng) * 1.2f - 0.1f) * bw, (unit(rng) * 1.2f - 0.1f) * bh});
        if (!border) {
            m.fades.push_back(unit(rng));
            ++m.dotCount;
        }
    }
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const int p00 = index[static_cast<size_t>(j * n + i)],
                      p10 = index[static_cast<size_t>(j * n + i + 1)];
            const int p01 = index[static_cast<size_t>((j + 1) * n + i)],
                      p11 = index[static_cast<size_t>((j + 1) * n + i + 1)];
            if ((i + j) % 2 == 0)
                m.triangles.insert(m.triangles.end(), {p00, p10, p11, p00, p11, p01});
            else
                m.triangles.insert(m.triangles.end(), {p10, p11, p01, p10, p01, p00});
        }
    return m;
}

// The kernel's eight kinds of frame, by the low three bits of `variant`: alpha, bilinear, warp.
void SetVariant(MeshKernelOptions& options, int variant) {
    options.alpha = variant & 1;
    options.bilinear = variant & 2;
    options.warp = variant & 4;
}

}  // namespace

TEST(MeshKernelTest, CornerMeshReproducesEachPictureAtItsEnd) {
    std::mt19937 rng(7);
    for (auto [w, h] : {std::pair{37, 23}, std::pair{64, 48}, std::pair{5, 90}}) {
        const Picture a = RandomPicture(rng, w, h);
        const Picture b = RandomPicture(rng, w, h);
        const Mesh mesh = CornerMesh(w, h);
        struct Case {
            bool warp, alpha;
            double t;
        } cases[] = {{false, false, 0.0},
                     {false, false, 1.0},
                     {true, false, 0.0},
                     {false, true, 0.0},
                     {false, true, 1.0}};
        for (const Case& c : cases) {
            Frame frame(w, h, 0xDEADBEEF);
            MeshKernelInput in = MakeInput(frame, mesh, a, b);
            in.t = c.t;
            in.options.warp = c.warp;
            in.options.alpha = c.alpha;
            in.options.alphaThreshold = 0;
            RasteriseMesh(in);
            const Picture& expected = c.t == 0.0 ? a : b;
            // Without alpha a morph clears the fourth byte; a warp's nearest sample passes as it
            // is.
            const uint32_t mask = (c.warp || c.alpha) ? 0xFFFFFFFFu : 0x00FFFFFFu;
            int wrong = 0;
            for (size_t i = 0; i < frame.pixels.size(); ++i)
                wrong += frame.pixels[i] != (expected.pixels[i] & mask);
            EXPECT_EQ(wrong, 0) << w << "x" << h << " warp " << c.warp << " alpha " << c.alpha
                                << " t " << c.t;
        }
    }
}

TEST(MeshKernelTest, OneDotWarpMovesPixelsAsComputedByHand) {
    // 9 x 9 picture, the dot at picture (4, 4) drawn at (2, 4); the four corners stay.
    const Picture a = CoordinatePicture(9, 9);
    Mesh mesh;
    const float px[5] = {4, 0, 8, 8, 0}, py[5] = {4, 0, 0, 8, 8};
    const int ox[5] = {2, 0, 8, 8, 0};
    for (int i = 0; i < 5; ++i) {
        mesh.sourceA.insert(mesh.sourceA.end(), {px[i], 8 - py[i]});
        mesh.sourceB.insert(mesh.sourceB.end(), {px[i], 8 - py[i]});
        mesh.vertices.insert(mesh.vertices.end(), {ox[i], 8 - int(py[i])});
    }
    mesh.triangles = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1};
    mesh.fades = {0.5f};
    mesh.dotCount = 1;
    Frame frame(9, 9, 0xDEADBEEF);
    MeshKernelInput in = MakeInput(frame, mesh, a, a);
    in.options.warp = true;
    in.pictureB.draw = false;
    RasteriseMesh(in);
    // Left triangle: source x = 2x; right: 4 + (x - 2) x 4 / 6; the triangle above the dot
    // (rows 4..8): source x = x + (8 - row) / 2. Rows map to themselves in all of them.
    struct Expect {
        int x, row, sourceX;
    } expects[] = {{0, 4, 0}, {1, 4, 2}, {1, 3, 2}, {3, 4, 5}, {4, 4, 5}, {5, 4, 6},
                   {7, 4, 7}, {8, 4, 8}, {4, 6, 5}, {2, 6, 3}, {8, 0, 8}, {0, 8, 0}};
    for (const Expect& e : expects)
        EXPECT_EQ(frame.at(e.x, e.row), static_cast<uint32_t>(e.row << 8 | e.sourceX))
            << e.x << "," << e.row;
}

TEST(MeshKernelTest, AdjacentTrianglesLeaveNoSeams) {
    std::mt19937 rng(11);
    const uint32_t sentinel = 0x00ABCDEF;
    Picture white{16, 16, std::vector<uint32_t>(256, 0xFFFFFFFF)};
    for (int round = 0; round < 40; ++round) {
        const int w = 40 + static_cast<int>(rng() % 200), h = 40 + static_cast<int>(rng() % 200);
        const Mesh mesh = RandomMesh(rng, w, h, 16, 16, 16, 16, 2 + static_cast<int>(rng() % 6));
        for (int speed : {1, 3, 8}) {
            Frame frame(w, h, sentinel);
            MeshKernelInput in = MakeInput(frame, mesh, white, white);
            in.options.speed = speed;
            in.options.background = sentinel;
            in.clipLeft = static_cast<int>(rng() % 7);
            in.clipTop = static_cast<int>(rng() % 7);
            in.clipRight = w - static_cast<int>(rng() % 7);
            in.clipBottom = h - static_cast<int>(rng() % 7);
            RasteriseMesh(in);
            int unpainted = 0;
            for (int row = in.clipTop; row < in.clipBottom; ++row)
                for (int x = in.clipLeft; x < in.clipRight; ++x)
                    unpainted += frame.at(x, row) == sentinel;
            EXPECT_EQ(unpainted, 0) << "round " << round << " speed " << speed;
            // Nothing outside the clip rectangle is written.
            int outside = 0;
            for (int row = 0; row < h; ++row)
                for (int x = 0; x < w; ++x) {
                    const bool inside = x >= in.clipLeft && x < in.clipRight && row >= in.clipTop &&
                                        row < in.clipBottom;
                    outside += !inside && frame.at(x, row) != sentinel;
                }
            EXPECT_EQ(outside, 0) << "round " << round << " speed " << speed;
        }
    }
}

TEST(MeshKernelTest, BlocksAnchorAtMultiplesOfTheBlockSize) {
    EXPECT_EQ(mesh_kernel::CeilToMultiple(-3, 2), -2);
    EXPECT_EQ(mesh_kernel::CeilToMultiple(-4, 2), -4);
    EXPECT_EQ(mesh_kernel::CeilToMultiple(5, 3), 6);
    EXPECT_EQ(mesh_kernel::FloorToMultiple(-3, 2), -4);
    EXPECT_EQ(mesh_kernel::FloorToMultiple(5, 3), 3);
    EXPECT_EQ(BlockWidth(2), 1);
    EXPECT_EQ(BlockHeight(2), 2);
    EXPECT_EQ(BlockWidth(15), 8);
    EXPECT_EQ(BlockHeight(15), 8);
    EXPECT_EQ(BlockWidth(4), 2);
    EXPECT_EQ(BlockHeight(4), 3);

    // One big triangle pair reaching past the frame on every side, mapping output pixels
    // onto the same picture pixels; each pixel then shows its block's anchor.
    const int w = 30, h = 20;
    const Picture a = CoordinatePicture(w, h);
    Mesh mesh;
    const int vx[4] = {-7, 40, 40, -7}, vy[4] = {-5, -5, 31, 31};
    for (int i = 0; i < 4; ++i) {
        mesh.vertices.insert(mesh.vertices.end(), {vx[i], vy[i]});
        mesh.sourceA.insert(mesh.sourceA.end(), {float(vx[i]), float(vy[i])});
        mesh.sourceB.insert(mesh.sourceB.end(), {float(vx[i]), float(vy[i])});
    }
    mesh.triangles = {0, 1, 2, 0, 2, 3};
    for (int speed : {2, 3, 4, 7, 15}) {
        const int bw = BlockWidth(speed), bh = BlockHeight(speed);
        Frame frame(w, h, 0);
        MeshKernelInput in = MakeInput(frame, mesh, a, a);
        in.options.warp = true;
        in.options.speed = speed;
        in.clipTop = 5;
        in.clipLeft = 3;
        in.clipRight = 27;
        in.clipBottom = 19;
        RasteriseMesh(in);
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= in.clipLeft && x < in.clipRight && row >= in.clipTop &&
                                    row < in.clipBottom;
                const uint32_t expected =
                    inside ? static_cast<uint32_t>((row / bh * bh) << 8 | (x / bw * bw)) : 0u;
                ASSERT_EQ(frame.at(x, row), expected)
                    << "speed " << speed << " at " << x << "," << row;
            }
    }
}

TEST(MeshKernelTest, DegenerateTrianglesAreSkipped) {
    const Picture a = CoordinatePicture(4, 4);
    Mesh mesh;
    mesh.vertices = {0, 0, 1, 0, 0, 1, 2, 0};
    mesh.sourceA = {0, 0, 1, 0, 0, 1, 2, 0};
    mesh.sourceB = mesh.sourceA;
    for (auto [tri, painted] : {std::pair{std::vector<int>{0, 1, 2}, false},
                                std::pair{std::vector<int>{0, 3, 2}, true}}) {
        mesh.triangles = tri;
        Frame frame(4, 4, 0xDEADBEEF);
        MeshKernelInput in = MakeInput(frame, mesh, a, a);
        in.options.warp = true;
        RasteriseMesh(in);
        EXPECT_EQ(frame.at(0, 0) != 0xDEADBEEF, painted);
    }
}

TEST(MeshKernelTest, BlendedChannelsAreClampedNotWrapped) {
    // Fades beyond 0..1 push the blend outside the pictures' range.
    Picture dark{4, 4, std::vector<uint32_t>(16, 0x00000000)};
    Picture light{4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF)};
    for (auto [fade, expected] : {std::pair{1.5f, 0x00FFFFFFu}, std::pair{-0.5f, 0x00000000u}}) {
        Mesh mesh;
        mesh.vertices = {0, 0, 3, 0, 0, 3, 3, 3};
        mesh.sourceA = {0, 0, 3, 0, 0, 3, 3, 3};
        mesh.sourceB = mesh.sourceA;
        mesh.triangles = {0, 1, 2, 1, 3, 2};
        mesh.fades = {fade, fade, fade, fade};
        mesh.dotCount = 4;
        Frame frame(4, 4, 0xDEADBEEF);
        MeshKernelInput in = MakeInput(frame, mesh, dark, light);
        RasteriseMeshReference(in);
        EXPECT_EQ(frame.at(1, 1), expected) << fade;
        Frame fast(4, 4, 0xDEADBEEF);
        in.buffer = fast.pixels.data();
        RasteriseMesh(in);
        EXPECT_EQ(fast.pixels, frame.pixels);
    }
}

TEST(MeshKernelTest, AlphaThresholdTurnsWeakPixelsIntoBackground) {
    Picture opaque{4, 4, std::vector<uint32_t>(16, 0xFF204060)};
    Picture clear{4, 4, std::vector<uint32_t>(16, 0x00A0C0E0)};
    const Mesh mesh = CornerMesh(4, 4);
    struct Case {
        bool alpha;
        double t;
        uint32_t expected;
    } cases[] = {
        {true, 0.5, 0x00112233},   // alpha 127 < 128: background
        {true, 0.49, 0x825E7E9E},  // alpha 130: kept
        {false, 0.5, 0x006080A0},  // no alpha: the blend, fourth byte 0
    };
    for (const Case& c : cases) {
        Frame frame(4, 4, 0);
        MeshKernelInput in = MakeInput(frame, mesh, opaque, clear);
        in.options.alpha = c.alpha;
        in.options.background = 0x112233;
        in.t = c.t;
        RasteriseMesh(in);
        EXPECT_EQ(frame.at(2, 2), c.expected) << c.alpha << " " << c.t;
    }
}

// The banded, vector and scalar paths give the same bytes on random meshes, pictures of
// other sizes, clips, blends and every variant, with and without the clip filled first.
TEST(MeshKernelTest, FastPathsMatchTheReference) {
    std::mt19937 rng(2024);
    if (!MeshKernelHasSimd()) GTEST_LOG_(INFO) << "no vector unit: comparing the banded path only";
    if (!MeshKernelHasWideSimd()) GTEST_LOG_(INFO) << "no 16-lane vector unit: it is not compared";
    int compared = 0;
    for (int round = 0; round < 24; ++round) {
        const int w = 20 + static_cast<int>(rng() % 180), h = 20 + static_cast<int>(rng() % 180);
        const Picture a = RandomPicture(rng, 5 + static_cast<int>(rng() % 120),
                                        5 + static_cast<int>(rng() % 120));
        const Picture b = RandomPicture(rng, 5 + static_cast<int>(rng() % 120),
                                        5 + static_cast<int>(rng() % 120));
        Mesh mesh = RandomMesh(rng, w + 20, h + 20, a.width, a.height, b.width, b.height,
                               2 + static_cast<int>(rng() % 9));
        for (size_t i = 0; i < mesh.vertices.size(); ++i)
            mesh.vertices[i] -= 10;  // reach past the frame
        // Fades beyond 0..1 push blends outside the pictures' range, where mixes are clamped.
        if (round % 3 == 2)
            for (float& fade : mesh.fades) fade = fade * 1.6f - 0.3f;
        for (int variant = 0; variant < 16; ++variant) {
            const int speeds[] = {1, 2, 3, 5, 8, 15};
            MeshKernelOptions options;
            SetVariant(options, variant);
            options.speed = speeds[rng() % 6];
            options.alphaThreshold = static_cast<int>(rng() % 256);
            options.background = static_cast<uint32_t>(rng());
            options.fillClip = round % 2 == 1;
            Frame reference(w, h, 0x01020304);
            MeshKernelInput in = MakeInput(reference, mesh, a, b);
            in.options = options;
            in.pictureA.draw = (variant & 8) == 0 || rng() % 2;
            in.pictureB.draw = rng() % 4 != 0;
            in.t = std::uniform_real_distribution<double>(0, 1)(rng);
            in.clipLeft = static_cast<int>(rng() % 9);
            in.clipTop = static_cast<int>(rng() % 9);
            in.clipRight = w - static_cast<int>(rng() % 9);
            in.clipBottom = h - static_cast<int>(rng() % 9);
            RasteriseMeshReference(in);
            struct Path {
                int threads;
                bool simd;
                int width;
            } paths[] = {{1, true, 8}, {1, true, 16}, {1, true, 0},
                         {3, true, 8}, {4, false, 0}, {0, true, 0}};
            for (const Path& path : paths) {
                Frame fast(w, h, 0x01020304);
                in.buffer = fast.pixels.data();
                in.options.threads = path.threads;
                in.options.allowSimd = path.simd;
                in.options.simdWidth = path.width;
                RasteriseMesh(in);
                ASSERT_EQ(fast.pixels, reference.pixels)
                    << "round " << round << " variant " << variant << " threads " << path.threads
                    << " simd " << path.simd << "/" << path.width;
                ++compared;
            }
            in.buffer = reference.pixels.data();
        }
    }
    EXPECT_EQ(compared, 24 * 16 * 6);
}

// Over a thousand dots on frames of odd widths, so that most spans are a vector or two long
// or less, sampled at random places or near the pictures' own scale (neighbouring points then
// read neighbouring pixels, up to the pictures' last rows and columns): every path gives the
// reference bytes.
TEST(MeshKernelTest, ManySmallTrianglesMatchTheReference) {
    std::mt19937 rng(1009);
    struct Case {
        int w, h, cells;
        bool nearScale;
    } cases[] = {{301, 263, 33, false}, {517, 389, 34, true}, {333, 211, 40, true}};
    for (const Case& c : cases) {
        const Picture a = c.nearScale ? RandomPicture(rng, c.w, c.h) : RandomPicture(rng, 97, 131);
        const Picture b =
            c.nearScale ? RandomPicture(rng, c.w + 3, c.h - 2) : RandomPicture(rng, 150, 61);
        Mesh mesh = RandomMesh(rng, c.w, c.h, a.width, a.height, b.width, b.height, c.cells);
        ASSERT_GT(mesh.dotCount, 1000);
        if (c.nearScale) {
            // Sources where the points are drawn, a little off and past the pictures' edges.
            std::uniform_real_distribution<float> off(-1.5f, 1.5f);
            for (size_t i = 0; i < mesh.vertices.size(); ++i) {
                mesh.sourceA[i] = static_cast<float>(mesh.vertices[i]) + off(rng);
                mesh.sourceB[i] = static_cast<float>(mesh.vertices[i]) + off(rng);
            }
        }
        for (int variant = 0; variant < 16; ++variant) {
            Frame reference(c.w, c.h, 0x01020304);
            MeshKernelInput in = MakeInput(reference, mesh, a, b);
            SetVariant(in.options, variant);
            in.options.fillClip = variant & 8;
            in.options.alphaThreshold = 100;
            in.options.background = 0x00445566;
            in.t = 0.7;
            in.clipLeft = 1;
            in.clipRight = c.w - 2;
            RasteriseMeshReference(in);
            for (int width : {8, 16, 0}) {
                Frame fast(c.w, c.h, 0x01020304);
                in.buffer = fast.pixels.data();
                in.options.simdWidth = width;
                in.options.threads = width == 0 ? 3 : 1;
                RasteriseMesh(in);
                ASSERT_EQ(fast.pixels, reference.pixels)
                    << c.w << "x" << c.h << " variant " << variant << " lanes " << width;
            }
        }
    }
}

// Pictures one or two pixels wide or high (bilinear sampling reads pixels in pairs), and a
// filled clip with neither picture drawn, on every path.
TEST(MeshKernelTest, NarrowPicturesAndFilledClipsMatchTheReference) {
    std::mt19937 rng(77);
    struct Case {
        int aw, ah, bw, bh;
        bool drawA, drawB;
    } cases[] = {{1, 40, 2, 30, true, true},
                 {40, 1, 1, 1, true, true},
                 {2, 2, 1, 17, true, true},
                 {1, 9, 30, 30, true, false},
                 {30, 30, 30, 30, false, false}};
    for (const Case& c : cases) {
        const Picture a = RandomPicture(rng, c.aw, c.ah);
        const Picture b = RandomPicture(rng, c.bw, c.bh);
        const int w = 90, h = 70;
        const Mesh mesh = RandomMesh(rng, w, h, c.aw, c.ah, c.bw, c.bh, 3);
        for (int variant = 0; variant < 8; ++variant) {
            Frame reference(w, h, 0x01020304);
            MeshKernelInput in = MakeInput(reference, mesh, a, b);
            in.pictureA.draw = c.drawA;
            in.pictureB.draw = c.drawB;
            SetVariant(in.options, variant);
            in.options.fillClip = true;
            in.options.background = 0x00445566;
            in.t = 0.3;
            in.clipLeft = 3;
            in.clipTop = 2;
            in.clipRight = w - 4;
            in.clipBottom = h - 1;
            RasteriseMeshReference(in);
            if (!c.drawA && !c.drawB) {
                // Only the clip rectangle is filled.
                int wrong = 0;
                for (int row = 0; row < h; ++row)
                    for (int x = 0; x < w; ++x) {
                        const bool inside = x >= in.clipLeft && x < in.clipRight &&
                                            row >= in.clipTop && row < in.clipBottom;
                        wrong += reference.at(x, row) != (inside ? 0x00445566u : 0x01020304u);
                    }
                EXPECT_EQ(wrong, 0) << "variant " << variant;
            }
            for (int width : {8, 16, 0}) {
                Frame fast(w, h, 0x01020304);
                in.buffer = fast.pixels.data();
                in.options.simdWidth = width;
                in.options.threads = width == 0 ? 3 : 1;
                RasteriseMesh(in);
                EXPECT_EQ(fast.pixels, reference.pixels)
                    << c.aw << "x" << c.ah << " " << c.bw << "x" << c.bh << " variant " << variant
                    << " lanes " << width;
            }
        }
    }
}

// Pictures 16 and 17 pixels wide (the narrowest whose points the vector siblings read as rows of
// neighbouring pixels) and a few rows high, drawn a little larger than their own scale, so that
// the points at the frame's edges are clamped onto the pictures' last column and row: the pixels
// right of and below those are read with a weight of 0, and must lie in the picture (the
// sanitizer run checks the reads). Every path gives the reference bytes.
TEST(MeshKernelTest, PicturesReadUpToTheirLastColumnAndRowMatchTheReference) {
    std::mt19937 rng(16);
    for (const auto& [w, h] :
         {std::pair{16, 4}, std::pair{16, 7}, std::pair{17, 5}, std::pair{31, 9}}) {
        const Picture a = RandomPicture(rng, w, h);
        const Picture b = RandomPicture(rng, w, h);
        Mesh mesh = CornerMesh(w, h);
        // Sources half a pixel past the pictures' edges.
        for (std::vector<float>* source : {&mesh.sourceA, &mesh.sourceB})
            for (size_t i = 0; i < source->size(); ++i) {
                const float last = static_cast<float>(i % 2 == 0 ? w - 1 : h - 1);
                float& v = (*source)[i];
                v = v == 0.0f ? -0.5f : last + 0.5f;
            }
        mesh.fades = {};
        for (int variant = 0; variant < 8; ++variant) {
            Frame reference(w, h, 0x01020304);
            MeshKernelInput in = MakeInput(reference, mesh, a, b);
            SetVariant(in.options, variant);
            in.options.fillClip = true;
            in.options.alphaThreshold = 90;
            in.t = 0.35;
            RasteriseMeshReference(in);
            for (int width : {8, 16, 0}) {
                Frame fast(w, h, 0x01020304);
                in.buffer = fast.pixels.data();
                in.options.simdWidth = width;
                in.options.threads = 1;
                RasteriseMesh(in);
                EXPECT_EQ(fast.pixels, reference.pixels)
                    << w << "x" << h << " variant " << variant << " lanes " << width;
            }
        }
    }
}

// Two frames drawn at once (the two render slots): one uses the kept helper threads, the
// other starts its own; both give the reference bytes.
TEST(MeshKernelTest, FramesDrawnAtOnceMatchTheReference) {
    std::mt19937 rng(5);
    const int w = 160, h = 150;
    const Picture a = RandomPicture(rng, 64, 48);
    const Picture b = RandomPicture(rng, 50, 70);
    const Mesh mesh = RandomMesh(rng, w, h, a.width, a.height, b.width, b.height, 6);
    Frame reference(w, h, 0);
    MeshKernelInput in = MakeInput(reference, mesh, a, b);
    in.options.bilinear = true;
    in.options.fillClip = true;
    in.t = 0.6;
    RasteriseMeshReference(in);
    std::vector<Frame> frames(2, Frame(w, h, 0));
    std::vector<int> mismatches(2, 0);
    auto draw = [&](int slot) {
        MeshKernelInput own = in;
        own.buffer = frames[static_cast<size_t>(slot)].pixels.data();
        own.options.threads = 3;
        for (int round = 0; round < 30; ++round) {
            std::fill(frames[static_cast<size_t>(slot)].pixels.begin(),
                      frames[static_cast<size_t>(slot)].pixels.end(), 0u);
            RasteriseMesh(own);
            mismatches[static_cast<size_t>(slot)] +=
                frames[static_cast<size_t>(slot)].pixels != reference.pixels;
        }
    };
    std::thread other(draw, 1);
    draw(0);
    other.join();
    EXPECT_EQ(mismatches[0], 0);
    EXPECT_EQ(mismatches[1], 0);
}

// A thousand wide triangles stacked on a short frame, on both sides of a gap, and narrow ones
// among them standing apart in the gap: a row's spans fill its batches many times over, so
// the columns they drew are copied back in runs that end where a batch fills and at each gap.
// Between the narrow triangles and at the ends the background is still drawn, and only there.
// Each thread keeps its lists from frame to frame: a frame of a large mesh, then of a small one
// (the kept storage shrinks), then of the large one again, each gives the reference bytes.
TEST(MeshKernelTest, FramesOfLargeAndSmallMeshesInTurnMatchTheReference) {
    std::mt19937 rng(808);
    const int w = 241, h = 187;
    const Picture a = RandomPicture(rng, w, h);
    const Picture b = RandomPicture(rng, w, h);
    const Mesh large = RandomMesh(rng, w, h, a.width, a.height, b.width, b.height, 60);
    const Mesh small = RandomMesh(rng, w, h, a.width, a.height, b.width, b.height, 3);
    ASSERT_GT(large.triangles.size() / 3, 4096u);
    for (const int threads : {1, 3})
        for (const Mesh* mesh : {&large, &small, &large}) {
            Frame reference(w, h, 0x01020304);
            MeshKernelInput in = MakeInput(reference, *mesh, a, b);
            in.options.bilinear = true;
            in.options.fillClip = true;
            in.t = 0.6;
            RasteriseMeshReference(in);
            Frame fast(w, h, 0x01020304);
            in.buffer = fast.pixels.data();
            in.options.threads = threads;
            RasteriseMesh(in);
            ASSERT_EQ(fast.pixels, reference.pixels)
                << mesh->triangles.size() / 3 << " triangles, threads " << threads;
        }
}

// A dense mesh whose triangles' blends are worked out in each of the three ways (from three dots'
// fades, from the morph time alone, from dots and other points), side by side on the rows, so
// that one vector holds points of triangles of different kinds: every path gives the reference
// bytes.
TEST(MeshKernelTest, TrianglesOfEveryKindOfBlendSideBySideMatchTheReference) {
    std::mt19937 rng(4242);
    const int w = 283, h = 197;
    const Picture a = RandomPicture(rng, w + 5, h - 3);
    const Picture b = RandomPicture(rng, w - 7, h + 2);
    const Mesh mesh = RandomMesh(rng, w, h, a.width, a.height, b.width, b.height, 37);
    struct Case {
        const char* name;
        int dots;  // the first mesh points that are dots
        bool fades;
    } cases[] = {{"every inner point a dot", mesh.dotCount, true},
                 {"the first half of them", mesh.dotCount / 2, true},
                 {"every third", mesh.dotCount / 3, true},
                 {"no fades", mesh.dotCount, false}};
    for (const Case& c : cases) {
        Mesh dotted = mesh;
        dotted.dotCount = c.dots;
        // Every third triangle turned to start at another corner, so that dots and other points
        // meet in every order.
        for (size_t i = 0; i + 2 < dotted.triangles.size(); i += 9)
            std::rotate(dotted.triangles.begin() + static_cast<ptrdiff_t>(i),
                        dotted.triangles.begin() + static_cast<ptrdiff_t>(i) + 1,
                        dotted.triangles.begin() + static_cast<ptrdiff_t>(i) + 3);
        for (const bool alpha : {false, true}) {
            Frame reference(w, h, 0x01020304);
            MeshKernelInput in = MakeInput(reference, dotted, a, b);
            if (!c.fades) in.fades = nullptr;
            in.options.bilinear = true;
            in.options.alpha = alpha;
            in.options.alphaThreshold = 90;
            in.options.fillClip = true;
            in.t = 0.35;
            RasteriseMeshReference(in);
            for (const int width : {8, 16, 0}) {
                Frame fast(w, h, 0x01020304);
                in.buffer = fast.pixels.data();
                in.options.simdWidth = width;
                RasteriseMesh(in);
                ASSERT_EQ(fast.pixels, reference.pixels)
                    << c.name << ", alpha " << alpha << ", lanes " << width;
            }
        }
    }
}

// A mesh folded over itself, as a frame between two placements of crossing dots draws it:
// triangles of every size overlap in any order, and the last one in list order that covers a
// pixel gives its colour on every path.
TEST(MeshKernelTest, FoldedMeshesMatchTheReference) {
    std::mt19937 rng(4711);
    const int w = 173, h = 121;
    const Picture a = RandomPicture(rng, 90, 70);
    const Picture b = RandomPicture(rng, 60, 80);
    Mesh mesh;
    for (int i = 0; i < 400; ++i) {
        mesh.vertices.insert(mesh.vertices.end(), {static_cast<int>(rng() % (w + 40)) - 20,
                                                   static_cast<int>(rng() % (h + 40)) - 20});
        mesh.sourceA.insert(mesh.sourceA.end(), {float(rng() % 90), float(rng() % 70)});
        mesh.sourceB.insert(mesh.sourceB.end(), {float(rng() % 60), float(rng() % 80)});
        mesh.fades.push_back(static_cast<float>(rng() % 100) / 100.0f);
    }
    mesh.dotCount = 300;
    // Rows of a few dozen spans are made into pieces otherwise than rows of hundreds.
    for (const int triangles : {40, 700}) {
        mesh.triangles.clear();
        for (int t = 0; t < triangles; ++t) {
            // Mostly small triangles near each other, some across the frame.
            const int first = static_cast<int>(rng() % 400);
            const int spread = t % 7 == 0 ? 400 : 12;
            for (int k = 0; k < 3; ++k)
                mesh.triangles.push_back((first + static_cast<int>(rng() % spread)) % 400);
        }
        for (int variant = 0; variant < 16; ++variant) {
            Frame reference(w, h, 0x01020304);
            MeshKernelInput in = MakeInput(reference, mesh, a, b);
            SetVariant(in.options, variant);
            in.options.fillClip = variant & 8;
            in.options.background = 0x00334455;
            in.t = 0.3;
            in.clipLeft = 3;
            in.clipRight = w - 5;
            RasteriseMeshReference(in);
            for (const int width : {8, 16, 0}) {
                for (const int threads : {1, 3}) {
                    Frame fast(w, h, 0x01020304);
                    in.buffer = fast.pixels.data();
                    in.options.simdWidth = width;
                    in.options.threads = threads;
                    RasteriseMesh(in);
                    ASSERT_EQ(fast.pixels, reference.pixels)
                        << triangles << " triangles, variant " << variant << " lanes " << width
                        << " threads " << threads;
                }
            }
            in.buffer = reference.pixels.data();
        }
    }
}

TEST(MeshKernelTest, StackedWideTrianglesLeaveTheGapsToTheBackground) {
    std::mt19937 rng(29);
    const int w = 1200, h = 5;
    const Picture a = RandomPicture(rng, 64, 48);
    const Picture b = RandomPicture(rng, 50, 70);
    Mesh mesh;
    // On the frame's rows a triangle's span runs from about left to about right.
    auto add = [&](int left, int right) {
        const int corners[3][2] = {{left, -100}, {2 * right - left, -100}, {left, 100}};
        const int first = mesh.pointCount();
        for (const auto& [x, row] : corners) {
            mesh.vertices.insert(mesh.vertices.end(), {x, row});
            mesh.sourceA.insert(mesh.sourceA.end(), {float(rng() % 64), float(rng() % 48)});
            mesh.sourceB.insert(mesh.sourceB.end(), {float(rng() % 50), float(rng() % 70)});
        }
        mesh.triangles.insert(mesh.triangles.end(), {first, first + 1, first + 2});
    };
    for (int k = 0; k < 1250; ++k) {
        if (k % 25 == 24) {
            const int x = 504 + 4 * (k / 25);  // 50 narrow ones, two columns apart
            add(x, x + 1);
        } else if (k % 2 == 0) {
            add(static_cast<int>(rng() % 100), 450 + static_cast<int>(rng() % 50));
        } else {
            add(720 + static_cast<int>(rng() % 50), w - 2 - static_cast<int>(rng() % 100));
        }
    }
    Frame reference(w, h, 0x01020304);
    MeshKernelInput in = MakeInput(reference, mesh, a, b);
    in.options.bilinear = true;
    in.options.fillClip = true;
    in.options.background = 0x00445566;
    in.t = 0.5;
    RasteriseMeshReference(in);
    ASSERT_EQ(reference.at(502, 2), 0x00445566u);  // between the narrow triangles
    ASSERT_NE(reference.at(504, 2), 0x00445566u);
    Frame fast(w, h, 0x01020304);
    in.buffer = fast.pixels.data();
    in.options.threads = 1;
    RasteriseMesh(in);
    EXPECT_EQ(fast.pixels, reference.pixels);
}
