/*
 * Drives a render check through the main window's dialogs by polling the active modal widget every
 * 50 ms, starting after a settle delay. A state machine (Options, Codec, CodecClosed, Render,
 * Rendering, Frame, Done) decides which modal it expects and how to act on it. It keeps pictures
 * with keep, picks types and names in the file dialogs, and defers clicks and accepts with later.
 * Any message box ends the check as failed. An application-wide event filter catches the rendering
 * dialog's first progress, so even a short render gets its picture.
 */
#include "tests/checks/render_check.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/frame/command_bar_host.h"
#include "app/frame/layout_guard.h"
#include "app/frame/main_frame.h"
#include "app/render/render_target.h"
#include "app/render/rendering_dialog.h"
#include "dialogs/codec/codec_dialog.h"
#include "dialogs/timeline_options/timeline_options_dialog.h"
#include "tests/checks/start_check.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"

namespace {

// Delay before the first command, giving the opened layout time to settle.
constexpr int kSettleMs = 1500;
// Poll period: a wait of 6 ticks is about 300 ms, counted from when the current state began.
constexpr int kPollMs = 50;
// Output type ids as LayoutRenderTargetSource().outputTypes returns them; a type's position in
// that list selects the file dialog's name filter.
constexpr int kUncompressedAvi = 3;
constexpr int kAnimatedGif = 5;

// Parented to the frame, so it is deleted with the window and never earlier.
class RenderCheck : public QObject {
public:
    RenderCheck(MainFrame* frame, const QString& folder)
        : QObject(frame), m_frame(frame), m_folder(folder) {
        // step runs only once m_poll starts in the settle callback below.
        connect(&m_poll, &QTimer::timeout, this, &RenderCheck::step);
        // A short render can open and close its dialog between two polls on a busy machine:
        // its screenshot is taken when the dialog first shows progress.
        qApp->installEventFilter(this);
        QTimer::singleShot(kSettleMs, this, [this] {
            // Deferred so that m_poll.start below runs now, even if the command opens a modal loop
            // that would block this callback.
            later([this] { m_frame->sendCommand(ID_TIMELINE_OPTIONS); });
            m_poll.start(kPollMs);
        });
    }

private:
    enum class State { Options, Codec, CodecClosed, Render, Rendering, Frame, Done };

    // Each Show of a RenderingDialog during Rendering adds a connection with the dialog as its
    // context, so it goes away with the dialog; m_shot keeps it to one picture per render.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* progress = qobject_cast<RenderingDialog*>(watched);
        if (progress != nullptr && event->type() == QEvent::Show && m_state == State::Rendering)
            connect(progress->progressBar(), &QProgressBar::valueChanged, progress,
                    [this, progress](int value) {
                        // Waits for the first value above zero, so the picture shows progress
                        // under way.
                        if (m_shot || value <= 0) return;
                        m_shot =
                            keep(progress, m_type == kUncompressedAvi ? "rendering_dialog_avi.png"
                                                                      : "rendering_dialog_gif.png");
                    });
        return QObject::eventFilter(watched, event);
    }

    // Runs the action on the next event loop turn, after step returns, so a click or accept that
    // starts or ends a modal loop never runs inside the poll.
    static void later(std::function<void()> action) {
        QTimer::singleShot(0, qApp, std::move(action));
    }
    // Returns whether the PNG was saved; a failed save leaves m_shot false, so the next progress
    // value tries again.
    bool keep(QWidget* window, const char* name) {
        const QString path = QDir(m_folder).filePath(QString::fromLatin1(name));
        const bool saved = window->grab().save(path, "PNG");
        ReportCheckLine(QStringLiteral("screenshot %1: %2")
                            .arg(QString::fromLatin1(name),
                                 saved ? QStringLiteral("saved") : QStringLiteral("failed")));
        return saved;
    }
    // Reports whether File > Render is enabled before triggering it, and resets the tick count for
    // the file dialog's wait.
    void startRender(int type, const char* name) {
        m_type = type;
        m_target = QDir(m_folder).filePath(QString::fromLatin1(name));
        m_state = State::Render;
        m_ticks = 0;
        QAction* render = CommandBarHost::forFrame(*m_frame).registry().action(ID_FILE_RENDER);
        ReportCheckLine(QStringLiteral("render command: %1")
                            .arg(render != nullptr && render->isEnabled()
                                     ? QStringLiteral("enabled")
                                     : QStringLiteral("disabled")));
        if (render != nullptr) later([render] { render->trigger(); });
    }
    // File > Render Frame with a name typed in its file dialog, which is left at its first
    // entry (compressed AVI): the name's extension decides what is written.
    void startFrameRender(const char* name) {
        m_target = QDir(m_folder).filePath(QString::fromLatin1(name));
        m_state = State::Frame;
        m_ticks = 0;
        QAction* frame = CommandBarHost::forFrame(*m_frame).registry().action(ID_FILE_RENDERFRAME);
        if (frame != nullptr) later([frame] { frame->trigger(); });
    }
    // Polling stops before the deferred close, so step never acts on a closing window.
    void finish(bool ok) {
        m_poll.stop();
        ReportCheckLine(QStringLiteral("render check: %1")
                            .arg(ok ? QStringLiteral("done") : QStringLiteral("failed")));
        later([frame = m_frame] { frame->close(); });
    }

