#pragma once

#include <cstdint>

// Raster primitives drawn into a render slot in drawing-space integer coordinates. Every
// pixel they touch lies inside the slot's clip rectangle and gets 0 in its fourth byte.

// How a marked primitive chooses the colour of each pixel. With several bits set the
// colour cycle wins over the grey cycle, which wins over inversion.
enum MarkMode : int {
    MarkColourCycle = 1,
    MarkGreyCycle = 2,
    MarkInverse = 8,
};

constexpr int HighlightPhaseCount = 24;

extern const uint32_t HighlightColours[HighlightPhaseCount];
extern const uint8_t HighlightGreys[HighlightPhaseCount];

// The 11 x 11 highlight wheels of one phase (first row lowest), laid over a dot by its
// centre; the centre cell is HighlightColours[phase] / HighlightGreys[phase].
const uint32_t* DotHighlightColours(int phase);
const uint8_t* DotHighlightGreys(int phase);

// c * a / 255 + p * (255 - a) / 255 per channel, each quotient truncated; fourth byte 0.
uint32_t BlendColour(uint32_t pixel, uint32_t colour, int alpha);

// Stamps the coverage map of style and size centred on (x, y).
void StampDot(int slot, int x, int y, int style, int size, uint32_t colour, int opacity);

// The same with each cell's colour chosen by markMode from the dot patterns at phase.
void StampMarkedDot(int slot, int x, int y, int style, int size, uint32_t colour, int opacity,
                    int markMode, int phase);

// Anti-aliased line of the given width between two pixel centres.
void DrawLine(int slot, int x1, int y1, int x2, int y2, int width, uint32_t colour, int opacity);

// The same with each pixel's colour chosen by markMode from the 24-entry cycles; the cycle
// starts at 23 - phase at the first end point and advances one entry per major-axis step.
void DrawMarkedLine(int slot, int x1, int y1, int x2, int y2, int width, uint32_t colour,
                    int opacity, int markMode, int phase);
