/*
 * Picks the concrete writer for an output type number and initialises it with Init before
 * returning it. JPEG quality comes from the current layout; an end quality of 0 means the start
 * quality is used for both, and 75 stands in when no layout is open. Every other still format is
 * built with 0 for both qualities, and types without a case get null.
 */
#include <FreeImage.h>

#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "engine/model/output_settings.h"
#include "render/writers/animated_gif_writer.h"
#include "render/writers/compressed_avi_writer.h"
#include "render/writers/image_sequence_writer.h"
#include "render/writers/output_writer.h"
#include "render/writers/swf_writer.h"
#include "render/writers/uncompressed_avi_writer.h"

std::unique_ptr<OutputWriter> CreateOutputWriter(int type, const std::string& path,
                                                 const std::string& codecSettings, int frameCount) {
    const Layout* layout = CurrentLayout();
    // The default of 75 applies only when no layout is open.
    const int quality = layout != nullptr ? layout->settings.quality : 75;
    // An endquality of 0 means no change over the sequence: quality 60 with endquality 0 gives 60
    // and 60.
    const int endQuality = layout != nullptr && layout->settings.endquality != 0
                               ? layout->settings.endquality
                               : quality;

    std::unique_ptr<OutputWriter> writer;
    switch (type) {
        case ToInt(OutputType::OutputAvi):
            // The test checks that the argument 1 ends up as the writer's movieKind.
            writer = std::make_unique<CompressedAviWriter>(1);
            break;
        case ToInt(OutputType::OutputUncompressedAvi):
            writer = std::make_unique<UncompressedAviWriter>();
            break;
        case ToInt(OutputType::OutputSwf):
            writer = std::make_unique<SwfWriter>();
            break;
        case ToInt(OutputType::OutputAnimatedGif):
            writer = std::make_unique<AnimatedGifWriter>();
            break;
        case ToInt(OutputType::OutputPng):
            // Formats without a quality setting get 0 for both.
            writer = std::make_unique<ImageSequenceWriter>(FIF_PNG, 0, 0);
            break;
        case ToInt(OutputType::OutputJpeg):
            writer = std::make_unique<ImageSequenceWriter>(FIF_JPEG, quality, endQuality);
            break;
        case ToInt(OutputType::OutputTiff):
            writer = std::make_unique<ImageSequenceWriter>(FIF_TIFF, 0, 0);
            break;
        case ToInt(OutputType::OutputBmp):
            writer = std::make_unique<ImageSequenceWriter>(FIF_BMP, 0, 0);
            break;
        case ToInt(OutputType::OutputTga):
            writer = std::make_unique<ImageSequenceWriter>(FIF_TARGA, 0, 0);
            break;
        case ToInt(OutputType::OutputXpm):
            writer = std::make_unique<ImageSequenceWriter>(FIF_XPM, 0, 0);
            break;
        default:
            // Returning here skips Init, so no writer is built for these types.
            return nullptr;  // prompt, QuickTime and unknown types have no writer
    }
    // Init copies size and alpha from the same layout read above.
    writer->Init(path, codecSettings, frameCount);
    return writer;
}
