// A by-name write the named-write check must catch: a file opened only to read but handed out
// with its name, which another object closes and opens again to write through a QIODevice&,
// importing nothing.
#include <QFile>

bool OpenNamedToRead(QFile& file, const QString& path) {
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
}

bool WriteThroughTheDevice(QIODevice& device) {
    device.close();
    return device.open(QIODevice::WriteOnly) && device.write("over") == 4;
}
