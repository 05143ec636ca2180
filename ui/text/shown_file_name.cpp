#include "ui/text/shown_file_name.h"

#include <QDir>

QString ShownFileName(const QString& path) {
    const QString name = QDir::toNativeSeparators(path);
    if (name.size() <= MaxShownFileNameLength) return name;
    const QChar ellipsis(0x2026);
    qsizetype head = (MaxShownFileNameLength - 1) / 3;
    qsizetype tail = MaxShownFileNameLength - 1 - head;
    // Neither cut splits a character that takes two code units.
    if (name.at(head - 1).isHighSurrogate()) --head;
    if (name.at(name.size() - tail).isLowSurrogate()) --tail;
    return name.left(head) + ellipsis + name.right(tail);
}
