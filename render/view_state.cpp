// What the thumbnail drawing reads of the engine's timeline table. These stand in with an
// empty timeline until the table is part of the engine.
#include "render/timeline_thumbnail.h"

ThumbnailColumn LookUpTimelineColumn(int) {
    return {};
}

int CurrentTimelineThumbnailSize() {
    return 0;
}
