#pragma once

// A frame's triangles listed per band of rows, built by every thread that draws the frame. Set
// up on the calling thread alone, ten thousand dots took longer than drawing the frame on eight
// threads. Drawn on one thread, the triangles are set up here, once; drawn on several, a thread
// sets up each band's triangles itself when it draws the band (see BandList): set up by
// whichever thread took them, most of them had to be fetched from another core's cache, and the
// frame drew a sixth slower, though triangles that reach two bands are set up twice.

#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <span>
#include <vector>

#include "render/kernel/mesh_kernel_internal.h"

namespace mesh_kernel {

class FrameTriangles {
public:
    // Sizes the storage for the input's triangles (none when neither picture is drawn) and the
    // bands of bandRows rows from row start on (each drawn triangle's rows lie from start on).
    // Called on the thread that owns the frame, before Build: it may throw. The storage is kept
    // from frame to frame.
    // With setUpAll the triangles are set up while the lists are built; else the lists hold the
    // triangles whose rows reach the band, those with |D| <= 1 among them.
    void Prepare(const MeshKernelInput& input, int blockHeight, int start, int bandRows,
                 int bandCount, bool setUpAll);

    // Sets up triangles and fills the band lists a chunk at a time, taking chunks from a common
    // counter, and returns once every list is complete. Every thread drawing the frame calls it,
    // any number of them; it does not throw. False, on every thread, when the lists could not be
    // made; failure() then holds the reason, for the frame's own thread to throw.
    bool Build();
    std::exception_ptr failure() const { return m_failure; }

    // The indices of the triangles reaching the band, in list order.
    std::span<const int> operator[](int band) const {
        const size_t b = static_cast<size_t>(band);
        return {m_lists.data() + m_first[b], m_lists.data() + m_first[b + 1]};
    }
    // A triangle of the lists, set up (with setUpAll).
    const Triangle& triangle(int index) const { return m_triangles[static_cast<size_t>(index)]; }
    // The most triangles any band has (once built).
    size_t largest() const { return m_largest; }

private:
    void SetUpChunk(int chunk);
    void PlaceLists();
    void FillChunk(int chunk);
    // Band range of a listed triangle.
    int FirstBand(int index) const;
    int LastBand(int index) const;

    const MeshKernelInput* m_input = nullptr;
    int m_blockHeight = 1, m_start = 0, m_bandRows = 1, m_bandCount = 0, m_chunkCount = 0;
    bool m_setUpAll = true;
    // One per input triangle, at its index; left uninitialised until set up (with setUpAll).
    std::unique_ptr<Triangle[]> m_triangles;
    size_t m_capacity = 0;
    // Per input triangle: whether it is listed, and its first and last sample rows.
    std::vector<unsigned char> m_listed;
    std::vector<int> m_firstRow, m_lastRow;
    // Per chunk and band: how many of the chunk's triangles reach the band, then where in the
    // band's list the chunk's first one goes.
    std::vector<int> m_counts;
    std::vector<int> m_first;  // per band, where its list starts; one more for the end
    std::vector<int> m_lists;
    size_t m_largest = 0;
    std::exception_ptr m_failure;  // written before m_placed is set
    std::atomic<int> m_nextSetUp{0}, m_setUpDone{0}, m_nextFill{0}, m_fillDone{0};
    std::atomic<bool> m_placed{false};
};

}  // namespace mesh_kernel
