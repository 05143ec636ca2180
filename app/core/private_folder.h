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
    QString openWay;          // the folder on the way to it that other users can change, if that
                              // is why it is not used
    // Refused, for the system's reason, because it is another user's or because other users can
    // change the way to it. The reason stays a code until it is shown, so that it is put in the
    // words of the language loaded by then.
    bool refused() const { return error != 0 || otherUsers || !openWay.isEmpty(); }
};

// Why the folder was refused, in words: the system's, or the language table's for another
// user's folder or a way other users can change.
QString RefusalText(const PrivateFolder& folder);

// The first folder on the way to the path, down to the path itself, that another user could
// change: one that is not the user's or root's, or that others may write in, or its group where
// the group is not the user's own (IsUsersOwnGroup) or an ACL sets what the group may do. A
// sticky folder open to all, such as /tmp, counts: another user may make a missing name there
// first, or the folder itself. Links are followed as the system follows them, also a link whose
// target is missing, which whoever comes first makes; what is missing below the folders that
// exist is made by this user. Empty where no other user can change where the path leads; the
// path itself where that cannot be told (a relative path, a loop of links, a folder that cannot
// be looked into).
QString FolderOthersCanChange(const QString& path);

// Whether no other user can change where the path leads (FolderOthersCanChange finds none).
bool IsOnPrivateWay(const QString& path);

// The folder, not opened, refused because other users can change the way to it.
PrivateFolder OnOpenWay(const QString& path);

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
