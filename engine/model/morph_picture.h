#pragma once

#include <string>

#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_callbacks.h"
#include "engine/mesh/mesh.h"

// One side of a morph: picture 1 (side 0) or picture 2 (side 1). Copies carry the path, zoom
// and movie timing, but no bitmap, no movie handle, no mesh points and no change flags.
struct MorphPicture {
    MorphPicture() = default;
    MorphPicture(const MorphPicture& source) { CopyFrom(source); }
    MorphPicture& operator=(const MorphPicture& source) {
        if (this != &source) CopyFrom(source);
        return *this;
    }
    // Closes the input movie through the host, once.
    ~MorphPicture() { CloseMovie(); }

    // Copies the persistent fields and the view and movie values; drops the bitmap and the
    // movie handle of this side (closing its movie) and clears the change flags.
    void CopyFrom(const MorphPicture& source);
    // Closes the movie handle, if any, through EngineCallbacks::CloseMovie.
    void CloseMovie();
    // The picture's size: its bitmap's, else the size its header gave while it is kept without
    // its pixels. False, with 320 x 240, when neither is known.
    bool GetSize(int& width, int& height) const;
    // Kept without its pixels and without a size: positions on it stay where they are, since
    // any frame they were clamped or rescaled into would be a guess.
    bool IsKeptWithoutSize() const;

    std::string PicturePath;  // empty when the side has none
    PictureBitmap Bitmap;     // 32 bits per pixel: the picture, the movie frame or a warp canvas
    unsigned char CanvasStale = 0;
    int ZoomedWidth = 320;
    int ZoomedHeight = 240;
    int ZoomedBorder = 0;
    float Zoom = 100.0f;  // percent
    unsigned char IsMovie = 0;
    MovieHandle Movie = nullptr;
    int MovieWidth = 0;
    int MovieHeight = 0;
    double MovieDuration = 0.0;  // seconds
    double MovieTime = 0.0;      // seconds of the frame held in Bitmap
    MeshPointList MeshPoints;
    unsigned char MeshStale = 0;
    // The size a picture kept without its pixels has by its file's header; 0 x 0 when the
    // header could not be read. Not copied: a copy has no pixels either, and its next load
    // learns the size again.
    int KeptWidth = 0;
    int KeptHeight = 0;
};
