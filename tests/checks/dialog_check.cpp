#include "tests/checks/dialog_check.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "app/commands/command_router.h"
#include "app/frame/command_bar_host.h"
#include "app/frame/main_frame.h"
#include "app/help/help_view.h"
#include "dialogs/codec/codec_dialog.h"
#include "dialogs/timeline_options/timeline_options_dialog.h"
#include "tests/checks/start_check.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/services/ui_services.h"
#include "ui/text/text_helpers.h"

namespace {

constexpr int kSettleMs = 1500;
constexpr int kPollMs = 50;
constexpr int kPaintTicks = 6;
// A minute: a limit that only a broken run reaches, on a machine however busy.
constexpr int kGiveUpTicks = 1200;

// Where the layout given to the check keeps its key frame (half way) and its input movie.
constexpr int kKeyFrameMorph = 0;
constexpr int kKeyFrameLocation = 5000;
constexpr int kMovieMorph = 1;
constexpr int kMovieSide = 1;

void Later(std::function<void()> action) {
    QTimer::singleShot(0, qApp, std::move(action));
}

// One step: how it is opened (null when the previous step's action opens it), the dialog (by
// object name) that must then be the modal window, or null for the main window with no dialog,
// and what to do with it once it has painted.
struct Step {
    std::function<void()> open;
    const char* dialog;
    const char* screenshot;  // null: no picture
    std::function<void(QDialog*)> act;
};

void Cancel(QDialog* dialog) {
    dialog->reject();
}

// A save that failed for a name longer than the system takes, as the user is told of it: a
// folder with a wide name, and a file name of 300 bytes with no space in it.
QString LongNameFailure() {
    const QString name = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW/") +
                         QStringLiteral("a-morph-of-the-astronaut-into-the-cat-").repeated(7) +
                         QStringLiteral("final-version.tvl");
    return LookupText("ERR_FILE_WRITEFAIL") + QStringLiteral("\n\n") + QDir::tempPath() +
           QLatin1Char('/') + name + QStringLiteral("\n\n") +
           LookupText("ERR_PICTURE_LOADFAIL_REASON") +
           QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)) + QStringLiteral("\n\n") +
           LookupText("ERR_LAYOUT_NOTSAVED");
}

// Whether a box's text shows whole, every line within the box and the box on the screen.
void ReportFits(QDialog* box) {
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QRect screen = box->screen()->availableGeometry();
    const bool fits = label != nullptr && label->width() >= label->minimumSizeHint().width() &&
                      box->geometry().right() <= screen.right() &&
                      box->frameGeometry().left() >= screen.left();
    ReportCheckLine(QStringLiteral("message fits: %1")
                        .arg(fits ? QStringLiteral("yes") : QStringLiteral("no")));
}

