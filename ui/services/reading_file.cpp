#include "ui/services/reading_file.h"

#include <QFile>

bool OpenFileToRead(QFile& file, const QString& path) {
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
}
