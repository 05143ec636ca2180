/*
 * Drives a fixed chain of dialogs for the CI check through a QObject owned by the frame. After a
 * settle delay it triggers the first command, then a poll timer watches the active modal window;
 * each Step names the dialog expected next, an optional picture file and what to do with it. A
 * step counts only once its dialog has stayed modal for several polls; the dialog is then grabbed
 * and acted on from a deferred call, which may open the next dialog nested inside the current one,
 * as the codec and DV format dialogs are. A disabled command or a missing dialog ends the chain as
 * failed, and either outcome closes the frame.
 */
#include "app/core/dialog_check.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/commands/command_ids.h"
#include "app/commands/command_registry.h"
#include "app/core/start_check.h"
#include "app/frame/command_bar_host.h"
#include "app/frame/main_frame.h"
#include "dialogs/codec/codec_dlg.h"
#include "dialogs/timeline_options/timeline_options_dlg.h"

namespace {

// The layout settles for 1500 ms before the first command; with 50 ms polls a dialog gets six
// matching polls, about 300 ms, to paint, and the chain gives up after more than 200 polls without
// the expected dialog, about 10 s.
constexpr int kSettleMs = 1500;
constexpr int kPollMs = 50;
constexpr int kPaintTicks = 6;
constexpr int kGiveUpTicks = 200;

// Runs the action from the event loop once the current slot has returned, so that a triggered
// command or a dialog's own modal loop does not start inside Poll or Send.
void Later(std::function<void()> action) {
    QTimer::singleShot(0, qApp, std::move(action));
}

// One step: the dialog (by object name) that must be the modal window, and what to do with it
// once it has painted.
struct Step {
    const char* dialog;
    const char* screenshot;  // null: no picture
    std::function<void(QDialog*)> act;
};

class DialogCheck : public QObject {
public:
    DialogCheck(CMainFrame* frame, const QString& folder)
        : QObject(frame), m_frame(frame), m_folder(folder) {
        // Order matters: the codec dialog opens from inside the timeline options and the DV format
        // dialog from inside the codec dialog, so they close innermost first, which is why
        // CCodecDlg and CTimelineOptionsDlg each appear twice.
        m_steps = {
            {"CCustomizeItemDlg", "customize_item_dialog.png", [](QDialog* d) { d->reject(); }},
            {"CEmailSignupDlg", "email_signup_dialog.png", [](QDialog* d) { d->reject(); }},
            {"CTimelineOptionsDlg", nullptr,
             [](QDialog* d) {
                 auto* options = static_cast<CTimelineOptionsDlg*>(d);
                 QComboBox* formats = options->formatList();
                 formats->setCurrentIndex(formats->findData(1));  // compressed AVI
                 // setCurrentIndex does not emit activated, so the signal is emitted by hand and
                 // whatever listens for a user's choice hears this one too.
                 emit formats->activated(formats->currentIndex());
                 options->codecButton()->click();
             }},
            {"CCodecDlg", nullptr,
             [this](QDialog* d) {
                 auto* codec = static_cast<CCodecDlg*>(d);
                 QListWidget* list = codec->list();
                 // Picks the first row whose text starts with DV; with none, the current row stays
                 // as it was.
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
                 // With the configure button disabled nothing would open the DV format dialog, so
                 // the chain fails here instead of waiting out the give-up count.
                 if (codec->configureButton()->isEnabled())
                     codec->configureButton()->click();
                 else
                     Finish(false);
             }},
            {"CDVFormatDlg", "dv_format_dialog.png", [](QDialog* d) { d->reject(); }},
            {"CCodecDlg", nullptr, [](QDialog* d) { d->reject(); }},
            {"CTimelineOptionsDlg", nullptr, [this](QDialog* d) {
                 d->reject();
                 Finish(true);
             }}};
        connect(&m_poll, &QTimer::timeout, this, &DialogCheck::Poll);
        // Polling starts only after the first command is sent, so the give-up count runs from
        // there.
        QTimer::singleShot(kSettleMs, this, [this] {
            Send(ID_MORPH_CUSTOMIZEDOTDEFAULT);
            m_poll.start(kPollMs);
        });
    }

private:
    void Send(int id) {
        // A missing action counts as disabled; a disabled command is only reported, and the chain
        // then ends through Poll's give-up when its dialog never appears.
        QAction* action = CommandBarHost::For(*m_frame).registry().action(id);
        const bool enabled = action != nullptr && action->isEnabled();
        ReportCheckLine(QStringLiteral("command %1: %2")
                            .arg(id)
                            .arg(enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")));
        if (enabled) Later([action] { action->trigger(); });
    }

    void Poll() {
        // Past the last step, or after Finish, a queued poll does nothing.
        if (m_step >= m_steps.size()) return;
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const Step& step = m_steps[m_step];
        // No modal window, or a different one, counts as still waiting; m_waiting is reset only
        // when a step completes.
        if (modal == nullptr || modal->objectName() != QLatin1String(step.dialog)) {
            if (++m_waiting > kGiveUpTicks) {
                ReportCheckLine(
                    QStringLiteral("dialog missing: %1").arg(QLatin1String(step.dialog)));
                Finish(false);
            }
            return;
        }
        // m_ticks counts only polls that find the expected dialog, so the grab comes on the sixth
        // such poll.
        if (++m_ticks < kPaintTicks) return;
        m_ticks = 0;
        m_waiting = 0;
        ReportCheckLine(QStringLiteral("dialog: %1").arg(QLatin1String(step.dialog)));
        if (step.screenshot != nullptr) {
            const QString path = QDir(m_folder).filePath(QString::fromLatin1(step.screenshot));
            ReportCheckLine(QStringLiteral("screenshot %1: %2")
                                .arg(QLatin1String(step.screenshot),
                                     modal->grab().save(path, "PNG") ? QStringLiteral("saved")
                                                                     : QStringLiteral("failed")));
        }
        ++m_step;
        // done is the number of steps taken: 1 after the customise dialog, 2 after the sign-up
        // dialog.
        const size_t done = m_step;
        // act is copied because step refers into m_steps and this call runs later.
        Later([act = step.act, modal, this, done] {
            act(modal);
            // After the first two dialogs the next one is opened by a command of its own.
            if (done == 1) Send(ID_SHARE_KEEPINFORMED);
            if (done == 2) Send(ID_TIMELINE_OPTIONS);
        });
    }

    void Finish(bool ok) {
        // Finish can be reached from a step's action and from the give-up path; only the first
        // call reports and closes the frame.
        if (m_finished) return;
        m_finished = true;
        m_poll.stop();
        // Moving m_step past the end makes any poll still queued return at once.
        m_step = m_steps.size();
        ReportCheckLine(QStringLiteral("dialog check: %1")
                            .arg(ok ? QStringLiteral("done") : QStringLiteral("failed")));
        // Closing is deferred so the dialog action that called Finish returns first.
        Later([frame = m_frame] { frame->close(); });
    }

    CMainFrame* m_frame;
    QString m_folder;
    QTimer m_poll;
    std::vector<Step> m_steps;
    size_t m_step = 0;
    int m_ticks = 0;
    int m_waiting = 0;
    bool m_finished = false;
};

}  // namespace

// The pointer is not kept: the frame, as parent, owns the check and deletes it with itself.
void ScheduleDialogCheck(CMainFrame* frame, const QString& folder) {
    new DialogCheck(frame, folder);
}
