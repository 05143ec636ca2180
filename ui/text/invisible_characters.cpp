#include "ui/text/invisible_characters.h"

#include <algorithm>
#include <iterator>

namespace {

struct CodePoints {
    char32_t first;
    char32_t last;
};

// Default_Ignorable_Code_Point as DerivedCoreProperties.txt of Unicode 15.0 lists it, neighbours
// joined. Its unassigned code points are set aside for more characters that draw nothing, so that
// one assigned there later is known already.
constexpr CodePoints DefaultIgnorable[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};
static_assert(std::is_sorted(std::begin(DefaultIgnorable), std::end(DefaultIgnorable),
                             [](const CodePoints& a, const CodePoints& b) {
                                 return a.last < b.first;
                             }));

constexpr char32_t BraillePatternBlank = 0x2800;

}  // namespace

bool IsDrawnAsNothing(char32_t c) {
    if (c == BraillePatternBlank) return true;
    const auto* range =
        std::lower_bound(std::begin(DefaultIgnorable), std::end(DefaultIgnorable), c,
                         [](const CodePoints& r, char32_t x) { return r.last < x; });
    return range != std::end(DefaultIgnorable) && range->first <= c;
}
