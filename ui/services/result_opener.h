#pragma once

#include <QByteArray>

class QWidget;

// Opens a file a render wrote with the desktop's program for its type, as "Open the result after
// rendering" asks, and tells the user, over `parent`, where none will: the desktop's launcher
// (xdg-open) hands a type that no program is set for to no one, and says so only on its own
// error output. The desktop is asked first which program it would use (xdg-mime, as its
// launcher asks it), off the window's thread of events: the window never waits on it. Where it
// cannot be asked, the file is handed on as before.
void OpenResult(QWidget* parent, const QByteArray& file);
