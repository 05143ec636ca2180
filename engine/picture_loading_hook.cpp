/*
 * Frees the bitmap and closes the input movie of every picture of every morph in the open layout.
 * Without a layout it does nothing.
 */
#include "engine/picture_loading_hook.h"

#include "engine/engine_globals.h"
#include "engine/layout.h"

void ReloadMorphPictures(int /*morph*/) {}

void ReloadAllPictures() {}

void UnloadAllPictures() {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return;
    for (auto& morph : layout->morphs) {
        for (MorphPicture& picture : morph->Pictures) {
            picture.Bitmap.reset();
            picture.CloseMovie();
        }
    }
}
