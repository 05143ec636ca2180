#pragma once

#include <QString>
#include <vector>

#include "engine/editing/editing_state.h"

class QWidget;

// A picture window as the engine callbacks see it (the child frame with its picture view).
class PictureWindow {
public:
    virtual ~PictureWindow() = default;
    virtual PictureRef pictureRef() const = 0;
    virtual void setPictureRef(const PictureRef& ref) = 0;
    // The scroll size the engine gives for the view (zoomed picture plus twice its dot border).
    virtual void setScrollSize(int width, int height) = 0;
    // Paints at once (invalidate and update now).
    virtual void repaintNow() = 0;
    // A rectangle in the drawn picture's pixels; the view moves it by its picture origin.
    virtual void invalidatePictureRect(int x, int y, int width, int height) = 0;
    virtual void setCaption(const QString& caption) = 0;
    virtual void activate() = 0;
    virtual void fitToWindow() = 0;
    // Removes the window from every lookup at once and deletes it later.
    virtual void destroyWindow() = 0;
};

// What the engine callbacks need of the main frame. MainFrame implements it; tests give their
// own.
class BridgeHost {
public:
    virtual ~BridgeHost() = default;
    virtual std::vector<PictureWindow*> pictureWindows() = 0;
    // Opens a new picture window for the picture (with linked mapping); null on failure.
    virtual PictureWindow* openPictureFrame(int morph, int side, int location) = 0;
    // Lays the timeline's buttons out again and repaints it; nothing when it is not shown.
    virtual void refreshTimeline() = 0;
    // Flags the preview for recomputing its scroll sizes at its next idle update.
    virtual void markPreviewChanged() = 0;
    // The command id of the picture windows' current editing tool (1134 pan .. 1142 draw lines).
    virtual int currentToolCommand() = 0;
    // Asks for another file for the picture and loads it.
    virtual void browsePicture(int morph, int side) = 0;
    virtual void refreshWindowTabs() = 0;
    // Switches repainting of the frame off (false) and back on with a full repaint (true).
    virtual void setFrameUpdatesEnabled(bool enabled) = 0;
    // The parent for message boxes.
    virtual QWidget* dialogParent() = 0;
};
