#pragma once

#include <cstdint>

// The fade-graph chart of the fade-graph editor: the morph's time from left to right, fade
// from bottom to top, one point per morph-level key frame between the fixed end points
// (0 %, 0) and (100 %, 100). The caller's points come as parallel arrays in location order.

// The n + 2 chart points of a w x h picture; rows count upward from the bottom.
struct FadeGraphPoint {
    float location;  // percent of the morph's time
    int type;        // FadeType; 0 for the end points once laid out
    float fade;      // percent
    int column;
    int row;
};

// Lays out the n + 2 points. A caller point of type none takes the fade interpolated between
// its nearest typed neighbours (the end points always count), written back into fades too.
void LayoutFadeGraph(int n, const float* locations, const int* fadeTypes, float* fades, int width,
                     int height, FadeGraphPoint* points);

// Draws the chart into render slot 0 and hands back its buffer of width x height pixels, rows
// bottom-up. selected is the index of the selected caller point (any other value for none).
// Result 0, or 1 when width or height is negative or the buffer cannot be had.
int DrawFadeGraph(int n, int selected, const float* locations, const int* fadeTypes, float* fades,
                  int width, int height, uint32_t** pixels);

// Hit rectangles of the caller's points in top-down window coordinates (7 x 7 each); the end
// points have none.
void GetFadeGraphDotRects(int n, const float* locations, const int* fadeTypes, float* fades,
                          int width, int height, int x[], int y[], int w[], int h[]);
