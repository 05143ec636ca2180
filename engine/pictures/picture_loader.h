#pragma once

#include "engine/core/engine_callbacks.h"

struct FIBITMAP;

// From a file to a 32-bit picture: an image the image library reads, or a frame of an input
// movie opened through the host's movie callbacks. Outputs are reset first; on failure the
// result is an EngineResult code (101, 102, 5, 6, or 1 for a picture that does not fit in
// memory beside what the program keeps free) and *message may point at LastEngineMessage; a
// file that cannot be opened (101) or read (102) records its path and the system's reason
// (file_failure.h), and a file of no bytes fails as one that cannot be read, with
// EmptyFileError. A
// damaged JPEG that still decodes in part loads (0) with *message pointing at the decoder's
// warning; on any other success *message is left alone.
int LoadPictureFile(const char* path, const char** message, FIBITMAP** bitmap, int* width,
                    int* height, float time, MovieHandle* movie, double* duration);

// The size a still picture's header tells, read without decoding a pixel; false when the file
// cannot be opened, is no picture the image library reads or tells no size. The engine's
// message stays as it was; a failure to open is recorded as LoadPictureFile records it (the
// first one since the last clear is kept).
bool ReadPictureFileSize(const char* path, int* width, int* height);

// A picture for the application, outside the layout; the caller frees it with
// FreePictureBitmap. Nothing is stored through bitmap on failure.
int LoadPictureBitmap(const char* path, const char** message, FIBITMAP** bitmap, int* width,
                      int* height);
void FreePictureBitmap(FIBITMAP* bitmap);

// "Description|patterns|...||": the movie types offered beside the image formats.
void SetMovieFileFilters(const char* text);
// The picture open dialog's filter text by the size-query-then-fill protocol.
int GetPictureOpenFilter(char* buffer, int* size);

// Empties every picture path and frees every bitmap of the open layout; the movies stay open
// until their morphs go.
void UnloadAllPictures();

// Set while ReloadAllPictures runs.
bool ReloadingAllPictures();
void SetReloadingAllPictures(bool reloading);

// Engine start and stop: the movie types and the reload flag.
void ResetPictureLoaderState();
