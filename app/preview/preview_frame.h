#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "app/preview/preview_rules.h"

class EngineApi;

// One drawn preview frame: the rendered pixels (top row first, opaque) and where they sit in
// the drawing area; an empty image when the frame could not be drawn (no layout, a frame past
// the end), which leaves the whole area to the background colour.
struct PreviewFrameImage {
    QImage image;
    QPoint origin;
    QSize area;
};

// Draws global frame `frame` as the preview shows it in a client of `client` size whose dirty
// part, in drawing-area coordinates, is `dirty`. Only the dirty part of the image holds the
// frame; the rest is left to earlier paints.
PreviewFrameImage RenderPreviewFrame(EngineApi& engine, int frame, const PreviewSettings& settings,
                                     QSize client, QRect dirty, QImage* reuse = nullptr);

// Paints the frame over the background: area pixels outside the frame take the background
// colour. `scroll` is the area position at the client's top-left.
void PaintPreviewFrame(QPainter& painter, const PreviewFrameImage& frame, QRect dirty,
                       QPoint scroll, const QColor& background);

// The background of the preview and the timeline: the style's base colour darkened by 5%.
QColor PreviewBackground(int style);
