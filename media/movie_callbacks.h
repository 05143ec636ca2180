#pragma once

// The host's input-movie and movie-writer callbacks (slots 8 to 12 and 19 to 25), built on
// CMovieReader and CMovieWriter. The application registers them with
// InstallMovieCallbacks right after InitEngine.

#include <string>

#include "engine/core/engine_callbacks.h"

// The input-movie types of the picture dialogs ("description|patterns|...||"): the containers
// the FFmpeg reader opens. A file is a movie by its content whatever its name; a damaged file
// with one of these extensions still counts as one, so that its failure says so.
extern const char kMovieFileFilter[];

int IsMovieFileCallback(const char* path);
MovieHandle OpenMovieCallback(const char* path);
void CloseMovieCallback(MovieHandle movie);
void QueryMovieInfoCallback(MovieHandle movie, int* width, int* height, double* seconds);
void ReadMovieFrameCallback(MovieHandle movie, double seconds, unsigned int* pixels);

int OpenMovieWriterCallback(int kind, int fd, const char* name, const char* codecSettings,
                            int frameCount, int width, int height, unsigned char useAlpha, int loop,
                            float fps, int* canRepeat, MovieWriterHandle* writer);
int FinishMovieWriterCallback(MovieWriterHandle writer);
void AbortMovieWriterCallback(MovieWriterHandle writer);
void DeleteMovieWriterCallback(MovieWriterHandle writer);
int WriteMovieFrameCallback(MovieWriterHandle writer, const unsigned int* pixels, int frameIndex,
                            int count);
// Always 7: the writer cannot repeat frames already written, so the engine renders again.
int RepeatMovieFramesCallback(MovieWriterHandle writer, int first, int count);
int BuildMovieEmbedHtmlCallback(MovieWriterHandle writer, const char* folder, const char* fileName,
                                char* buffer);

// Sets the engine's slots 8 to 12 and 19 to 25 to the functions above.
void InstallMovieCallbacks();

// The codec settings text "name|quality|data rate|key frames" cut at "|": missing or
// non-numeric numbers read as 0, further pieces are dropped.
struct CodecSettings {
    std::string name;
    int values[3] = {0, 0, 0};
};
CodecSettings ParseCodecSettings(const char* text);
