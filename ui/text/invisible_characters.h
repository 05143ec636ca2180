#pragma once

// Whether a character draws nothing where it stands: what Unicode gives the property
// Default_Ignorable_Code_Point (the format characters, the variation selectors, the Hangul
// fillers, the tag characters and the unassigned code points kept for more of them), and the
// braille blank, which draws an empty cell.
bool IsDrawnAsNothing(char32_t c);
