#include "dialogs/startup_wizard/picture_thumbnail.h"

#include <QImage>
#include <QPainter>
#include <cstring>

#include "ui/bridge/engine_facade.h"

void LoadedPictureDeleter::operator()(FIBITMAP* bitmap) const {
    TheEngine().FreePictureBitmap(bitmap);
}

PictureThumbnail::PictureThumbnail(QWidget* parent) : QFrame(parent) {
    // The style's own frame: a plain sunken panel draws its lower and right edges in the light
    // shade, which vanishes against the white inside.
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

void PictureThumbnail::showBitmap(FIBITMAP* bitmap) {
    m_bitmap = bitmap;
    update();
}

void PictureThumbnail::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const QRect box = contentsRect();
    QPainter painter(this);
    painter.fillRect(box, palette().color(QPalette::Base));
    int width = box.width();
    int height = box.height();
    uint32_t* pixels = nullptr;
    if (width <= 0 || height <= 0 ||
        TheEngine().DrawPictureThumbnail(m_bitmap, &width, &height, &pixels) != Ok ||
        pixels == nullptr || width <= 0 || height <= 0)
        return;
    // The drawing's rows run bottom-up, 32 bits a pixel.
    QImage image(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row) {
        std::memcpy(image.scanLine(row), pixels + static_cast<size_t>(height - 1 - row) * width,
                    static_cast<size_t>(width) * 4);
    }
    painter.drawImage(box.left() + (box.width() - width) / 2,
                      box.top() + (box.height() - height) / 2, image);
}
