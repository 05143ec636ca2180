#pragma once

#include <cstdint>

// Renders one frame of one morph of the open layout into a render slot and hands back the
// slot's buffer: rows bottom-up, 0xAARRGGBB (the alpha byte means something only with morph
// alpha on). `frame` is the morph's local frame, or -1 to draw at keyLocation (0..10000).
// width and height give the target box and receive the frame size; the region (y downward)
// is the part of the box to draw. With useOptions the layout's render speed, the link head's
// smoothing and its overlay flags apply; otherwise the caller's speed and flags, nearest
// sampling. exact draws the pictures over the whole box without fitting or picture bounds.
// Result: 0, 1 when the slot's buffer cannot be had, 2 when frame and keyLocation are both
// negative. A layout must be open and the morph index valid.
int RenderMorphFrame(int slot, int morph, int frame, int keyLocation, int* width, int* height,
                     int regionX, int regionY, int regionWidth, int regionHeight, int useOptions,
                     int speed, int exact, int drawDots, int drawLines, int drawTriangles,
                     uint32_t** pixels);

// Threads that draw one frame's mesh: 0 (the default) every core for large frames, else at
// most that many. The output is the same either way.
void SetFrameRenderThreads(int threads);

// Vector lanes of the mesh kernel, for tests and measurements: 8 or 16 keeps to that
// sibling (as a processor without the wider one runs), -1 draws with no vectors at all (as
// the reference does), 0 (the default) chooses by itself. The output is the same either way.
void SetFrameRenderLanes(int lanes);

// The eight variants RenderMorphFrame chooses among; the block variants take the speed.
int MorphKernelNearest(int slot, int morph, int frame, int keyLocation, int* width, int* height,
                       int regionX, int regionY, int regionWidth, int regionHeight, int exact,
                       int drawDots, int drawLines, int drawTriangles, uint32_t** pixels);
int MorphKernelBilinear(int slot, int morph, int frame, int keyLocation, int* width, int* height,
                        int regionX, int regionY, int regionWidth, int regionHeight, int exact,
                        int drawDots, int drawLines, int drawTriangles, uint32_t** pixels);
int MorphKernelNearestAlpha(int slot, int morph, int frame, int keyLocation, int* width,
                            int* height, int regionX, int regionY, int regionWidth,
                            int regionHeight, int exact, int drawDots, int drawLines,
                            int drawTriangles, uint32_t** pixels);
int MorphKernelBilinearAlpha(int slot, int morph, int frame, int keyLocation, int* width,
                             int* height, int regionX, int regionY, int regionWidth,
                             int regionHeight, int exact, int drawDots, int drawLines,
                             int drawTriangles, uint32_t** pixels);
int MorphKernelNearestBlocks(int slot, int morph, int frame, int keyLocation, int* width,
                             int* height, int regionX, int regionY, int regionWidth,
                             int regionHeight, int speed, int exact, int drawDots, int drawLines,
                             int drawTriangles, uint32_t** pixels);
int MorphKernelBilinearBlocks(int slot, int morph, int frame, int keyLocation, int* width,
                              int* height, int regionX, int regionY, int regionWidth,
                              int regionHeight, int speed, int exact, int drawDots, int drawLines,
                              int drawTriangles, uint32_t** pixels);
int MorphKernelNearestBlocksAlpha(int slot, int morph, int frame, int keyLocation, int* width,
                                  int* height, int regionX, int regionY, int regionWidth,
                                  int regionHeight, int speed, int exact, int drawDots,
                                  int drawLines, int drawTriangles, uint32_t** pixels);
int MorphKernelBilinearBlocksAlpha(int slot, int morph, int frame, int keyLocation, int* width,
                                   int* height, int regionX, int regionY, int regionWidth,
                                   int regionHeight, int speed, int exact, int drawDots,
                                   int drawLines, int drawTriangles, uint32_t** pixels);

// The morph time and key location of a local frame (frame >= 0), as the frame set-up finds
// them; for tests and the render driver.
struct MorphFrameTime {
    double t;
    int keyLocation;
    int localFrame;
    double movieTime;
};
MorphFrameTime ComputeMorphFrameTime(int morph, int frame, int keyLocation);
