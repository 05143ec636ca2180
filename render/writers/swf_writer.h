#pragma once

#include <map>
#include <memory>

#include "render/encoding/swf_movie_builder.h"
#include "render/writers/output_writer.h"

// Writes a Flash movie (version 6): one JPEG bitmap and one rectangle shape per rendered
// frame, held and repeated frames as place-and-show tags only. The movie is built in memory
// and written by Finish, zlib-compressed when that makes it smaller.
class SwfWriter : public OutputWriter {
public:
    int Open() override;
    int Finish() override;
    void Abort() override;
    int WriteBitmap(FIBITMAP* bitmap, int index, int repeat, bool hold) override;
    bool CanRepeatFrames() override { return true; }
    int RepeatFrames(int index, int count) override;
    void WriteHtmlBody(std::ostream& stream) override;

    std::unique_ptr<SwfMovieBuilder> movie;
    bool tablesWritten = false;
    bool firstFrameDone = false;
    // Output index of each written frame -> the shape that shows it.
    std::map<int, int> shapeOfFrame;

private:
    void AddBitmapTag(FIBITMAP* bitmap, bool hold, int bitmapId);
    void AddPreloader();

    int m_quality = 75;
    int m_endQuality = 0;
    bool m_waitForLoad = false;
    int m_loop = 0;
};
