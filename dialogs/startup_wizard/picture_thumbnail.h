#pragma once

#include <QFrame>
#include <memory>

struct FIBITMAP;

// A picture loaded for the wizard, outside any layout; freed through the engine.
struct LoadedPictureDeleter {
    void operator()(FIBITMAP* bitmap) const;
};
using LoadedPicture = std::unique_ptr<FIBITMAP, LoadedPictureDeleter>;

// A sunken box that paints one picture shrunk to its aspect and centred, or a white 4:3 area
// when it shows none. It never owns the picture: whoever owns it clears the box (showBitmap
// with null) before freeing it.
class PictureThumbnail : public QFrame {
    Q_OBJECT

public:
    explicit PictureThumbnail(QWidget* parent = nullptr);

    void showBitmap(FIBITMAP* bitmap);
    FIBITMAP* shownBitmap() const { return m_bitmap; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FIBITMAP* m_bitmap = nullptr;
};
