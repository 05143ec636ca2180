/*
 * Renders one preview frame through the engine into a QImage and paints it. RenderPreviewFrame
 * derives the area and clip from the layout size, window size and dirty rectangle, then asks the
 * engine for pixels. It turns the engine's bottom-up rows into an opaque RGB32 image, reusing the
 * caller's buffer when it fits, and centres the image in the area. PaintPreviewFrame draws the
 * part inside the dirty rectangle and fills the rest with the background colour.
 */
#include "app/preview/preview_frame.h"

#include <QPainter>
#include <QRegion>

#include "ui/bridge/engine_facade.h"
#include "ui/widgets/theme_colors.h"

PreviewFrameImage RenderPreviewFrame(EngineApi& engine, int frame, const PreviewSettings& s,
                                     QSize client, QRect dirty, QImage* reuse) {
    PreviewFrameImage out;
    int layoutWidth = 0;
    int layoutHeight = 0;
    // On failure the size is taken as 0 by 0 rather than left half-set.
    if (engine.GetLayoutSize(&layoutWidth, &layoutHeight) != 0) layoutWidth = layoutHeight = 0;
    // In proof mode stretching is off, whatever s.stretch holds.
    const bool fit = s.proof == 0 && s.stretch != 0;
    const FrameRequest request =
        PreviewFrameRequest(fit, QSize(layoutWidth, layoutHeight), client, dirty);
    out.area = request.area;
    int width = request.request.width();
    int height = request.request.height();
    // An empty request returns the area with a null image, which PaintPreviewFrame paints as plain
    // background.
    if (width < 1 || height < 1) return out;
    const uint32_t* pixels = nullptr;
    const bool draft = s.proof == 0;
    // width and height are passed by address and may come back changed, so the image is sized from
    // the engine's answer. In proof the speed is 1 and the dot, line and triangle values are 0.
    if (engine.RenderLayoutFrame(frame, &width, &height, request.clip.x(), request.clip.y(),
                                 request.clip.width(), request.clip.height(), s.proof,
                                 draft ? s.draftSpeed : 1, draft ? s.dots : 0, draft ? s.lines : 0,
                                 draft ? s.triangles : 0, &pixels) != 0 ||
        pixels == nullptr || width < 1 || height < 1)
        return out;
    QImage image;
    // The caller's buffer is taken over only when its size and format match.
    if (reuse != nullptr && reuse->width() == width && reuse->height() == height &&
        reuse->format() == QImage::Format_RGB32) {
        image = std::move(*reuse);
    } else {
        image = QImage(width, height, QImage::Format_RGB32);
    }
    // Rows arrive bottom-up with an alpha byte that means nothing here.
    for (int row = 0; row < height; ++row) {
        // Image row 0 comes from the last source row: with height 720, it reads source row 719.
        const uint32_t* source = pixels + static_cast<size_t>(height - 1 - row) * width;
        auto* target = reinterpret_cast<uint32_t*>(image.scanLine(row));
        // Setting the top byte makes every pixel opaque: 0x00123456 becomes 0xFF123456.
        for (int col = 0; col < width; ++col) target[col] = source[col] | 0xFF000000u;
    }
    out.image = std::move(image);
    out.origin = CentredFrameOrigin(out.area, QSize(width, height));
    return out;
}

void PaintPreviewFrame(QPainter& painter, const PreviewFrameImage& frame, QRect dirty,
                       QPoint scroll, const QColor& background) {
    // dirty is in content coordinates and the painter in window coordinates: with scroll (100, 0),
    // a dirty rectangle at x 100 is drawn at x 0.
    const QRect target = dirty.translated(-scroll);
    if (frame.image.isNull()) {
        painter.fillRect(target, background);
        return;
    }
    const QRect placed(frame.origin, frame.image.size());
    // Only the parts of dirty outside the image are filled, so the picture is not painted over
    // twice.
    for (const QRect& r : QRegion(dirty) - QRegion(placed))
        painter.fillRect(r.translated(-scroll), background);
    const QRect shown = placed & dirty;
    if (shown.isEmpty()) return;
    painter.drawImage(shown.topLeft() - scroll, frame.image,
                      QRect(shown.topLeft() - frame.origin, shown.size()));
}

// Each channel is scaled to 95% and truncated: 255 gives 242.
QColor PreviewBackground(int style) {
    const QColor base = ThemeColor(style, ThemeBase);
    return QColor(static_cast<int>(base.red() * 0.95), static_cast<int>(base.green() * 0.95),
                  static_cast<int>(base.blue() * 0.95));
}
