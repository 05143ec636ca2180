#include "render/kernel/frame_triangles.h"

#include <algorithm>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace mesh_kernel {

namespace {

// Triangles a thread takes at a time: enough that taking one costs nothing beside its set-up,
// few enough that a frame of a few thousand gives every thread some.
constexpr int ChunkTriangles = 256;

// Waits for a step that other threads of the frame are finishing: they are running (a thread
// waits only for chunks already taken), and the wait is short, so it spins, yielding now and
// then to a thread that shares the core.
template <typename Ready>
void WaitUntil(Ready&& ready) {
    for (int spins = 0; !ready(); ++spins) {
        if (spins % 64 == 63) {
            std::this_thread::yield();
        } else {
#if defined(__x86_64__) || defined(__i386__)
            _mm_pause();
#endif
        }
    }
}

}  // namespace

void FrameTriangles::Prepare(const MeshKernelInput& input, int blockHeight, int start, int bandRows,
                             int bandCount, bool setUpAll) {
    m_input = &input;
    m_blockHeight = blockHeight;
    m_start = start;
    m_bandRows = bandRows;
    m_bandCount = bandCount;
    m_setUpAll = setUpAll;
    // With neither picture drawn only the clip is filled.
    const bool any = (input.pictureA.draw || input.pictureB.draw) && input.triangles != nullptr &&
                     input.vertices != nullptr && input.triangleCount > 0 && bandCount > 0;
    const size_t count = any ? static_cast<size_t>(input.triangleCount) : 0;
    m_chunkCount = static_cast<int>((count + ChunkTriangles - 1) / ChunkTriangles);
    if (setUpAll && Refit(m_capacity, count)) {
        // Default-initialised: a triangle's fields are all written when it is set up.
        m_triangles.reset(new Triangle[count]);
        m_capacity = count;
    }
    m_listed.resize(count);
    m_firstRow.resize(count);
    m_lastRow.resize(count);
    m_counts.assign(static_cast<size_t>(m_chunkCount) * static_cast<size_t>(bandCount), 0);
    m_first.assign(static_cast<size_t>(bandCount) + 1, 0);
    // Each triangle reaches a band or two as a rule; the list grows here, not while it is filled.
    m_lists.reserve(2 * count + static_cast<size_t>(bandCount));
    m_largest = 0;
    m_nextSetUp = 0;
    m_setUpDone = 0;
    m_nextFill = 0;
    m_fillDone = 0;
    m_failure = nullptr;
    m_placed = m_chunkCount == 0;
    if (m_chunkCount == 0) m_lists.clear();
}

int FrameTriangles::FirstBand(int index) const {
    return (m_firstRow[static_cast<size_t>(index)] - m_start) / m_bandRows;
}

int FrameTriangles::LastBand(int index) const {
    return std::min((m_lastRow[static_cast<size_t>(index)] - m_start) / m_bandRows,
                    m_bandCount - 1);
}

void FrameTriangles::SetUpChunk(int chunk) {
    const int from = chunk * ChunkTriangles;
    const int to = std::min(from + ChunkTriangles, m_input->triangleCount);
    int* const counts = m_counts.data() + static_cast<size_t>(chunk) * m_bandCount;
    for (int i = from; i < to; ++i) {
        const size_t at = static_cast<size_t>(i);
        bool listed;
        if (m_setUpAll) {
            Triangle& tri = m_triangles[at];
            listed = SetUpTriangle(*m_input, i, m_blockHeight, tri);
            m_firstRow[at] = tri.firstRow;
            m_lastRow[at] = tri.lastRow;
        } else {
            listed = TriangleRows(*m_input, i, m_blockHeight, m_firstRow[at], m_lastRow[at]);
        }
        m_listed[at] = listed;
        if (!listed) continue;
        for (int band = FirstBand(i), last = LastBand(i); band <= last; ++band) ++counts[band];
    }
}

// Turns the counts into places: each band's list holds its triangles chunk by chunk, and so in
// list order.
void FrameTriangles::PlaceLists() {
    int place = 0;
    for (int band = 0; band < m_bandCount; ++band) {
        m_first[static_cast<size_t>(band)] = place;
        for (int chunk = 0; chunk < m_chunkCount; ++chunk) {
            int& count = m_counts[static_cast<size_t>(chunk) * m_bandCount + band];
            const int chunkCount = count;
            count = place;
            place += chunkCount;
        }
        m_largest = std::max(m_largest, static_cast<size_t>(place - m_first[band]));
    }
    m_first[static_cast<size_t>(m_bandCount)] = place;
    // Within the room Prepare reserved unless triangles reach many bands each, as the few large
    // triangles of a sparse mesh do; the room then grows here, once.
    try {
        m_lists.resize(static_cast<size_t>(place));
    } catch (...) {
        m_failure = std::current_exception();
    }
}

void FrameTriangles::FillChunk(int chunk) {
    const int from = chunk * ChunkTriangles;
    const int to = std::min(from + ChunkTriangles, m_input->triangleCount);
    int* const places = m_counts.data() + static_cast<size_t>(chunk) * m_bandCount;
    for (int i = from; i < to; ++i) {
        if (!m_listed[static_cast<size_t>(i)]) continue;
        for (int band = FirstBand(i), last = LastBand(i); band <= last; ++band)
            m_lists[static_cast<size_t>(places[band]++)] = i;
    }
}

bool FrameTriangles::Build() {
    for (int chunk = m_nextSetUp++; chunk < m_chunkCount; chunk = m_nextSetUp++) {
        SetUpChunk(chunk);
        // The thread finishing the last chunk places the lists.
        if (++m_setUpDone == m_chunkCount) {
            PlaceLists();
            m_placed.store(true, std::memory_order_release);
        }
    }
    WaitUntil([this] { return m_placed.load(std::memory_order_acquire); });
    if (m_failure) return false;
    for (int chunk = m_nextFill++; chunk < m_chunkCount; chunk = m_nextFill++) {
        FillChunk(chunk);
        ++m_fillDone;
    }
    WaitUntil([this] { return m_fillDone.load(std::memory_order_acquire) == m_chunkCount; });
    return true;
}

}  // namespace mesh_kernel
