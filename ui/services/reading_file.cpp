/*
 * Opens a file read-only through OpenToRead and refuses a folder by fstat. On success the QFile
 * takes the descriptor and closes it; on any refusal it is closed here. ReadResource reads only
 * compiled-in resources.
 */
#include "ui/services/reading_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QResource>

#include "engine/core/open_by_name.h"

bool OpenFileToRead(QFile& file, const QString& path) {
    const int fd = OpenToRead(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode) &&
        file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

QByteArray ReadResource(const QString& path) {
    const QResource resource(path);
    return resource.isValid() ? resource.uncompressedData() : QByteArray();
}
