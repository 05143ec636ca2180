#include "ui/text/joiners.h"

#include <QChar>
#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace {

constexpr char32_t NonJoiner = 0x200C;
constexpr char32_t Joiner = 0x200D;
constexpr char32_t MongolianVowelSeparator = 0x180E;

// Scripts as numbers, since a tatweel's is none of them (AnyCursiveScript).
bool IsOneOf(int script, std::initializer_list<QChar::Script> scripts) {
    return std::any_of(scripts.begin(), scripts.end(),
                       [script](QChar::Script one) { return int(one) == script; });
}

// The scripts whose letters join their neighbours, each as Unicode's joining type says.
bool IsCursive(int script) {
    return IsOneOf(script, {
                               QChar::Script_Arabic,
                               QChar::Script_Syriac,
                               QChar::Script_Nko,
                               QChar::Script_Mongolian,
                               QChar::Script_Mandaic,
                               QChar::Script_Manichaean,
                               QChar::Script_PsalterPahlavi,
                               QChar::Script_Adlam,
                               QChar::Script_HanifiRohingya,
                               QChar::Script_Sogdian,
                               QChar::Script_OldUyghur,
                               QChar::Script_PhagsPa,
                           });
}

// The scripts of the Brahmi family, whose consonants a joiner next to a virama stacks, halves or
// keeps whole.
bool IsBrahmic(int script) {
    return IsOneOf(
        script, {
                    QChar::Script_Devanagari,  QChar::Script_Bengali,     QChar::Script_Gurmukhi,
                    QChar::Script_Gujarati,    QChar::Script_Oriya,       QChar::Script_Tamil,
                    QChar::Script_Telugu,      QChar::Script_Kannada,     QChar::Script_Malayalam,
                    QChar::Script_Sinhala,     QChar::Script_Tibetan,     QChar::Script_Myanmar,
                    QChar::Script_Khmer,       QChar::Script_TaiTham,     QChar::Script_Balinese,
                    QChar::Script_Javanese,    QChar::Script_Sundanese,   QChar::Script_Chakma,
                    QChar::Script_Sharada,     QChar::Script_Grantha,     QChar::Script_Kaithi,
                    QChar::Script_Brahmi,      QChar::Script_Newa,        QChar::Script_Tirhuta,
                    QChar::Script_Modi,        QChar::Script_Takri,       QChar::Script_Dogra,
                    QChar::Script_Nandinagari, QChar::Script_SylotiNagri, QChar::Script_Limbu,
                });
}

struct Range {
    char32_t first, last;
};

// Unicode's Extended_Pictographic (emoji-data.txt): what an emoji sequence joins.
constexpr Range Pictographs[] = {
    {0x00A9, 0x00A9},   {0x00AE, 0x00AE},   {0x203C, 0x203C},   {0x2049, 0x2049},
    {0x2122, 0x2122},   {0x2139, 0x2139},   {0x2194, 0x2199},   {0x21A9, 0x21AA},
    {0x231A, 0x231B},   {0x2328, 0x2328},   {0x2388, 0x2388},   {0x23CF, 0x23CF},
    {0x23E9, 0x23F3},   {0x23F8, 0x23FA},   {0x24C2, 0x24C2},   {0x25AA, 0x25AB},
    {0x25B6, 0x25B6},   {0x25C0, 0x25C0},   {0x25FB, 0x25FE},   {0x2600, 0x2605},
    {0x2607, 0x2612},   {0x2614, 0x2685},   {0x2690, 0x2705},   {0x2708, 0x2712},
    {0x2714, 0x2714},   {0x2716, 0x2716},   {0x271D, 0x271D},   {0x2721, 0x2721},
    {0x2728, 0x2728},   {0x2733, 0x2734},   {0x2744, 0x2744},   {0x2747, 0x2747},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},
    {0x2763, 0x2767},   {0x2795, 0x2797},   {0x27A1, 0x27A1},   {0x27B0, 0x27B0},
    {0x27BF, 0x27BF},   {0x2934, 0x2935},   {0x2B05, 0x2B07},   {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x3030, 0x3030},   {0x303D, 0x303D},
    {0x3297, 0x3297},   {0x3299, 0x3299},   {0x1F000, 0x1F0FF}, {0x1F10D, 0x1F10F},
    {0x1F12F, 0x1F12F}, {0x1F16C, 0x1F171}, {0x1F17E, 0x1F17F}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F1AD, 0x1F1E5}, {0x1F201, 0x1F20F}, {0x1F21A, 0x1F21A},
    {0x1F22F, 0x1F22F}, {0x1F232, 0x1F23A}, {0x1F23C, 0x1F23F}, {0x1F249, 0x1F3FA},
    {0x1F400, 0x1F53D}, {0x1F546, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F774, 0x1F77F},
    {0x1F7D5, 0x1F7FF}, {0x1F80C, 0x1F80F}, {0x1F848, 0x1F84F}, {0x1F85A, 0x1F85F},
    {0x1F888, 0x1F88F}, {0x1F8AE, 0x1F8FF}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945},
    {0x1F947, 0x1FAFF}, {0x1FC00, 0x1FFFD},
};

