#pragma once

// What the main frame's playback and frame stepping need of the preview viewer; PreviewView
// implements it.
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
