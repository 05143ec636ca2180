#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/encoding/bitmap_copies.h"
#include "render/encoding/still_encoder.h"
#include "render/writers/output_writer.h"

// Saves each rendered frame as one numbered still through the image library; a held or
// repeated frame stays one file that is listed again. A one-frame render carries no number.
class ImageSequenceWriter : public OutputWriter {
public:
    // format: the image library's format id; quality and endQuality: save flags of ordinary
    // frames and of frames that carry a hold.
    ImageSequenceWriter(int format, int quality, int endQuality);

    ImageSequenceWriter(const ImageSequenceWriter&) = delete;
    ImageSequenceWriter& operator=(const ImageSequenceWriter&) = delete;
    ~ImageSequenceWriter() override;

    int Open() override;
    int Finish() override;
    // The stills in output order, then the page.
    int PutOutputsInPlace() override;
    void Abort() override;
    int WriteBitmap(FIBITMAP* bitmap, int index, int repeat, bool hold) override;
    bool CanRepeatFrames() override { return true; }
    int RepeatFrames(int index, int count) override;
    void WriteHtmlStyle(std::ostream& stream) override;
    void WriteHtmlScript(std::ostream& stream) override;
    void WriteHtmlBody(std::ostream& stream) override;
    void GetOutputFiles(std::vector<std::string>& list, bool htmlWritten) override;
    std::vector<std::string> FilesForFrames(const std::vector<int>& frameStarts) const override;
    bool WritesFilePerFrame() const override { return true; }

    // The file name (no folder) of the frame at an output index, and the same appended to text.
    std::string FrameName(int index) const;
    void AppendFrameName(std::string& text, int index) const;

    int format;
    int quality;
    int endQuality;
    // Threads that encode stills while rendering goes on (0: one per core); with 1 each still
    // is encoded inside WriteBitmap. The files are the same either way.
    int encoderThreads = 0;
    std::vector<std::string> frameNames;
    std::vector<int> frameRepeats;

private:
    // Output frames [first, first + count) show frameNames[entry]. Holds stay one run each,
    // so memory follows the frames written, not the length of the holds.
    struct OutputRun {
        int64_t first;
        int64_t count;
        size_t entry;
    };
    void AddRun(int64_t first, int64_t count);
    // The frameNames entry shown at an output index; false where no frame was written.
    bool FindEntry(int64_t index, size_t& entry) const;

    // Takes the finished stills in output order: all of them when wait is set, else those
    // done so far. The first failure sticks and is answered from then on.
    int CollectEncodedStills(bool wait);
    int CollectStill(StillEncoder::Result& result);

    BitmapCopies m_copies;                    // of the frames the helper threads encode
    std::unique_ptr<StillEncoder> m_encoder;  // while stills are encoded on helper threads
    int m_failure = 0;
    std::vector<OutputRun> m_runs;  // in increasing output order
    int64_t m_outputEnd = 0;        // one past the last output frame named
    // The complete stills, each still beside its target under a temporary name, in output
    // order. Only a render that succeeds puts them in place; until then every older file of
    // their names stays as it was, and a cancel or failure removes only these.
    std::vector<std::shared_ptr<ReplacementFile>> m_stills;
};
