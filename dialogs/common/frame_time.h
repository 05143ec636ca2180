#pragma once

// Conversions between typed times, frames and hundredths of a second. A typed time may be
// anything; every conversion clamps in double before it becomes an int, so a huge time cannot
// overflow.

// The frames a time stands for at a frame rate: seconds x fps + 0.5 truncated, clamped to
// lower..upper. A frame rate of 0 or less gives lower.
int FramesFromSeconds(double seconds, double fps, int lower, int upper);
// The time of a number of frames; 0 when the frame rate is 0 or less.
double SecondsFromFrames(int frames, double fps);
// Hundredths of a second, rounded half away from zero (1.234 s is 123, -1.235 s is -124),
// clamped to +-MaxHundredths.
int HundredthsFromSeconds(double seconds);
// Hundredths rounded as +0.5 truncated (lengths, never negative in use).
int RoundedHundredths(double seconds);

constexpr int MaxHundredths = 1000000000;
