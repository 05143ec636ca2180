/*
 * Installs the layout file type, a desktop entry and an icon from the program's resources into the
 * user's XDG data folder, then asks the desktop's database tools to refresh. The entry's Exec line
 * is rewritten to name the running program, quoted by DesktopExecLine. At start,
 * RegisterLayoutTypeWhenMissing installs only when the MIME database does not yet know the layout
 * type, and runs the tools in the background.
 */
#include "app/core/file_association.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include "engine/core/engine_result.h"
#include "ui/bridge/engine_facade.h"
#include "ui/services/reading_file.h"

namespace {

// How long a waited-for database refresh may take.
constexpr int RefreshTimeoutMs = 10000;

// Makes the parent folders first, then writes through the engine; a failed mkpath shows up as a
// failed write, and only EngineResult::Ok counts as written.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    return TheEngine().WriteWholeFile(QFile::encodeName(path).constData(), bytes.toStdString()) ==
           EngineResult::Ok;
}

// A tool not found on PATH is skipped without error; a waited run gets up to RefreshTimeoutMs, and
// its exit status is never looked at.
void RunTool(const QString& program, const QStringList& arguments, bool wait) {
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty()) return;
    if (!wait) {
        QProcess::startDetached(found, arguments);
        return;
    }
    QProcess process;
    process.start(found, arguments);
    process.waitForFinished(RefreshTimeoutMs);
}

}  // namespace

bool LayoutAssociationExists() {
    return QMimeDatabase().mimeTypeForName(QString::fromLatin1(LayoutMimeType)).isValid();
}

// Example: /opt/a$b becomes /opt/a\$b in the loop and /opt/a\\$b once backslashes are doubled;
// 100% becomes 100%%.
QString DesktopExecLine(const QString& programPath) {
    // Inside a quoted argument '"', '`', '$' and '\' take a backslash; the value's own escape
    // rule then doubles every backslash, and '%' is written '%%'.
    QString quoted;
    for (QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        quoted += c;
    }
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    quoted.replace(QLatin1String("%"), QLatin1String("%%"));
    return QLatin1Char('"') + quoted + QLatin1String("\" %f");
}

bool InstallUserAssociation(const QString& dataHome, const QString& programPath, bool wait) {
    const QByteArray mime = ReadResource(QStringLiteral(":/desktop/tavrolin-layout.xml"));
    QByteArray desktop = ReadResource(QStringLiteral(":/desktop/tavrolin.desktop"));
    const QByteArray icon = ReadResource(QStringLiteral(":/icons/tavrolin.svg"));
    // An empty resource stops the install before any file is written.
    if (mime.isEmpty() || desktop.isEmpty() || icon.isEmpty()) return false;

    // The user's entry names this very program, wherever it was built or unpacked.
    QList<QByteArray> lines = desktop.split('\n');
    // Every line beginning with Exec= is replaced; splitting and joining on newlines keeps the
    // rest of the file as it was, its final newline included.
    for (QByteArray& line : lines) {
        if (line.startsWith("Exec=")) line = "Exec=" + DesktopExecLine(programPath).toUtf8();
    }
    desktop = lines.join('\n');

    const QDir home(dataHome);
    // The files are written in this order, and the first failure skips the rest; files already
    // written stay.
    const bool written = WriteFile(home.filePath("mime/packages/tavrolin.xml"), mime) &&
                         WriteFile(home.filePath("applications/tavrolin.desktop"), desktop) &&
                         WriteFile(home.filePath("icons/hicolor/scalable/apps/tavrolin.svg"), icon);
    if (!written) return false;
    // The tools run only once all three files are in place, so the refreshed databases include
    // them.
    RunTool(QStringLiteral("update-mime-database"), {home.filePath("mime")}, wait);
    RunTool(QStringLiteral("update-desktop-database"), {home.filePath("applications")}, wait);
    return true;
}

void RegisterLayoutTypeWhenMissing() {
    if (LayoutAssociationExists()) return;
    // An empty location leaves nowhere to install, so nothing is done.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty()) return;
    // Failures are ignored: the program runs the same without the association.
    InstallUserAssociation(dataHome, QCoreApplication::applicationFilePath(), false);
}
