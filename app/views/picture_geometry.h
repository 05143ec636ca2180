#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <string>

// The arithmetic of a picture window, kept apart from the widget so it can be checked alone.

// The zoom as the engine reads it: six significant digits without trailing zeros or a trailing
// point (110, 90.9091, 0.1), with `separator` as the decimal point. Never the process locale.
std::string FormatZoomText(double zoom, const std::string& separator);
// The leading number of an engine zoom text ("33,33%" with separator ","); 100 when none.
double ReadZoomText(const std::string& text, const std::string& separator);

// Client position of the content's top-left corner: centred per axis when the content is
// smaller than the client (the halving truncates), minus the scroll position.
QPoint PictureOrigin(QSize client, QSize content, QPoint scroll);
// The content rectangle at the origin, clipped to the client.
QRect VisiblePictureRect(QSize client, QSize content, QPoint scroll);

// Page and line steps of the scroll bars for a content size and a client size.
struct ScrollSteps {
    QSize page;
    QSize line;
};
ScrollSteps ComputeScrollSteps(QSize content, QSize client);

// The scroll position after a zoom by `ratio` that keeps the content point under client point
// `point` where it is (within truncation).
QPoint ScrollAfterZoom(QPoint point, QPoint oldScroll, double ratio);

// Adds a wheel delta to the shared 16-bit remainder and returns the zoom after the whole
// notches it holds (each 1.1 in, 0.9090909 out, never below 0.1); `zoomed` tells whether any
// whole notch was taken.
double ApplyWheelDelta(int16_t* remainder, int delta, double zoom, bool* zoomed);

// One automatic scroll step of a drag at client point p: a line toward an edge that p is within
// 10 pixels of, when the view can scroll that way; an axis under 30 pixels never scrolls.
QPoint AutoScrollStep(QPoint p, QSize client, QPoint scroll, QPoint maxScroll, QSize line);
