#pragma once

// A variation selector picks one of the looks Unicode lists for the character before it (an
// emoji drawn as a picture or as text, a mathematical sign with a stroke, a Mongolian letter's
// form, an ideograph's local form); after any other character it draws nothing.

// VS1 to VS256 and the Mongolian free variation selectors.
bool IsVariationSelector(char32_t c);
// Whether the selector picks a look of the base: the sequences of Unicode's
// StandardizedVariants.txt and emoji-variation-sequences.txt, and, after a unified ideograph,
// VS1 to VS3 and VS17 to VS256, which the ideographic variation sequences registered with
// Unicode use for one ideograph or another.
bool IsVariationSequence(char32_t base, char32_t selector);
