#pragma once

// The zero-width joiner and non-joiner choose how the characters on both sides of them are drawn
// in the scripts that join or stack their letters (Arabic, Persian, Syriac, Mongolian, the
// Indic scripts and their kin) and glue emoji into one picture; anywhere else they draw nothing.

bool IsJoiner(char32_t c);

// What a text holds just before a joiner: the script of its last character that is no mark
// (the marks on a letter take its script), whether that character is a virama and whether it is
// an emoji with nothing after it but what sets its look (a skin tone, a variation selector).
struct BeforeJoiner {
    bool joiningScript = false;
    int script = 0;
    bool virama = false;
    bool emoji = false;
};

// A byte that is no UTF-8, or the end of the text, where a character would be.
constexpr char32_t NoCharacter = 0xFFFFFFFF;

// The same after one more character.
BeforeJoiner AfterCharacter(BeforeJoiner before, char32_t c);

// Whether a joiner between what came before and `next` acts: between two characters of one
// script that uses joiners, right after a virama of such a script at a word's end (where it
// makes a chillu, a khanda ta or a half form), or between parts of an emoji sequence.
bool JoinerActs(const BeforeJoiner& before, char32_t next);
