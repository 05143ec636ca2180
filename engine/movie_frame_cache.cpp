/*
 * Hands out the bitmap a morph's picture shows at a movie time. A still picture's bitmap comes
 * straight from the morph. A movie frame comes from a list of at most MaxEntries frames, oldest
 * first, or is read through the host's ReadMovieFrame callback. GetPicture and Clear hold the host
 * lock. GetMovieFrameCache gives the one instance for the process.
 */
#include "engine/movie_frame_cache.h"

#include <FreeImage.h>

#include <new>

#include "engine/bitmap_handle.h"
#include "engine/engine_callbacks.h"
#include "engine/morph.h"

MovieFrameCache::~MovieFrameCache() {
    // At program exit the host's callbacks are long gone: free without the lock.
    m_entries.clear();
}

std::shared_ptr<FIBITMAP> MovieFrameCache::GetPicture(const Morph& morph, int side,
                                                      double movieTime) {
    if (side != 0 && side != 1) return {};
    const MorphPicture& picture = morph.Pictures[side];
    if (!picture.IsMovie) {
        // Aliasing with an empty owner: the morph keeps the bitmap.
        return std::shared_ptr<FIBITMAP>(std::shared_ptr<void>(), picture.Bitmap.get());
    }
    HostLock lock;
    for (const Entry& entry : m_entries) {
        // A frame is reused only for the same morph address and side and a movie time that
        // compares exactly equal.
        if (entry.morph == &morph && entry.side == side && entry.movieTime == movieTime)
            return entry.bitmap;
    }
    while (m_entries.size() >= MaxEntries) m_entries.erase(m_entries.begin());
    BitmapHandle frame = AllocateBitmap32(picture.MovieWidth, picture.MovieHeight);
    const EngineCallbacks& host = Callbacks();
    if (!frame || host.ReadMovieFrame == nullptr || picture.Movie == nullptr) return {};
    host.ReadMovieFrame(picture.Movie, movieTime,
                        reinterpret_cast<unsigned int*>(FreeImage_GetBits(frame.get())));
    try {
        // If the control block cannot be allocated, this constructor calls BitmapDeleter on the
        // frame before it throws. The catch below therefore returns null with nothing left
        // unfreed.
        std::shared_ptr<FIBITMAP> shared(frame.release(), BitmapDeleter{});
        m_entries.push_back(Entry{shared, &morph, side, movieTime});
        return shared;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

void MovieFrameCache::Clear() {
    HostLock lock;
    std::vector<Entry>().swap(m_entries);
}

MovieFrameCache& GetMovieFrameCache() {
    static MovieFrameCache cache;
    return cache;
}

void ClearMovieFrameCache() {
    GetMovieFrameCache().Clear();
}
