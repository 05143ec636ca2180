/*
 * Copies frames for the encoder threads, keeping the pixel memory of plain copies for reuse. Copy
 * first checks with IsPlain whether pixels and resolution are all a clone would carry. If so, it
 * takes a released copy of the same shape under the Spares mutex, or makes one over a large block,
 * and copies pixels and resolution into it. Otherwise it takes a full clone. Each returned
 * pointer's deleter holds its own reference to Spares, so a copy released on any thread, even
 * after BitmapCopies is gone, still finds its spares.
 */
#include "render/encoding/bitmap_copies.h"

#include <FreeImage.h>

#include <cstring>

#include "render/encoding/large_bitmap.h"
#include "render/encoding/large_buffer.h"

namespace {

// A bitmap whose clone is its pixels and resolution alone: 24 or 32 bits, no palette,
// transparency, background, ICC profile, metadata or thumbnail.
bool IsPlain(FIBITMAP* bitmap) {
    if (FreeImage_GetImageType(bitmap) != FIT_BITMAP || !FreeImage_HasPixels(bitmap)) return false;
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    if (bpp != 24 && bpp != 32) return false;
    if (FreeImage_GetTransparencyCount(bitmap) != 0 || FreeImage_HasBackgroundColor(bitmap) ||
        FreeImage_GetICCProfile(bitmap)->size != 0 || FreeImage_GetThumbnail(bitmap) != nullptr)
        return false;
    // A 24-bit bitmap flagged transparent is cloned, so the flag is not lost.
    if (bpp == 24 && FreeImage_IsTransparent(bitmap)) return false;
    for (int model = FIMD_COMMENTS; model <= FIMD_EXIF_RAW; ++model)
        if (FreeImage_GetMetadataCount(static_cast<FREE_IMAGE_MDMODEL>(model), bitmap) != 0)
            return false;
    return true;
}

// Equal pitch and height mean the memcpy in Copy fills a reused spare exactly. Masks are compared
// too, since a copy gets them only when it is made.
bool SameShape(FIBITMAP* a, FIBITMAP* b) {
    return FreeImage_GetWidth(a) == FreeImage_GetWidth(b) &&
           FreeImage_GetHeight(a) == FreeImage_GetHeight(b) &&
           FreeImage_GetBPP(a) == FreeImage_GetBPP(b) &&
           FreeImage_GetPitch(a) == FreeImage_GetPitch(b) &&
           FreeImage_GetRedMask(a) == FreeImage_GetRedMask(b) &&
           FreeImage_GetGreenMask(a) == FreeImage_GetGreenMask(b) &&
           FreeImage_GetBlueMask(a) == FreeImage_GetBlueMask(b);
}

}  // namespace

BitmapCopies::BitmapCopies() : m_spares(std::make_shared<Spares>()) {}

BitmapCopies::~BitmapCopies() = default;

BitmapCopies::Spares::~Spares() {
    // Bitmaps are unloaded before the blocks are freed, since their pixels live in those blocks.
    for (FIBITMAP* bitmap : bitmaps) FreeImage_Unload(bitmap);
    for (void* block : blocks) FreeLarge(block);
}

// A bitmap of the same shape over pixel memory of our own; null when memory runs out.
FIBITMAP* BitmapCopies::newPlainCopy(FIBITMAP* bitmap) {
    void* block = nullptr;
    FIBITMAP* copy = NewBitmapOnLargeBlock(
        int(FreeImage_GetWidth(bitmap)), int(FreeImage_GetHeight(bitmap)),
        FreeImage_GetPitch(bitmap), FreeImage_GetBPP(bitmap), FreeImage_GetRedMask(bitmap),
        FreeImage_GetGreenMask(bitmap), FreeImage_GetBlueMask(bitmap), block);
    if (copy == nullptr) return nullptr;
    // The block is recorded only once its bitmap exists. It is freed with Spares, never when the
    // copy is released.
    std::lock_guard lock(m_spares->mutex);
    m_spares->blocks.push_back(block);
    return copy;
}

std::shared_ptr<FIBITMAP> BitmapCopies::Copy(FIBITMAP* bitmap) {
    const bool plain = IsPlain(bitmap);
    FIBITMAP* copy = nullptr;
    if (plain) {
        std::lock_guard lock(m_spares->mutex);
        auto& spares = m_spares->bitmaps;
        for (auto it = spares.begin(); it != spares.end(); ++it) {
            if (SameShape(*it, bitmap)) {
                copy = *it;
                spares.erase(it);
                break;
            }
        }
    }
    // The mutex is already released here, so the pixel copy never holds up threads that are
    // returning copies.
    if (plain) {
        if (copy == nullptr) copy = newPlainCopy(bitmap);
        if (copy == nullptr) return nullptr;
        std::memcpy(FreeImage_GetBits(copy), FreeImage_GetBits(bitmap),
                    size_t{FreeImage_GetPitch(bitmap)} * FreeImage_GetHeight(bitmap));
        FreeImage_SetDotsPerMeterX(copy, FreeImage_GetDotsPerMeterX(bitmap));
        FreeImage_SetDotsPerMeterY(copy, FreeImage_GetDotsPerMeterY(bitmap));
    } else {
        copy = FreeImage_Clone(bitmap);
        if (copy == nullptr) return nullptr;
    }
    // Only copies of plain bitmaps are plain themselves and may be copied over.
    return std::shared_ptr<FIBITMAP>(copy, [spares = m_spares, plain](FIBITMAP* b) {
        // A plain copy goes back to the spares with its block, while a clone owns its memory and
        // is unloaded.
        if (plain) {
            std::lock_guard lock(spares->mutex);
            spares->bitmaps.push_back(b);
        } else {
            FreeImage_Unload(b);
        }
    });
}
