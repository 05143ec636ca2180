#include "engine/model/morph_picture.h"

void MorphPicture::CopyFrom(const MorphPicture& source) {
    PicturePath = source.PicturePath;
    Bitmap.reset();
    CanvasStale = 0;
    ZoomedWidth = source.ZoomedWidth;
    ZoomedHeight = source.ZoomedHeight;
    ZoomedBorder = source.ZoomedBorder;
    Zoom = source.Zoom;
    IsMovie = source.IsMovie;
    CloseMovie();
    MovieWidth = source.MovieWidth;
    MovieHeight = source.MovieHeight;
    MovieDuration = source.MovieDuration;
    MovieTime = source.MovieTime;
    MeshStale = 0;
}

void MorphPicture::CloseMovie() {
    MovieHandle movie = Movie;
    Movie = nullptr;
    if (movie != nullptr && Callbacks().CloseMovie != nullptr) Callbacks().CloseMovie(movie);
}
