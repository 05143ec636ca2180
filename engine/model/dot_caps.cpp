/*
 * Builds the refusals for the dot caps: each joins two language texts around the cap written with
 * grouped digits, stores that as the last engine message and returns TooManyDots.
 */
#include "engine/model/dot_caps.h"

#include <string_view>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/layout_files/layout_file_constants.h"
#include "engine/model/morph.h"
#include "engine/text/language_table.h"

namespace {

int Refuse(std::string_view first, long long cap, std::string_view second) {
    SetLastEngineMessage(GetLanguageText(first) + GroupedCountText(cap) + GetLanguageText(second));
    return TooManyDots;
}

}  // namespace

int RefuseDotsPastCap() {
    return Refuse("_DOTS_TOOMANY1", MaxDotsPerMorph, "_DOTS_TOOMANY2");
}

// Shares its opening text with the paste refusal and differs only in the closing text.
int RefuseMorphPastDotCap() {
    return Refuse("_DOTS_TOOMANY1", MaxDotsPerMorph, "_DOTS_FILETOOMANY2");
}

int RefuseLayoutPastKeyDotCap() {
    return Refuse("_DOTS_LAYOUTTOOMANY1", MaxLayoutKeyDots, "_DOTS_LAYOUTTOOMANY2");
}
