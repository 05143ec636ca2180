#pragma once

// Where a batch's spans lie in its working arrays: the vector siblings shade them in column
// order and copy them back to the row.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "render/kernel/mesh_kernel_internal.h"

namespace mesh_kernel {

// Lays a batch out span by span, so that a vector sibling works out each span's points as it
// comes: the spans lie apart in column order (pieces of a row, see RowPieces), and the points of
// each lie after those of the one before in the working arrays, so that whole vectors written
// past a span's end are overwritten by the next span's points. Touching spans make runs, whose
// points lie one after another as on the row and are copied together.
class BatchLayout {
public:
    explicit BatchLayout(SpanBatch& batch) : m_batch(batch) { batch.runs.clear(); }

    // The next span, its `at` set; null after the last.
    SpanBatch::Entry* Next() {
        if (m_next == m_batch.used) return nullptr;
        SpanBatch::Entry& span = m_batch.spans[static_cast<size_t>(m_next++)];
        span.at = m_points;
        std::vector<SpanBatch::Run>& runs = m_batch.runs;
        if (!runs.empty() && span.left == runs.back().left + runs.back().count)
            runs.back().count += span.count;
        else
            runs.push_back(SpanBatch::Run{span.left, span.count, span.at});
        m_points += span.count;
        return &span;
    }

    // Once every span is laid out: the points, one after another in the working arrays.
    int points() const { return m_points; }

private:
    SpanBatch& m_batch;
    int m_next = 0;
    int m_points = 0;
};

}  // namespace mesh_kernel
