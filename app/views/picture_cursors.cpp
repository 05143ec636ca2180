/*
 * Builds the mouse cursors of the picture tools. Make either picks a stock Qt cursor or paints a
 * 32-pixel image through Draw with a shape function. PictureCursorShape caches each result in a
 * static map, so each shape is painted at most once per process. Unknown values, Default and Arrow
 * all fall back to the arrow.
 */
#include "app/views/picture_cursors.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <functional>
#include <map>

namespace {

// Width and height of each painted cursor image, in pixels; every shape below keeps its
// coordinates inside it.
constexpr int Side = 32;

// Draws the shape twice: a white rim three pixels wide, then the black line over it, so the
// cursor shows on dark and light pictures alike.
QCursor Draw(int hotX, int hotY, const std::function<void(QPainter&)>& shape) {
    QImage image(Side, Side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Antialiasing is off so the one-pixel lines stay crisp at cursor size.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap));
    shape(painter);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap));
    shape(painter);
    painter.end();
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

void Magnifier(QPainter& p, bool plus) {
    // The lens is centred on the hot spot (7, 7); the handle is drawn twice, one pixel apart, so
    // it is two pixels thick.
    p.drawEllipse(QPoint(7, 7), 6, 6);
    p.drawLine(12, 12, 19, 19);
    p.drawLine(13, 12, 20, 19);
    p.drawLine(4, 7, 10, 7);
    if (plus) p.drawLine(7, 4, 7, 10);
}

void Crosshair(QPainter& p) {
    // The four arms stop short of the hot spot (8, 8), leaving the pixel under it uncovered.
    p.drawLine(8, 1, 8, 6);
    p.drawLine(8, 10, 8, 15);
    p.drawLine(1, 8, 6, 8);
    p.drawLine(10, 8, 15, 8);
}

void SmallSign(QPainter& p, bool plus) {
    // The sign sits below and to the right of the crosshair, away from the point being clicked.
    p.drawLine(15, 19, 21, 19);
    if (plus) p.drawLine(18, 16, 18, 22);
}

QCursor Make(PictureCursor cursor) {
    switch (cursor) {
        case PictureCursor::Pan:
            return QCursor(Qt::OpenHandCursor);
        case PictureCursor::ZoomIn:
            return Draw(7, 7, [](QPainter& p) { Magnifier(p, true); });
        case PictureCursor::ZoomOut:
            return Draw(7, 7, [](QPainter& p) { Magnifier(p, false); });
        case PictureCursor::Select:
            return Draw(8, 8, Crosshair);
        case PictureCursor::Add:
            return Draw(8, 8, [](QPainter& p) {
                Crosshair(p);
                SmallSign(p, true);
            });
        case PictureCursor::Remove:
            return Draw(8, 8, [](QPainter& p) {
                Crosshair(p);
                SmallSign(p, false);
            });
        case PictureCursor::Hidden:
            return QCursor(Qt::BlankCursor);
        case PictureCursor::Default:
        case PictureCursor::Arrow:
        default:
            return QCursor(Qt::ArrowCursor);
    }
}

}  // namespace

QCursor PictureCursorShape(PictureCursor cursor) {
    // A shape is created on the first request for it and copied out of the map on later requests;
    // there is no lock.
    static std::map<PictureCursor, QCursor> made;
    auto found = made.find(cursor);
    if (found == made.end()) found = made.emplace(cursor, Make(cursor)).first;
    return found->second;
}
