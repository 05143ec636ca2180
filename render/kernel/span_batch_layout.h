#pragma once

// Where a batch's spans lie in its working arrays: the vector siblings shade them in column
// order, trimmed where neighbours overlap, and copy them back to the row.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "render/kernel/mesh_kernel_internal.h"

namespace mesh_kernel {

// Puts the batch's spans in column order, equal columns in list order: the spans come roughly
// so (an insertion sort is quick on them), and a triangle's neighbour on the row reads the
// pictures where it leaves off, so the second pass's vectors then mostly read neighbouring
// pixels. Column and index are sorted as one key, so that no comparison looks up a span.
inline void SortByColumn(SpanBatch& batch) {
    std::vector<uint64_t>& order = batch.order;
    order.resize(static_cast<size_t>(batch.used));
    for (size_t i = 0; i < order.size(); ++i) {
        // Columns of batched spans lie in the clip, so inside the buffer: from 0 on.
        const uint64_t key = uint64_t{static_cast<uint32_t>(batch.spans[i].left)} << 32 | i;
        size_t k = i;
        for (; k > 0 && order[k - 1] > key; --k) order[k] = order[k - 1];
        order[k] = key;
    }
}

// Takes from two spans neighbouring in column order the points that the one later in list
// order covers too, where they lie at an end of the other: the later colour replaces theirs.
// Neighbouring triangles share the pixel of their edge on most rows, so with a thousand dots
// this spares a thirtieth of the points. Returns how many points the previous span lost (from
// its end; this span loses them from its start).
inline int TrimOverlap(SpanBatch::Entry& previous, bool previousLater, SpanBatch::Entry& span) {
    const int previousEnd = previous.left + previous.count;
    const int overlap = previousEnd - span.left;
    // A trimmed start can leave the previous span starting after this one.
    if (overlap <= 0 || span.left < previous.left) return 0;
    if (previousLater) {
        const int lost = std::min(overlap, span.count);
        span.left += lost;
        span.count -= lost;
        return 0;
    }
    if (span.left + span.count < previousEnd) return 0;
    previous.count -= overlap;
    return overlap;
}

// Adds a span (in column order) to the runs of touching spans.
inline void AddToRuns(std::vector<SpanBatch::Run>& runs, const SpanBatch::Entry& span) {
    if (!runs.empty() && span.left == runs.back().left + runs.back().count)
        runs.back().count += span.count;
    else
        runs.push_back(SpanBatch::Run{span.left, span.count, span.at});
}

// Lays a batch out span by span, so that a vector sibling works out each span's points as it
// comes: puts the spans in column order (`order`), trims their overlaps, and sets where each
// kept span's points lie (`at`) and the runs of touching spans. The points of a span lie after
// those of the spans before it, so that whole vectors written past a span's end, and the points
// a later span trims from its end, are overwritten by the next span's points.
class BatchLayout {
public:
    explicit BatchLayout(SpanBatch& batch) : m_batch(batch) {
        SortByColumn(batch);
        batch.runs.clear();
    }

    // The next span in column order that keeps points, its `at` set; null after the last.
    SpanBatch::Entry* Next() {
        while (m_next < m_batch.order.size()) {
            const int index = static_cast<int>(static_cast<uint32_t>(m_batch.order[m_next++]));
            SpanBatch::Entry& span = m_batch.spans[static_cast<size_t>(index)];
            if (m_previous != nullptr) {
                // The previous span's lost points are overwritten by this one's.
                const int lost = TrimOverlap(*m_previous, m_previousIndex > index, span);
                m_points -= lost;
                m_batch.runs.back().count -= lost;
                if (span.count == 0) continue;
                m_apart = m_apart && span.left >= m_previous->left + m_previous->count;
            }
            m_previous = &span;
            m_previousIndex = index;
            span.at = m_points;
            AddToRuns(m_batch.runs, span);
            m_points += span.count;
            return &span;
        }
        return nullptr;
    }

    // Once every span is laid out: the points kept, one after another in the working arrays.
    int points() const { return m_points; }
    // Whether the spans lie apart once trimmed, so that they can be copied in any order: in
    // runs of touching spans, whose points lie one after another as on the row.
    bool apart() const { return m_apart; }

private:
    SpanBatch& m_batch;
    size_t m_next = 0;
    SpanBatch::Entry* m_previous = nullptr;
    int m_previousIndex = 0;
    int m_points = 0;
    bool m_apart = true;
};

}  // namespace mesh_kernel
