// A by-name write the named-write check must catch: QFile opened with QFileDevice::WriteOnly.
#include <QFile>

bool OpenToWriteThroughTheDevice(const QString& name) {
    QFile file(name);
    return file.open(QFileDevice::WriteOnly);
}
