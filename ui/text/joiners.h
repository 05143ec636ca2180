#pragma once

// The zero-width joiner and non-joiner choose how the characters on both sides of them are drawn
// in the scripts that join or stack their letters (Arabic, Persian, Syriac, Mongolian, the
// Indic scripts and their kin) and glue emoji into one picture, and the Mongolian vowel separator
// parts a word's last a or e from the letters before it; where the letters beside them would be
// drawn the same without them, they draw nothing.

// The joiner, the non-joiner and the Mongolian vowel separator.
bool IsJoiner(char32_t c);

// What a text holds just before a joiner: the script of its last character that is no mark
// (the marks on a letter take its script, and a cursive letter joins across them), whether that
// character is a letter, how it joins to a letter after it, whether it is a virama, and whether
// it is an emoji with nothing after it but what sets its look (a skin tone, a variation
// selector).
struct BeforeJoiner {
    int script = 0;
    bool letter = false;
    bool joinsToFollowing = false;
    bool virama = false;
    bool emoji = false;
};

// A byte that is no UTF-8, or the end of the text, where a character would be.
constexpr char32_t NoCharacter = 0xFFFFFFFF;

// The same after one more character.
BeforeJoiner AfterCharacter(BeforeJoiner before, char32_t c);

// Whether `joiner` between what came before and `next` changes how they are drawn. In a cursive
// script, between two of its letters, a non-joiner where both would join each other, a joiner
// where either would join the other. In a script of the Brahmi family, next to a virama of it:
// after one, before a letter of the script or at a word's end (a half form, a chillu, a khanda
// ta, a Sinhala touching letter), or between a letter and one (Bengali ra-phala, a Kannada or
// Telugu ra without its reph). The vowel separator between two Mongolian letters. A joiner
// between parts of an emoji sequence.
bool JoinerActs(const BeforeJoiner& before, char32_t joiner, char32_t next);
