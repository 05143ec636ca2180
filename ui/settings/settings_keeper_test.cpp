#include "ui/settings/settings_keeper.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <cerrno>

namespace {

void PumpFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Two key releases in a row: one write, a short while later.
TEST(SettingsKeeper, WritesSoonAfterTheUserDidSomething) {
    QTemporaryDir dir;
    const QString file = dir.filePath("settings.ini");
    QSettings store(file, QSettings::IniFormat);
    int puts = 0;
    SettingsKeeper keeper(store, [&] {
        ++puts;
        store.setValue("onstartup", puts);
    });
    QObject somewhere;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&somewhere, &release);
    QCoreApplication::sendEvent(&somewhere, &release);
    EXPECT_FALSE(QFile::exists(file));
    PumpFor(SettingsKeeper::SaveDelayMs * 2);
    EXPECT_EQ(puts, 1);
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("onstartup").toInt(), 1);
}

// A folder that cannot be made (a file stands in its way) refuses the settings: said once, with
// the folder and the system's reason, however often the keeper tries again.
TEST(SettingsKeeper, RefusingFolderIsReportedOnce) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    QSettings store(dir.filePath("file/folder/settings.ini"), QSettings::IniFormat);
    SettingsKeeper keeper(store, [&] { store.setValue("onstartup", 0); });
    QStringList reports;
    QObject::connect(&keeper, &SettingsKeeper::refused,
                     [&](const QString& folder, const QString& reason) {
                         reports << folder + QStringLiteral(": ") + reason;
                     });
    keeper.saveNow();
    keeper.saveNow();
    keeper.writeOut();
    EXPECT_EQ(reports, QStringList{QDir::toNativeSeparators(dir.filePath("file/folder")) +
                                   QStringLiteral(": ") + qt_error_string(ENOTDIR)});
}

}  // namespace
