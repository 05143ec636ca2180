// What the view drawing reads of the engine's editing state and timeline table. These stand
// in with an empty editing state and an empty timeline until those are part of the engine.
#include "render/picture_view.h"
#include "render/timeline_thumbnail.h"

PictureViewHighlights CurrentPictureViewHighlights() {
    return {};
}

ThumbnailColumn LookUpTimelineColumn(int) {
    return {};
}

int CurrentTimelineThumbnailSize() {
    return 0;
}
