#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The layouts later starts handed to a copy that was ended (a signal: the session's end, a
// shutdown) before it opened them. The copy keeps their texts in the program's folder in the
// user's state folder ("tavrolin" in StateFolder(), the user's alone), and the next running copy
// takes them at its start and opens them.

// Where they are kept, as the user is told when they cannot be.
QString WaitingLayoutsFile();

// Adds the texts to those kept: nothing, or the reason in words they could not be kept (the
// system's, or why the state folder is not the user's alone).
QString KeepWaitingLayouts(const QList<QByteArray>& texts);

// The texts kept, in the order they came; from now on they are no longer kept.
QList<QByteArray> TakeWaitingLayouts();
