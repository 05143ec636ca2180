#include "app/core/app_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "app/core/private_folder.h"

namespace {

QString WithSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The user's folder of that kind, with a trailing '/'; the fallback where the account has none.
QString UserFolder(QStandardPaths::StandardLocation kind, const QString& fallback) {
    const QString folder = QStandardPaths::writableLocation(kind);
    return folder.isEmpty() || !QDir(folder).exists() ? fallback : WithSlash(folder);
}

}  // namespace

AppFolders FindAppFolders(const QString& company, const QString& title) {
    AppFolders folders;
    folders.program = WithSlash(QCoreApplication::applicationDirPath());
    // A fresh account may have no documents folder; the home folder is the user's then, never
    // the program's own folder.
    folders.documents = UserFolder(QStandardPaths::DocumentsLocation, WithSlash(QDir::homePath()));
    folders.pictures = UserFolder(QStandardPaths::PicturesLocation, folders.documents);
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
    folders.appData = WithSlash(WithSlash(data) + company) + title;
    folders.appData = WithSlash(folders.appData);
    // Failures are ignored: the folders may exist already, and nothing needs them at once.
    QDir().mkpath(folders.appData);
    return folders;
}

QString StateFolder(QStringList* passedOver) {
    QStringList candidates;
    const QString named = qEnvironmentVariable("XDG_STATE_HOME");
    if (QDir::isAbsolutePath(named)) candidates << named;
    candidates << QDir::homePath() + QStringLiteral("/.local/state");
    for (const QString& candidate : candidates) {
        if (IsOnPrivateWay(candidate)) return candidate;
        if (passedOver != nullptr) *passedOver << candidate;
    }
    return {};
}

QString FindDataFolder() {
    const QString program = QCoreApplication::applicationDirPath();
    const QStringList candidates = {
        program + QStringLiteral("/data"),
        program + QStringLiteral("/../share/tavrolin"),
    };
    for (const QString& candidate : candidates) {
        if (QDir(candidate).exists()) return WithSlash(QDir(candidate).canonicalPath());
    }
    return QString();
}

bool IsInsideFolder(const QString& folder, const QString& file) {
    if (folder.isEmpty()) return false;
    const QString root = QDir(folder).canonicalPath();
    const QString path = QFileInfo(file).canonicalFilePath();
    return !root.isEmpty() && !path.isEmpty() && path.startsWith(WithSlash(root));
}
