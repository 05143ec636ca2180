#pragma once

class QByteArray;
class QFile;
class QString;

// Where the windows open a file by its name with Qt, only ever to read it (a text the system
// keeps, a skin, a file about to be shared): opens it read-only through the program's one place
// that opens by name (engine/core/open_by_name.cpp) and hands the file over by its descriptor
// alone. The file has no name, so no object it is handed to can close it and open it again to
// write (as a QIODevice& lets it, unseen), where a link another user put under the name would
// lead. A folder is refused, as Qt refuses one. The named-write check
// (scripts/check_named_writes.sh) lets no object file name a QFile or import QFile::open with a
// mode. Every file the program writes goes through the engine's new files instead.
bool OpenFileToRead(QFile& file, const QString& path);

// The bytes of one of the program's own resources (":/..."), compiled into it and never on a
// disk; empty where it has none of that name.
QByteArray ReadResource(const QString& path);
