#include "ui/settings/settings_writer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>

namespace {

void PumpFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Handles events until the condition holds; false when it did not within the time.
bool PumpUntil(const std::function<bool()>& condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Two changes in a row: one write, a short while later.
TEST(SettingsWriter, WritesOnceSoonAfterChanges) {
    QTemporaryDir dir;
    const QString file = dir.filePath("settings.ini");
    QSettings store(file, QSettings::IniFormat);
    int puts = 0;
    SettingsWriter writer(store, [&] {
        ++puts;
        store.setValue("onstartup", puts);
    });
    writer.writeSoon();
    writer.writeSoon();
    EXPECT_FALSE(QFile::exists(file));
    // The write comes a short while later, and no second one after it.
    EXPECT_TRUE(PumpUntil([&] { return puts > 0; }, 5000));
    PumpFor(SettingsWriter::WriteDelayMs);
    EXPECT_EQ(puts, 1);
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("onstartup").toInt(), 1);
}

// A folder that cannot be made (a file stands in its way) refuses the settings: said once, with
// the folder and the system's reason, however often the writer tries again.
TEST(SettingsWriter, RefusingFolderIsReportedOnce) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    QSettings store(dir.filePath("file/folder/settings.ini"), QSettings::IniFormat);
    SettingsWriter writer(store, [&] { store.setValue("onstartup", 0); });
    QStringList reports;
    QObject::connect(&writer, &SettingsWriter::refused,
                     [&](const QString& folder, const QString& reason) {
                         reports << folder + QStringLiteral(": ") + reason;
                     });
    writer.writeNow();
    writer.writeNow();
    writer.writeOut();
    EXPECT_EQ(reports, QStringList{QDir::toNativeSeparators(dir.filePath("file/folder")) +
                                   QStringLiteral(": ") + qt_error_string(ENOTDIR)});
}

}  // namespace
