#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

// Paths stay the system's bytes from the command line to the engine: a name that is not UTF-8
// (a folder named in Latin-1) opens as it is on the disk.

// The layout named on the command line, made ready to hand over before anything changes the
// current folder: nothing without arguments; outer double quotes dropped (a lone quote gives an
// empty path); a text starting with "*" (layout XML) kept as it is; any other text made an
// absolute, clean path against `currentFolder`.
std::optional<QByteArray> NormalizeCommandLine(const QList<QByteArray>& arguments,
                                               const QByteArray& currentFolder);

// The path made absolute against `currentFolder`, with "." and ".." names and doubled
// separators taken out as the text stands (no link is followed).
QByteArray AbsoluteCleanPath(const QByteArray& path, const QByteArray& currentFolder);

// The folder part of an absolute path ("/" for a name in the root).
QByteArray FolderOfPath(const QByteArray& path);

// The current folder as the system names it.
QByteArray CurrentFolderBytes();

// Whether a handed-over text may be acted on: "*" layout text, an absolute path, or the empty
// text (which only brings the window to the front).
bool IsAcceptableHandOverText(const QByteArray& text);

// Whether the path is longer than the system takes: PATH_MAX bytes or more in all, or a name in
// it longer than the file system allows (asked of the nearest folder that exists). Answered
// without opening anything, so that a huge name costs no more than its length.
bool IsPathTooLong(const QByteArray& path);
