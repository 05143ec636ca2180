#pragma once

#include <cstdint>

// The mesh warp-and-blend rasteriser shared by all eight frame kernels (nearest or
// bilinear sampling, with or without alpha, every pixel or one sample per block). It takes
// plain inputs prepared by the frame set-up, so it can run and be tested on its own.

// One source picture as the kernel sees it: 32-bit 0xAARRGGBB pixels, rows bottom-up,
// row length = width. Null pixels: no bitmap (the side contributes the background).
struct KernelPicture {
    const uint32_t* pixels = nullptr;
    int width = 320;
    int height = 240;
    bool draw = false;
};

struct MeshKernelOptions {
    bool bilinear = false;
    bool alpha = false;  // morph alpha: keep alpha, blend it, apply the threshold
    bool warp = false;   // one picture drawn as it is, no blending
    int speed = 1;       // above 1: one sample per block of the render speed
    int alphaThreshold = 128;
    uint32_t background = 0;  // 0xRRGGBB; written with alpha 0
    int threads = 1;          // horizontal bands in parallel; 0 = every core for large frames
    bool allowSimd = true;    // vector siblings where the processor has them
    int simdWidth = 0;        // 8 or 16 keeps to that sibling; 0 chooses by sampling and span
    // Sets the clip rectangle to the background first (what no triangle covers keeps it),
    // row by row just before the row is drawn, so the rows are written while in the cache
    // and on every thread. With neither picture drawn only this is done.
    bool fillClip = false;
};

struct MeshKernelInput {
    uint32_t* buffer = nullptr;  // the output: rows x pitch pixels, rows bottom-up
    int pitch = 0;
    int rows = 0;
    // Clip rectangle in buffer columns and rows (rows from the bottom), max bounds exclusive;
    // it must lie inside the buffer.
    int clipLeft = 0, clipRight = 0, clipTop = 0, clipBottom = 0;
    KernelPicture pictureA;
    KernelPicture pictureB;
    const float* sourceA = nullptr;  // x, y per mesh point in picture A, rows bottom-up
    const float* sourceB = nullptr;
    const int* vertices = nullptr;  // output column, buffer row per mesh point
    int pointCount = 0;
    const int* triangles = nullptr;  // three mesh-point indices per triangle
    int triangleCount = 0;
    const float* fades = nullptr;  // one per dot; mesh points below dotCount are dots
    int dotCount = 0;
    double t = 0;  // morph time, the blend of triangles without dots
    MeshKernelOptions options;
};

// Block size of a render speed above 1: (speed + 1) / 2 columns by speed / 2 + 1 rows.
inline int BlockWidth(int speed) {
    return speed > 1 ? (speed + 1) / 2 : 1;
}
inline int BlockHeight(int speed) {
    return speed > 1 ? speed / 2 + 1 : 1;
}

// Draws every triangle in list order, writing only inside the clip rectangle. Runs the
// fastest path available; every path gives the same bytes.
void RasteriseMesh(const MeshKernelInput& input);

// The plain scalar path on the calling thread, kept as the reference for the others.
void RasteriseMeshReference(const MeshKernelInput& input);

// Whether a vector sibling of the rasteriser (8 lanes; 16 lanes) runs on this processor.
bool MeshKernelHasSimd();
bool MeshKernelHasWideSimd();
