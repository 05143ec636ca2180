#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "app/panes/pane_content.h"
#include "app/preview/preview_frame.h"
#include "app/util/window_helpers.h"
#include "ui/commands/command_target.h"

class PaneToolBars;
class QToolBar;
class QWidgetAction;

// The preview's view: one frame of the whole layout, drawn by the renderer on every paint,
// centred in the window, scrollable when it is larger (proof, or draft without stretch).
class PreviewView : public QAbstractScrollArea, public ViewWindow {
    Q_OBJECT

public:
    explicit PreviewView(QWidget* parent = nullptr);

    int currentFrame() const { return m_frame; }
    void setCurrentFrame(int frame) { m_frame = frame; }
    // 1 repaint, 2 recompute the scroll sizes and repaint; served once the event queue is
    // empty, so many changes give one paint.
    void setChangeFlag(int flag);
    int changeFlag() const { return m_change; }
    // What a pending change flag asks, at once.
    void serveChange();
    void updateScrollSizes();

    // The preview's commands and their update rules.
    bool handleCommand(int id, const CommandArgs& args);
    bool updateCommand(CommandUpdate& update);

    // The last frame image drawn (tests and the screenshot check).
    const PreviewFrameImage& lastFrame() const { return m_last; }
    // Paints that showed another frame than the paint before.
    int framesDrawn() const { return m_framesDrawn; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int frameCount() const;
    void updateFrameControls();

    int m_frame = 0;
    int m_change = 0;
    bool m_servePosted = false;
    PreviewFrameImage m_last;
    int m_lastDrawn = -1;
    int m_framesDrawn = 0;
};

// The window that hosts the viewer in the preview pane or the undocked preview window: its own
// copies of the two preview toolbars above the viewer and the time label in a row below it. The
// main frame reaches the viewer and routes commands through it.
class PreviewPane : public QMainWindow,
                    public PreviewViewer,
                    public PaneUsableSize,
                    public CommandTarget,
                    public ViewWindow {
    Q_OBJECT

public:
    explicit PreviewPane(QWidget* parent = nullptr);
    ~PreviewPane() override;

    PreviewView* viewer() const { return m_viewer; }
    // The frame and time text under the picture (null until the command bars exist).
    QWidget* timeLabel() const { return m_timeLabel; }
    // Makes the toolbar copies anew from the main frame's command bars.
    void rebuildToolBars();

    // PreviewViewer.
    int currentFrame() const override { return m_viewer->currentFrame(); }
    void setCurrentFrame(int frame) override { m_viewer->setCurrentFrame(frame); }
    void markForRedraw() override { m_viewer->setChangeFlag(1); }
    void markLayoutChanged() override { m_viewer->setChangeFlag(2); }

    // PaneUsableSize: room for the toolbars, the time row and a picture one can make out.
    QSize usableSize() const override;

    // CommandTarget.
    bool onCommand(int id, const CommandArgs& args) override;
    bool onUpdateCommand(CommandUpdate& update) override;

    // Makes the main frame's preview pane and window hold this.
    static void registerFactory();

private:
    void takeTimeLabel(QToolBar* bar);

    PreviewView* m_viewer = nullptr;
    std::unique_ptr<PaneToolBars> m_bars;
    QPointer<QWidgetAction> m_timeAction;
    QPointer<QWidget> m_timeLabel;
};
