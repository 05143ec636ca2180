#pragma once

#include <memory>
#include <vector>

struct FIBITMAP;
class Morph;

// Decoded input-movie frames, shared by the user-interface thread and the render worker and
// guarded by the host lock. A frame handed out stays alive while its caller holds it, even
// after the cache has evicted it.
class MovieFrameCache {
public:
    static constexpr size_t MaxEntries = 32;

    MovieFrameCache() = default;
    ~MovieFrameCache();
    MovieFrameCache(const MovieFrameCache&) = delete;
    MovieFrameCache& operator=(const MovieFrameCache&) = delete;

    // The bitmap a morph's picture shows at a movie time: a still picture's own bitmap (owned
    // by the morph; the pointer holds no ownership), else the cached or newly read frame.
    // Null when there is none or the frame cannot be allocated.
    std::shared_ptr<FIBITMAP> GetPicture(const Morph& morph, int side, double movieTime);
    void Clear();
    size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        std::shared_ptr<FIBITMAP> bitmap;
        const Morph* morph;  // identity only
        int side;
        double movieTime;
    };
    std::vector<Entry> m_entries;  // oldest first
};

MovieFrameCache& GetMovieFrameCache();
void ClearMovieFrameCache();
