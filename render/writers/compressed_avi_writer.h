#pragma once

#include "engine/core/engine_callbacks.h"
#include "render/writers/output_writer.h"

// Hands the raw frames to the host's movie writer (the movie-writer callback slots), which
// compresses them with the compressor the user chose.
class CompressedAviWriter : public OutputWriter {
public:
    explicit CompressedAviWriter(int movieKind);
    ~CompressedAviWriter() override;
    CompressedAviWriter(const CompressedAviWriter&) = delete;
    CompressedAviWriter& operator=(const CompressedAviWriter&) = delete;

    int Open() override;
    int Finish() override;
    void Abort() override;
    int WriteFrame(const uint32_t* pixels, int index, int repeat, bool hold) override;
    bool CanRepeatFrames() override { return hostCanRepeat; }
    int RepeatFrames(int index, int count) override;
    void WriteHtmlBody(std::ostream& stream) override;

    int movieKind;
    MovieWriterHandle movieWriter = nullptr;
    bool hostCanRepeat = false;
};
