#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// The geometry of the picture layout preview, apart from any widget so that tests can drive it.

// The picture's rectangle x1, y1, x2, y2 (inclusive edges, output pixels).
struct PictureEdges {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    bool operator==(const PictureEdges&) const = default;
};

// Where the frame and the picture land in the preview's client area.
struct PreviewGeometry {
    // False when there is nothing to draw: the client area (less its 3-pixel margin) or the
    // area to show is empty.
    bool valid = false;
    double scale = 0.0;  // control pixels per output pixel
    double ox = 0.0;
    double oy = 0.0;
    QRect picture;  // left, top inclusive; right = left + width (exclusive edges)
    QRect frame;
};

// The union of the frame (0, 0)-(W-1, H-1) and the picture, scaled into the client area less
// 3 pixels all round and centred there.
PreviewGeometry ComputePreviewGeometry(QSize client, QSize frame, const PictureEdges& edges);

// Drag parts: 0 none, 5 top-left, 6 top, 7 top-right, 9 left, 10 move, 11 right,
// 13 bottom-left, 14 bottom, 15 bottom-right.
enum PreviewHit : int {
    HitNone = 0,
    HitTopLeft = 5,
    HitTop = 6,
    HitTopRight = 7,
    HitLeft = 9,
    HitMove = 10,
    HitRight = 11,
    HitBottomLeft = 13,
    HitBottom = 14,
    HitBottomRight = 15,
};

// What a point of the client area grabs of the picture last painted at `picture`. A small
// picture stays grabbable: its hit area is at least 14 by 14 pixels.
int HitTestPreview(QSize client, const QRect& picture, QPoint point);

// The field ranges the edges are kept in.
constexpr int MinEdge = -32768;
constexpr int MaxEdge = 32767;
constexpr int MaxSize = 32767;

// The edges after dragging part `hit` by (dx, dy) output pixels from `start`: each moved value
// clamped to the edge range, then a right (bottom) edge left of the left (top) one joins it.
PictureEdges DragEdges(int hit, const PictureEdges& start, int dx, int dy);

// A right edge below the left one becomes the left one (size 1); returns the size.
int KeepOrdered(int left, int* right);
