#pragma once

#include <QLabel>
#include <functional>

#include "app/panes/preview_viewer.h"

class QWidget;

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
