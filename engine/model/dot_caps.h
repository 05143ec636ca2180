#pragma once

// The refusals of what would take a layout past its dot caps: a morph holds at most
// MaxDotsPerMorph dots (morph.h), and a layout at most MaxLayoutKeyDots dots and key dots once its
// link groups are filled in (layout_file_constants.h). Each names the cap it met in
// LastEngineMessage, in the language's words and with the number as people write it, and
// answers TooManyDots, never a shortage of memory.

// A paste or a new dot for which its morph has no room left.
int RefuseDotsPastCap();
// A layout, read from a file or a text, with a morph of more dots (or a key frame of more key
// dots, which become dots of its morph).
int RefuseMorphPastDotCap();
// A layout, read from a file or a text, of more dots and key dots in all.
int RefuseLayoutPastKeyDotCap();
