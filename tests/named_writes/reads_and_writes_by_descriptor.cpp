// What the named-write check lets pass: opening by name to read through the program's reading
// places, making a file whose name cannot be there yet, and writing through a descriptor or a
// device that is already open.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryFile>
#include <cstdio>

#include "engine/core/open_by_name.h"
#include "ui/services/reading_file.h"

int ReadThroughTheReadingPlaces(const char* path, QFile& file) {
    const FilePtr stream = OpenStreamToRead(path);
    return OpenToRead(path, O_RDONLY | O_CLOEXEC) +
           (OpenFileToRead(file, QString::fromUtf8(path)) ? 1 : 0) + (stream ? 1 : 0) +
           int(ReadResource(QStringLiteral(":/commands/command_layout.json")).size());
}

bool WriteThroughDescriptors(int fd, const QImage& picture, char* pattern) {
    QFile file;
    QBuffer buffer;
    QTemporaryFile temporary;
    const int made = ::mkstemp(pattern);
    std::FILE* stream = ::fdopen(made, "w");
    const bool written = file.open(fd, QIODevice::WriteOnly) && picture.save(&buffer, "PNG") &&
                         temporary.open() && stream != nullptr;
    if (stream != nullptr) std::fclose(stream);
    return written;
}
