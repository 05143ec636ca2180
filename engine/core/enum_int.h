#pragma once

#include <type_traits>

// The number an engine enum stands for, where a record field or the flat API keeps it as an int
// (stored files and callers outside the engine know the numbers, not the names).
template <typename Enum>
constexpr std::underlying_type_t<Enum> ToInt(Enum value) {
    return static_cast<std::underlying_type_t<Enum>>(value);
}
