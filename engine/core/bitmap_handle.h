#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct FIBITMAP;

// Unloads an image-library bitmap; a null pointer is fine.
struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const;
};

// The one owner of an image-library bitmap.
using BitmapHandle = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// The largest 32-bit bitmap the engine allocates, width x height x 4 bytes (16384 x 16384),
// well below what a 32-bit pitch can address.
inline constexpr std::int64_t MaxBitmapBytes = std::int64_t{1} << 30;

// True when a 32-bit bitmap of this size stays within MaxBitmapBytes; sizes in 64 bits.
bool FitsBitmapCap(long long width, long long height);

// A new 32-bit bitmap of width x height, or an empty handle when it is too large or cannot be
// allocated.
BitmapHandle AllocateBitmap32(int width, int height);

// Width and height of a bitmap; 320 x 240 for none, the size a missing picture has.
void GetBitmapSizeOr320x240(const FIBITMAP* bitmap, int* width, int* height);

// A picture's pixels, which several pictures may share (one file used by several morphs is
// decoded once). Reading goes through get(); whoever changes the pixels asks for Writable(),
// which gives this picture its own copy first while others still share them.
class PictureBitmap {
public:
    PictureBitmap() = default;
    PictureBitmap(BitmapHandle handle) : m_pixels(handle.release(), BitmapDeleter{}) {}
    // Pixels that others may hold, or that a file's decoded store may hand out again.
    explicit PictureBitmap(std::shared_ptr<FIBITMAP> shared)
        : m_pixels(std::move(shared)), m_shared(m_pixels != nullptr) {}
    PictureBitmap& operator=(BitmapHandle handle) {
        m_pixels.reset(handle.release(), BitmapDeleter{});
        m_shared = false;
        return *this;
    }

    FIBITMAP* get() const { return m_pixels.get(); }
    // The pixels for changing: copied first when shared; null without pixels or when the copy
    // cannot be made (the shared pixels are then left alone).
    FIBITMAP* Writable();
    // The pixels for handing to another picture.
    const std::shared_ptr<FIBITMAP>& Shared() const { return m_pixels; }
    bool SharesPixelsWith(const PictureBitmap& other) const {
        return m_pixels != nullptr && m_pixels == other.m_pixels;
    }
    void reset() {
        m_pixels.reset();
        m_shared = false;
    }
    explicit operator bool() const { return m_pixels != nullptr; }
    bool operator==(std::nullptr_t) const { return m_pixels == nullptr; }

private:
    std::shared_ptr<FIBITMAP> m_pixels;
    bool m_shared = false;
};

inline FIBITMAP* WritableBitmap(BitmapHandle& bitmap) {
    return bitmap.get();
}
inline FIBITMAP* WritableBitmap(PictureBitmap& bitmap) {
    return bitmap.Writable();
}
