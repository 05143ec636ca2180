#pragma once

// What the undo manager and the layout document need of the timeline table. The defaults in
// timeline_hook.cpp stand in until the timeline table is built; it then defines these and
// that file goes.

// Rebuilds the timeline table from the open layout and notifies the timeline.
void RebuildTimelineTable();
// Whether the timeline shows transition frames or key frames (ShowMorphFrames or
// ShowKeyFrames set), so that the end of an edit must refresh it.
bool TimelineShowsFrames();
