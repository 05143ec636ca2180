#pragma once

#include <QByteArray>
#include <QList>

class QWidget;

// Opens the files a render wrote with the desktop's program for their type, as "Open the result
// after rendering" asks, and tells the user, over `parent`, where none will: the desktop's
// launcher (xdg-open) hands a type that no program is set for to no one, and says so only on its
// own error output. The desktop is asked first which program it would use (xdg-mime, as its
// launcher asks it), once for the files of each name ending (a still sequence's hundreds of
// pictures are one type), off the window's thread of events: the window never waits on it, and a
// type no program opens is told once. Where the desktop cannot be asked, the files are handed on
// as before.
void OpenResults(QWidget* parent, const QList<QByteArray>& files);
