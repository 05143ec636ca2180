/*
 * Pure arithmetic behind the layout preview, kept free of widget state. ComputePreviewGeometry
 * maps output pixels to preview pixels. HitTestPreview takes the picture rectangle that mapping
 * produced and finds which part a point grabs. DragEdges turns a drag measured in output pixels
 * into new edges, clamped and then kept ordered through KeepOrdered. Callers pass the last painted
 * rectangle and the drag's start edges on every call.
 */
#include "dialogs/picture_layout/picture_layout_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Drops the fraction toward zero; the callers add 0.5 first, which rounds halves up for values
// that are not negative.
int Trunc(double value) {
    return static_cast<int>(std::trunc(value));
}

// Takes a long long so an edge plus a drag offset cannot overflow int before it is clamped to
// MinEdge..MaxEdge.
int ClampEdge(long long value) {
    return static_cast<int>(std::clamp<long long>(value, MinEdge, MaxEdge));
}

}  // namespace

PreviewGeometry ComputePreviewGeometry(QSize client, QSize frame, const PictureEdges& e) {
    PreviewGeometry g;
    const int W = frame.width();
    const int H = frame.height();
    // The shown area starts at the frame's origin unless the picture begins left of it or above
    // it, and sx, sy are the union's size. Example: a 200-wide frame with a picture at x -100..99
    // gives minX -100 and sx = 199 + 100 + 1 = 300.
    const long long minX = std::min(0, e.x1);
    const long long minY = std::min(0, e.y1);
    const long long sx = std::max<long long>(W - 1, e.x2) - minX + 1;
    const long long sy = std::max<long long>(H - 1, e.y2) - minY + 1;
    const int iw = client.width() - 6;
    const int ih = client.height() - 6;
    if (iw <= 0 || ih <= 0 || sx <= 0 || sy <= 0) return g;
    // One scale for both axes keeps the aspect, and ox, oy are where output pixel (0, 0) lands
    // once the union is centred and the 3-pixel margin added. For that 300-wide union in a
    // 156-wide client: scale 0.5, ox = 0 + 50 + 3 = 53.
    g.scale = std::min(static_cast<double>(iw) / sx, static_cast<double>(ih) / sy);
    g.ox = (iw - sx * g.scale) / 2 - minX * g.scale + 3;
    g.oy = (ih - sy * g.scale) / 2 - minY * g.scale + 3;
    const int pw = Trunc((static_cast<long long>(e.x2) - e.x1 + 1) * g.scale + 0.5);
    const int ph = Trunc((static_cast<long long>(e.y2) - e.y1 + 1) * g.scale + 0.5);
    const int left = Trunc(e.x1 * g.scale + g.ox + 0.5);
    const int top = Trunc(e.y1 * g.scale + g.oy + 0.5);
    g.picture = QRect(left, top, pw, ph);
    g.frame = QRect(Trunc(g.ox + 0.5), Trunc(g.oy + 0.5), Trunc(W * g.scale + 0.5),
                    Trunc(H * g.scale + 0.5));
    g.valid = true;
    return g;
}

int HitTestPreview(QSize client, const QRect& picture, QPoint p) {
    if (p.x() < 0 || p.y() < 0 || p.x() >= client.width() || p.y() >= client.height())
        return HitNone;
    // Exclusive right and bottom edges, as the picture rectangle is kept.
    int left = picture.left() - 3;
    int top = picture.top() - 3;
    int right = picture.left() + picture.width() + 3;
    int bottom = picture.top() + picture.height() + 3;
    // A hit area narrower than 14 grows about its centre. A 1-pixel picture at x 50 inflates to
    // 47..53, then grows by 7 to 44..57.
    if (right - left < 14) {
        const int grow = 14 - (right - left);
        left -= grow / 2;
        right = left + 14;
    }
    if (bottom - top < 14) {
        const int grow = 14 - (bottom - top);
        top -= grow / 2;
        bottom = top + 14;
    }
    const int x = p.x();
    const int y = p.y();
    if (x < left || x >= right || y < top || y >= bottom) return HitNone;
    if (x >= left + 7 && x < right - 7 && y >= top + 7 && y < bottom - 7) return HitMove;
    // Corner zones along each band are a quarter of the side less 21, kept within 7..20 pixels.
    // Bands are tried top, bottom, right, then left, so a point in two bands goes to the first of
    // them.
    const int g = std::clamp((right - left - 21) / 4, 7, 20);
    const int k = std::clamp((bottom - top - 21) / 4, 7, 20);
    if (y < top + 7) return x < left + g ? HitTopLeft : x >= right - g ? HitTopRight : HitTop;
    if (y >= bottom - 7)
        return x < left + g ? HitBottomLeft : x >= right - g ? HitBottomRight : HitBottom;
    if (x >= right - 7)
        return y < top + k ? HitTopRight : y >= bottom - k ? HitBottomRight : HitRight;
    return y < top + k ? HitTopLeft : y >= bottom - k ? HitBottomLeft : HitLeft;
}

int KeepOrdered(int left, int* right) {
    if (*right < left) *right = left;
    return *right - left + 1;
}

PictureEdges DragEdges(int hit, const PictureEdges& s, int dx, int dy) {
    PictureEdges e = s;
    const bool moveX1 =
        hit == HitMove || hit == HitLeft || hit == HitTopLeft || hit == HitBottomLeft;
    const bool moveX2 =
        hit == HitMove || hit == HitRight || hit == HitTopRight || hit == HitBottomRight;
    const bool moveY1 = hit == HitMove || hit == HitTop || hit == HitTopLeft || hit == HitTopRight;
    const bool moveY2 =
        hit == HitMove || hit == HitBottom || hit == HitBottomLeft || hit == HitBottomRight;
    // Each coordinate is clamped on its own, so a move past the range shrinks the picture: 0..99
    // moved by 40000 becomes 32767..32767.
    if (moveX1) e.x1 = ClampEdge(static_cast<long long>(s.x1) + dx);
    if (moveX2) e.x2 = ClampEdge(static_cast<long long>(s.x2) + dx);
    if (moveY1) e.y1 = ClampEdge(static_cast<long long>(s.y1) + dy);
    if (moveY2) e.y2 = ClampEdge(static_cast<long long>(s.y2) + dy);
    KeepOrdered(e.x1, &e.x2);
    KeepOrdered(e.y1, &e.y2);
    return e;
}
