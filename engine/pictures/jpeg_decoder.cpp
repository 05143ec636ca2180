#include "engine/pictures/jpeg_decoder.h"

#include <FreeImage.h>
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>

#include "engine/core/engine_globals.h"
#include "engine/text/language_table.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool outOfMemory;
};

void PassMessage(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    SetLastEngineMessage(text);
}

// As the image library does: an unknown marker is passed over; any other error ends the decode.
void ErrorExit(j_common_ptr info) {
    info->err->output_message(info);
    if (info->err->msg_code == JERR_UNKNOWN_MARKER) return;
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    errors->outOfMemory = info->err->msg_code == JERR_OUT_OF_MEMORY;
    std::longjmp(errors->jump, 1);
}

// The bytes of a progressive decode's coefficients for the whole picture: a block of 64 of them
// per 8 x 8 pixels of each component, in whole groups of its sampling factors.
size_t CoefficientBytes(const jpeg_decompress_struct& info) {
    size_t bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        auto whole = [](size_t n, size_t m) { return (n + m - 1) / m * m; };
        bytes += whole(component.width_in_blocks, static_cast<size_t>(component.h_samp_factor)) *
                 whole(component.height_in_blocks, static_cast<size_t>(component.v_samp_factor)) *
                 sizeof(JBLOCK);
    }
    return bytes;
}

// Gives the system back about `bytes` that this thread has just freed. malloc_trim does so for
// the main arena, but another thread's arena keeps the free top of its heap, where a decode's
// large blocks end up: asked for again at once, they come from there, and are dropped from
// memory before they are freed once more.
void GiveBackFreedMemory(size_t bytes) {
    malloc_trim(0);
    void* const block = std::malloc(bytes);
    if (block == nullptr) return;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<uintptr_t>(block) + page - 1) / page * page;
    const auto end = (reinterpret_cast<uintptr_t>(block) + bytes) / page * page;
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
    std::free(block);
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
        return errors.outOfMemory ? JpegDecode::OutOfMemory : JpegDecode::Failed;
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
        return JpegDecode::OutOfMemory;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = FreeImage_GetScanLine(
            *bitmap, static_cast<int>(info.output_height - info.output_scanline - 1));
        jpeg_read_scanlines(&info, &row, 1);
    }
    // Before the decoder's finish, which frees the components' descriptions.
    const size_t wholeImageBytes = info.progressive_mode != 0 ? CoefficientBytes(info) : 0;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // A progressive file's coefficients for the whole picture (36-72 MB for 12 megapixels) are
    // given back to the system at once: kept by the allocator for the next decode, they added
    // to the peak of a layout's open while the other pictures were still being decoded.
    if (wholeImageBytes > 0) GiveBackFreedMemory(wholeImageBytes);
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
