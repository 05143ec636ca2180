// A by-name write the named-write check must catch: QFile opened with QIODeviceBase::WriteOnly.
#include <QFile>

bool OpenToWriteThroughTheBase(const QString& name) {
    QFile file(name);
    return file.open(QIODeviceBase::WriteOnly);
}
