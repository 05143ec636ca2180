#pragma once

#include <memory>
#include <vector>

#include "engine/core/bitmap_handle.h"

class Morph;

// A picture handed to the renderer. Movie frames stay alive while the caller holds them,
// even when another thread evicts them from the cache meanwhile; a still picture is the
// morph's own bitmap, not owned.
using FramePicture = std::shared_ptr<FIBITMAP>;

// The engine's cache of decoded input-movie frames, filled by the render worker and the
// user-interface thread alike, under the host lock.
class MovieFrameCache {
public:
    static constexpr size_t Capacity = 32;

    // The bitmap a morph's side shows at a movie time: the side's own bitmap for a still
    // picture (null when none is loaded, no lock taken), else the frame at exactly that time,
    // read through the host when not cached. Null when a frame cannot be allocated.
    FramePicture GetPicture(const Morph& morph, int side, double movieTime);
    // Frees every cached frame.
    void Clear();
    size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        FramePicture bitmap;
        const Morph* morph;  // identity only
        int side;
        double movieTime;
    };
    std::vector<Entry> m_entries;  // oldest first
};

MovieFrameCache& GlobalMovieFrameCache();

// Clears the global cache: on every picture load or clear, and at engine shut-down.
void ClearMovieFrameCache();
