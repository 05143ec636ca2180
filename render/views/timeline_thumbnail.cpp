#include "render/views/timeline_thumbnail.h"

#include <FreeImage.h>

#include <algorithm>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/render_slot.h"
#include "engine/model/layout.h"
#include "render/frame/morph_frame.h"

namespace {

// A side that no real thumbnail strip reaches; larger squares are cut to it.
constexpr int MaxThumbnailSize = 4096;

}  // namespace

int DrawColumnThumbnail(int morphIndex, const TimelineColumn& column, int size, int* width,
                        int* height, uint32_t** pixels) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    const Morph* morph = layout->MorphAt(morphIndex);
    if (morph == nullptr) return BadIndex;
    const bool pictureColumn = column.picture == 0 || column.picture == 1;
    FIBITMAP* bitmap = nullptr;
    if (pictureColumn) {
        bitmap = const_cast<FIBITMAP*>(morph->SideBitmap(column.picture));
        if (bitmap == nullptr || FreeImage_GetBPP(bitmap) != 32 ||
            FreeImage_GetWidth(bitmap) == 0 || FreeImage_GetHeight(bitmap) == 0)
            return NoPicture;
    }
    const int S = std::clamp(size, 0, MaxThumbnailSize);
    if (S < 1) {
        // No square yet (the strip has not been laid out): an empty thumbnail.
        if (EnsureScratchBuffer(0, 4) != 0) return NoMemory;
        *width = 0;
        *height = 0;
        *pixels = GetRenderSlot(0).pixels;
        return Ok;
    }

    if (!pictureColumn) {
        // A transition frame counts from the end of the start hold; a key-frame column has
        // no frame and is drawn at its location.
        int frame = -1;
        if (column.frame >= 0)
            frame =
                column.frame + (morph->Type == MorphTypeLinked ? 0 : morph->Options.HoldFrames[0]);
        *width = S;
        *height = S;
        return RenderMorphFrame(0, morphIndex, frame, column.location, width, height, 0, 0, S, S, 0,
                                1, 0, 0, 0, 0, pixels);
    }

    if (EnsureScratchBuffer(0, uint64_t{static_cast<unsigned>(S)} * S * 4) != 0) return NoMemory;
    const int pw = static_cast<int>(FreeImage_GetWidth(bitmap));
    const int ph = static_cast<int>(FreeImage_GetHeight(bitmap));
    float scale = 0.0f;
    if (ph >= pw) {
        scale = static_cast<float>(ph) / S;
        *height = S;
        *width = static_cast<int>(static_cast<float>(pw) / scale);
    } else {
        scale = static_cast<float>(pw) / S;
        *width = S;
        *height = static_cast<int>(static_cast<float>(ph) / scale);
    }
    *width = std::clamp(*width, 0, S);
    *height = std::clamp(*height, 0, S);
    uint32_t* out = GetRenderSlot(0).pixels;
    for (int i = 0; i < *height; ++i) {
        const auto* line = reinterpret_cast<const uint32_t*>(FreeImage_GetScanLine(
            bitmap, std::min(static_cast<int>(static_cast<float>(i) * scale), ph - 1)));
        for (int j = 0; j < *width; ++j)
            *out++ = line[std::min(static_cast<int>(static_cast<float>(j) * scale), pw - 1)];
    }
    *pixels = GetRenderSlot(0).pixels;
    return Ok;
}

int RenderTimelineThumbnail(int column, int* width, int* height, uint32_t** pixels) {
    if (CurrentLayout() == nullptr) return NoLayout;
    // A column outside the table names the morph after the last, which is not found.
    int morph = -1;
    const TimelineColumn found =
        GetTimelineTable().GetColumn(static_cast<unsigned>(column), &morph);
    return DrawColumnThumbnail(morph, found, GetTimelineThumbnailSize(), width, height, pixels);
}
