#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "engine/core/fd_handle.h"

// A folder of this user's alone, held open: what the program reads, writes or connects to in it
// is reached through the descriptor, so a folder renamed and replaced by a link afterwards
// cannot lead it elsewhere.
struct PrivateFolder {
    QString path;
    FdHandle fd;              // open when the folder is fit
    int error = 0;            // the system's reason it is not used, 0 when none
    bool otherUsers = false;  // it is another user's (or a link or file of another user's)
    // Refused, for the system's reason or because it is another user's. The reason stays a code
    // until it is shown, so that it is put in the words of the language loaded by then.
    bool refused() const { return error != 0 || otherUsers; }
};

// Why the folder was refused, in words: the system's, or the language table's for another
// user's folder.
QString RefusalText(const PrivateFolder& folder);

// Whether no other user can change where the path leads: every folder from the root down to it
// that exists (links resolved) is the user's or root's, and neither its group nor others may
// write in it. A sticky folder open to all, such as /tmp, does not count: another user may make
// a missing name there first, or the folder itself.
bool IsOnPrivateWay(const QString& path);

// Opens the folder without following a link in its last name, with `make` making it, and the
// folders missing on the way to it (mode 0700), when it is missing. Fit only when it is a folder
// of this user's; one that group or others may enter is made private on its descriptor first. A
// folder of another user is refused before anything in it is read.
PrivateFolder OpenPrivateFolder(const QString& path, bool make = true);

// Of names that stand for one folder (a name and its stand-ins, for when another user took the
// name first or something else lies in its place): the first that exists and is a fit folder of
// this user's, else the first missing one, made (with `makeMissing`). The names that exist but
// are not fit go to `passedOver`, refused: another user's folder, link or file, and the user's
// own file or link alike. Every start of the user walks the same names, so all of them meet in
// the same folder. With every name passed over (or missing and not to be made), the answer is
// neither open nor refused.
PrivateFolder OpenFirstPrivateFolder(const QStringList& names,
                                     std::vector<PrivateFolder>* passedOver,
                                     bool makeMissing = true);

// The name and its stand-ins, "<name>-1" to "<name>-<count>".
QStringList NumberedFolderNames(const QString& name, int count);

// A file or socket name inside an open folder as an address the system resolves through the
// folder's descriptor where it can (/proc/self/fd), else through the folder's path.
QByteArray PathThroughFolder(const PrivateFolder& folder, const QByteArray& name);
