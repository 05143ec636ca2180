/*
 * Paints the workspace with a tiled texture tinted from the current style's toolbar face. A 128 x
 * 128 indexed grey image is built once, and each tint gets its own 256-entry colour table, so only
 * the table changes between tints. MdiBackground rebuilds its background brush whenever the tint
 * changes. PaintWorkspaceBackground draws the same tiles directly for other widgets.
 */
#include "app/workspace/mdi_background.h"

#include <QPainter>
#include <QPixmap>

#include "app/widgets/theme_colors.h"

namespace {

constexpr int TextureSize = 128;

// The grey-level picture behind the ramp: soft diagonal weave with a little deterministic grain,
// so that the tiles join without a visible seam.
const QImage& TextureLevels() {
    // Built on first call only. Each pixel is an index into the 256-entry colour table, not a
    // colour.
    static const QImage levels = [] {
        QImage image(TextureSize, TextureSize, QImage::Format_Indexed8);
        image.setColorCount(256);
        std::uint32_t seed = 0x2545F491u;
        for (int y = 0; y < TextureSize; ++y) {
            uchar* row = image.scanLine(y);
            for (int x = 0; x < TextureSize; ++x) {
                // A linear congruential step from a fixed seed, so the grain is the same on every
                // run; the top 5 bits give a grain of -16 to 15.
                seed = seed * 1664525u + 1013904223u;
                const int grain = static_cast<int>((seed >> 24) & 31) - 16;
                // A triangle wave along x + y that rises 0 to 15 and falls back over 32 pixels;
                // times 6 it spans 0 to 90.
                const int weave = ((x + y) % 32 < 16 ? (x + y) % 16 : 15 - (x + y) % 16) * 6;
                // Adds 40 on alternate 16-pixel bands along x - y; adding TextureSize keeps the
                // left operand of % from going negative.
                const int cross = ((x - y + TextureSize) % 32 < 16 ? 1 : 0) * 40;
                // 90, plus 0..90, plus 0..40, plus -16..15 spans 74 to 235, so the clamp never
                // cuts a value.
                row[x] = static_cast<uchar>(std::clamp(90 + weave + cross + grain, 0, 255));
            }
        }
        return image;
    }();
    return levels;
}

}  // namespace

std::array<QRgb, 256> TintRamp(const QColor& tint) {
    std::array<QRgb, 256> table{};
    const int components[3] = {tint.red(), tint.green(), tint.blue()};
    for (int i = 0; i < 256; ++i) {
        int value[3];
        for (int c = 0; c < 3; ++c) {
            const int lo = static_cast<int>(components[c] * 0.55);
            const int hi = static_cast<int>(components[c] * 0.825);
            // A linear blend with truncating division by 256. For a component of 200, lo is 110
            // and hi is 165, so entry 0 is 109 and entry 255 is 164.
            value[c] = lo * (255 - i) / 256 + hi * i / 256;
        }
        table[static_cast<size_t>(i)] = qRgb(value[0], value[1], value[2]);
    }
    return table;
}

QImage BackgroundTexture(const QColor& tint) {
    // Copied, so the shared grey image never carries any tint's table.
    QImage texture = TextureLevels().copy();
    const std::array<QRgb, 256> ramp = TintRamp(tint);
    texture.setColorTable(QList<QRgb>(ramp.begin(), ramp.end()));
    return texture;
}

QColor CurrentBackgroundTint() {
    return ThemeColor(CurrentVisualStyle(), ThemeToolbarFace);
}

void PaintWorkspaceBackground(QPainter& painter, const QRect& rect) {
    const QPixmap tile = QPixmap::fromImage(BackgroundTexture(CurrentBackgroundTint()));
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    // Tiles step from 0, and those lying wholly above or left of the rectangle are skipped; the
    // last row and column may overhang it.
    for (int y = 0; y < bottom; y += tile.height()) {
        if (y + tile.height() <= rect.top()) continue;
        for (int x = 0; x < right; x += tile.width()) {
            if (x + tile.width() <= rect.left()) continue;
            painter.drawPixmap(x, y, tile);
        }
    }
}

MdiBackground::MdiBackground(QWidget* parent) : QMdiArea(parent) {
    setObjectName(QStringLiteral("MdiBackground"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void MdiBackground::paintEvent(QPaintEvent* event) {
    // A change of the visual style shows at the next repaint.
    const QRgb tint = CurrentBackgroundTint().rgb();
    // The style test also covers the first paint, when the brush is not yet a texture even if the
    // tint happens to be 0.
    if (tint != m_tint || background().style() != Qt::TexturePattern) {
        m_tint = tint;
        setBackground(QBrush(QPixmap::fromImage(BackgroundTexture(QColor::fromRgb(tint)))));
    }
    QMdiArea::paintEvent(event);
}
