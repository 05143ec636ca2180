#pragma once

#include <QString>

// The warning for a picture that loaded only in part, whichever way it was loaded: it names
// the file, says that the rest shows grey or blank, and gives the reader's reason.
QString DamagedPictureWarning(const QString& path, const QString& reason);
