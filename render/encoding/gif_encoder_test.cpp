/*
 * Writes animated GIFs twice, once from GifFileStart, GifPageStart, GifImageData and GifTrailer
 * and once through LibraryAnimatedGif, and requires the two byte strings to be equal. MakePage
 * fills 8-bit pages by content kind, optionally making index 255 transparent; the test loops over
 * cases sharing one palette and a cycle of delays, writing the library's files into a temporary
 * folder named after the process id. FirstDifference reports where a mismatch begins.
 */
#include "render/encoding/gif_encoder.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "render/encoding/gif_reference_test_util.h"

using namespace writer_test;

namespace {

enum class Content { Noise, FourColours, Flat, Gradient };

// The seed drives the generator and also sets Flat's index and Gradient's offset, truncated to a
// byte: seed 71 gives a flat page of index 71.
BitmapPtr MakePage(int width, int height, Content content, bool transparent, unsigned seed) {
    BitmapPtr page(FreeImage_Allocate(width, height, 8));
    std::mt19937 random(seed);
    for (int row = 0; row < height; ++row) {
        BYTE* line = FreeImage_GetScanLine(page.get(), row);
        for (int x = 0; x < width; ++x) {
            switch (content) {
                case Content::Noise:
                    line[x] = static_cast<BYTE>(random());
                    break;
                case Content::FourColours:
                    line[x] = static_cast<BYTE>(random() % 4);
                    break;
                case Content::Flat:
                    line[x] = static_cast<BYTE>(seed);
                    break;
                case Content::Gradient:
                    line[x] = static_cast<BYTE>((x / 3 + row * 7 + seed) % 256);
            }
        }
    }
    // The table leaves index 255 alone at alpha 0, every other index opaque; every fifth pixel of
    // the library's first scanline is then set to 255 so the transparent index actually appears.
    if (transparent) {
        BYTE table[256];
        std::fill(std::begin(table), std::end(table), 255);
        table[255] = 0;
        FreeImage_SetTransparencyTable(page.get(), table, 256);
        for (int x = 0; x < width; x += 5) FreeImage_GetScanLine(page.get(), 0)[x] = 255;
    }
    return page;
}

// The length of the common prefix, which is the shorter string's size when one is a prefix of the
// other.
size_t FirstDifference(const std::string& a, const std::string& b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return at;
}

// Pages of every kind the writer makes, written here and through the image library: the
// files must be the same to the byte. Noise fills the string table many times over within a
// page; four colours grow the codes to 12 bits before the table starts over; one-pixel pages
// stand for the pages that carry a long hold.
TEST(GifEncoderTest, FilesAreTheImageLibrarysByteForByte) {
    // dots turns every odd page into a 1x1 page. The loop values cover 1 (no looping extension),
    // 0, 70000 (69999 repeats, cut to 0xFFFF) and -1.
    const struct {
        int width, height, pages;
        Content content;
        bool transparent;
        int32_t loop;
        bool dots;
    } cases[] = {
        {1, 1, 1, Content::Flat, false, 0, false},
        {2, 1, 2, Content::Noise, false, 1, false},
        {3, 2, 3, Content::Gradient, true, 2, false},
        {17, 5, 4, Content::Noise, false, 3, true},
        {64, 48, 3, Content::Gradient, false, 70000, false},
        {333, 101, 3, Content::Noise, true, 0, true},
        {641, 97, 2, Content::FourColours, false, -1, false},
        {255, 4, 3, Content::Flat, true, 65535, false},
        {1920, 1080, 2, Content::Noise, false, 0, false},
        {1919, 1081, 1, Content::FourColours, true, 0, false},
    };
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("tavrolin_gif_encoder_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Entry i is (i, 255 - i, i * 7 truncated to a byte): entry 40 is (40, 215, 24), since 280 -
    // 256 = 24.
    RGBQUAD palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7),
                      0};
    // Page p takes delays[p % 4], so the fourth page uses 13 and the fifth starts over at 7; 65535
    // is the largest delay the 16-bit field holds.
    const int delays[] = {7, 0, 65535, 13};
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " case " +
                     std::to_string(number));
        std::vector<BitmapPtr> bitmaps;
        std::vector<LibraryGifPage> pages;
        std::string ours;
        for (int p = 0; p < c.pages; ++p) {
            // p starts at 0, so the first page is never a dot and the logical screen written at p
            // == 0 always has the case's full size.
            const bool dot = c.dots && p % 2 == 1;
            bitmaps.push_back(MakePage(dot ? 1 : c.width, dot ? 1 : c.height, c.content,
                                       c.transparent, static_cast<unsigned>(number * 10 + p)));
            // keep falls on pages 1, 4, 7 and so on.
            const LibraryGifPage page{bitmaps.back().get(), delays[p % 4], p % 3 == 1};
            pages.push_back(page);
            const int width = static_cast<int>(FreeImage_GetWidth(page.page));
            const int height = static_cast<int>(FreeImage_GetHeight(page.page));
            if (p == 0) ours = GifFileStart(width, height, palette, c.loop);
            // 255 matches the transparency table MakePage sets, and -1 asks for no transparency
            // flag.
            ours += GifPageStart(width, height, page.delay, page.keep, c.transparent ? 255 : -1);
            ours += GifImageData(page.page);
        }
        ours += GifTrailer;
        const std::string library =
            LibraryAnimatedGif((folder / ("case" + std::to_string(number++) + ".gif")).string(),
                               pages, palette, c.loop);
        // An empty string means the library failed to open, tag or close the file.
        ASSERT_FALSE(library.empty());
        // Sizes are compared on their own so a length mismatch is reported even when one file is a
        // prefix of the other.
        EXPECT_EQ(ours.size(), library.size());
        EXPECT_TRUE(ours == library)
            << "first difference at byte " << FirstDifference(ours, library);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
