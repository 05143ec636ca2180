/*
 * Draws overlay dots and lines into a render slot's pixels, each clipped to the slot's clip box
 * and mixed in by BlendColour. Dots stamp a mask from DotKernelMask centred on a point. Lines walk
 * the major axis in Bresenham steps and shade pixels beside the ideal line by their perpendicular
 * distance. Marked primitives take their colour from a phase-indexed cycle: lines advance through
 * HighlightColours and HighlightGreys one entry per step, and dots read a per-phase 11×11 wheel
 * pattern that is built once, on first use.
 */
#include "render/frame/raster_draw.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "engine/core/render_slot.h"
#include "engine/model/dot_kernels.h"

// Colour cycle indexed by phase; marked lines step through it along their length, and it fills the
// centre cell of each dot pattern.
const uint32_t HighlightColours[HighlightPhaseCount] = {
    0xFF0000, 0xFF9100, 0xFFC900, 0xFFFF00, 0xD4FF00, 0xA9FF00, 0x7FFF00, 0x32FF15,
    0x00FF55, 0x00FF91, 0x00FFC9, 0x00FFFF, 0x00CFFF, 0x009FFF, 0x006CFF, 0x0036FF,
    0x4000FF, 0x7F00FF, 0xCD00FF, 0xFF00F0, 0xFF00C6, 0xFF009B, 0xFF006C, 0xFF0036,
};

// Grey cycle with the same phase index as HighlightColours; off-centre dot cells interpolate
// between neighbouring entries.
const uint8_t HighlightGreys[HighlightPhaseCount] = {
    67,  180, 224, 255, 249, 232, 215, 187, 176, 186, 194, 201,
    165, 127, 87,  45,  29,  54,  84,  102, 96,  90,  83,  75,
};

