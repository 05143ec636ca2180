#pragma once

#include <map>
#include <utility>
#include <vector>

// What one timeline column shows: a picture of the morph, a key frame of its own timeline
// and/or one transition frame; -1 where it shows none.
struct TimelineColumn {
    int picture = -1;   // 0 start picture, 1 end picture
    int location = -1;  // key-frame location, hundredths of a percent
    int frame = -1;     // transition frame index

    bool operator==(const TimelineColumn&) const = default;
};

// The columns of the timeline strip: per morph, its columns by position on the morph's
// timeline (0..10000). Always rebuilt as a whole from the current layout.
class TimelineTable {
public:
    // Rebuilds from the current layout and asks the host to redraw the timeline.
    void Rebuild();
    int GetColumnCount() const;
    // The column at a layout-wide index and its morph; (-1, -1, -1) with morph = the number
    // of morphs when there is no such column.
    TimelineColumn GetColumn(unsigned column, int* morph) const;
    // Number of columns of one morph (0 for an index outside the table).
    int ColumnsOfMorph(int morph) const;
    void Clear() {
        m_morphs.clear();
        m_columns.clear();
    }

private:
    std::vector<std::map<int, TimelineColumn>> m_morphs;
    // Every column in layout order with its morph, for lookups by index.
    std::vector<std::pair<int, TimelineColumn>> m_columns;
};

// Gives a morph's columns its transition frames: frame k of `last` + 1 at its key on the
// morph's timeline, the last frame on a key winning (a linked morph's start one step in).
void AddTransitionColumns(std::map<int, TimelineColumn>& columns, bool linked, int last);

TimelineTable& GetTimelineTable();

// Engine flags of the timeline; reset by InitEngine and ShutdownEngine.
void ResetTimelineState(bool engineStarting);
int GetTimelineThumbnailSize();

int GetShowMorphFrames();
int GetShowKeyFrames();
void SetShowMorphFrames(int flag);
void SetShowKeyFrames(int flag);
int GetMorphCount();
int GetMorphType(int morph, int* type);
int GetTimelineColumnCount();
int GetTimelineColumn(int column, int* morph, int* picture, int* location, int* frame);
// morphLeft and morphWidth hold one entry per morph.
void LayoutTimelineColumns(int cellWidth, int gap, int thumbnailSize, int* totalWidth,
                           int* morphLeft, int* morphWidth);
// Step through a morph's stops: start picture, own key frames, end picture, around.
int FindNextKeyFrame(int morph, int* picture, int* location);
int FindPreviousKeyFrame(int morph, int* picture, int* location);

// For the undo manager and the layout document: a rebuild of the table, and whether the end of
// an edit must refresh the timeline (transition frames or key frames have columns).
void RebuildTimelineTable();
bool TimelineShowsFrames();
