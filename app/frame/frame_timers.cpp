// The main frame's timers: the one-shot start-up action, the highlight ticks while a layout is
// open, the preview playback, and the Alt+arrow stepping of the preview.
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "app/core/highlight_ticker.h"
#include "app/frame/main_frame.h"
#include "app/panes/pane_content.h"
#include "app/workspace/child_frame.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"

namespace {

// Adapts the engine's frame queries to the FrameArithmetic interface that SteppedPreviewFrame
// steps with. It holds no state and asks the engine afresh on each call, so one is made on the
// stack for each key press.
class EngineFrames : public FrameArithmetic {
public:
    int totalFrames() override { return TheEngine().GetTotalFrameCount(); }
    int morphCount() override { return TheEngine().GetMorphCount(); }
    int morphSpan(int morph) override { return TheEngine().GetMorphFrameCount(morph); }
    void split(int global, int* morph, int* frame) override {
        *morph = 0;
        *frame = 0;
        // morph and frame were zeroed first, so the caller gets defined values whatever the engine
        // call returns.
        TheEngine().GlobalFrameToMorphFrame(global, morph, frame);
    }
    int join(int morph, int frame) override {
        return TheEngine().MorphFrameToGlobalFrame(morph, frame, 0);
    }
};

}  // namespace

void MainFrame::startHighlight() {
    // Both highlight calls do nothing while no ticker exists.
    if (m_highlight != nullptr) m_highlight->start();
}

void MainFrame::stopHighlight() {
    if (m_highlight != nullptr) m_highlight->stop();
}

void MainFrame::startStartupTimer() {
    // A zero delay posts the action to the event loop, so it runs only after the calling code has
    // returned.
    QTimer::singleShot(0, this, &MainFrame::runStartupAction);
}

void MainFrame::runStartupAction() {
    if (!m_settings.emailSent && !m_settings.dontAskForEmail && m_startupHooks.emailSignup)
        m_startupHooks.emailSignup();
    // Only when neither the command line nor a later start opened a layout, nor one waits to.
    if (!TheEngine().IsLayoutOpen() && !hasWaitingHandOvers()) {
        if (m_settings.onStartup == StartupNewLayout) {
            // If the command route does not take the new-layout command, onFileNew is called
            // directly.
            if (!sendCommand(ID_FILE_NEWLAYOUT)) onFileNew();
        } else if (m_settings.onStartup == StartupLayoutWizard) {
            sendCommand(ID_FILE_LAYOUTWIZARD);
        }
    }
    // The tutorial pane is shown whether or not a layout was opened above.
    if (m_settings.showTutorial) showHelpPane(ID_HELP_TUTORIAL);
}

void MainFrame::startPlayback(int state) {
    // Any running timer is stopped first, so two starts never stack.
    stopPlayback();
    PreviewViewer* viewer = previewViewer(false);
    if (viewer == nullptr) return;
    const int count = TheEngine().GetTotalFrameCount();
    // Without a preview or without frames, playback is not started and the timer stays stopped.
    if (count <= 0) return;
    m_playback.start(state);
    const int start = PlaybackStartFrame(m_playback.state(), viewer->currentFrame(), count);
    // PlaybackStartFrame may move the viewer off its current frame, and a redraw is asked for only
    // when it does.
    if (start != viewer->currentFrame()) {
        viewer->setCurrentFrame(start);
        viewer->markForRedraw();
    }
    float fps = 0.0f;
    // A failed rate query counts as 0 fps.
    if (TheEngine().GetFrameRate(&fps) != 0) fps = 0.0f;
    // A rate that gives no period never starts the timer.
    const int interval = PlaybackIntervalMs(fps);
    if (interval <= 0) return;
    // The timer is made once, owned by the frame, and reused by every later start.
    if (m_playTimer == nullptr) {
        m_playTimer = new QTimer(this);
        m_playTimer->setObjectName(QStringLiteral("PreviewPlayTimer"));
        m_playTimer->setTimerType(Qt::PreciseTimer);
        connect(m_playTimer, &QTimer::timeout, this, &MainFrame::onPlayTimer);
    }
    // The step clock and the elapsed timer are reset together, so the steps due are counted from
    // this start. The QTimer only wakes the frame; the elapsed time decides how far playback
    // moves.
    m_playClock.start(interval);
    m_playStarted.start();
    m_playTimer->start(interval);
}

void MainFrame::stopPlayback() {
    if (m_playTimer != nullptr) m_playTimer->stop();
}

bool MainFrame::isPlaying() const {
    return m_playTimer != nullptr && m_playTimer->isActive();
}

void MainFrame::onPlayTimer() {
    PreviewViewer* viewer = previewViewer(false);
    if (viewer == nullptr) {
        stopPlayback();
        return;
    }
    EngineApi& engine = TheEngine();
    int direction = 0;
    if (engine.GetPlayDirection(&direction) != 0) direction = 0;
    int loops = 0;
    if (engine.GetLoopCount(&loops) != 0) loops = 0;
    const int count = engine.GetTotalFrameCount();
    // Every period that has passed is stepped, and only the frame reached is drawn.
    const int steps = m_playClock.stepsDue(m_playStarted.elapsed(), std::max(1, count) * 2 + 4);
    int frame = viewer->currentFrame();
    bool redraw = false;
    bool stop = false;
    // Stepping ends at the first step that asks to stop, and that step's frame is kept.
    for (int i = 0; i < steps && !stop; ++i) {
        const PlaybackStateMachine::Step step = m_playback.advance(frame, count, direction, loops);
        frame = step.frame;
        redraw = redraw || step.redraw;
        stop = step.stop;
    }
    if (redraw) {
        viewer->setCurrentFrame(frame);
        viewer->markForRedraw();
    }
    if (stop) stopPlayback();
}

bool MainFrame::handlePreviewKey(int key, Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::AltModifier)) return false;
    // Alt+Up and Alt+Down are consumed without effect; only Alt+Left and Alt+Right step the
    // preview.
    if (key == Qt::Key_Up || key == Qt::Key_Down) return true;
    if (key != Qt::Key_Left && key != Qt::Key_Right) return false;
    // Passing true shows the preview if it is hidden.
    PreviewViewer* viewer = previewViewer(true);
    // The key still counts as handled when no viewer could be had.
    if (viewer == nullptr) return true;
    EngineFrames frames;
    // Right steps forward. Ctrl and Shift are passed on as flags, and a negative target means the
    // frame stays where it is.
    const int target = SteppedPreviewFrame(viewer->currentFrame(), key == Qt::Key_Right,
                                           (modifiers & Qt::ControlModifier) != 0,
                                           (modifiers & Qt::ShiftModifier) != 0, frames);
    if (target >= 0) {
        viewer->setCurrentFrame(target);
        viewer->markForRedraw();
    }
    return true;
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
    // The frame filters events for the whole application, so each of these observers sees every
    // event. None of them consumes the event, and each returns at once for event types it ignores.
    takePendingSplit(watched, event);
    notePaneClosed(watched, event);
    floatWaitingPanes(watched, event);
    noteArrangementChanged(watched, event);
    // Keys are taken only while this frame is the active window and no modal dialog is open, so
    // dialogs keep their own Alt+arrow handling.
    if (event->type() == QEvent::KeyPress && QApplication::activeWindow() == this &&
        QApplication::activeModalWidget() == nullptr) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (handlePreviewKey(key->key(), key->modifiers())) return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
