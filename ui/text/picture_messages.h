#pragma once

#include <QByteArray>
#include <QString>

// The warning for a picture that loaded only in part, whichever way it was loaded: it names
// the file, says that the rest shows grey or blank, and gives the reader's reason (its words,
// which may quote the file, shown as written).
QString DamagedPictureWarning(const QByteArray& path, const QString& reason);

// The error for a picture that could not be loaded: the file, then the loader's reason (result
// 6, or 1 for a picture refused for lack of memory), the open or read failure with the
// system's reason (101, 102), or the generic reason for anything else.
QString PictureLoadFailureText(const QByteArray& path, int result, const QString& reason);