class DialogCheck : public QObject {
public:
    DialogCheck(MainFrame* frame, const QString& folder)
        : QObject(frame), m_frame(frame), m_folder(folder) {
        m_steps = {
            {[this] { open(ID_MORPH_CUSTOMIZEDOTDEFAULT); }, "CCustomizeItemDlg",
             "customize_item_dialog.png", Cancel},
            {[this] { open(ID_SHARE_KEEPINFORMED); }, "CEmailSignupDlg", "email_signup_dialog.png",
             Cancel},
            {[this] { open(ID_MORPH_OPTIONS); }, "CMorphOptionsDlg", "morph_options_dialog.png",
             Cancel},
            {[this] { open(ID_PICTURE_LAYOUT); }, "CPictureLayoutDlg", "picture_layout_dialog.png",
             Cancel},
            {[this] { open(ID_MORPH_FADEGRAPH); }, "CFadeGraphDlg", "fade_graph_editor.png",
             Cancel},
            {[this] { open(ID_HELP_HELP); }, nullptr, "help_beside_layout.png",
             [this](QDialog*) { reportHelpPane(); }},
            {[this] { open(ID_TIMELINE_INSERTKEYFRAME); }, "CInsertKeyFrameDlg",
             "insert_key_frame_dialog.png", Cancel},
            {[this] { openInterpolate(); }, "CInterpolateDlg", "interpolate_dialog.png", Cancel},
            {[this] {
                 m_frame->showPictureFrame(kMovieMorph, kMovieSide, -1);
                 open(ID_PICTURE_INPUTMOVIEOPTIONS);
             },
             "CInputMovieOptionsDlg", "input_movie_options_dialog.png", Cancel},
            {[this] { open(ID_EDIT_PREFERENCES); }, "CPreferencesDlg", "preferences_dialog.png",
             Cancel},
            {[this] {
                 Later([this] { ShowMessage(m_frame, LongNameFailure(), MessageKind::Error); });
             },
             "MessageBox", "long_name_message.png",
             [](QDialog* d) {
                 ReportFits(d);
                 d->reject();
             }},
            {[this] { open(ID_TIMELINE_OPTIONS); }, "CTimelineOptionsDlg", nullptr,
             [](QDialog* d) {
                 auto* options = static_cast<TimelineOptionsDialog*>(d);
                 QComboBox* formats = options->formatList();
                 formats->setCurrentIndex(formats->findData(1));  // compressed AVI
                 emit formats->activated(formats->currentIndex());
                 options->codecButton()->click();
             }},
            {nullptr, "CCodecDlg", nullptr,
             [this](QDialog* d) {
                 auto* codec = static_cast<CodecDialog*>(d);
                 QListWidget* list = codec->list();
                 for (int row = 0; row < list->count(); ++row) {
                     if (list->item(row)->text().startsWith(QStringLiteral("DV"))) {
                         list->setCurrentRow(row);
                         break;
                     }
                 }
                 ReportCheckLine(QStringLiteral("dv configure: %1")
                                     .arg(codec->configureButton()->isEnabled()
                                              ? QStringLiteral("enabled")
                                              : QStringLiteral("disabled")));
                 if (codec->configureButton()->isEnabled())
                     codec->configureButton()->click();
                 else
                     finish(false);
             }},
            {nullptr, "CDVFormatDlg", "dv_format_dialog.png", Cancel},
            {nullptr, "CCodecDlg", nullptr, Cancel},
            {nullptr, "CTimelineOptionsDlg", nullptr, [this](QDialog* d) {
                 d->reject();
                 finish(true);
             }}};
        connect(&m_poll, &QTimer::timeout, this, &DialogCheck::poll);
        QTimer::singleShot(kSettleMs, this, [this] {
            openStep();
            m_poll.start(kPollMs);
        });
    }

private:
    // Brings the command's state up to date and reports it; false when it is disabled, which
    // ends the check (its dialog would never come).
    QAction* enabled(int id) {
        CommandBarHost& host = CommandBarHost::forFrame(*m_frame);
        host.router().update(id);
        QAction* action = host.registry().action(id);
        const bool enabled = action != nullptr && action->isEnabled();
        ReportCheckLine(QStringLiteral("command %1: %2")
                            .arg(id)
                            .arg(enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")));
        if (!enabled) finish(false);
        return enabled ? action : nullptr;
    }

    // Commands that open nothing modal run at once.
    bool run(int id) {
        QAction* action = enabled(id);
        if (action != nullptr) action->trigger();
        return action != nullptr;
    }

    // A command that opens a modal dialog runs from the event loop, so that the check keeps
    // polling while the dialog waits.
    void open(int id) {
        if (QAction* action = enabled(id)) Later([action] { action->trigger(); });
    }

    // Interpolating works on the selected dots of a key frame's picture.
    void openInterpolate() {
        m_frame->showPictureFrame(kKeyFrameMorph, -1, kKeyFrameLocation);
        if (run(ID_TOOLS_SELECTDOTS) && run(ID_EDIT_SELECTALL)) open(ID_EDIT_INTERPOLATE);
    }

    void reportHelpPane() {
        QString shown = QStringLiteral("none");
        for (HelpView* view : m_frame->findChildren<HelpView*>()) {
            if (!view->isVisible()) continue;
            const bool empty = view->browser()->document()->isEmpty();
            shown = empty ? QStringLiteral("empty") : view->browser()->source().fileName();
        }
        ReportCheckLine(QStringLiteral("help pane: %1").arg(shown));
    }

    void openStep() {
        if (m_step < m_steps.size() && m_steps[m_step].open) m_steps[m_step].open();
    }

    void poll() {
        if (m_step >= m_steps.size()) return;
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const Step& step = m_steps[m_step];
        const bool shown =
            step.dialog == nullptr
                ? QApplication::activeModalWidget() == nullptr
                : modal != nullptr && modal->objectName() == QLatin1String(step.dialog);
        if (!shown) {
            if (++m_waiting > kGiveUpTicks) {
                ReportCheckLine(QStringLiteral("dialog missing: %1")
                                    .arg(QLatin1String(step.dialog ? step.dialog : "main window")));
                finish(false);
            }
            return;
        }
        if (++m_ticks < kPaintTicks) return;
        m_ticks = 0;
        m_waiting = 0;
        QWidget* window = step.dialog != nullptr ? static_cast<QWidget*>(modal) : m_frame;
        if (step.dialog != nullptr)
            ReportCheckLine(QStringLiteral("dialog: %1").arg(QLatin1String(step.dialog)));
        if (step.screenshot != nullptr) {
            const QString path = QDir(m_folder).filePath(QString::fromLatin1(step.screenshot));
            ReportCheckLine(QStringLiteral("screenshot %1: %2")
                                .arg(QLatin1String(step.screenshot),
                                     window->grab().save(path, "PNG") ? QStringLiteral("saved")
                                                                      : QStringLiteral("failed")));
        }
        const size_t next = ++m_step;
        Later([act = step.act, modal, this, next] {
            act(modal);
            // An action that waits for a dialog of its own returns when later steps have run.
            if (!m_finished && m_step == next) openStep();
        });
    }

    void finish(bool ok) {
        if (m_finished) return;
        m_finished = true;
        m_poll.stop();
        m_step = m_steps.size();
        ReportCheckLine(QStringLiteral("dialog check: %1")
                            .arg(ok ? QStringLiteral("done") : QStringLiteral("failed")));
        Later([frame = m_frame] { frame->close(); });
    }

    MainFrame* m_frame;
    QString m_folder;
    QTimer m_poll;
    std::vector<Step> m_steps;
    size_t m_step = 0;
    int m_ticks = 0;
    int m_waiting = 0;
    bool m_finished = false;
};

}  // namespace

void ScheduleDialogCheck(MainFrame* frame, const QString& folder) {
    new DialogCheck(frame, folder);
}
