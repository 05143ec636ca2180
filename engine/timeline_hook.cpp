#include "engine/timeline_hook.h"

void RebuildTimelineTable() {}

// ShowKeyFrames is on from start-up.
bool TimelineShowsFrames() {
    return true;
}
