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

#include "ui/bridge/fake_engine_api.h"
#include "ui/services/ui_services.h"
#include "ui/services/ui_services_test_support.h"
#include "ui/text/shown_file_name.h"

namespace {

// The desktop as the test sets it up: a folder holding its own xdg-open, first on the search path
// for the life of the object, which notes each address it is handed, waits `seconds`, notes that
// it ends and exits with `status`.
class FakeDesktop {
public:
    FakeDesktop(int status, int seconds) : m_path(qgetenv("PATH")) {
        // Its output goes nowhere: a launcher left running past the test would hold the test's
        // own output open, and the test runner waits for that.
        const QByteArray script = "#!/bin/sh\nexec >/dev/null 2>&1\necho \"$1\" >>'" +
                                  log("handed") + "'\nsleep " + QByteArray::number(seconds) +
                                  "\necho \"$1\" >>'" + log("ended") + "'\nexit " +
                                  QByteArray::number(status) + "\n";
        QFile tool(m_folder.filePath(QStringLiteral("xdg-open")));
        if (tool.open(QIODevice::WriteOnly)) tool.write(script);
        tool.close();
        tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_folder.path()) + ':' + m_path);
    }
    ~FakeDesktop() { qputenv("PATH", m_path); }
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    // The addresses handed over, and those whose xdg-open has ended, in the order noted.
    QStringList handed() const { return lines("handed"); }
    QStringList ended() const { return lines("ended"); }

private:
    QByteArray log(const char* name) const {
        return QFile::encodeName(m_folder.filePath(QString::fromLatin1(name)));
    }
    QStringList lines(const char* name) const {
        QFile file(QFile::decodeName(log(name)));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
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

// Every result is handed to the desktop's launcher. Where it exits saying that no program opens
// the type (3) or that opening failed (4), the user is told which file, once for a still
// sequence's pictures; where it exits normally, at once or after a while (the viewer it ran
// closed), nothing is told. Whoever waits (the close after a render) hears once the launchers
// have ended and any box is answered, or, where a launcher runs on with its viewer, after a few
// seconds without it.
TEST(OpenResults, TellsWhichResultTheDesktopOpenedNothingFor) {
    QTemporaryDir folder;
    const auto made = [&](const char* name) {
        const QString path = folder.filePath(QString::fromUtf8(name));
        QFile(path).open(QIODevice::WriteOnly);
        return QFile::encodeName(path);
    };
    const QList<QByteArray> movie = {made("movie.avi")};
    const QList<QByteArray> stills = {made("f001.png"), made("f002.png"), made("f003.png")};
    const QMimeType avi = QMimeDatabase().mimeTypeForName(QStringLiteral("video/x-msvideo"));
    const QMimeType png = QMimeDatabase().mimeTypeForName(QStringLiteral("image/png"));
    const auto noProgram = [](const QByteArray& file, const QMimeType& type, const QString& more) {
        return QStringLiteral("no program opens %1 (%2): %3")
            .arg(type.comment(), type.name(), ShownFileName(file) + more);
    };
    const struct {
        const char* name;
        QList<QByteArray> files;
        int status;
        int seconds;
        QString told;
        bool heardBeforeTheEnd;
    } cases[] = {
        {"no program for the type", movie, 3, 0, noProgram(movie[0], avi, QString()), false},
        {"no program for a still sequence's type", stills, 3, 0,
         noProgram(stills[0], png, QStringLiteral(" +2")), false},
        {"opening failed", movie, 4, 0, QStringLiteral("failed: ") + ShownFileName(movie[0]),
         false},
        {"opened", movie, 0, 0, QString(), false},
        {"opened a still sequence", stills, 0, 0, QString(), false},
        {"opened until the viewer closed", movie, 0, 2, QString(), false},
        {"opened, the viewer still open", movie, 0, 30, QString(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop desktop(c.status, c.seconds);
        FakeEngineApi engine;
        engine.texts = {{"ERR_OPEN_RESULT_NOPROGRAM", "no program opens %2: %1"},
                        {"ERR_OPEN_RESULT_MORE", " +%1"},
                        {"ERR_OPEN_RESULT_FAILED", "failed: %1"}};
        const ScopedEngineApi engineScope(engine);
        ScriptedMessageBoxes boxes;
        const ScopedUiServices services(&boxes, nullptr, nullptr);
        int heard = 0;
        qsizetype endedWhenHeard = -1;
        qsizetype toldWhenHeard = -1;
        OpenResults(nullptr, c.files, [&] {
            ++heard;
            endedWhenHeard = desktop.ended().size();
            toldWhenHeard = boxes.shown.size();
        });
        ASSERT_TRUE(WaitFor([&] {
            return heard > 0 && (c.heardBeforeTheEnd || desktop.ended().size() == c.files.size()) &&
                   (c.told.isEmpty() || !boxes.shown.isEmpty());
        }));
        // Whatever else would come, comes by now.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
        QStringList expected;
        for (const QByteArray& file : c.files)
            expected << QUrl::fromLocalFile(QFile::decodeName(file)).toString(QUrl::FullyEncoded);
        QStringList handed = desktop.handed();
        handed.sort();
        EXPECT_EQ(handed, expected);
        if (c.told.isEmpty()) {
            EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join('|').toStdString();
        } else {
            ASSERT_EQ(boxes.shown.size(), 1) << boxes.shown.join('|').toStdString();
            EXPECT_EQ(boxes.shown[0], c.told);
            EXPECT_EQ(boxes.kinds[0], MessageKind::Warning);
        }
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(endedWhenHeard, c.heardBeforeTheEnd ? 0 : c.files.size());
        EXPECT_EQ(toldWhenHeard, boxes.shown.size());
    }
}

// Where nothing is handed to the desktop (no file is there), whoever waits hears at once.
TEST(OpenResults, HeardAtOnceWhereNothingWasHandedOver) {
    int heard = 0;
    OpenResults(nullptr, {}, [&] { ++heard; });
    OpenResults(nullptr, {QByteArrayLiteral("/nonexistent/movie.avi")}, [&] { ++heard; });
    EXPECT_EQ(heard, 2);
}

}  // namespace
