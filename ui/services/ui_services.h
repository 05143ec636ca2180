#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "ui/services/file_dialog.h"

class QWidget;

// Message boxes, file dialogs and URL opening go through these small interfaces so that tests
// put a scripted stand-in in place and no modal box ever blocks them.

enum class MessageKind { Information, Warning, Error, Question };
// Buttons of a box and the answers it gives. A question's default button (the one Enter
// presses) and its Escape are its safe answer, the one that loses, deletes and replaces nothing:
// No in YesNo, Cancel in YesNoCancel.
enum class MessageButtons { Ok, YesNo, YesNoCancel, OkCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual MessageAnswer show(QWidget* parent, const QString& text, MessageKind kind,
                               MessageButtons buttons) = 0;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Each gives the chosen path, or an empty text when the user cancelled; a save, with the
    // look at it that its replace question was worded from (FileDialogChoice::asked).
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                             const QString& filter) = 0;
    virtual FileDialogChoice saveFile(QWidget* parent, const QString& caption, const QString& path,
                                      const QString& filter) = 0;
    virtual QString chooseFolder(QWidget* parent, const QString& caption,
                                 const QString& folder) = 0;
    // The full request, answering the chosen filter too. Stand-ins that only script paths get
    // openFile or saveFile called, with the first filter entry as the choice.
    virtual FileDialogChoice choose(QWidget* parent, const FileDialogRequest& request);
};

// How the desktop gave up on a file it was handed: it knew no program for the file's type, or
// the program it started for it failed.
enum class DesktopRefusal { NoProgram, ProgramFailed };
// Hears, once, that the desktop's launcher handed a file ended: with its refusal where it opened
// nothing, without one otherwise.
using DesktopLaunchEnded = std::function<void(std::optional<DesktopRefusal>)>;

// Hands an address to the desktop's browser or mail program.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual bool launch(const QString& url) = 0;
    // A local file's address, handed to the desktop's program for its type; `ended` is called
    // later, from the window's events, once the desktop's launcher has ended (which may be never:
    // it may run as long as the viewer it started). A launcher that hears nothing back hands the
    // address to launch() and tells `ended` of no refusal.
    virtual bool launchFile(const QString& url, DesktopLaunchEnded ended);
};

MessageBoxes& TheMessageBoxes();
FileDialogs& TheFileDialogs();

// Shows a box with the application's title as caption; the answer.
MessageAnswer ShowMessage(QWidget* parent, const QString& text, MessageKind kind,
                          MessageButtons buttons = MessageButtons::Ok);

// Opens only http, https and mailto addresses, through the desktop (never a shell); anything
// else, or a malformed address, does nothing and answers false.
bool OpenUrl(const QString& url);
// Whether OpenUrl would hand the address on.
bool IsOpenableUrl(const QString& url);
// Hands an existing regular local file to the desktop's program for its type, through the same
// launcher; false for anything else. `ended` hears, later, that the desktop's launcher ended, and
// whether it opened nothing.
bool OpenLocalFile(const QByteArray& path, DesktopLaunchEnded ended = {});

// Put stand-ins in place for the lifetime of the object (tests), then restore the previous ones.
class ScopedUiServices {
public:
    ScopedUiServices(MessageBoxes* boxes, FileDialogs* dialogs, UrlLauncher* launcher);
    ~ScopedUiServices();
    ScopedUiServices(const ScopedUiServices&) = delete;
    ScopedUiServices& operator=(const ScopedUiServices&) = delete;

private:
    MessageBoxes* m_boxes;
    FileDialogs* m_dialogs;
    UrlLauncher* m_launcher;
};
