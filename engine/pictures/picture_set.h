#pragma once

#include <string>
#include <vector>

// Installing a picture into one side of a morph of the open layout, and the loads after a
// layout or a morph has come back.

// Loads a file into a side (an empty or null path clears it); adjusts the output size, the
// picture bounds, the dots and a warp's canvas. EngineResult.
int SetPicture(int morph, int side, const char* path, const char** message, bool pushUndo,
               bool refit);
// The picture commands' entry: with undo unless the host is reporting a load failure, with
// refit unless all pictures are being reloaded.
int LoadPicture(int morph, int side, const char* path, const char** message);
// After a side's file failed to load again (a morph or layout coming back, an undo): a failure
// that may pass (memory, an I/O error, no permission, a share that dropped, a file missing as
// on a disk not plugged in, an empty file still being copied) keeps the path with the side's place
// empty, so that saving keeps the picture and the next open loads it; the place has the size the
// file's header gives, when it can be read. A file that is no picture, or damaged past reading, is
// forgotten.
void KeepOrForgetFailedPicture(int morph, int side, const std::string& path, int result);
// The pictures of the open layout that are kept without their pixels, each file once, in
// timeline order and as the layout names them.
std::vector<std::string> UnloadedPicturePaths();
void ReloadMorphPictures(int morph);
void ReloadAllPictures();
