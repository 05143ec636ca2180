#include "engine/pictures/picture_depth.h"

#include <FreeImage.h>

#include <algorithm>

namespace {

constexpr int64_t ThirtyTwoBitBytes = 4;
constexpr int64_t EightBitSampleBytes = 1;
constexpr int64_t TwentyFourBitBytes = 3;
// The tone-mapping operator works on a float RGB copy of the picture.
constexpr int64_t FloatRgbBytes = 12;
// A complex picture's magnitude is taken as doubles before it is stretched to 8 bits.
constexpr int64_t MagnitudeBytes = 8;

// A picture of 8 bits a sample or fewer, the kinds the 32-bit conversion takes.
BitmapHandle ToStandardSamples(FIBITMAP* picture) {
    switch (FreeImage_GetImageType(picture)) {
        case FIT_RGBF:
        case FIT_RGBAF:
        case FIT_FLOAT:
            // Drago's operator with its default gamma and exposure, as a viewer would show it.
            return BitmapHandle(FreeImage_ToneMapping(picture, FITMO_DRAGO03, 0, 0));
        case FIT_UINT16:
            return BitmapHandle(FreeImage_ConvertTo8Bits(picture));
        default:
            // Other sample types come from scientific TIFFs, whose range the file does not
            // say: stretched from their smallest to their largest value.
            return BitmapHandle(FreeImage_ConvertToStandardType(picture, TRUE));
    }
}

}  // namespace

BitmapHandle ConvertTo32BitPicture(BitmapHandle loaded) {
    FIBITMAP* picture = loaded.get();
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(picture);
    if (type == FIT_BITMAP && FreeImage_GetBPP(picture) == 32) return loaded;
    if (type == FIT_BITMAP || type == FIT_RGB16 || type == FIT_RGBA16)
        return BitmapHandle(FreeImage_ConvertTo32Bits(picture));
    const BitmapHandle standard = ToStandardSamples(picture);
    if (!standard) return {};
    return BitmapHandle(FreeImage_ConvertTo32Bits(standard.get()));
}

int64_t ConversionPeakBytesPerPixel(FREE_IMAGE_TYPE type, unsigned bpp) {
    const int64_t picture = (int64_t{bpp} + 7) / 8;
    switch (type) {
        case FIT_BITMAP:
            return bpp == 32 ? picture : picture + ThirtyTwoBitBytes;
        case FIT_RGB16:
        case FIT_RGBA16:
            return picture + ThirtyTwoBitBytes;
        case FIT_RGBF:
        case FIT_RGBAF:
        case FIT_FLOAT:
            // The float copy and the 24-bit result of tone mapping, then that result and the
            // 32-bit picture.
            return picture + std::max(FloatRgbBytes + TwentyFourBitBytes,
                                      TwentyFourBitBytes + ThirtyTwoBitBytes);
        case FIT_COMPLEX:
            return picture + std::max(MagnitudeBytes + EightBitSampleBytes,
                                      EightBitSampleBytes + ThirtyTwoBitBytes);
        default:
            // Cut or stretched to 8 bits, then widened to 32.
            return picture + EightBitSampleBytes + ThirtyTwoBitBytes;
    }
}
