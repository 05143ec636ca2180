/*
 * Draws the dialog's live preview and turns mouse drags on it into new edges. Each paint reads the
 * edges and frame size through the source callbacks, lays them out with ComputePreviewGeometry
 * and, while no drag runs, records the painted rectangle and scale. A press inside that rectangle
 * fixes the grabbed part and the start edges. Each move converts the offset from the press point
 * with the recorded scale and emits edgesDragged with edges from DragEdges; release or hiding ends
 * the drag.
 */
#include "dialogs/picture_layout/picture_layout_preview.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/bridge/engine_facade.h"

namespace {

// Diagonal corner pairs share a cursor, top-left with bottom-right and top-right with bottom-left;
// no hit gives the arrow.
Qt::CursorShape CursorFor(int hit) {
    switch (hit) {
        case HitTopLeft:
        case HitBottomRight:
            return Qt::SizeFDiagCursor;
        case HitTop:
        case HitBottom:
            return Qt::SizeVerCursor;
        case HitTopRight:
        case HitBottomLeft:
            return Qt::SizeBDiagCursor;
        case HitLeft:
        case HitRight:
            return Qt::SizeHorCursor;
        case HitMove:
            return Qt::SizeAllCursor;
        default:
            return Qt::ArrowCursor;
    }
}

}  // namespace

PictureLayoutPreview::PictureLayoutPreview(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("PictureLayoutPreview"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    // Tracking delivers moves with no button pressed, so the cursor follows what the pointer would
    // grab.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureLayoutPreview::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const QPalette& pal = palette();
    QPainter painter(this);
    const QRect client = contentsRect();
    painter.setClipRect(client);
    // Painting in client coordinates matches HitTestPreview, which is given points less the
    // contents origin.
    painter.translate(client.topLeft());
    const PictureEdges edges = m_edges ? m_edges() : PictureEdges{};
    const QSize frameSize = m_frame ? m_frame() : QSize();
    const PreviewGeometry g = ComputePreviewGeometry(client.size(), frameSize, edges);
    painter.fillRect(QRect(QPoint(0, 0), client.size()), pal.color(QPalette::Dark));
    // Nothing to draw into an empty area; the scale stays as last painted.
    if (!g.valid) return;

    painter.fillRect(g.frame, pal.color(QPalette::Base));
    int width = g.picture.width();
    int height = g.picture.height();
    const uint32_t* pixels = nullptr;
    // The painted size goes in through width and height, and the size the engine returns is used
    // for the image. Drawing is skipped when the call returns nonzero or gives no pixels.
    if (width > 0 && height > 0 &&
        TheEngine().RenderPicturePreview(m_morph, m_side, &width, &height, false, &pixels) == 0 &&
        pixels != nullptr && width > 0 && height > 0) {
        const QImage image(reinterpret_cast<const uchar*>(pixels), width, height, width * 4,
                           QImage::Format_RGB32);
        // Rows arrive bottom-up.
        painter.drawImage(g.picture.topLeft(), image.mirrored(false, true));
    }
    // The overhang outside the frame is shaded at half strength.
    QPainterPath overhang;
    overhang.addRect(g.picture);
    QPainterPath inside;
    inside.addRect(g.frame);
    overhang = overhang.subtracted(inside);
    if (!overhang.isEmpty()) {
        QColor shade = pal.color(QPalette::Dark);
        shade.setAlpha(128);
        painter.fillPath(overhang, shade);
    }

    painter.setPen(pal.color(QPalette::WindowText));
    painter.setBrush(Qt::NoBrush);
    const QRect& p = g.picture;
    const int left = p.left();
    const int top = p.top();
    const int right = p.left() + p.width();
    const int bottom = p.top() + p.height();
    // One pixel less each way, because a one-pixel pen outline covers the width plus one; the
    // outline ends on the last inclusive pixel.
    painter.drawRect(QRect(left, top, std::max(p.width() - 1, 0), std::max(p.height() - 1, 0)));
    const int xm = (left + right) / 2;
    const int ym = (top + bottom) / 2;
    // Handles are 7 by 7, centred on the first pixel, midpoint and last pixel of each side, the
    // centre excepted. For x this gives left-3..left+3 and right-4..right+2, inside the hit bands.
    const int xs[3][2] = {{left - 3, left + 4}, {xm - 3, xm + 4}, {right - 4, right + 3}};
    const int ys[3][2] = {{top - 3, top + 4}, {ym - 3, ym + 4}, {bottom - 4, bottom + 3}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (i == 1 && j == 1) continue;
            painter.fillRect(QRect(QPoint(xs[i][0], ys[j][0]), QPoint(xs[i][1] - 1, ys[j][1] - 1)),
                             pal.color(QPalette::WindowText));
        }
    }
    // During a drag the rectangle and scale from its start stay in use, so mouse offsets keep one
    // conversion while the picture changes size. The cursor is refreshed because the picture may
    // have moved under it.
    if (m_drag == HitNone) {
        m_picture = g.picture;
        m_scale = g.scale;
        updateCursor(mapFromGlobal(QCursor::pos()));
    }
}

void PictureLayoutPreview::updateCursor(QPoint point) {
    const QRect client = contentsRect();
    setCursor(CursorFor(HitTestPreview(client.size(), m_picture, point - client.topLeft())));
}

void PictureLayoutPreview::mousePressEvent(QMouseEvent* event) {
    // Before the first paint there is no scale to turn mouse moves into pixels.
    if (event->button() != Qt::LeftButton || !(m_scale > 0.0) || !m_edges) return;
    const QRect client = contentsRect();
    const int hit =
        HitTestPreview(client.size(), m_picture, event->position().toPoint() - client.topLeft());
    if (hit == HitNone) return;
    m_drag = hit;
    m_dragStart = event->position().toPoint();
    m_lastPoint = m_dragStart;
    m_startEdges = m_edges();
    // Grabbing the mouse keeps moves and the release arriving when the pointer leaves the preview.
    grabMouse();
}

void PictureLayoutPreview::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_drag == HitNone) {
        updateCursor(point);
        return;
    }
    if (point == m_lastPoint) return;
    m_lastPoint = point;
    // Offsets are measured from the press point and applied to the start edges, so truncation
    // never accumulates: at scale 0.4 a 15-pixel move gives trunc(37.5) = 37.
    const int dx = static_cast<int>(std::trunc((point.x() - m_dragStart.x()) / m_scale));
    const int dy = static_cast<int>(std::trunc((point.y() - m_dragStart.y()) / m_scale));
    emit edgesDragged(DragEdges(m_drag, m_startEdges, dx, dy));
    update();
}

void PictureLayoutPreview::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) endDrag();
}

void PictureLayoutPreview::hideEvent(QHideEvent* event) {
    // The mouse is released with the window; so is the drag.
    endDrag();
    QFrame::hideEvent(event);
}

void PictureLayoutPreview::endDrag() {
    if (m_drag == HitNone) return;
    m_drag = HitNone;
    releaseMouse();
    // Repainting after clearing the drag records the new rectangle and scale for the next hit
    // test.
    update();
}

#include "moc_picture_layout_preview.cpp"
