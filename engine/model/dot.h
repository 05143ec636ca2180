#pragma once

#include "engine/core/enum_int.h"

// Shapes a dot can be drawn with; -1 takes the morph's default.
enum class DotStyle : int {
    DotStyleAuto = -1,
    DotStyleSquare = 0,
    DotStyleCircle = 1,
    DotStyleDiamond = 2,
    DotStyleHeart = 3,
    DotStyleSquareOutline = 4,
    DotStyleCircleOutline = 5,
    DotStyleDiamondOutline = 6,
    DotStyleHeartOutline = 7,
    DotStyleDashedOutline = 8,
    DotStyleCross = 9,
    DotStyleXLines = 10,
};

// A feature pinned in both pictures of a morph. Index 0 of X and Y is picture 1, index 1
// picture 2. Attributes of -1 take the morph's defaults.
struct Dot {
    float X[2] = {0.0f, 0.0f};
    float Y[2] = {0.0f, 0.0f};
    int Color = -1;    // 0xRRGGBB or -1
    int Opacity = -1;  // 0..255 or -1
    int Style = -1;    // DotStyle
    int Size = -1;     // -1, or 1, 3, 5, 7, 9 pixels

    bool Equals(const Dot& other) const;
    bool Differs(const Dot& other) const { return !Equals(other); }
    // Repairs a dot read from a file.
    void Validate();
};
