#pragma once

// What the main frame needs of the timeline window; TimelinePane implements it.
class TimelineWindow {
public:
    virtual ~TimelineWindow() = default;
    // The engine rebuilt its timeline table: lay the strip out again with its scroll range and
    // repaint it.
    virtual void refreshTimeline() = 0;
    // The timeline is shown anew: no selection, laid out with its scroll range.
    virtual void resetTimeline() = 0;
};
