#pragma once

#include <QFrame>
#include <QImage>
#include <QString>

class QFileDialog;
class QLabel;

// The picture pickers' preview beside the file list: the file under the cursor, scaled to fit,
// so that pictures can be picked by sight. Only regular files are read, and only their header
// and a scaled-down decode, so a folder of large photos stays quick to browse.
class PicturePreview : public QFrame {
    Q_OBJECT

public:
    explicit PicturePreview(QWidget* parent = nullptr);

    void showFile(const QString& path);
    // The picture shown; null when the file is no picture.
    const QImage& picture() const { return m_picture; }

    // The largest side of a shown picture, in pixels.
    static constexpr int kSide = 200;

private:
    QLabel* m_image;
    QLabel* m_size;
    QImage m_picture;
};

// Reads a picture scaled to fit a square of `side` pixels (never enlarged); a null image for
// anything that is not a readable picture in a regular file.
QImage LoadPreviewPicture(const QString& path, int side);

// Puts a preview beside the dialog's file list, following the current file.
PicturePreview* AttachPicturePreview(QFileDialog& dialog);
