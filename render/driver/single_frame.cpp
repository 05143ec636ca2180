/*
 * Renders a single timeline frame in two ways: through an output writer as a one-frame output, or
 * as a JPEG thumbnail saved directly through FreeImage. RenderFrameToFile maps the global frame to
 * a morph and local frame, makes a writer for one frame and hands it the agreed targets. It then
 * runs WriteSingleFrame, which opens, renders, writes, finishes and places the outputs, in that
 * order, before listing them. Any failure aborts the writer and empties OutputFileList.
 * MakeThumbnail uses no writer: it renders into a 160 x 120 box, pastes the fitted frame centred
 * on a white bitmap and saves it through a ReplacementFile, which puts the file in place only on
 * Commit.
 */
#include "render/driver/single_frame.h"

#include <FreeImage.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/core/freeimage_stdio.h"
#include "engine/model/layout.h"
#include "engine/model/output_file_list.h"
#include "engine/placing/permission_shortfalls.h"
#include "engine/placing/replacement_file.h"
#include "render/driver/render_agreement.h"
#include "render/driver/render_driver.h"
#include "render/writers/output_writer.h"
#include "render/writers/writer_files.h"

namespace {

// Used only for the thumbnail's JPEG; a still made by RenderFrameToFile gets its quality through
// its writer.
constexpr int ThumbnailJpegQuality = 50;

// Open runs before rendering, so the file it creates exists for the caller's Abort to remove. The
// output list is filled only once PutOutputsInPlace has succeeded, so an early return leaves
// nothing listed.
int WriteSingleFrame(OutputWriter& writer, int morph, int localFrame) {
    const Layout* layout = CurrentLayout();
    int width = layout->settings.width;
    int height = layout->settings.height;
    if (const int result = writer.Open(); result != Ok) return result;
    uint32_t* pixels = nullptr;
    // Slot 0, the layout's own size, the whole frame as the region, with the options and speed
    // arguments set to 1 and no dots, lines or triangles.
    const int rendered = CurrentFrameRenderer()(0, morph, localFrame, -1, &width, &height, 0, 0,
                                                width, height, 1, 1, 0, 0, 0, 0, &pixels);
    if (rendered != Ok) return rendered;
    // A success with no pixels, or with a size other than the layout's, is reported as NoMemory
    // rather than handing the writer a buffer of the wrong size.
    if (pixels == nullptr || width != layout->settings.width || height != layout->settings.height)
        return NoMemory;
    // No hold flag, so that a JPEG still takes the ordinary quality, not the end quality.
    if (const int result = writer.WriteFrame(pixels, 0, 1, false); result != Ok) return result;
    if (const int result = writer.Finish(); result != Ok) return result;
    if (const int result = writer.PutOutputsInPlace(); result != Ok) return result;
    writer.GetOutputFiles(OutputFileList(), false);
    return Ok;
}

}  // namespace

int RenderFrameToFile(int globalFrame, int type, const char* path, const char* codec) {
    // Taken before any refusal can return; the shared pointer moves into the writer once a writer
    // exists.
    std::shared_ptr<const AgreedTargets> agreed = StartRenderToFiles();
    int morph = 0;
    int localFrame = 0;
    if (const int found = FindLayoutFrame(globalFrame, &morph, &localFrame); found != Ok)
        return found;
    // A path naming a folder is refused before any writer is made, recorded as an open failure
    // with EISDIR as the reason.
    if (path != nullptr && NamesFolder(path)) return FileFailed(FileOpenFailed, path, EISDIR);
    try {
        std::unique_ptr<OutputWriter> writer =
            CreateOutputWriter(type, path != nullptr ? path : "", codec != nullptr ? codec : "", 1);
        if (!writer) return InvalidParam;
        writer->SetAgreedTargets(std::move(agreed));
        const int result =
            CatchEngineFailure([&] { return WriteSingleFrame(*writer, morph, localFrame); });
        if (result != Ok) {
            writer->Abort();
            OutputFileList().clear();
        } else {
            // Only a successful render replaces the record of placed and kept files.
            PlacedRenderFiles() = writer->PlacedFiles();
            KeptRenderFiles() = writer->KeptFiles();
        }
        return result;
    } catch (const std::bad_alloc&) {
        return NoMemory;
    }
}

int MakeThumbnail(int globalFrame, const char* path) {
    // Clears the recorded failure and the permission shortfalls itself; OutputFileList is neither
    // cleared nor filled here.
    ClearFileFailure();
    ClearPermissionShortfalls();
    int morph = 0;
    int localFrame = 0;
    if (const int found = FindLayoutFrame(globalFrame, &morph, &localFrame); found != Ok)
        return found;
    // These go in as the box and come back as the fitted size: a 400 x 100 layout comes back as
    // 160 x 40.
    int width = ThumbnailWidth;
    int height = ThumbnailHeight;
    uint32_t* pixels = nullptr;
    const int rendered =
        CurrentFrameRenderer()(0, morph, localFrame, -1, &width, &height, 0, 0, ThumbnailWidth,
                               ThumbnailHeight, 1, 1, 0, 0, 0, 0, &pixels);
    if (rendered != Ok) return rendered;
    if (pixels == nullptr) return NoMemory;

    // FreeImage scanlines run bottom-up, so row 0 is the bottom; setting every byte to 0xFF makes
    // the whole box white.
    BitmapPtr picture(FreeImage_Allocate(ThumbnailWidth, ThumbnailHeight, 24));
    if (!picture) return NoMemory;
    for (int row = 0; row < ThumbnailHeight; ++row)
        std::memset(FreeImage_GetScanLine(picture.get(), row), 0xFF, 3 * ThumbnailWidth);
    // The fitted frame is never larger than the box; the bounds keep a stray size harmless.
    const int copyWidth = std::clamp(width, 0, ThumbnailWidth);
    const int copyHeight = std::clamp(height, 0, ThumbnailHeight);
    // For a 160 x 40 frame, left = 0 and bottom = (120 - 40) / 2 = 40; for 30 x 120, left = (160 -
    // 30) / 2 = 65.
    const int left = (ThumbnailWidth - copyWidth) / 2;
    const int bottom = (ThumbnailHeight - copyHeight) / 2;
    for (int row = 0; row < copyHeight; ++row) {
        const auto* source =
            reinterpret_cast<const uint8_t*>(pixels + static_cast<size_t>(row) * width);
        uint8_t* target = FreeImage_GetScanLine(picture.get(), row + bottom) + 3 * left;
        for (int x = 0; x < copyWidth; ++x) {
            // The first three bytes of each 4-byte pixel are copied in the same order; the fourth
            // is dropped.
            target[3 * x] = source[4 * x];
            target[3 * x + 1] = source[4 * x + 1];
            target[3 * x + 2] = source[4 * x + 2];
        }
    }

    // The sharing wizards upload this file as it is: it takes the place of an older one only
    // when complete.
    ReplacementFile file;
    if (const int created = file.Create(path != nullptr ? path : ""); created != Ok) return created;
    std::FILE* stream = file.Stream();
    if (!stream) return FileOpenFailed;
    FreeImageIO io = StdioFreeImageIO();
    const bool saved =
        FreeImage_SaveToHandle(FIF_JPEG, picture.get(), &io, stream, ThumbnailJpegQuality) != FALSE;
    // Commit runs only after a successful save, so a failed save never replaces an older file;
    // either failure returns FileWriteFailed.
    return saved && file.Commit() ? Ok : FileWriteFailed;
}
