/*
 * Keeps the global timeline state: the column table plus flags for showing transition frames and
 * key frames. Rebuild snapshots the current layout into one map of columns per morph, keyed 0 to
 * 10000 across the morph, then flattens them into one column list in morph order. The query
 * functions read only this snapshot, so it must be rebuilt after any change to the layout or the
 * flags. The flag setters do this themselves. Key-frame navigation and the morph queries read the
 * layout directly.
 */
#include "engine/timeline/timeline_table.h"

#include <cmath>
#include <iterator>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/model/layout.h"

namespace {

struct TimelineState {
    TimelineTable table;
    int showMorphFrames = 0;
    int showKeyFrames = 1;
    int thumbnailSize = 0;
};

TimelineState& State() {
    static TimelineState state;
    return state;
}

int FrameKey(double k, double frames) {
    // Rounds k / frames onto the 0 to 10000 scale. For example, with k = 1 and frames = 4 the key
    // is 2500.
    return static_cast<int>(k * 10000.0 / frames + 0.5);
}

// The key of transition frame k of a morph whose last frame is `last`.
int TransitionKey(bool linked, int k, int last) {
    // An unlinked morph with last = 4 puts frames 0 to 4 at 0, 2500, 5000, 7500 and 10000. A
    // linked morph's frame 0 continues its predecessor, so with last = 3 its frames sit at 2500,
    // 5000, 7500 and 10000.
    return linked ? FrameKey(k + 1.0, last + 1.0) : FrameKey(k, last);
}

}  // namespace

void AddTransitionColumns(std::map<int, TimelineColumn>& columns, bool linked, int last) {
    if (last <= 0) return;
    // Up to 10001 keys: with more frames than that, each key shows the last frame that falls
    // on it, found by bisection (the key grows with the frame), instead of walking every
    // frame of a long morph.
    if (last <= 2 * 10001) {
        // When several frames round to one key, the later frame overwrites, so each key keeps its
        // last frame.
        for (int k = 0; k <= last; ++k) columns[TransitionKey(linked, k, last)].frame = k;
        return;
    }
    for (int key = 0; key <= 10000; ++key) {
        // Keys below frame 0's key have no frame, so the search is skipped for them.
        if (TransitionKey(linked, 0, last) > key) continue;
        int low = 0;  // key(low) <= key
        int high = last;
        // Finds the largest frame whose key is at most this one. The middle rounds up so that low
        // always advances and the loop ends.
        while (low < high) {
            const int middle = low + (high - low + 1) / 2;
            if (TransitionKey(linked, middle, last) <= key)
                low = middle;
            else
                high = middle - 1;
        }
        // A key that no frame reaches exactly gets no column.
        if (TransitionKey(linked, low, last) == key) columns[key].frame = low;
    }
}

TimelineTable& GetTimelineTable() {
    return State().table;
}

void ResetTimelineState(bool engineStarting) {
    TimelineState& state = State();
    state.table.Clear();
    state.showMorphFrames = 0;
    // Key frames start shown when the engine starts; a reset at other times hides them.
    state.showKeyFrames = engineStarting ? 1 : 0;
    state.thumbnailSize = 0;
}

int GetTimelineThumbnailSize() {
    return State().thumbnailSize;
}

void TimelineTable::Rebuild() {
    Clear();
    const Layout* layout = CurrentLayout();
    if (layout != nullptr) {
        const bool showFrames = State().showMorphFrames != 0;
        const bool showKeys = State().showKeyFrames != 0;
        m_morphs.resize(layout->morphs.size());
        for (size_t i = 0; i < layout->morphs.size(); ++i) {
            const Morph& morph = *layout->morphs[i];
            std::map<int, TimelineColumn>& columns = m_morphs[i];
            // A composite has no transition, so its last frame is 0.
            const bool composite = morph.Type == MorphTypeComposite;
            const int last = composite ? 0 : morph.Options.Frames - 1;
            // A linked morph has no column at 0, since its start is its predecessor's end; a warp
            // has no column at 10000.
            if (morph.Type != MorphTypeLinked) columns[0] = TimelineColumn{0, -1, 0};
            if (morph.Type != MorphTypeWarp) columns[10000] = TimelineColumn{1, -1, last};
            if (composite) {
                // A composite shows its single frame in the middle, at 5000.
                if (showFrames) columns[5000].frame = 0;
                continue;
            }
            if (showFrames) AddTransitionColumns(columns, morph.Type == MorphTypeLinked, last);
            for (const auto& [location, keyFrame] : morph.KeyFrames) {
                // Hidden key frames still mark a column that a frame already created at that key.
                if (showKeys || columns.contains(location)) columns[location].location = location;
            }
        }
    }
    // The flattened list runs morph by morph, with each morph's columns in key order.
    for (size_t i = 0; i < m_morphs.size(); ++i)
        for (const auto& [key, column] : m_morphs[i])
            m_columns.emplace_back(static_cast<int>(i), column);
    NotifyRefreshViews(ViewRefreshKind::Timeline, 0, 0, 0);
}

