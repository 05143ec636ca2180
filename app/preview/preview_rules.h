#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include "ui/commands/command_target.h"

// The preview's settings. They belong to the program, not to one preview window, so they
// survive closing and reopening it; they are not stored between runs.
struct PreviewSettings {
    int proof = 0;       // 1 proof (the layout's own render options), 0 draft
    int draftSpeed = 1;  // 1..5
    int stretch = 1;     // draft only: the frame fits the window
    int dots = 0;        // draft overlays
    int lines = 0;
    int triangles = 0;
};

// The one settings record of the running program.
PreviewSettings& ThePreviewSettings();

// What the update rules read of the playback: whether the timer runs and its state
// (1 forward, -1 backward, 2 / -2 turning, 3 / -3 restarting).
struct PreviewPlayback {
    bool running = false;
    int state = 0;
};

// Enabled and checked state of a preview command; false for a command that is not the
// preview's. The slider and the time label are done by PreviewSliderPass and PreviewTimeLabel.
bool PreviewCommandState(CommandUpdate& update, const PreviewSettings& settings,
                         PreviewPlayback playback, int frameCount);

// Applies a settings command (proof, draft, speeds, stretch, overlays); the answer says what
// the view must do: 0 not a settings command, 1 repaint, 2 recompute the scroll sizes and
// repaint.
int ApplyPreviewSetting(int id, PreviewSettings& settings);

// One update pass of the frame track bar. `sliderMaximum` is the bar's maximum now; `frame`
// the viewer's current frame, moved inside the timeline when it lies past its end.
struct SliderPass {
    SliderState state;
    bool enabled = false;
    bool rangeChanged = false;
    bool frameChanged = false;  // the viewer must repaint
};
SliderPass PreviewSliderPass(int sliderMaximum, int frameCount, int* frame);

// "Frame: 16/30 Time: 0:01.00 (0:02.00)" with the language's words; seconds of the frame and
// of the whole layout.
QString PreviewTimeLabel(int frame, int frameCount, double frameSeconds, double totalSeconds);

// Scroll ranges of the viewer: the layout's size with pages of a tenth and lines of a
// hundredth, kept inside the client; nothing to scroll for a stretched draft.
struct ScrollSizes {
    bool scrolls = false;
    QSize total;
    QSize page;
    QSize line;
};
ScrollSizes PreviewScrollSizes(bool proof, bool stretch, QSize layout, QSize client);

// Where the frame is drawn. `area` is the client grown to at least the frame (proof, or draft
// without stretch) or the client itself (stretched draft), `request` the frame size asked of
// the renderer, `clip` the dirty part moved into frame coordinates (the frame is centred in
// the area).
struct FrameRequest {
    QSize area;
    QSize request;
    QRect clip;
};
FrameRequest PreviewFrameRequest(bool fitToWindow, QSize layout, QSize client, QRect dirty);
// The top-left of a frame of `frame` size centred in `area` (at the edge when it does not fit).
QPoint CentredFrameOrigin(QSize area, QSize frame);
