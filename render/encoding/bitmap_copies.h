#pragma once

#include <memory>
#include <mutex>
#include <vector>

struct FIBITMAP;

// Copies of rendered frames for the encoder threads. A copy the encoders are done with keeps its
// pixel memory for the next frame of the same shape, which is then only copied over: a fresh
// bitmap would be cleared and faulted in page by page every frame. The pixels of those copies
// are our own large blocks, which the first frames fault in by huge pages.
class BitmapCopies {
public:
    BitmapCopies();
    ~BitmapCopies();
    BitmapCopies(const BitmapCopies&) = delete;
    BitmapCopies& operator=(const BitmapCopies&) = delete;

    // A copy of `bitmap` as the image library's clone makes it; null when memory runs out.
    std::shared_ptr<FIBITMAP> Copy(FIBITMAP* bitmap);

private:
    // Released copies waiting for reuse; shared with the copies still out, which may be
    // released on any thread.
    struct Spares {
        std::mutex mutex;
        std::vector<FIBITMAP*> bitmaps;
        // The pixel memory of every copy that may be copied over; the bitmaps only borrow it.
        std::vector<void*> blocks;
        ~Spares();
    };
    FIBITMAP* newPlainCopy(FIBITMAP* bitmap);
    std::shared_ptr<Spares> m_spares;
};
