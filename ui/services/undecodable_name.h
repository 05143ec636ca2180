#pragma once

#include <QByteArray>
#include <QString>

class QUrl;

// A window (a file dialog, a drop) carries file names as text, and a name on the disk that is
// not valid UTF-8 reaches it changed: the path it passes on names nothing. Given such a path,
// answers the name as the window showed it when the first missing name of the path stands for
// a name of its folder that is not valid UTF-8; empty otherwise.
QString UndecodableNameOnPath(const QByteArray& path);

// Whether a name comes back as the same bytes from the text a window shows it as.
bool IsTextName(const QByteArray& name);

// The file a local file address names (a drag's), as the system names it: the address carries a
// name that is not UTF-8 percent-encoded byte by byte, which QUrl::toLocalFile turns into text
// that names nothing. Empty for any other address, one on another host included.
QByteArray LocalFilePath(const QUrl& url);
