#include "tests/checks/memory_check.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <memory>

#include "app/frame/main_frame.h"
#include "tests/checks/start_check.h"
#include "tests/support/address_space_limit.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"

namespace {

constexpr int kPollMs = 50;
// Long enough for the layout's thumbnails, preview and any message queued by the open.
constexpr int kSettleMs = 2000;

class MemoryCheck : public QObject {
public:
    MemoryCheck(MainFrame* frame, const QString& folder)
        : QObject(frame), m_frame(frame), m_folder(folder) {
        bool given = false;
        const qint64 room = qEnvironmentVariableIntValue("TAVROLIN_MEMORY_CHECK_ROOM", &given);
        // Before the window's first paint.
        if (given) m_limit = std::make_unique<AddressSpaceLimit>(room << 20);
        connect(&m_poll, &QTimer::timeout, this, &MemoryCheck::answerMessageBox);
        m_poll.start(kPollMs);
        QTimer::singleShot(0, this, [this] {
            m_frame->openCommandLineText(
                QFile::encodeName(m_folder.filePath(QStringLiteral("layout.tvl"))));
            ReportCheckLine(QStringLiteral("layout: opened"));
            QTimer::singleShot(kSettleMs, this, &MemoryCheck::finish);
        });
    }

private:
    // Every box is answered No (or closed), as a user who does not want to look for files.
    void answerMessageBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A box waits for its answer over several polls; it is reported once.
        if (box == nullptr || box->property("memoryCheckAnswered").toBool()) return;
        box->setProperty("memoryCheckAnswered", true);
        QString text = box->text().remove(QChar(0x200B));  // without the places to wrap
        text.replace(QLatin1Char('\n'), QStringLiteral(" / "));
        ReportCheckLine(QStringLiteral("message: %1").arg(text));
        box->grab().save(
            m_folder.filePath(QStringLiteral("memory_message_%1.png").arg(++m_boxesShown)));
        QTimer::singleShot(0, box, [box] {
            if (QAbstractButton* no = box->button(QMessageBox::No))
                no->click();
            else
                box->reject();
        });
    }

    void finish() {
        EngineApi& engine = TheEngine();
        int loaded = 0;
        int named = 0;
        for (int morph = 0; morph < engine.GetMorphCount(); ++morph) {
            for (int side = 0; side < 2; ++side) {
                ++named;
                // A picture kept without its pixels names its file but is not loaded.
                const bool kept = !UnloadedPictureName(engine, morph, side).empty();
                loaded += engine.HasPictureFile(morph, side) != 0 && !kept ? 1 : 0;
            }
        }
        ReportCheckLine(QStringLiteral("pictures: %1 of %2 loaded").arg(loaded).arg(named));
        // Grabbing paints every window on this thread: a window that cannot paint never
        // gets past here.
        const QString shot = m_folder.filePath(QStringLiteral("memory_check.png"));
        ReportCheckLine(QStringLiteral("screenshot: %1")
                            .arg(m_frame->grab().save(shot, "PNG") ? QStringLiteral("saved")
                                                                   : QStringLiteral("failed")));
        for (const QString& line : m_frame->describeWindows()) ReportCheckLine(line);
        // An edit elsewhere, which clamps the first morph's dots again, before the save.
        if (engine.GetMorphCount() > 0) engine.SetPictureDotBorder(0, 0, 2);
        engine.EndEdit();
        m_frame->sendCommand(ID_FILE_SAVELAYOUT);
        ReportCheckLine(QStringLiteral("layout: saved"));
        QTimer::singleShot(0, m_frame, [this] {
            ReportCheckLine(QStringLiteral("memory check: done"));
            m_frame->close();
        });
    }

    MainFrame* m_frame;
    QDir m_folder;
    QTimer m_poll;
    int m_boxesShown = 0;
    std::unique_ptr<AddressSpaceLimit> m_limit;
};

}  // namespace

void ScheduleMemoryCheck(MainFrame* frame, const QString& folder) {
    new MemoryCheck(frame, folder);
}
