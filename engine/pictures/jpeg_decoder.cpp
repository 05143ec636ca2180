#include "engine/pictures/jpeg_decoder.h"

#include <FreeImage.h>
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>
#include <malloc.h>

#include <csetjmp>

#include "engine/core/engine_globals.h"
#include "engine/text/language_table.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void PassMessage(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    SetLastEngineMessage(text);
}

// As the image library does: an unknown marker is passed over; any other error ends the decode.
void ErrorExit(j_common_ptr info) {
    info->err->output_message(info);
    if (info->err->msg_code != JERR_UNKNOWN_MARKER)
        std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Nothing here has a destructor: the decoder's errors leave through longjmp.
JpegDecode Decode(FILE* file, FIBITMAP** bitmap) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = ErrorExit;
    errors.pub.output_message = PassMessage;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return JpegDecode::Failed;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    const bool colour = info.num_components == 3 &&
                        (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB);
    const bool grey = info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE;
    if (!colour && !grey) {
        jpeg_destroy_decompress(&info);
        return JpegDecode::Declined;
    }
    // The image library's accurate decode is the library's default: the exact integer
    // transform and smooth upsampling of the colour planes.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    *bitmap =
        AllocateBitmap32(static_cast<int>(info.output_width), static_cast<int>(info.output_height))
            .release();
    if (*bitmap == nullptr) {
        SetLastEngineMessage(GetLanguageText("ERR_NOMEM"));
        jpeg_destroy_decompress(&info);
        return JpegDecode::Failed;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = FreeImage_GetScanLine(
            *bitmap, static_cast<int>(info.output_height - info.output_scanline - 1));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    const bool wholeImageBuffers = info.progressive_mode != 0;
    jpeg_destroy_decompress(&info);
    // A progressive file's coefficients for the whole picture (36-72 MB for 12 megapixels) are
    // given back to the system at once: kept by the allocator for the next decode, they added
    // to the peak of a layout's open while the other pictures were still being decoded.
    if (wholeImageBuffers) malloc_trim(0);
    return JpegDecode::Decoded;
}

}  // namespace

JpegDecode DecodeJpegTo32Bits(FILE* file, BitmapHandle& bitmap) {
    bitmap.reset();
    std::fseek(file, 0, SEEK_SET);
    // A raw pointer across the decoder's longjmp; owned again as soon as it returns.
    FIBITMAP* decoded = nullptr;
    const JpegDecode result = Decode(file, &decoded);
    BitmapHandle owned(decoded);
    if (result == JpegDecode::Decoded) bitmap = std::move(owned);
    if (result == JpegDecode::Declined) std::fseek(file, 0, SEEK_SET);
    return result;
}
