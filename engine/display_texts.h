#pragma once

#include <string>

// A duration for the render progress text: "m:ss" below an hour, "h:mm:ss" from an hour on,
// with the language text UNITS_TIMESEP as the separator. Negative seconds count as 0.
std::string FormatElapsedTime(int seconds);
