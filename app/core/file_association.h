#pragma once

#include <QString>

// The layout file type (".tvl", XML root element "ilos_tavrolin_layout", and the older binary
// layouts by their first word) and the program that opens it, for the desktop.

inline constexpr char LayoutMimeType[] = "application/x-tavrolin-layout";

// Whether the desktop knows the layout type already, from a user or a system installation.
bool LayoutAssociationExists();

// The desktop entry's Exec value for the program at `programPath`, quoted as desktop entries
// require, followed by the "%f" file argument.
QString DesktopExecLine(const QString& programPath);

// Installs the type, the desktop entry and the icon into `dataHome` (the user's XDG data
// folder) and refreshes the desktop's databases there. With `wait` the refresh is finished on
// return; otherwise it runs on in the background. False when a file could not be written.
bool InstallUserAssociation(const QString& dataHome, const QString& programPath, bool wait);

// At start: installs the association for the user only when no user or system association
// exists; an existing one, even another program's, is left alone.
void RegisterLayoutTypeWhenMissing();
