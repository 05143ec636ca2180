/*
 * Compares lines field by field and repairs a line read from a file: an out-of-range dot index
 * becomes 0, a bad attribute -1.
 */
#include "engine/model/line.h"

bool Line::Differs(const Line& o) const {
    return Dot1 != o.Dot1 || Dot2 != o.Dot2 || Color != o.Color || Opacity != o.Opacity ||
           Size != o.Size;
}

void Line::Validate(int dotCount) {
    if (Dot1 < 0 || Dot1 >= dotCount) Dot1 = 0;
    if (Dot2 < 0 || Dot2 >= dotCount) Dot2 = 0;
    if (Color != -1 && (Color < 0 || Color > 0xFFFFFF)) Color = -1;
    if (Opacity < -1 || Opacity > 255) Opacity = -1;
    if (Size != -1 && (Size < 1 || Size > 5)) Size = -1;
}
