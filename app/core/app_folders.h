#pragma once

#include <QString>
#include <QStringList>

// The program's folders, each with a trailing '/'.
struct AppFolders {
    QString program;    // the folder of the program file
    QString documents;  // the user's documents folder, else the home folder
    QString pictures;   // the user's pictures folder, else the documents folder
    QString appData;    // XDG data folder + company + title, created on demand
};

// Fixes the folders for the company and application names; creates the application-data levels.
AppFolders FindAppFolders(const QString& company, const QString& title);

// The user's state folder: the first of XDG_STATE_HOME and ~/.local/state where no other user
// can change the way to it (IsOnPrivateWay), links and the folders still to be made included. A
// shared place would let another user make the folder, or the program's folder in it, first: a
// kiosk's or a container's /tmp, or a link from the home into /tmp that keeps state off a
// network home. Empty where neither is such a folder; `passedOver` gets those passed over.
QString StateFolder(QStringList* passedOver = nullptr);

// The folder of the program's own data (help pages, samples, icons): next to the program in the
// build tree, else under the install prefix's share/tavrolin; empty when neither exists.
QString FindDataFolder();

// Whether the file lies inside the folder (links resolved); false for an empty folder.
bool IsInsideFolder(const QString& folder, const QString& file);
