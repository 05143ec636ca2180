#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

class QWidget;

// Hands every file a render wrote to the desktop's program for its type, as "Open the result
// after rendering" asks, and tells the user, over `parent`, of a file the desktop reports it
// opened nothing for: which file, and that no program on this computer is set to open its type,
// or that the program set for it failed. The files of one name ending (a still sequence's
// pictures) are told of once, naming the first and how many more. Nothing waits for the desktop;
// `heard` is called once the desktop has answered for every file (at once where none was handed
// over), or once its launchers have had a few seconds (one still running by then runs the viewer
// it started, for as long as the user looks), and once every box telling of a refusal has been
// answered.
void OpenResults(QWidget* parent, const QList<QByteArray>& files, std::function<void()> heard = {});
