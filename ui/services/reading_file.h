#pragma once

class QFile;

class QString;

// Where the windows open a file by its name with Qt, only ever to read it (the program's own
// resources, a text the system keeps): gives the file, unnamed so far, the path and opens it
// read-only. The named-write check (scripts/check_named_writes.sh) lets no other object file
// name a QFile or import QFile::open with a mode, since a write could follow a link another user
// put under the name. Every file the program writes goes through the engine's new files instead.
bool OpenFileToRead(QFile& file, const QString& path);
