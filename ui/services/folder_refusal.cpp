/*
 * Tests whether a folder takes a new file by creating a uniquely named probe file in the nearest
 * existing folder, writing one byte to it and removing it, then answering the system's error text,
 * or empty on success.
 */
#include "ui/services/folder_refusal.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>

QString WhyFolderRefusesFiles(const QString& folder) {
    QString existing = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        // At the root the parent is the path itself, so the climb stops there.
        if (parent == existing) break;
        existing = parent;
    }
    QByteArray probe = QFile::encodeName(existing + QStringLiteral("/.tavrolin-probe-XXXXXX"));
    const int fd = mkstemp(probe.data());
    if (fd < 0) return qt_error_string(errno);
    // A full file system still makes an empty file; only its first byte needs room.
    const char byte = 0;
    const bool written = write(fd, &byte, 1) == 1;
    // Saved before close and unlink, which may overwrite errno.
    const int error = errno;
    close(fd);
    unlink(probe.constData());
    return written ? QString() : qt_error_string(error);
}
