#pragma once

// The kind of a fade-graph point.
enum class FadeType : int { FadeTypeNone = 0, FadeTypeLine = 1, FadeTypeSpline = 2 };
