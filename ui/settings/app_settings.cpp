/*
 * Maps AppSettings to and from the root section of a QSettings, key by key, keeping upload
 * passwords in a PasswordStore rather than the file. ReadSettings replaces a field only when its
 * stored value is present and well formed. WriteSettings writes the same keys back and then syncs.
 * ReadPasswords fills passwords asynchronously after ReadSettings, and SameFileValues compares two
 * value sets the way the file would see them.
 */
#include "ui/settings/app_settings.h"

#include <QPointer>
#include <QSettings>
#include <QtEndian>

#include "ui/settings/password_store.h"

namespace {

// A missing key, or one that does not convert to int (such as "not a number"), returns fallback,
// so the field keeps its default.
int ReadNumber(QSettings& settings, const QString& key, int fallback) {
    const QVariant value = settings.value(key);
    if (!value.isValid()) return fallback;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : fallback;
}

QString ReadText(QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    return value.isValid() ? value.toString() : QString();
}

QString Indexed(const char* name, int index) {
    return QString::fromLatin1(name) + QString::number(index);
}

}  // namespace

QByteArray EncodeRect(const QRect& rect) {
    // Right and bottom are stored as left + width and top + height, one past QRect's inclusive
    // right(); QRect(1, 2, 800, 231) gives 1, 2, 801, 233.
    QByteArray bytes(16, '\0');
    const qint32 edges[4] = {rect.left(), rect.top(), rect.left() + rect.width(),
                             rect.top() + rect.height()};
    for (int i = 0; i < 4; ++i) qToLittleEndian<qint32>(edges[i], bytes.data() + 4 * i);
    return bytes;
}

bool DecodeRect(const QByteArray& bytes, QRect* rect) {
    if (bytes.size() != 16) return false;
    qint32 edges[4];
    // Width and height come back as right minus left, undoing EncodeRect exactly; on a wrong
    // length *rect is left untouched, which is how ReadSettings keeps default rectangles.
    for (int i = 0; i < 4; ++i) edges[i] = qFromLittleEndian<qint32>(bytes.constData() + 4 * i);
    *rect = QRect(edges[0], edges[1], edges[2] - edges[0], edges[3] - edges[1]);
    return true;
}

QString UploadPasswordKey(int site) {
    return Indexed("uploadpassword", site);
}

void ReadSettings(QSettings& settings, AppSettings& v) {
    v.onStartup = ReadNumber(settings, "onstartup", v.onStartup);
    v.newLayout = ReadNumber(settings, "newlayout", v.newLayout);
    v.showTutorial = ReadNumber(settings, "showtutorial", v.showTutorial);
    v.emailSent = ReadNumber(settings, "emailsent", v.emailSent);
    v.dontAskForEmail = ReadNumber(settings, "dontaskforemail", v.dontAskForEmail);
    // Text values have no fallback: a missing key clears the field to an empty string instead of
    // keeping what values held.
    v.emailAddress = ReadText(settings, "emailaddress");
    for (int i = 0; i < AppSettings::RecipientCount; ++i)
        v.recipients[size_t(i)] = ReadText(settings, Indexed("emailaddress_to", i));
    v.uploadWebsite = ReadNumber(settings, "uploadwebsite", v.uploadWebsite);
    for (int i = 0; i < AppSettings::UploadSiteCount; ++i) {
        const size_t s = size_t(i);
        v.uploadUserName[s] = ReadText(settings, Indexed("uploadusername", i));
        // These two fall back to fixed 0 and 1, not to what values already holds, unlike
        // uploadType below.
        v.uploadAnonymous[s] = ReadNumber(settings, Indexed("uploadanonymous", i), 0);
        v.uploadRememberPassword[s] = ReadNumber(settings, Indexed("uploadrememberpassword", i), 1);
        v.uploadType[s] = ReadNumber(settings, Indexed("uploadtype", i), v.uploadType[s]);
    }
    v.viewStyle = ReadNumber(settings, "viewstyle", v.viewStyle);
    v.viewTabs = ReadNumber(settings, "viewtabs", v.viewTabs);
    v.showTimeline = ReadNumber(settings, "showtimeline", v.showTimeline);
    v.dockTimeline = ReadNumber(settings, "docktimeline", v.dockTimeline);
    v.showPreview = ReadNumber(settings, "showpreview", v.showPreview);
    v.dockPreview = ReadNumber(settings, "dockpreview", v.dockPreview);
    DecodeRect(settings.value("recttimeline").toByteArray(), &v.rectTimeline);
    DecodeRect(settings.value("rectpreview").toByteArray(), &v.rectPreview);
    v.beginnerMode = ReadNumber(settings, "beginnermode", v.beginnerMode);
    v.languageFile = ReadText(settings, "languagefile");
    const QByteArray barState = settings.value("barstate").toByteArray();
    // A bar state of any length but 12 is ignored, leaving barState as it was.
    if (barState.size() == 12) v.barState = barState;
}

