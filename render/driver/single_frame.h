#pragma once

// Renders one global frame of the timeline, in slot 0, into a one-frame output of the type
// (stills carry no frame number). EngineResult: 0; 2 for a frame outside the timeline; 4
// without a layout; 7 no writer for the type; 1 the frame could not be rendered; or the
// writer's failing code (its file and the system's reason recorded, file_failure.h), after
// which nothing of the render is left. OutputFileList holds the written file on success and
// nothing otherwise.
int RenderFrameToFile(int globalFrame, int type, const char* path, const char* codec);

// Renders one global frame fitted into 160 x 120, centred on white, and saves it as a JPEG
// of quality 50 (the sharing thumbnail). EngineResult: 0; 2, 4 as above; 1 when the frame
// or the picture cannot be made; 101 when the file cannot be created, 104 when it cannot be
// written (what was written is removed); either with the file and the reason recorded.
int MakeThumbnail(int globalFrame, const char* path);

constexpr int ThumbnailWidth = 160;
constexpr int ThumbnailHeight = 120;
