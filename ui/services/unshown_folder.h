#pragma once

#include <QString>

class QFileDialog;

// A file dialog carries folder names as text, so it cannot show a folder whose name is not valid
// UTF-8 (a Latin-1 "caf\xe9"): asked to start there, it shows another folder, and a name typed in
// it would land in that one. Layouts open and save through the current folder, which is such a
// folder when the layout's is.

// Whether a dialog asked to start at `start` (a folder, a file in one, or empty for the current
// folder) would start in the current folder while that folder's name is not valid UTF-8.
bool StartsInUnshownCurrentFolder(const QString& start);

// Leaves the dialog at the computer's top level, where no folder is shown, with a note naming
// the current folder and saying that a name typed without a folder is saved there, shown while
// the dialog stays at the top level; the name field keeps the file name of `start`, if it names
// one.
void ShowUnshownFolderNote(QFileDialog& dialog, const QString& start);

// A name typed from no folder but the current one ("r.gif", "out/r.gif"), as the system takes
// it from there ("./r.gif"), with a closing slash where it names a folder there; empty for any
// other text.
QString NameInCurrentFolder(const QString& typed);
