/*
 * Compares dots field by field and repairs dots read from a file: coordinates that are not finite
 * become 0, and any attribute outside its range falls back to -1, the morph's default.
 */
#include "engine/model/dot.h"

#include <cmath>

bool Dot::Equals(const Dot& o) const {
    return X[0] == o.X[0] && Y[0] == o.Y[0] && X[1] == o.X[1] && Y[1] == o.Y[1] &&
           Color == o.Color && Opacity == o.Opacity && Style == o.Style && Size == o.Size;
}

void Dot::Validate() {
    for (int side = 0; side < 2; ++side) {
        if (!std::isfinite(X[side])) X[side] = 0.0f;
        if (!std::isfinite(Y[side])) Y[side] = 0.0f;
    }
    if (Color != -1 && (Color < 0 || Color > 0xFFFFFF)) Color = -1;
    if (Opacity < -1 || Opacity > 255) Opacity = -1;
    if (Style < -1 || Style > 10) Style = -1;
    // Sizes must be odd and in 1..9, so 4 or 11 become -1.
    if (Size != -1 && (Size < 1 || Size > 9 || Size % 2 == 0)) Size = -1;
}
