#pragma once

// For the tests: animated GIFs written through the image library's multi-page support, the
// way the GIF writer used to write them, as the reference the writer's own bytes must equal.

#include <FreeImage.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/writers/writer_test_util.h"

namespace writer_test {

struct LibraryGifPage {
    FIBITMAP* page = nullptr;  // 8 bits; a transparency table makes its transparent index
    int delay = 0;             // hundredths of a second
    bool keep = false;         // left on screen under the next page
};

inline bool SetGifTag(FIBITMAP* bitmap, const char* key, FREE_IMAGE_MDTYPE type, DWORD count,
                      DWORD length, const void* value) {
    FITAG* tag = FreeImage_CreateTag();
    const bool set = tag && FreeImage_SetTagKey(tag, key) && FreeImage_SetTagType(tag, type) &&
                     FreeImage_SetTagCount(tag, count) && FreeImage_SetTagLength(tag, length) &&
                     FreeImage_SetTagValue(tag, value) &&
                     FreeImage_SetMetadata(FIMD_ANIMATION, bitmap, key, tag);
    if (tag) FreeImage_DeleteTag(tag);
    return set;
}

// The file the library writes at path for these pages; empty when it fails.
inline std::string LibraryAnimatedGif(const std::string& path,
                                      const std::vector<LibraryGifPage>& pages,
                                      const RGBQUAD (&palette)[256], int32_t loop) {
    FIMULTIBITMAP* gif = FreeImage_OpenMultiBitmap(FIF_GIF, path.c_str(), TRUE, FALSE, FALSE);
    if (!gif) return {};
    bool ok = true;
    for (size_t p = 0; p < pages.size() && ok; ++p) {
        FIBITMAP* page = pages[p].page;
        if (p == 0) {
            const DWORD value = static_cast<DWORD>(loop);
            ok = SetGifTag(page, "GlobalPalette", FIDT_PALETTE, 256, 1024, palette) &&
                 SetGifTag(page, "Loop", FIDT_LONG, 1, 4, &value);
        } else {
            FreeImage_SetMetadata(FIMD_ANIMATION, page, "GlobalPalette", nullptr);
            FreeImage_SetMetadata(FIMD_ANIMATION, page, "Loop", nullptr);
        }
        const BYTE noLocalPalette = 1;
        const DWORD time = static_cast<DWORD>(pages[p].delay) * 10;
        ok = ok && SetGifTag(page, "NoLocalPalette", FIDT_BYTE, 1, 1, &noLocalPalette) &&
             SetGifTag(page, "FrameTime", FIDT_LONG, 1, 4, &time);
        const BYTE doNotDispose = 1;
        if (pages[p].keep) {
            ok = ok && SetGifTag(page, "DisposalMethod", FIDT_BYTE, 1, 1, &doNotDispose);
        } else {
            FreeImage_SetMetadata(FIMD_ANIMATION, page, "DisposalMethod", nullptr);
        }
        if (ok) FreeImage_AppendPage(gif, page);
    }
    ok = FreeImage_CloseMultiBitmap(gif) != FALSE && ok;
    return ok ? ReadFile(path) : std::string();
}

}  // namespace writer_test
