#include "engine/core/engine_core.h"

#include <FreeImage.h>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/render_slot.h"
#include "engine/document/layout_document.h"
#include "engine/editing/dots_clipboard.h"
#include "engine/editing/editing_state.h"
#include "engine/model/dot_kernels.h"
#include "engine/model/layout.h"
#include "engine/model/output_file_list.h"
#include "engine/pictures/picture_loader.h"
#include "engine/text/language_table.h"
#include "engine/timeline/movie_frame_cache.h"
#include "engine/timeline/timeline_table.h"
#include "engine/undo/undo_manager.h"

namespace {

void FreeImageMessageHandler(FREE_IMAGE_FORMAT format, const char* message) {
    StoreFreeImageMessage(static_cast<int>(format), message);
}

// Input movies are closed through the host's callbacks, so this must come before the
// callbacks are emptied; the layout's close later would find no one to close them.
void CloseLayoutMovies() {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return;
    for (auto& morph : layout->morphs)
        for (MorphPicture& picture : morph->Pictures) picture.CloseMovie();
}

void ResetLayoutGlobals() {
    EngineGlobals& globals = Engine();
    globals.CurrentLayout.reset();
    globals.SavedLayout.reset();
    globals.CurrentLayoutPath.reset();
    globals.ChangedMorphRange = MorphRange{};
    OutputFileList().clear();
}

}  // namespace

void StoreFreeImageMessage(int /*format*/, const char* message) {
    SetLastEngineMessage(message != nullptr ? message : "");
}

int InitEngine() {
    FreeImage_Initialise(FALSE);
    FreeImage_SetOutputMessage(FreeImageMessageHandler);
    DeriveAppInfoTexts();
    ResetLayoutGlobals();
    for (int slot = 0; slot < RenderSlotCount; ++slot) FreeScratchBuffer(slot);
    BuildDotKernels();
    ResetDotSelection();
    ResetLineSelection();
    ResetTimelineState(true);
    ResetFocusPicture();
    ResetEngineClipboard();
    return ClearEngineCallbacks();
}

void ShutdownEngine() {
    CloseLayoutMovies();
    ClearEngineCallbacks();
    UnloadAllPictures();
    ClearMovieFrameCache();
    ResetTimelineState(false);
    for (int slot = 0; slot < RenderSlotCount; ++slot) FreeScratchBuffer(slot);
    CloseLayout();
    ResetLayoutGlobals();
    // The history belongs to the layout just closed; a later start begins without one.
    ClearUndo();
    ResetPictureLoaderState();
    ClearLanguageTable();
    FreeImage_DeInitialise();
}
