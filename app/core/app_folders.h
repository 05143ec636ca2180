#pragma once

#include <QString>

// The program's folders, each with a trailing '/'.
struct AppFolders {
    QString program;    // the folder of the program file
    QString documents;  // the user's documents folder, else the home folder
    QString pictures;   // the user's pictures folder, else the documents folder
    QString appData;    // XDG data folder + company + title, created on demand
};

// Fixes the folders for the company and application names; creates the application-data levels.
AppFolders FindAppFolders(const QString& company, const QString& title);

// The user's state folder: XDG_STATE_HOME where no other user can change the way to it
// (IsOnPrivateWay), else ~/.local/state. A shared place (a kiosk's or a container's /tmp) would
// let another user make the folder, or the program's folder in it, first.
QString StateFolder();

// The folder of the program's own data (help pages, samples, icons): next to the program in the
// build tree, else under the install prefix's share/tavrolin; empty when neither exists.
QString FindDataFolder();

// Whether the file lies inside the folder (links resolved); false for an empty folder.
bool IsInsideFolder(const QString& folder, const QString& file);
