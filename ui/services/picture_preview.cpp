/*
 * Builds a preview pane for file dialogs. LoadPreviewPicture accepts only a regular file, reads
 * its header to refuse a picture with too many pixels, asks the reader to decode at reduced size,
 * and then scales down anything still too large. PicturePreview keeps the last loaded image and
 * has two labels, one for the picture and one for its full size; showFile refreshes all three.
 * AttachPicturePreview puts the pane in a new column of the dialog's grid and connects
 * currentChanged to showFile, so each file under the cursor is previewed.
 */
#include "ui/services/picture_preview.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A header claiming more than this is not decoded for a preview.
constexpr qint64 kMaxPreviewPixels = 268435456;

// stat follows links, so a link to a regular file passes. An empty path is refused before stat is
// called.
bool IsRegularFile(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

}  // namespace

QImage LoadPreviewPicture(const QString& path, int side) {
    // A FIFO or a device would block the dialog on its first read.
    if (!IsRegularFile(path)) return QImage();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead()) return QImage();
    const QSize full = reader.size();
    if (full.isValid()) {
        // The product is taken in 64 bits, so a huge header cannot overflow int.
        if (static_cast<qint64>(full.width()) * full.height() > kMaxPreviewPixels) return QImage();
        // For example, 4000 x 3000 with side 200 is decoded as 200 x 150. A 10000 x 10 picture
        // scales to 200 x 0, which expandedTo turns into 200 x 1.
        if (full.width() > side || full.height() > side)
            reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatio).expandedTo({1, 1}));
    }
    QImage image = reader.read();
    if (image.isNull()) return image;
    // This covers a reader that ignored the scaled size, or a header that gave no size.
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

PicturePreview::PicturePreview(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("PicturePreview"));
    setFrameShape(QFrame::StyledPanel);
    m_image = new QLabel(this);
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setFixedSize(kSide, kSide);
    m_size = new QLabel(this);
    m_size->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_image);
    layout->addWidget(m_size);
    layout->addStretch(1);
}

void PicturePreview::showFile(const QString& path) {
    m_picture = LoadPreviewPicture(path, kSide);
    if (m_picture.isNull()) {
        m_image->clear();
        m_size->clear();
        return;
    }
    m_image->setPixmap(QPixmap::fromImage(m_picture));
    // The header is read again so that the label shows the full size, not the scaled one.
    const QSize full = QImageReader(path).size();
    m_size->setText(full.isValid() ? QStringLiteral("%1 x %2").arg(full.width()).arg(full.height())
                                   : QString());
}

PicturePreview* AttachPicturePreview(QFileDialog& dialog) {
    auto* preview = new PicturePreview(&dialog);
    // The widget dialog lays itself out on a grid: the file list sits in its second row.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(preview, 1, grid->columnCount(), 1, 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, &PicturePreview::showFile);
    return preview;
}
