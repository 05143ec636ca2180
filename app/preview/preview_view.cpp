/*
 * Widgets of the preview. PreviewView renders the current frame on each paint and keeps its scroll
 * bars in step with the settings. PreviewPane wraps the view in a main window with its own toolbar
 * copies and a status-bar row for the time label. Commands reach the pane, which hands them to the
 * view: the view handles playback and frame stepping itself and passes every other id to
 * ApplyPreviewSetting, whose answer chooses between a repaint and a scroll-size recompute. Frame
 * changes go through setChangeFlag, which keeps the largest pending flag, serves it once from a
 * zero-delay timer and then refreshes the slider and the time label.
 */
#include "app/preview/preview_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "app/frame/main_frame.h"
#include "app/panes/pane_content.h"
#include "app/panes/pane_toolbars.h"
#include "app/workspace/window_rules.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_label_action.h"
#include "ui/widgets/theme_colors.h"

namespace {

// Without a running main frame the playback reads as stopped at state 0, which leaves both play
// commands enabled and Stop disabled.
PreviewPlayback CurrentPlayback() {
    PreviewPlayback playback;
    if (MainFrame* frame = RunningMainFrame()) {
        playback.running = frame->isPlaying();
        playback.state = frame->playback().state();
    }
    return playback;
}

}  // namespace

PreviewView::PreviewView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("PreviewViewer"));
    setFrameShape(QFrame::NoFrame);
    // Every pixel is painted by the view itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::ArrowCursor);
    setMinimumSize(80, 60);
    // Sets the bars from the current settings before the first paint.
    updateScrollSizes();
}

int PreviewView::frameCount() const {
    // Read from the engine on every call, so a count that shrinks under the current frame is seen
    // on the next update pass.
    return TheEngine().GetTotalFrameCount();
}

void PreviewView::setChangeFlag(int flag) {
    // Keeps the strongest request: a 1 followed by a 2 serves as 2, and a later 1 cannot lower it.
    // m_servePosted allows only one queued timer however many marks arrive.
    m_change = std::max(m_change, flag);
    if (m_servePosted) return;
    m_servePosted = true;
    // Because this is the timer's context object, Qt drops the call if the view is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        m_servePosted = false;
        serveChange();
    });
}

void PreviewView::serveChange() {
    // Nothing pending means no repaint, so a direct call after the timer has served is harmless.
    if (m_change == 0) return;
    if (m_change == 2) updateScrollSizes();
    m_change = 0;
    viewport()->update();
    updateFrameControls();
}

void PreviewView::updateFrameControls() {
    UpdateCommandsNow({ID_PREVIEW_SLIDER, ID_PREVIEW_TIMELABEL});
}

void PreviewView::updateScrollSizes() {
    const PreviewSettings& s = ThePreviewSettings();
    int width = 0;
    int height = 0;
    // A failed size query is treated as an empty 0 x 0 layout, which leaves nothing to scroll.
    if (TheEngine().GetLayoutSize(&width, &height) != 0) width = height = 0;
    const QSize client = viewport()->size();
    const ScrollSizes sizes =
        PreviewScrollSizes(s.proof != 0, s.stretch != 0, QSize(width, height), client);
    // Applied twice: the bars that appear or go change the client, and with it the ranges.
    for (int pass = 0; pass < 2; ++pass) {
        const QSize now = viewport()->size();
        // A stretched draft turns both bars off and zeroes their ranges, so their values, and the
        // scroll offset used in paintEvent, return to 0.
        if (!sizes.scrolls) {
            setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            horizontalScrollBar()->setRange(0, 0);
            verticalScrollBar()->setRange(0, 0);
            continue;
        }
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The range is the part of the layout that does not fit: 640 wide in a 300-wide client
        // scrolls from 0 to 340.
        horizontalScrollBar()->setRange(0, std::max(0, sizes.total.width() - now.width()));
        verticalScrollBar()->setRange(0, std::max(0, sizes.total.height() - now.height()));
        horizontalScrollBar()->setPageStep(sizes.page.width());
        verticalScrollBar()->setPageStep(sizes.page.height());
        horizontalScrollBar()->setSingleStep(sizes.line.width());
        verticalScrollBar()->setSingleStep(sizes.line.height());
    }
    viewport()->update();
}

void PreviewView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollSizes();
}

void PreviewView::scrollContentsBy(int, int) {
    // Nothing is shifted on screen: the next paint renders the frame again for the new scroll
    // position.
    viewport()->update();
}

void PreviewView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The event rect is in viewport coordinates; adding the scroll moves it into drawing-area
    // coordinates, as RenderPreviewFrame and PaintPreviewFrame expect.
    const QRect dirty = event->rect().translated(scroll);
    const QColor background = PreviewBackground(CurrentVisualStyle());
    // Hands the previous image to the renderer as reuse before m_last is replaced.
    QImage reuse = std::move(m_last.image);
    m_last = RenderPreviewFrame(TheEngine(), m_frame, ThePreviewSettings(), viewport()->size(),
                                dirty, &reuse);
    PaintPreviewFrame(painter, m_last, dirty, scroll, background);
    // Counts only successful paints of a frame other than the last one drawn, so repaints of the
    // same frame or failed renders leave framesDrawn unchanged.
    if (!m_last.image.isNull() && m_frame != m_lastDrawn) {
        m_lastDrawn = m_frame;
        ++m_framesDrawn;
    }
}