    void step() {
        QWidget* modal = QApplication::activeModalWidget();
        ++m_ticks;
        // Checked before the state: a message box in any state fails the check and is rejected.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // Zero-width spaces are removed so the reported text is plain.
            ReportCheckLine(QStringLiteral("message: %1").arg(box->text().remove(QChar(0x200B))));
            later([box] { box->reject(); });
            finish(false);
            return;
        }
        switch (m_state) {
            case State::Options:
                if (auto* options = qobject_cast<TimelineOptionsDialog*>(modal)) {
                    if (m_ticks < 6) return;  // let it paint
                    keep(options, "timeline_options_dialog.png");
                    QComboBox* formats = options->formatList();
                    // setCurrentIndex does not emit activated, so it is emitted by hand to make
                    // the dialog react as to a user's choice.
                    formats->setCurrentIndex(formats->findData(1));
                    emit formats->activated(formats->currentIndex());
                    QPushButton* codec = options->codecButton();
                    later([codec] { codec->click(); });
                    m_state = State::Codec;
                    m_ticks = 0;
                }
                return;
            case State::Codec:
                if (auto* codec = qobject_cast<CodecDialog*>(modal)) {
                    if (m_ticks < 6) return;
                    keep(codec, "codec_dialog.png");
                    later([codec] { codec->reject(); });
                    m_state = State::CodecClosed;
                }
                return;
            case State::CodecClosed:
                if (auto* options = qobject_cast<TimelineOptionsDialog*>(modal)) {
                    // Cancel: the layout keeps its own settings.
                    later([options] { options->reject(); });
                    // Both actions are queued in order, so the options dialog closes before File >
                    // Render fires.
                    startRender(kUncompressedAvi, "render-check.avi");
                }
                return;
            case State::Render:
                if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                    if (m_ticks < 4) return;
                    // Example: if m_type sits at position 2 of types and there are at least 3
                    // filters, filters[2] is selected; a type with no filter leaves the dialog's
                    // default.
                    const std::vector<int> types = LayoutRenderTargetSource().outputTypes(0);
                    const QStringList filters = files->nameFilters();
                    for (size_t i = 0; i < types.size(); ++i)
                        if (types[i] == m_type && static_cast<qsizetype>(i) < filters.size())
                            files->selectNameFilter(filters[static_cast<qsizetype>(i)]);
                    files->setDirectory(m_folder);
                    files->selectFile(QFileInfo(m_target).fileName());
                    // Typed as a user would, should the selection not reach the name field.
                    if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                        name->setText(QFileInfo(m_target).fileName());
                    // accept is called by name through the meta-object, deferred like the other
                    // actions.
                    later([files] { QMetaObject::invokeMethod(files, "accept"); });
                    m_state = State::Rendering;
                    m_ticks = 0;
                    m_shot = false;
                }
                return;
            case State::Rendering:
                // Finished once no modal is open and no render runs; the AVI render then leads to
                // the GIF one, and the GIF render to the frame render.
                if (modal != nullptr || IsRenderRunning()) return;
                ReportCheckLine(QStringLiteral("rendered: %1").arg(m_target));
                if (m_type == kUncompressedAvi)
                    startRender(kAnimatedGif, "render-check.gif");
                else
                    startFrameRender("render-check-frame.png");
                return;
            case State::Frame:
                if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                    if (m_ticks < 4) return;
                    ReportCheckLine(QStringLiteral("frame dialog: %1").arg(files->windowTitle()));
                    files->setDirectory(m_folder);
                    if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                        name->setText(QFileInfo(m_target).fileName());
                    keep(files, "render_frame_dialog.png");
                    later([files] { QMetaObject::invokeMethod(files, "accept"); });
                    // m_ticks restarts so the check in Done waits at least 4 polls after the
                    // accept.
                    m_state = State::Done;
                    m_ticks = 0;
                }
                return;
            case State::Done:
                // A typed .png is no AVI: a codec question means the name was not heeded.
                if (auto* codec = qobject_cast<CodecDialog*>(modal)) {
                    ReportCheckLine(QStringLiteral("frame render asked for a codec"));
                    later([codec] { codec->reject(); });
                    finish(false);
                    return;
                }
                // The frame renders on the UI thread; once its dialog is gone it is written.
                if (modal != nullptr || m_ticks < 4) return;
                ReportCheckLine(QStringLiteral("rendered: %1").arg(m_target));
                finish(true);
                return;
        }
    }

    MainFrame* m_frame;
    QString m_folder;
    QTimer m_poll;
    State m_state = State::Options;
    // Polls since the state last changed; each state that waits on it resets it.
    int m_ticks = 0;
    // Type given to the last startRender; it picks the name filter and the progress picture's
    // name.
    int m_type = 0;
    // Full path of the file being rendered, reported once it is done.
    QString m_target;
    // Whether the current render's progress picture has been saved; it is reset when each render
    // is accepted.
    bool m_shot = false;
};

}  // namespace

// Not deleted here: the frame owns the check as its parent.
void ScheduleRenderCheck(MainFrame* frame, const QString& folder) {
    new RenderCheck(frame, folder);
}
