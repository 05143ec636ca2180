#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QSettings;

// Word of the layouts handed over to the running copy that it could not keep for the next copy
// (waiting_layouts.h): said on the error output, and left in the settings, where the next start
// finds it and tells it in its window, with each layout's whole path, the file and why, so that
// they can be opened again. Error output goes where nobody looks in a desktop session.

// The layout a handed-over text names, as the user finds it again: its whole path, shown as every
// message shows a name.
QString LayoutShownWhole(const QByteArray& text);

// The layout handed over as `text` could not be kept, for the reason `why`.
void NoteLayoutNotKept(QSettings& settings, const QByteArray& text, const QString& why);

// The layout opened in this copy after all: nothing is told of it.
void ForgetLayoutNotKept(QSettings& settings, const QByteArray& text);

// What the copy before this one could not keep.
struct LayoutsNotKept {
    QStringList layouts;
    QString file;
    QString reason;
};
LayoutsNotKept ReadLayoutsNotKept(QSettings& settings);
// Told: those layouts are gone from the settings (a start ended before it told them leaves them
// to the next), and what was noted since stays.
void ForgetLayoutsNotKept(QSettings& settings, const LayoutsNotKept& told);

// That word in the words of the language loaded; empty when the copy kept all.
QString NotKeptNotice(const LayoutsNotKept& notKept);
