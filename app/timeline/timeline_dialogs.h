#pragma once

#include <functional>

class QWidget;

// The option dialogs the timeline commands open. Each is a hook that the dialogs' module sets
// when it is linked in; without one the command does nothing.
struct TimelineDialogs {
    // The insert-key-frame dialog for `morph`: true on OK, with the morph and the position
    // (percent of the morph's timeline) chosen.
    std::function<bool(QWidget* parent, int* morph, float* percent)> insertKeyFrame;
    // The picture layout dialog for a picture of a morph.
    std::function<void(QWidget* parent, int morph, int picture)> pictureLayout;
};
TimelineDialogs& TheTimelineDialogs();