bool IsPictograph(char32_t c) {
    return std::any_of(std::begin(Pictographs), std::end(Pictographs),
                       [c](const Range& range) { return c >= range.first && c <= range.last; });
}

// What may follow an emoji and still leave it open to a joiner: a skin tone, the selector that
// draws it as a picture.
bool SetsTheLookOfAnEmoji(char32_t c) {
    return (c >= 0x1F3FB && c <= 0x1F3FF) || c == 0xFE0F;
}

// Unicode's canonical combining class of a virama (a halant, a coeng, an al-lakuna).
constexpr int ViramaClass = 9;

QChar::Script ScriptOf(char32_t c) {
    return c == NoCharacter ? QChar::Script_Unknown : QChar::script(c);
}

QChar::JoiningType JoiningOf(char32_t c) {
    return c == NoCharacter ? QChar::Joining_None : QChar::joiningType(c);
}

bool JoinsToFollowing(QChar::JoiningType joining) {
    return joining == QChar::Joining_Dual || joining == QChar::Joining_Left ||
           joining == QChar::Joining_Causing;
}

bool JoinsToPreceding(QChar::JoiningType joining) {
    return joining == QChar::Joining_Dual || joining == QChar::Joining_Right ||
           joining == QChar::Joining_Causing;
}

// A letter, or what joins like one (a tatweel, a Mongolian nirugu); no digit.
bool IsLetter(char32_t c) {
    const QChar::JoiningType joining = JoiningOf(c);
    return (c != NoCharacter && QChar::isLetter(c)) || JoinsToFollowing(joining) ||
           JoinsToPreceding(joining);
}

bool IsVirama(char32_t c) {
    return c != NoCharacter && QChar::combiningClass(c) == ViramaClass;
}

// The tatweel, which lengthens a join in any cursive script, is of none: it joins in each.
constexpr int AnyCursiveScript = -1;

int JoiningScriptOf(char32_t c) {
    const QChar::Script script = ScriptOf(c);
    return script == QChar::Script_Common && JoiningOf(c) == QChar::Joining_Causing
               ? AnyCursiveScript
               : int(script);
}

// A mark of a cursive script on one of its letters, which joins across it.
bool IsMarkOnACursiveLetter(char32_t c, const BeforeJoiner& before) {
    const QChar::Category category = QChar::category(c);
    const QChar::Script script = QChar::script(c);
    return (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing) &&
           JoiningOf(c) == QChar::Joining_Transparent && IsCursive(int(script)) &&
           int(script) == before.script;
}

// A non-joiner parts two letters that would join each other; a joiner draws either letter that
// would join the other in its joined form, whether or not the other joins it.
bool CursiveJoinerActs(const BeforeJoiner& before, char32_t joiner, char32_t next) {
    if (!before.letter || !IsLetter(next)) return false;
    const int nextScript = JoiningScriptOf(next);
    const int script = before.script == AnyCursiveScript ? nextScript : before.script;
    if (!IsCursive(script)) return false;
    if (nextScript != script && nextScript != AnyCursiveScript) return false;
    const bool joinsToNext = before.joinsToFollowing;
    const bool nextJoinsBack = JoinsToPreceding(JoiningOf(next));
    return joiner == NonJoiner ? joinsToNext && nextJoinsBack : joinsToNext || nextJoinsBack;
}

bool BrahmicJoinerActs(const BeforeJoiner& before, char32_t next) {
    const QChar::Script script = ScriptOf(next);
    // After a virama at a word's last letter: a name's end, a space, a dot or a digit follows.
    if (before.virama)
        return int(script) == before.script || next == NoCharacter ||
               script == QChar::Script_Common;
    return before.letter && int(script) == before.script && IsVirama(next);
}

}  // namespace

bool IsJoiner(char32_t c) {
    return c == NonJoiner || c == Joiner || c == MongolianVowelSeparator;
}

BeforeJoiner AfterCharacter(BeforeJoiner before, char32_t c) {
    if (IsJoiner(c) || c == NoCharacter) return BeforeJoiner{};
    if (before.emoji && SetsTheLookOfAnEmoji(c)) return before;
    // The marks on a letter take its script.
    if (QChar::script(c) == QChar::Script_Inherited || IsMarkOnACursiveLetter(c, before)) {
        before.emoji = false;
        return before;
    }
    return BeforeJoiner{JoiningScriptOf(c), IsLetter(c), JoinsToFollowing(JoiningOf(c)),
                        IsVirama(c), IsPictograph(c)};
}

bool JoinerActs(const BeforeJoiner& before, char32_t joiner, char32_t next) {
    // Mongolian spells a word's last a or e apart from the letters before it.
    if (joiner == MongolianVowelSeparator)
        return before.script == QChar::Script_Mongolian && before.letter &&
               ScriptOf(next) == QChar::Script_Mongolian && IsLetter(next);
    if (before.emoji && IsPictograph(next)) return true;
    if (IsBrahmic(before.script)) return BrahmicJoinerActs(before, next);
    return CursiveJoinerActs(before, joiner, next);
}
