#pragma once

// One editable picture: picture 1 or 2 of a morph (side 0 or 1, location -1), a key frame of a
// side's input movie (side 0 or 1 with its location) or a key frame of the morph's own timeline
// (side -1).
struct PictureRef {
    int morph = -1;
    int side = -1;
    int location = -1;

    bool IsNone() const { return morph == -1; }
    bool operator==(const PictureRef&) const = default;
};
