#pragma once

#include <cmath>

// Positions, percentages and fades are stored as multiples of 0.001, rounded away from
// zero with a bias of 0.5001 (not 0.5) and truncated; stored layouts rely on this bias.
inline double RoundToThousandth(double value) {
    if (!std::isfinite(value)) return 0.0;
    // Truncated in double rather than a 32-bit integer, so huge values do not wrap.
    const double biased = value < 0 ? value * 1000.0 - 0.5001 : value * 1000.0 + 0.5001;
    if (std::fabs(biased) >= 9.0e15) return value;
    return std::trunc(biased) * 0.001;
}

inline int RoundToInt(double value) {
    if (!std::isfinite(value)) return 0;
    const double biased = value < 0 ? value - 0.5001 : value + 0.5001;
    if (biased >= 2147483647.0) return 2147483647;
    if (biased <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(biased);
}