int TimelineTable::GetColumnCount() const {
    return static_cast<int>(m_columns.size());
}

TimelineColumn TimelineTable::GetColumn(unsigned column, int* morph) const {
    if (column < m_columns.size()) {
        *morph = m_columns[column].first;
        return m_columns[column].second;
    }
    *morph = static_cast<int>(m_morphs.size());
    return TimelineColumn{};
}

int TimelineTable::ColumnsOfMorph(int morph) const {
    if (morph < 0 || morph >= static_cast<int>(m_morphs.size())) return 0;
    return static_cast<int>(m_morphs[morph].size());
}

int GetShowMorphFrames() {
    return State().showMorphFrames;
}

int GetShowKeyFrames() {
    return State().showKeyFrames;
}

void SetShowMorphFrames(int flag) {
    State().showMorphFrames = flag;
    GetTimelineTable().Rebuild();
}

void SetShowKeyFrames(int flag) {
    State().showKeyFrames = flag;
    GetTimelineTable().Rebuild();
}

int GetMorphCount() {
    const Layout* layout = CurrentLayout();
    return layout != nullptr ? layout->MorphCount() : 0;
}

int GetMorphType(int morph, int* type) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    const Morph* item = layout->MorphAt(morph);
    if (item == nullptr) return BadIndex;
    *type = item->Type;
    return Ok;
}

int GetTimelineColumnCount() {
    return CurrentLayout() != nullptr ? GetTimelineTable().GetColumnCount() : 0;
}

int GetTimelineColumn(int column, int* morph, int* picture, int* location, int* frame) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    const TimelineColumn entry = GetTimelineTable().GetColumn(static_cast<unsigned>(column), morph);
    *picture = entry.picture;
    *location = entry.location;
    *frame = entry.frame;
    return *morph < layout->MorphCount() ? Ok : BadIndex;
}

void LayoutTimelineColumns(int cellWidth, int gap, int thumbnailSize, int* totalWidth,
                           int* morphLeft, int* morphWidth) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return;
    const TimelineTable& table = GetTimelineTable();
    const int cell = cellWidth + gap;
    *totalWidth = table.GetColumnCount() * cell - gap;
    const int count = layout->MorphCount();
    // morphWidth and morphLeft must each hold MorphCount entries. Nothing is written when no
    // layout is open.
    auto linked = [&](int i) { return layout->morphs[i]->Type == MorphTypeLinked; };
    for (int i = 0; i < count; ++i) {
        int width = table.ColumnsOfMorph(i) * cell - gap;
        const bool nextLinked = i + 1 < count && linked(i + 1);
        // A group's head gives up half a cell and its last linked morph gains half a cell. With
        // cell 44, a head with 3 columns is 128 - 22 = 106 wide.
        if (nextLinked && !linked(i)) width -= cell / 2;
        if (linked(i) && !nextLinked) width += cell / 2;
        morphWidth[i] = width;
        // Each morph starts one gap after the previous one ends.
        morphLeft[i] = i == 0 ? 0 : morphLeft[i - 1] + morphWidth[i - 1] + gap;
    }
    State().thumbnailSize = thumbnailSize;
}

int FindNextKeyFrame(int morph, int* picture, int* location) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    const Morph* item = layout->MorphAt(morph);
    if (item == nullptr) return BadIndex;
    // From the end picture (1) the search wraps round to the start picture (0).
    if (*picture == 1) {
        *picture = 0;
        *location = -1;
        return Ok;
    }
    // From the start picture, every key frame lies after -1.
    const int from = *picture == 0 ? -1 : *location;
    // Composites skip their key frames and step straight to the end picture.
    if (item->Type != MorphTypeComposite) {
        auto next = item->KeyFrames.upper_bound(from);
        if (next != item->KeyFrames.end()) {
            *picture = -1;
            *location = next->first;
            return Ok;
        }
    }
    *picture = 1;
    *location = -1;
    return Ok;
}

int FindPreviousKeyFrame(int morph, int* picture, int* location) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    const Morph* item = layout->MorphAt(morph);
    if (item == nullptr) return BadIndex;
    if (*picture == 0) {
        *picture = 1;
        *location = -1;
        return Ok;
    }
    // 999999 lies above any key on the 0 to 10000 scale, so the search starts from the last key
    // frame.
    const int from = *picture == 1 ? 999999 : *location;
    if (item->Type != MorphTypeComposite) {
        // lower_bound finds the first key frame at or after the current location; the one before
        // it is the previous key frame.
        auto next = item->KeyFrames.lower_bound(from);
        if (next != item->KeyFrames.begin()) {
            --next;
            *picture = -1;
            *location = next->first;
            return Ok;
        }
    }
    *picture = 0;
    *location = -1;
    return Ok;
}

void RebuildTimelineTable() {
    GetTimelineTable().Rebuild();
}

bool TimelineShowsFrames() {
    return State().showMorphFrames != 0 || State().showKeyFrames != 0;
}
