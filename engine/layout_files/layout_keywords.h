#pragma once

#include <span>
#include <string_view>

// Keywords by which the layout file (and the clipboard) names enum values, in index order.

inline constexpr const char* PlayDirectionKeywords[] = {"forward", "backward", "both"};
inline constexpr const char* OutputTypeKeywords[] = {"prompt", "avi", "qt",  "uavi", "swf", "agif",
                                                     "png",    "jpg", "tif", "bmp",  "tga", "xpm"};
inline constexpr const char* MessageTriggerKeywords[] = {"", "after-render", "at-close"};

inline constexpr const char* MorphTypeKeywords[] = {"morph", "morphlink", "warp", "composite"};
inline constexpr const char* DotColorSchemeKeywords[] = {
    "solid", "inverse", "8colors", "64colors", "256colors", "bright", "dark"};
inline constexpr const char* DotStyleKeywords[] = {
    "square",         "circle",       "diamond",       "heart", "squareoutline", "circleoutline",
    "diamondoutline", "heartoutline", "dashedoutline", "cross", "xlines"};
// Lines and triangles.
inline constexpr const char* LineColorSchemeKeywords[] = {"solid", "inverse"};
inline constexpr const char* KeyDotPathKeywords[] = {"line", "circle", "spline"};
inline constexpr const char* FadeTypeKeywords[] = {"none", "line", "spline"};
// Read only, from older files.
inline constexpr const char* BackgroundTransparencyKeywords[] = {"fade", "strict", "fadestrict"};

// The keyword of an index, or the empty text outside the table (which reads back as the
// table's default).
inline std::string_view KeywordAt(std::span<const char* const> table, int index) {
    if (index < 0 || static_cast<size_t>(index) >= table.size()) return {};
    return table[static_cast<size_t>(index)];
}
