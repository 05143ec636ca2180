#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The layout named on the command line, made ready to hand over before anything changes the
// current folder: nothing without arguments; outer double quotes dropped (a lone quote gives an
// empty path); a text starting with "*" (layout XML) kept as it is; any other text made an
// absolute, clean path against `currentFolder`.
std::optional<QString> NormalizeCommandLine(const QStringList& arguments,
                                            const QString& currentFolder);

// Whether a handed-over text may be acted on: "*" layout text, an absolute path, or the empty
// text (which only brings the window to the front).
bool IsAcceptableHandOverText(const QString& text);

// Whether the path is longer than the system takes: PATH_MAX bytes or more in all, or a name in
// it longer than the file system allows (asked of the nearest folder that exists). Answered
// without opening anything, so that a huge name costs no more than its length.
bool IsPathTooLong(const QString& path);