bool PreviewView::handleCommand(int id, const CommandArgs& args) {
    const int count = frameCount();
    switch (id) {
        case ID_PREVIEW_PLAY:
        case ID_PREVIEW_PLAYREV:
            if (MainFrame* frame = RunningMainFrame())
                frame->startPlayback(id == ID_PREVIEW_PLAY ? 1 : -1);
            return true;
        case ID_PREVIEW_STOP:
            if (MainFrame* frame = RunningMainFrame()) frame->stopPlayback();
            return true;
        case ID_PREVIEW_PREVFRAME:
            // Stepping stops at the ends: back at 0 and forward at count - 1. With no frames,
            // forward does nothing.
            if (m_frame > 0) {
                --m_frame;
                setChangeFlag(1);
            }
            return true;
        case ID_PREVIEW_NEXTFRAME:
            if (m_frame < count - 1) {
                ++m_frame;
                setChangeFlag(1);
            }
            return true;
        case ID_PREVIEW_SLIDER:
            // The track bar's position is taken as it comes; the update pass clamps it into range
            // later.
            if (args.position != m_frame) {
                m_frame = args.position;
                setChangeFlag(1);
            }
            return true;
        case ID_PREVIEW_TIMELABEL:
            // Claimed so that the label's command counts as handled even though it does nothing.
            return true;
        default:
            break;
    }
    const int change = ApplyPreviewSetting(id, ThePreviewSettings());
    if (change == 0) return false;
    // Settings apply at once here instead of through the change flag, so the repaint does not wait
    // for the event queue.
    if (change == 2) updateScrollSizes();
    viewport()->update();
    return true;
}

bool PreviewView::updateCommand(CommandUpdate& u) {
    const int count = frameCount();
    if (!PreviewCommandState(u, ThePreviewSettings(), CurrentPlayback(), count)) return false;
    if (u.id == ID_PREVIEW_SLIDER) {
        // Passes m_frame by pointer, so a frame past the end is moved to the last frame here, and
        // the moved frame is flagged for a repaint.
        const SliderPass pass = PreviewSliderPass(count - 1, count, &m_frame);
        if (pass.frameChanged) setChangeFlag(1);
        u.slider = pass.state;
    } else if (u.id == ID_PREVIEW_TIMELABEL) {
        EngineApi& engine = TheEngine();
        // With no frames the label is empty rather than showing frame 1 of 0.
        u.text = count > 0 ? PreviewTimeLabel(m_frame, count, engine.FrameToSeconds(m_frame),
                                              engine.GetTotalDuration())
                           : QString();
    }
    return true;
}

PreviewPane::PreviewPane(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("PreviewPaneWindow"));
    // Qt::Widget makes this main window a child widget inside the pane instead of a top-level
    // window.
    setWindowFlags(Qt::Widget);
    m_viewer = new PreviewView(this);
    setCentralWidget(m_viewer);
    // The viewer exists before the bars are built, since commands and updates from the bars go to
    // it.
    rebuildToolBars();
}

PreviewPane::~PreviewPane() = default;

QSize PreviewPane::usableSize() const {
    // A frame one can still make out: the 160 x 120 of the timeline's output sizes.
    constexpr QSize UsablePicture(160, 120);
    // The pane's minimum with the viewer's own minimum swapped for the picture: a 300 x 200 hint
    // with the 80 x 60 viewer gives 380 x 260.
    return minimumSizeHint() - m_viewer->minimumSize() + UsablePicture;
}

void PreviewPane::takeTimeLabel(QToolBar* bar) {
    // Beside the buttons a pane of the usual width cuts the frame and time text or moves it into
    // the bar's overflow menu; in a row of its own under the picture it shows whole.
    for (QAction* action : bar->actions()) {
        // Only label actions are moved; buttons and other items stay on the bar.
        auto* label = qobject_cast<CommandLabelAction*>(action);
        if (label == nullptr) continue;
        bar->removeAction(label);
        // On a rebuild the old label widget goes back to its action before the new one is taken.
        if (m_timeAction && m_timeLabel) m_timeAction->releaseWidget(m_timeLabel);
        m_timeAction = label;
        m_timeLabel = label->requestWidget(statusBar());
        statusBar()->setSizeGripEnabled(false);
        statusBar()->addWidget(m_timeLabel, 1);
        m_timeLabel->show();
    }
}

void PreviewPane::rebuildToolBars() {
    if (!m_bars) {
        // The first call creates the two bar copies with takeTimeLabel as their callback; later
        // calls rebuild the existing bars.
        m_bars = std::make_unique<PaneToolBars>(
            this, QStringList{QStringLiteral("TB_PREVIEWSLIDER"), QStringLiteral("TB_PREVIEW")},
            [this](QToolBar* bar) { takeTimeLabel(bar); });
    } else {
        m_bars->rebuild();
    }
}

bool PreviewPane::onCommand(int id, const CommandArgs& args) {
    return m_viewer->handleCommand(id, args);
}

bool PreviewPane::onUpdateCommand(CommandUpdate& update) {
    return m_viewer->updateCommand(update);
}

void PreviewPane::registerFactory() {
    // The factory ignores its int argument and makes a fresh pane for each request.
    SetPaneContentFactory(PreviewPaneId,
                          [](int, QWidget* parent) -> QWidget* { return new PreviewPane(parent); });
}