namespace {

// One 11×11 pattern per phase, row-major, with the centre at row 5, column 5 (cell 60).
struct DotPatterns {
    std::array<std::array<uint32_t, 121>, HighlightPhaseCount> colours;
    std::array<std::array<uint8_t, 121>, HighlightPhaseCount> greys;
};

// Fully saturated colour of a hue in whole degrees.
uint32_t HueColour(int hue) {
    // Any hue, negative included, wraps into 0..359 (-30 becomes 330). The sector picks which
    // channel is 255, which is 0 and which ramps; hue 90 gives sector 1, rise 127 and fall 128, so
    // 0x80FF00.
    hue %= 360;
    if (hue < 0) hue += 360;
    const int sector = hue / 60;
    const int rise = (hue % 60) * 255 / 60;
    const int fall = 255 - rise;
    int r = 0, g = 0, b = 0;
    switch (sector) {
        case 0:
            r = 255, g = rise;
            break;
        case 1:
            r = fall, g = 255;
            break;
        case 2:
            g = 255, b = rise;
            break;
        case 3:
            g = fall, b = 255;
            break;
        case 4:
            r = rise, b = 255;
            break;
        default:
            r = 255, b = fall;
            break;
    }
    return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

// Wheels around the centre: a colour cell has the hue 180 - theta - 15 x phase, a grey cell
// follows the grey cycle at the angle theta + 15 x phase; angles are snapped to whole
// degrees so the tables do not depend on the last bit of the maths library.
DotPatterns BuildDotPatterns() {
    DotPatterns patterns{};
    constexpr double DegreesPerRadian = 57.29577951308232;
    for (int phase = 0; phase < HighlightPhaseCount; ++phase) {
        for (int r = 0; r < 11; ++r)
            for (int c = 0; c < 11; ++c) {
                const int cell = r * 11 + c;
                // The centre has no direction, so it takes the phase's cycle entries directly.
                if (r == 5 && c == 5) {
                    patterns.colours[phase][cell] = HighlightColours[phase];
                    patterns.greys[phase][cell] = HighlightGreys[phase];
                    continue;
                }
                // theta is the cell's angle from the centre in whole degrees, -180..180, with rows
                // counting downward: cell (5,6) gives 0 and (6,5) gives 90.
                const int theta =
                    static_cast<int>(std::lround(std::atan2(r - 5, c - 5) * DegreesPerRadian));
                patterns.colours[phase][cell] = HueColour(180 - theta - 15 * phase);
                // The angle is split into a cycle index and a remainder; angle 20 gives index 1
                // and within 5, a third of the way from entry 1 to entry 2 with integer
                // truncation, and the last entry wraps to the first.
                int angle = (theta + 15 * phase) % 360;
                if (angle < 0) angle += 360;
                const int index = angle / 15;
                const int within = angle % 15;
                const int g0 = HighlightGreys[index];
                const int g1 = HighlightGreys[(index + 1) % HighlightPhaseCount];
                patterns.greys[phase][cell] = static_cast<uint8_t>(g0 + (g1 - g0) * within / 15);
            }
    }
    return patterns;
}

const DotPatterns& Patterns() {
    // Built on the first call and kept for the rest of the run, so the pointers from
    // DotHighlightColours and DotHighlightGreys stay valid; C++ runs this static's initialisation
    // once even when several threads call.
    static const DotPatterns patterns = BuildDotPatterns();
    return patterns;
}

// % keeps the dividend's sign, so a negative phase is shifted up; -1 maps to the last entry.
int WrapPhase(int phase) {
    phase %= HighlightPhaseCount;
    return phase < 0 ? phase + HighlightPhaseCount : phase;
}

int ClampOpacity(int opacity) {
    return opacity < 0 ? 0 : (opacity > 255 ? 255 : opacity);
}

// Min bounds are inclusive and max bounds exclusive.
bool InsideClip(const RenderSlot& s, int x, int y) {
    return x >= s.clipXMin && x < s.clipXMax && y >= s.clipYMin && y < s.clipYMax;
}

uint32_t Inverted(uint32_t pixel) {
    return ~pixel & 0xFFFFFFu;
}

// The colour a marked primitive uses at one pixel; phase indexes the 24-entry cycles or,
// for dots, cell indexes the pattern.
uint32_t MarkedColour(int markMode, uint32_t pixel, uint32_t cycleColour, uint8_t cycleGrey) {
    // The flags are tested in this order, so colour cycle beats grey cycle, which beats inverse;
    // with none set the cycle colour is used. Multiplying a grey by 0x010101 copies it into red,
    // green and blue.
    if (markMode & MarkColourCycle) return cycleColour;
    if (markMode & MarkGreyCycle) return cycleGrey * 0x010101u;
    if (markMode & MarkInverse) return Inverted(pixel);
    return cycleColour;
}

void StampMask(int slot, int x, int y, int style, int size, uint32_t colour, int opacity,
               int markMode, int phase) {
    RenderSlot& target = GetRenderSlot(slot);
    if (target.pixels == nullptr) return;
    int side = 0;
    const uint8_t* mask = DotKernelMask(style, size, &side);
    // h centres the mask on (x, y), and patternBase centres it inside the 11×11 pattern: side 5
    // gives h 2 and patternBase 3, so mask cell (0,0) reads pattern cell (3,3) and the mask centre
    // reads (5,5).
    const int h = (side - 1) / 2;
    const int patternBase = (11 - side) / 2;
    const uint32_t* colours = markMode != 0 ? DotHighlightColours(phase) : nullptr;
    const uint8_t* greys = markMode != 0 ? DotHighlightGreys(phase) : nullptr;
    opacity = ClampOpacity(opacity);
    for (int r = 0; r < side; ++r) {
        const int row = y - h + r;
        for (int c = 0; c < side; ++c) {
            const int column = x - h + c;
            if (!InsideClip(target, column, row)) continue;
            uint32_t* pixel = target.pixelAt(column, row);
            // The mask scales the clamped opacity: opacity 128 with mask 255 gives 128, and mask 0
            // gives 0, which keeps the pixel's colour channels.
            const int alpha = opacity * mask[r * side + c] / 255;
            uint32_t drawn = colour;
            if (markMode != 0) {
                const int cell = (patternBase + r) * 11 + patternBase + c;
                drawn = MarkedColour(markMode, *pixel, colours[cell], greys[cell]);
            }
            *pixel = BlendColour(*pixel, drawn, alpha);
        }
    }
}

void LineImpl(int slot, int x1, int y1, int x2, int y2, int width, uint32_t colour, int opacity,
              int markMode, int phase) {
    RenderSlot& target = GetRenderSlot(slot);
    if (target.pixels == nullptr) return;
    // long long keeps the differences of extreme int endpoints from overflowing. A zero-length
    // line draws nothing.
    const long long dx = static_cast<long long>(x2) - x1;
    const long long dy = static_cast<long long>(y2) - y1;
    const double length = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    if (length == 0) return;
    if (width < 1) width = 1;
    opacity = ClampOpacity(opacity);
    const int stepX = dx > 0 ? 1 : -1;
    const int stepY = dy > 0 ? 1 : -1;
    // For width 3, half is 1 and spread is 2. On a horizontal line, distances 0 and 1 give t <= 0
    // at full opacity, while distance 2 gives t = 1 and is skipped, so exactly three rows are
    // painted.
    const double half = (width - 1) / 2.0;
    const int spread = width / 2 + 1;
    const bool majorY = std::llabs(dx) < std::llabs(dy);
    const long long majorDelta = majorY ? std::llabs(dy) : std::llabs(dx);
    const long long minorDelta = majorY ? std::llabs(dx) : std::llabs(dy);
    const int majorStep = majorY ? stepY : stepX;
    const int minorStep = majorY ? stepX : stepY;
    // Perpendicular distance to the ideal line covered by one pixel step across the minor axis.
    const double perMinorPixel = static_cast<double>(majorDelta) / length;
    long long major = majorY ? y1 : x1;
    long long minor = majorY ? x1 : y1;
    long long error = 0;
    // The cycle starts at WrapPhase(23 - phase) and advances one entry per major step, so a marked
    // line's colours run along it and shift as phase changes.
    int cycle = WrapPhase(23 - phase);

    auto plot = [&](long long majorPos, long long minorPos, double distance) {
        const double t = distance - half;
        // Written as !(t < 1) so NaN is rejected too; pixels with 0 < t < 1 fade linearly toward
        // zero opacity.
        if (!(t < 1)) return;
        const long long px = majorY ? minorPos : majorPos;
        const long long py = majorY ? majorPos : minorPos;
        if (px < target.clipXMin || px >= target.clipXMax || py < target.clipYMin ||
            py >= target.clipYMax)
            return;
        const int alpha = t <= 0 ? opacity : opacity - static_cast<int>(opacity * t);
        uint32_t* pixel = target.pixelAt(static_cast<int>(px), static_cast<int>(py));
        const uint32_t drawn =
            markMode != 0
                ? MarkedColour(markMode, *pixel, HighlightColours[cycle], HighlightGreys[cycle])
                : colour;
        *pixel = BlendColour(*pixel, drawn, alpha);
    };

    // A step plots one column (or row) of the major axis, at most `spread` pixels either side
    // of the minor position; steps wholly outside the clip plot nothing and are only counted,
    // so that a view redrawn in small blocks does not walk every pixel of every line.
    const long long majorClipMin = majorY ? target.clipYMin : target.clipXMin;
    const long long majorClipMax = majorY ? target.clipYMax : target.clipXMax;
    const long long minorClipMin = (majorY ? target.clipXMin : target.clipYMin) - spread;
    const long long minorClipMax = (majorY ? target.clipXMax : target.clipYMax) + spread;
    for (long long i = 0; i <= majorDelta; ++i) {
        // error stays within -majorDelta..majorDelta, and error / (2 × length) is the signed
        // perpendicular distance from this pixel's centre to the ideal line; pixels on either side
        // add or subtract it.
        const double n = static_cast<double>(error) / (2 * length);
        if (major >= majorClipMin && major < majorClipMax && minor >= minorClipMin &&
            minor < minorClipMax) {
            plot(major, minor, std::fabs(n));
            for (int k = 1; k <= spread; ++k) {
                plot(major, minor + static_cast<long long>(k) * minorStep, k * perMinorPixel - n);
                plot(major, minor - static_cast<long long>(k) * minorStep, k * perMinorPixel + n);
            }
        }
        // error and cycle advance on skipped steps too, so the visible part of the line and its
        // colours land where a full walk would put them.
        major += majorStep;
        error += 2 * minorDelta;
        if (error >= majorDelta) {
            minor += minorStep;
            error -= 2 * majorDelta;
        }
        cycle = cycle + 1 == HighlightPhaseCount ? 0 : cycle + 1;
    }
}

}  // namespace

// Points at the 121 cells of the phase's pattern; phase wraps like WrapPhase.
const uint32_t* DotHighlightColours(int phase) {
    return Patterns().colours[WrapPhase(phase)].data();
}

const uint8_t* DotHighlightGreys(int phase) {
    return Patterns().greys[WrapPhase(phase)].data();
}

// Only the three low bytes are mixed, and the result's top byte is always 0. Integer truncation
// applies: colour 200 over pixel 100 at alpha 128 gives 100 + 49 = 149. Alpha 255 yields the
// colour and alpha 0 the pixel.
uint32_t BlendColour(uint32_t pixel, uint32_t colour, int alpha) {
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int c = static_cast<int>(colour >> shift & 0xFF);
        const int p = static_cast<int>(pixel >> shift & 0xFF);
        result |= static_cast<uint32_t>(c * alpha / 255 + p * (255 - alpha) / 255) << shift;
    }
    return result;
}

void StampDot(int slot, int x, int y, int style, int size, uint32_t colour, int opacity) {
    StampMask(slot, x, y, style, size, colour, opacity, 0, 0);
}

void StampMarkedDot(int slot, int x, int y, int style, int size, uint32_t colour, int opacity,
                    int markMode, int phase) {
    StampMask(slot, x, y, style, size, colour, opacity, markMode, phase);
}

void DrawLine(int slot, int x1, int y1, int x2, int y2, int width, uint32_t colour, int opacity) {
    LineImpl(slot, x1, y1, x2, y2, width, colour, opacity, 0, 0);
}

void DrawMarkedLine(int slot, int x1, int y1, int x2, int y2, int width, uint32_t colour,
                    int opacity, int markMode, int phase) {
    LineImpl(slot, x1, y1, x2, y2, width, colour, opacity, markMode, phase);
}
