// A by-name write the named-write check must catch: QImage::save to a name.
#include <QImage>

bool SavePictureByName(const QImage& picture, const QString& name) {
    return picture.save(name);
}
