#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "render/writers/output_writer.h"
#include "render/writers/uncompressed_avi_fit.h"

class Layout;

UncompressedAviFit CheckUncompressedAviFit(const Layout& layout,
                                           int64_t limit = kUncompressedAviLimit);

// Writes a RIFF AVI of uncompressed bottom-up DIB frames itself. Each rendered frame is
// stored once; held and repeated frames are further index entries pointing at its chunk.
class UncompressedAviWriter : public OutputWriter {
public:
    int Open() override;
    int Finish() override;
    void Abort() override;
    int WriteBitmap(FIBITMAP* bitmap, int index, int repeat, bool hold) override;
    bool CanRepeatFrames() override { return true; }
    int RepeatFrames(int index, int count) override;
    void WriteHtmlBody(std::ostream& stream) override;

    // Tests lower it to reach the limit with small frames.
    int64_t fileSizeLimit = kUncompressedAviLimit;

    static constexpr int64_t moviPosition = 228;
    int64_t frameSize = 0;

    // Output frames [first, first + count) all point at the chunk at position. A hold stays
    // one run, so memory follows the frames written, not the length of the holds.
    struct IndexRun {
        int64_t first;
        int64_t count;
        int64_t position;
    };
    std::vector<IndexRun> indexRuns;
    int64_t indexEntries = 0;  // output frames indexed so far

private:
    int Fail(int code, const char* reasonKey);
    // The file length Finish would produce with this many more chunk bytes and index entries.
    int64_t ProjectedLength(int64_t moreChunkBytes, int64_t moreEntries) const;
    // Writes the bytes after what was written, or holds them with it while the movie is short.
    bool Put(const uint8_t* bytes, int64_t count);

    std::FILE* m_file = nullptr;  // the stream of m_outputFile while frames are written
    int64_t m_end = 0;            // file offset after the last chunk
    // The header as Open made it, which Finish fills in.
    std::vector<uint8_t> m_header;
    // The movie so far, header first, while it is short enough to go out in one piece at Finish.
    std::vector<uint8_t> m_held;
};
