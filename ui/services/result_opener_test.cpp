#include "ui/services/result_opener.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <optional>

#include "ui/bridge/fake_engine_api.h"
#include "ui/services/ui_services.h"
#include "ui/services/ui_services_test_support.h"
#include "ui/text/shown_file_name.h"

namespace {

struct RecordingLauncher : UrlLauncher {
    QStringList opened;
    bool launch(const QString& url) override {
        opened << url;
        return true;
    }
};

// The desktop as the test sets it up: a folder holding its own xdg-mime, first on the search
// path for the life of the object, which answers a file's type and the program set for it as
// given (an empty `program`: none is set).
class FakeDesktop {
public:
    FakeDesktop(const QByteArray& type, const QByteArray& program) : m_path(qgetenv("PATH")) {
        const QByteArray script =
            "#!/bin/sh\n"
            "case \"$2\" in\n"
            "  filetype) echo '" +
            type +
            "' ;;\n"
            "  default) echo '" +
            program +
            "' ;;\n"
            "esac\n";
        QFile tool(m_folder.filePath(QStringLiteral("xdg-mime")));
        if (tool.open(QIODevice::WriteOnly)) tool.write(script);
        tool.close();
        tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_folder.path()) + ':' + m_path);
    }
    // A desktop with no xdg-mime at all.
    FakeDesktop() : m_path(qgetenv("PATH")) { qputenv("PATH", QFile::encodeName(m_folder.path())); }
    ~FakeDesktop() { qputenv("PATH", m_path); }
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

private:
    QTemporaryDir m_folder;
    QByteArray m_path;
};

// Lets the window's events run until `done`, or a minute passes (a machine under load).
bool WaitFor(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

// A movie rendered where no program is set to open its type is not handed to the desktop, which
// would drop it with a word on its error output only: the user is told which file and why. A
// type that a program opens is handed on without a word, and so is every file where the desktop
// cannot be asked, as before.
TEST(OpenResult, AResultNoProgramOpensIsToldWhich) {
    QTemporaryDir folder;
    const QByteArray movie = QFile::encodeName(folder.filePath(QStringLiteral("movie.avi")));
    QFile(QFile::decodeName(movie)).open(QIODevice::WriteOnly);
    const struct {
        const char* name;
        QByteArray type;
        QByteArray program;
        bool noTool;
        bool opened;
    } cases[] = {
        {"no program for the type", "video/x-msvideo", "", false, false},
        {"a program for the type", "video/x-msvideo", "player.desktop", false, true},
        {"no xdg-mime", "", "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<FakeDesktop> desktop;
        if (c.noTool)
            desktop.emplace();
        else
            desktop.emplace(c.type, c.program);
        FakeEngineApi engine;
        engine.texts = {{"ERR_OPEN_RESULT_NOPROGRAM", "no program opens %2: %1"},
                        {"ERR_OPEN_RESULT_FAILED", "not handed on: %1"}};
        const ScopedEngineApi engineScope(engine);
        RecordingLauncher launcher;
        ScriptedMessageBoxes boxes;
        ScopedUiServices services(&boxes, nullptr, &launcher);
        OpenResult(nullptr, movie);
        ASSERT_TRUE(WaitFor([&] { return !launcher.opened.isEmpty() || !boxes.shown.isEmpty(); }));
        if (c.opened) {
            ASSERT_EQ(launcher.opened.size(), 1);
            EXPECT_EQ(QUrl(launcher.opened[0]).toLocalFile(), QFile::decodeName(movie));
            EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join('|').toStdString();
        } else {
            EXPECT_TRUE(launcher.opened.isEmpty());
            ASSERT_EQ(boxes.shown.size(), 1);
            const QString type =
                QMimeDatabase().mimeTypeForName(QStringLiteral("video/x-msvideo")).comment();
            EXPECT_EQ(boxes.shown[0], QStringLiteral("no program opens %1 (video/x-msvideo): %2")
                                          .arg(type, ShownFileName(movie)));
            EXPECT_EQ(boxes.kinds[0], MessageKind::Warning);
        }
    }
}

}  // namespace
