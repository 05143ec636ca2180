#pragma once

// What the undo commands and the layout document need of picture loading. The defaults in
// picture_loading_hook.cpp stand in until picture loading is built; it then defines these
// and that file goes.

// Loads both pictures of a morph from their paths (a morph just put back by undo or redo).
void ReloadMorphPictures(int morph);
// Loads every picture of a layout just read; failures go to ReportPictureLoadFailure.
void ReloadAllPictures();
// Frees every bitmap and input movie of the open layout.
void UnloadAllPictures();
