/*
 * Holds the picture window's arithmetic as free functions of plain values. It writes and reads
 * zoom text with a chosen decimal separator and no locale, places the content and clips what shows
 * of it, and sizes the scroll bar steps. It also finds the scroll that keeps a point fixed through
 * a zoom, turns wheel notches into zoom factors and computes edge scrolling during a drag. The
 * functions share no state; the wheel remainder is owned by the caller and passed back on each
 * call.
 */
#include "app/views/picture_geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

constexpr double ZoomInFactor = 1.1;
// Roughly 1 / 1.1, so one notch in followed by one notch out lands close to the starting zoom.
constexpr double ZoomOutFactor = 0.9090909;
constexpr double SmallestZoom = 0.1;

// An empty `from` returns the text unchanged, because find("") would match forever. The search
// resumes after the inserted text, so a `to` that contains `from` is not replaced again: "." to
// ".." on "1.5" gives "1..5" once.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty() || from == to) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

}  // namespace

std::string FormatZoomText(double zoom, const std::string& separator) {
    // to_chars is locale-free; six significant digits in general form, then trimmed.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, zoom, std::chars_format::general, 6);
    std::string text(buffer, result.ptr);
    // Trimming only touches fixed-form text with a point, so "110" keeps its zeros and an exponent
    // form keeps its digits.
    if (text.find('e') == std::string::npos && text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    // The point is swapped for the separator last: 90.909088 gives "90.9091", and "90,9091" with
    // ",".
    return ReplaceAll(text, ".", separator);
}

double ReadZoomText(const std::string& text, const std::string& separator) {
    const std::string plain = ReplaceAll(text, separator, ".");
    size_t start = 0;
    while (start < plain.size() && (plain[start] == ' ' || plain[start] == '+')) ++start;
    double value = 0;
    // from_chars stops at the first character that is not part of the number, so "33.33%" reads as
    // 33.33.
    const auto result = std::from_chars(plain.data() + start, plain.data() + plain.size(), value);
    // Text with no number, or one that reads as infinity or NaN, falls back to 100.
    if (result.ec != std::errc() || !std::isfinite(value)) return 100.0;
    return value;
}

QPoint PictureOrigin(QSize client, QSize content, QPoint scroll) {
    // Per axis, client 400 and content 101 give (400 - 101) / 2 = 149. Content larger than the
    // client gives max(0, negative) = 0, so only the scroll moves it.
    return {std::max(0, (client.width() - content.width()) / 2) - scroll.x(),
            std::max(0, (client.height() - content.height()) / 2) - scroll.y()};
}

QRect VisiblePictureRect(QSize client, QSize content, QPoint scroll) {
    // The intersection is empty when the content has no size or lies wholly outside the client.
    return QRect(PictureOrigin(client, content, scroll), content) & QRect(QPoint(0, 0), client);
}

ScrollSteps ComputeScrollSteps(QSize content, QSize client) {
    ScrollSteps steps;
    steps.page = {std::max(1, content.width() / 10), std::max(1, content.height() / 10)};
    // The line step is a hundredth of the content, at least 1, but capped at a tenth of the
    // client; that cap is 0 for a client under 10 pixels.
    steps.line = {std::min(std::max(1, content.width() / 100), client.width() / 10),
                  std::min(std::max(1, content.height() / 100), client.height() / 10)};
    return steps;
}

QPoint ScrollAfterZoom(QPoint point, QPoint oldScroll, double ratio) {
    // point + oldScroll is the content point under the mouse, and after scaling by ratio it must
    // still sit under `point`: (100 + 200) * 0.5 - 100 = 50. The cast truncates toward zero, and
    // the result can be negative.
    return {static_cast<int>((point.x() + oldScroll.x()) * ratio) - point.x(),
            static_cast<int>((point.y() + oldScroll.y()) * ratio) - point.y()};
}

double ApplyWheelDelta(int16_t* remainder, int delta, double zoom, bool* zoomed) {
    *remainder = static_cast<int16_t>(*remainder + delta);
    *zoomed = false;
    // Totals within ±119 only accumulate. Going out, -240 gives (240 - 120) / 120 + 1 = 2 notches
    // and leaves 0, while -130 gives 1 notch and leaves -10, so the leftover keeps the sign of the
    // movement.
    if (*remainder < -119) {
        const int steps = (-*remainder - 120) / 120 + 1;
        *remainder = static_cast<int16_t>(*remainder + steps * 120);
        for (int i = 0; i < steps; ++i) zoom = std::max(SmallestZoom, zoom * ZoomOutFactor);
        *zoomed = true;
    } else if (*remainder > 119) {
        // 250 gives 2 notches and leaves 10. Zooming in has no upper bound, while zooming out is
        // floored at SmallestZoom on each notch.
        const int steps = *remainder / 120;
        *remainder = static_cast<int16_t>(*remainder % 120);
        for (int i = 0; i < steps; ++i) zoom *= ZoomInFactor;
        *zoomed = true;
    }
    return zoom;
}

QPoint AutoScrollStep(QPoint p, QSize client, QPoint scroll, QPoint maxScroll, QSize line) {
    constexpr int Edge = 10;
    constexpr int Smallest = 30;
    const auto axis = [](int at, int size, int position, int largest, int step) {
        // A step is taken only when the scroll position has room that way: above 0 for the low
        // edge, below `largest` for the high one.
        if (size < Smallest) return 0;
        if (at < Edge && position > 0) return -step;
        if (at >= size - Edge && position < largest) return step;
        return 0;
    };
    return {axis(p.x(), client.width(), scroll.x(), maxScroll.x(), line.width()),
            axis(p.y(), client.height(), scroll.y(), maxScroll.y(), line.height())};
}
