#include "engine/pictures/picture_depth.h"

#include <FreeImage.h>

namespace {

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
