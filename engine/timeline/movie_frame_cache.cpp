/*
 * Hands the renderer the bitmap for one side of a morph at a movie time. Still pictures pass
 * through as non-owning pointers. Movie frames are read through a host callback, under the host
 * lock, into a bounded cache where the oldest entries are evicted first. A single process-wide
 * cache is reached through GlobalMovieFrameCache.
 */
#include "engine/timeline/movie_frame_cache.h"

#include <FreeImage.h>

#include "engine/core/engine_callbacks.h"
#include "engine/model/morph.h"

FramePicture MovieFrameCache::GetPicture(const Morph& morph, int side, double movieTime) {
    const MorphPicture& picture = morph.Pictures[side == 1 ? 1 : 0];
    // The no-op deleter leaves the morph as the bitmap's owner; a null bitmap passes through as
    // null.
    if (!picture.IsMovie) return FramePicture(picture.Bitmap.get(), [](FIBITMAP*) {});
    // The guard leaves the lock on every path, an exception included.
    HostLock lock;
    // Hits need the same morph object, side and exact time value; a time that differs even
    // slightly is read again.
    for (const Entry& entry : m_entries)
        if (entry.morph == &morph && entry.side == side && entry.movieTime == movieTime)
            return entry.bitmap;
    BitmapHandle frame = AllocateBitmap32(picture.MovieWidth, picture.MovieHeight);
    if (!frame) return nullptr;  // nothing to read into; renders as a missing picture
    const EngineCallbacks& callbacks = Callbacks();
    // Without the callback or a movie handle, the freshly allocated frame is cached and returned
    // without being filled.
    if (callbacks.ReadMovieFrame != nullptr && picture.Movie != nullptr)
        callbacks.ReadMovieFrame(picture.Movie, movieTime,
                                 reinterpret_cast<unsigned int*>(FreeImage_GetBits(frame.get())));
    FramePicture shared(frame.release(), BitmapDeleter{});
    while (m_entries.size() >= Capacity) m_entries.erase(m_entries.begin());
    m_entries.push_back(Entry{shared, &morph, side, movieTime});
    return shared;
}

void MovieFrameCache::Clear() {
    HostLock lock;
    // Swapping with an empty vector releases the storage as well as the entries.
    std::vector<Entry>().swap(m_entries);
}

MovieFrameCache& GlobalMovieFrameCache() {
    // Created on first use and shared by every caller.
    static MovieFrameCache cache;
    return cache;
}

void ClearMovieFrameCache() {
    GlobalMovieFrameCache().Clear();
}