bool SameFileValues(const AppSettings& a, const AppSettings& b) {
    // The copies clear the passwords so that the defaulted == compares only what goes into the
    // file.
    AppSettings left = a;
    AppSettings right = b;
    left.uploadPassword = {};
    right.uploadPassword = {};
    return left == right;
}

void ReadPasswords(PasswordStore& passwords, AppSettings& values, QObject* owner) {
    for (int i = 0; i < AppSettings::UploadSiteCount; ++i) {
        // The callback keeps a raw pointer into values; the QPointer on owner is what tells it
        // whether values still exists when the answer arrives, and a null owner drops every
        // answer.
        QString* slot = &values.uploadPassword[size_t(i)];
        QPointer<QObject> guard(owner);
        passwords.read(UploadPasswordKey(i), [slot, guard](const QString& password) {
            // A slot that is already non-empty when the answer arrives keeps its value.
            if (guard && slot->isEmpty()) *slot = password;
        });
    }
}

void WriteSettings(QSettings& settings, const AppSettings& v, PasswordStore* passwords) {
    settings.setValue("onstartup", v.onStartup);
    settings.setValue("newlayout", v.newLayout);
    settings.setValue("showtutorial", v.showTutorial);
    settings.setValue("emailsent", v.emailSent);
    settings.setValue("dontaskforemail", v.dontAskForEmail);
    settings.setValue("emailaddress", v.emailAddress);
    for (int i = 0; i < AppSettings::RecipientCount; ++i)
        settings.setValue(Indexed("emailaddress_to", i), v.recipients[size_t(i)]);
    settings.setValue("uploadwebsite", v.uploadWebsite);
    for (int i = 0; i < AppSettings::UploadSiteCount; ++i) {
        const size_t s = size_t(i);
        settings.setValue(Indexed("uploadusername", i), v.uploadUserName[s]);
        // The settings file never holds a password, scrambled or not.
        settings.remove(UploadPasswordKey(i));
        if (passwords != nullptr) {
            passwords->write(UploadPasswordKey(i),
                             v.uploadRememberPassword[s] != 0 ? v.uploadPassword[s] : QString());
        }
        settings.setValue(Indexed("uploadanonymous", i), v.uploadAnonymous[s]);
        settings.setValue(Indexed("uploadrememberpassword", i), v.uploadRememberPassword[s]);
        settings.setValue(Indexed("uploadtype", i), v.uploadType[s]);
    }
    settings.setValue("viewstyle", v.viewStyle);
    settings.setValue("viewtabs", v.viewTabs);
    settings.setValue("showtimeline", v.showTimeline);
    settings.setValue("docktimeline", v.dockTimeline);
    settings.setValue("showpreview", v.showPreview);
    settings.setValue("dockpreview", v.dockPreview);
    settings.setValue("recttimeline", EncodeRect(v.rectTimeline));
    settings.setValue("rectpreview", EncodeRect(v.rectPreview));
    settings.setValue("beginnermode", v.beginnerMode);
    // Without a 12-byte state the key is not written, so a state stored earlier stays in the file.
    if (v.barState.size() == 12) settings.setValue("barstate", v.barState);
    settings.sync();
}
