#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "app/bridge/engine_facade.h"
#include "app/core/main_app.h"
#include "app/core/password_store.h"
#include "app/frame/frame_test_support.h"
#include "app/frame/main_frame.h"
#include "tests/support/engine_fixture.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps writes in the layout's folder failing until the Save As dialog opens. The folder is
// made read-only; a privileged run writes there anyway, so it also gets a tiny file-size limit
// (EFBIG instead of SIGXFSZ while the signal is ignored).
class FailingFolder : public ScriptedFileDialogs {
public:
    explicit FailingFolder(const QString& folder) : m_folder(folder) {
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);
        if (::geteuid() == 0) {
            m_oldSignal = ::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &m_oldLimit);
            rlimit tiny = m_oldLimit;
            tiny.rlim_cur = 64;
            m_limited = ::setrlimit(RLIMIT_FSIZE, &tiny) == 0;
        }
    }
    ~FailingFolder() override { Lift(); }
    void Lift() {
        if (m_limited) {
            ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
            ::signal(SIGXFSZ, m_oldSignal);
            m_limited = false;
        }
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString SaveFile(QWidget* parent, const QString& caption, const QString& path,
                     const QString& filter) override {
        initialPath = path;
        Lift();
        return ScriptedFileDialogs::SaveFile(parent, caption, path, filter);
    }
    QString initialPath;

private:
    QString m_folder;
    bool m_limited = false;
    rlimit m_oldLimit{};
    sighandler_t m_oldSignal = SIG_DFL;
};

TEST(LayoutSaveRealEngine, FailedSaveKeepsTheOldFileAndMovesOnToSaveAs) {
    EngineSession session;
    MainApp::LoadLanguage(QString());
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QDir samples(QCoreApplication::applicationDirPath() + "/data/Samples");
    const QDir locked(scratch.filePath("locked"));
    ASSERT_TRUE(QDir().mkpath(locked.path()));
    for (const char* name : {"astronaut-to-cat.tvl", "astronaut.jpg", "cat.jpg"})
        ASSERT_TRUE(QFile::copy(samples.filePath(name), locked.filePath(name))) << name;
    const QString original = locked.filePath("astronaut-to-cat.tvl");
    const QByteArray before = ReadAll(original);
    ASSERT_FALSE(before.isEmpty());

    ScriptedMessageBoxes boxes;
    MainFrame frame(nullptr, nullptr);
    ASSERT_TRUE(frame.AcquireLayout());
    frame.OpenLayoutFile(original);
    ASSERT_TRUE(TheEngine().IsLayoutOpen());
    ASSERT_TRUE(boxes.shown.isEmpty());

    const QString copy = scratch.filePath("copy");
    {
        FailingFolder dialogs(locked.path());
        dialogs.answers = {copy};
        ScopedUiServices services(&boxes, &dialogs, nullptr);
        EXPECT_TRUE(frame.SaveLayout());
        EXPECT_EQ(dialogs.opened, 1);  // straight on to Save As, no message first
        EXPECT_EQ(dialogs.initialPath, original);
    }
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join('|').toStdString();
    EXPECT_EQ(ReadAll(original), before);
    // Nothing half-written is left beside the old file.
    EXPECT_EQ(locked.entryList(QDir::Files | QDir::Hidden).size(), 3);
    EXPECT_EQ(QFile::decodeName(TheEngine().GetLayoutPath().c_str()), copy + ".tvl");
    EXPECT_FALSE(ReadAll(copy + ".tvl").isEmpty());
    frame.CloseLayout(false);
}

}  // namespace
