/*
 * Copies, measures and releases one side of a morph, keeping the host's movie handle with the side
 * that opened it and leaving a copy without pixels or a handle.
 */
#include "engine/model/morph_picture.h"

void MorphPicture::CopyFrom(const MorphPicture& source) {
    PicturePath = source.PicturePath;
    // The copy starts without pixels: this side's own bitmap is released.
    Bitmap.reset();
    CanvasStale = 0;
    ZoomedWidth = source.ZoomedWidth;
    ZoomedHeight = source.ZoomedHeight;
    ZoomedBorder = source.ZoomedBorder;
    Zoom = source.Zoom;
    IsMovie = source.IsMovie;
    // This side's own handle is closed, and the source's handle is not taken, so a copy never
    // closes the source's movie.
    CloseMovie();
    MovieWidth = source.MovieWidth;
    MovieHeight = source.MovieHeight;
    MovieDuration = source.MovieDuration;
    MovieTime = source.MovieTime;
    MeshStale = 0;
    KeptWidth = 0;
    KeptHeight = 0;
}

bool MorphPicture::GetSize(int& width, int& height) const {
    if (Bitmap != nullptr) {
        GetBitmapSizeOr320x240(Bitmap.get(), &width, &height);
        return true;
    }
    // A size read from the header counts only when both sides are positive; 0 x 0 means the header
    // could not be read.
    if (KeptWidth > 0 && KeptHeight > 0) {
        width = KeptWidth;
        height = KeptHeight;
        return true;
    }
    width = 320;
    height = 240;
    return false;
}

bool MorphPicture::IsKeptWithoutSize() const {
    return Bitmap == nullptr && !PicturePath.empty() && (KeptWidth <= 0 || KeptHeight <= 0);
}

void MorphPicture::CloseMovie() {
    MovieHandle movie = Movie;
    // The member is cleared before the callback runs, so a second call, as from the destructor
    // after CopyFrom, finds nothing to close.
    Movie = nullptr;
    if (movie != nullptr && Callbacks().CloseMovie != nullptr) Callbacks().CloseMovie(movie);
}
