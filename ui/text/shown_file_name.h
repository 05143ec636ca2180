#pragma once

#include <QString>

// At most this many characters of a file name appear in a message.
constexpr qsizetype MaxShownFileNameLength = 260;

// A file name as a message shows it: with the system's separators and, when longer than
// MaxShownFileNameLength, its start and its end around an ellipsis. A message box lays out a
// name of megabytes for minutes, and no one reads the middle of one that long; the end, which
// holds the file's own name, keeps the larger part.
QString ShownFileName(const QString& path);
