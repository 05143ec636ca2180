/*
 * Tests the desktop association: the Exec quoting on fixed paths, and a full install into a
 * scratch data folder. That install is checked file by file, validated with desktop-file-validate
 * where present, and then queried with xdg-mime for an XML layout and for an older layout without
 * extension. External tools run with the scratch folder as XDG_DATA_HOME. Where xdg-mime, mimetype
 * or update-mime-database is missing, the type queries are skipped.
 */
#include "app/core/file_association.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Runs a tool with the scratch data folder as the user's; its standard output, trimmed.
QString RunTool(const QString& program, const QStringList& arguments, const QString& dataHome,
                int* exitCode) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", dataHome);
    // Without a desktop named in these variables, xdg-mime takes its generic path, the one that
    // needs the mimetype tool checked for below.
    environment.remove("XDG_CURRENT_DESKTOP");
    environment.remove("DESKTOP_SESSION");
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(10000);
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Standard error follows standard output, so a validator's warnings end up in the report too.
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())
        .trimmed();
}

TEST(FileAssociation, ExecLineQuotesThePath) {
    struct Case {
        const char* path;
        const char* exec;
    };
    // The third case traced: $ becomes \$ in the first pass and \\$ after doubling, which is what
    // the C++ literal spells.
    const Case cases[] = {
        {"/usr/bin/tavrolin", "\"/usr/bin/tavrolin\" %f"},
        {"/opt/My Apps/tavrolin", "\"/opt/My Apps/tavrolin\" %f"},
        {"/opt/a$b`c\"d/t", "\"/opt/a\\\\$b\\\\`c\\\\\"d/t\" %f"},
        {"/opt/back\\slash/100%/t", "\"/opt/back\\\\\\\\slash/100%%/t\" %f"},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopExecLine(c.path), c.exec) << c.path;
}

TEST(FileAssociation, UserInstallationIsValidAndNamesTheLayoutType) {
    QTemporaryDir scratch;
    const QString dataHome = scratch.filePath("data");
    // wait is true, so the MIME database is refreshed before xdg-mime is asked below.
    ASSERT_TRUE(InstallUserAssociation(dataHome, "/opt/My Apps/tavrolin", true));
    const QString desktop = QDir(dataHome).filePath("applications/tavrolin.desktop");
    ASSERT_TRUE(QFile::exists(desktop));
    EXPECT_TRUE(QFile::exists(QDir(dataHome).filePath("mime/packages/tavrolin.xml")));
    EXPECT_TRUE(QFile::exists(QDir(dataHome).filePath("icons/hicolor/scalable/apps/tavrolin.svg")));
    QFile entry(desktop);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("Exec=\"/opt/My Apps/tavrolin\" %f\n"));

    int code = 0;
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        const QString report = RunTool("desktop-file-validate", {desktop}, dataHome, &code);
        EXPECT_EQ(code, 0) << report.toStdString();
        // An empty report is stricter than the exit code alone: it allows no output at all,
        // warnings included.
        EXPECT_TRUE(report.isEmpty()) << report.toStdString();
    }
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty() ||
        QStandardPaths::findExecutable("mimetype").isEmpty() ||
        QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
        // The file and validation checks above still count when the rest is skipped.
        GTEST_SKIP() << "xdg-mime, mimetype or update-mime-database is not installed";
    }
    // Both the .tvl extension and the root element point at the layout type.
    const QString layout = scratch.filePath("My Layout.tvl");
    QFile file(layout);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?>\n<ilos_tavrolin_layout/>\n");
    file.close();
    EXPECT_EQ(RunTool("xdg-mime", {"query", "filetype", layout}, dataHome, &code),
              QString::fromLatin1(LayoutMimeType));

    // An older binary layout without its extension is known by its first word.
    const QString legacy = scratch.filePath("old-layout");
    // No extension here, so only the file's content can name the type.
    QFile old(legacy);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray("\x16\x66", 2) + QByteArray(64, '\x01'));
    old.close();
    EXPECT_EQ(RunTool("xdg-mime", {"query", "filetype", legacy}, dataHome, &code),
              QString::fromLatin1(LayoutMimeType));
}

}  // namespace
