#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The layouts later starts handed to the running copy that have not opened in it yet. The copy
// keeps their texts in the program's folder in the user's state folder ("tavrolin" in
// StateFolder(), the user's alone) from the moment each arrives until its open has ended, so that
// however the copy ends (a signal, the end of its X server, SIGKILL, a crash) the next running
// copy takes them at its start and opens them.

// Where they are kept, as the user is told when they cannot be.
QString WaitingLayoutsFile();

// Adds the text to those kept, unless it is kept already: nothing, or the reason in words it
// could not be kept (the system's, or why the state folder is not the user's alone).
QString KeepWaitingLayout(const QByteArray& text);

// Takes the text off those kept, its open ended (it opened, or the user kept the layout that was
// open): nothing, or the reason in words it is still kept.
QString DropWaitingLayout(const QByteArray& text);

// The texts kept, in the order they came. They stay kept until each one's open has ended: a copy
// ended before it opened them (killed as it starts) leaves them all to the copy after it.
QList<QByteArray> WaitingLayouts();
