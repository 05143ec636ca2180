#pragma once

#include <QLabel>
#include <QSize>
#include <functional>

class QWidget;

// What the main frame's playback and frame stepping need of the preview: the preview pane
// (PreviewPane) implements it, and the placeholder while the preview module is not there.
class PreviewViewer {
public:
    virtual ~PreviewViewer() = default;
    virtual int currentFrame() const = 0;
    virtual void setCurrentFrame(int frame) = 0;
    // The frame changed: draw it at the next repaint.
    virtual void markForRedraw() = 0;
    // The layout changed (size, frames): recompute the scroll sizes, then draw.
    virtual void markLayoutChanged() { markForRedraw(); }
};

// A pane's window that is of no use well before it reaches its least size (a timeline whose
// thumbnails shrink to nothing): a pane is not given back a stored size below this one.
class PaneUsableSize {
public:
    virtual ~PaneUsableSize() = default;
    virtual QSize usableSize() const = 0;
};

// Makes the window a docking pane holds (131 timeline, 132 preview, 133..135 help pages); the
// windows' own modules register theirs. Without one a placeholder stands in.
using PaneContentFactory = std::function<QWidget*(int paneId, QWidget* parent)>;
void SetPaneContentFactory(int paneId, PaneContentFactory factory);
QWidget* MakePaneContent(int paneId, QWidget* parent);

// The stand-in of a pane or window whose module is not there: it names what will be shown,
// and for the preview keeps the frame the playback steps through.
class PanePlaceholder : public QLabel, public PreviewViewer {
    Q_OBJECT

public:
    PanePlaceholder(int paneId, QWidget* parent);
    int currentFrame() const override { return m_frame; }
    void setCurrentFrame(int frame) override;
    void markForRedraw() override;

private:
    int m_paneId;
    int m_frame = 0;
};
