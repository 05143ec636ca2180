#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <array>

#include "engine/document/layout_document.h"
#include "engine/model/morph_type.h"
#include "engine/model/output_settings.h"
#include "ui/commands/command_ids.h"

class PasswordStore;
class QObject;
class QSettings;

// What the program does when it starts and no layout was opened.
enum StartupAction : int { StartupNothing = 0, StartupNewLayout = 1, StartupLayoutWizard = 2 };

// Every setting the main frame keeps, with its default. Read once when the frame is created; in
// between the dialogs and views change the members directly. The frame writes them when they
// changed and when it closes.
struct AppSettings {
    static constexpr int UploadSiteCount = 3;
    static constexpr int RecipientCount = 10;

    int onStartup = StartupLayoutWizard;  // StartupAction
    int newLayout = MorphTypeMorph;       // a MorphType, or EmptyLayoutType
    int showTutorial = 0;
    int emailSent = 0;
    int dontAskForEmail = 0;
    QString emailAddress;
    std::array<QString, RecipientCount> recipients;
    int uploadWebsite = 0;
    std::array<QString, UploadSiteCount> uploadUserName;
    // Kept in the keyring under the names "uploadpassword0".."uploadpassword2", never in the
    // settings file.
    std::array<QString, UploadSiteCount> uploadPassword;
    std::array<int, UploadSiteCount> uploadAnonymous{0, 0, 0};
    std::array<int, UploadSiteCount> uploadRememberPassword{1, 1, 1};
    std::array<int, UploadSiteCount> uploadType{
        ToInt(OutputType::OutputSwf), ToInt(OutputType::OutputAvi), ToInt(OutputType::OutputAvi)};
    int viewStyle = ID_VIEW_STYLE_OFFICE2007;  // ID_VIEW_STYLE_OFFICE2000 .. ID_VIEW_STYLE_NATIVE
    int viewTabs = ID_VIEW_TABS_GROUPS;        // ID_VIEW_TABS_NONE .. ID_VIEW_TABS_GROUPS
    int showTimeline = 1;
    int dockTimeline = 1;
    int showPreview = 1;
    int dockPreview = 1;
    // left, top, right, bottom of the undocked windows, as QRect(left, top, w, h).
    QRect rectTimeline = QRect(QPoint(0, 0), QPoint(800 - 1, 231 - 1));
    QRect rectPreview = QRect(QPoint(0, 0), QPoint(150 - 1, 231 - 1));
    int beginnerMode = 1;
    QString languageFile;  // read at start only, never written
    QByteArray barState;   // 12 bytes when the command bars have stored their state

    bool operator==(const AppSettings&) const = default;
};

// Reads every value of the settings' root section, in table order; a missing or malformed value
// keeps its default. Passwords arrive later from the store, through `passwordArrived`.
void ReadSettings(QSettings& settings, AppSettings& values);
// Writes every value except languagefile, and the passwords of the sites that remember theirs to
// the store (the others are removed from it).
void WriteSettings(QSettings& settings, const AppSettings& values, PasswordStore* passwords);
// Whether WriteSettings would put the same values into the settings file for both (passwords go
// to the keyring, not the file).
bool SameFileValues(const AppSettings& a, const AppSettings& b);
// Asks the store for each site's password; each answer lands in values.uploadPassword unless
// `owner` (which owns `values`) is gone by then.
void ReadPasswords(PasswordStore& passwords, AppSettings& values, QObject* owner);

// The 16-byte form of a rectangle: left, top, right, bottom as little-endian 32-bit integers;
// right and bottom exclusive, as settings files have always stored them.
QByteArray EncodeRect(const QRect& rect);
// The rectangle of a 16-byte value; false for any other length.
bool DecodeRect(const QByteArray& bytes, QRect* rect);

// Settings keys of the upload passwords in the keyring.
QString UploadPasswordKey(int site);
