#pragma once

#include <cstdint>

#include "engine/model/dot.h"

constexpr int DotStyleCount = 11;
constexpr int DotKernelRowBytes = 286;

// One row per style: coverage maps (0..255) of the sizes 11, 9, 7, 5, 3 and 1, in this
// order, each stored row by row with its first row drawn on the lowest buffer row.
extern uint8_t DotKernelTable[DotStyleCount][DotKernelRowBytes];

// Fills the 11 x 11 map of every style from its 9 x 9 map, repeating the middle row and
// column; idempotent.
void BuildDotKernels();

// Byte offset of the map of a size inside a style's row; sizes other than 1, 3, 5, 7, 9
// and 11 use the 5 x 5 map. *maskSize receives the map's side.
int DotKernelOffset(int size, int* maskSize);

// The coverage map of a style (clamped into 0..10) and size; *maskSize receives its side.
const uint8_t* DotKernelMask(int style, int size, int* maskSize);
