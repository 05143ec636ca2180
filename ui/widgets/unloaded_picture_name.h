#pragma once

#include <QRect>
#include <QString>

class QPainter;

// Draws the file name of a picture kept without its pixels in the middle of its empty place, on
// a plate of the style's base colour so that it reads on any background; wrapped to the area,
// and cut with an ellipsis where it still does not fit. Nothing for an empty name or area.
void DrawUnloadedPictureName(QPainter& painter, const QRect& area, const QString& name, int style);
