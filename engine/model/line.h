#pragma once

// A fixed edge of the mesh between two different dots. Attributes of -1 take the morph's
// defaults.
struct Line {
    int Dot1 = 0;
    int Dot2 = 0;
    int Color = -1;    // 0xRRGGBB or -1
    int Opacity = -1;  // 0..255 or -1
    int Size = -1;     // -1 or 1..5 pixels

    bool Equals(const Line& other) const { return !Differs(other); }
    bool Differs(const Line& other) const;
    // Repairs a line read from a file; dotCount is the morph's number of dots.
    void Validate(int dotCount);
};
