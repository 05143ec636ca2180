#pragma once

// Reads frames of an input movie (AVI, MPEG, Windows Media and whatever else FFmpeg demuxes
// from a local file) as 32-bit pixels 0xAARRGGBB, alpha 0xFF, rows bottom-up.

#include <cstdint>
#include <string>

#include "media/ffmpeg_handles.h"

// Results of CMovieReader::Open. 4 (reconnecting around a removed filter) has no
// counterpart here and is never returned.
enum MovieOpenResult : int {
    MovieOpenOk = 0,
    MovieOpenNoContext = 1,     // the demuxer context cannot be allocated
    MovieOpenCannotRead = 2,    // not a local movie file FFmpeg can open
    MovieOpenNotSeekable = 3,   // the input cannot seek
    MovieOpenNoDecoder = 5,     // the first video stream cannot be decoded or converted
    MovieOpenNoVideo = 6,       // no video stream
    MovieOpenNoFirstFrame = 7,  // the decode budget ran out before a first frame
    MovieOpenEndedEarly = 8,    // the stream ended before a first frame
    MovieOpenNoLength = 9,      // the movie has no length after its first frame
};

// Whether FFmpeg's movie demuxers take the local file, by its content, and find a video stream
// in it: what tells an input movie from any other file, whatever its name.
bool HasVideoStream(const char* path);

class CMovieReader {
public:
    CMovieReader();
    ~CMovieReader();
    CMovieReader(const CMovieReader&) = delete;
    CMovieReader& operator=(const CMovieReader&) = delete;

    int Open(const char* path);
    void Close();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    double GetDuration() const { return static_cast<double>(m_stop) * 1e-7; }

    // Copies the last frame whose time is at or before `seconds` into `pixels` (width x
    // height, rows bottom-up). A frame that cannot be had leaves the buffer as it was.
    void ReadFrame(double seconds, unsigned int* pixels);

    // How often the reader has seeked since Open; sequential reads should not add to it.
    std::int64_t SeekCount() const { return m_seekCount; }

private:
    int openFile(const char* path);
    bool decodeNext(AVFrame* frame, int& budget);
    bool seekTo(std::int64_t position, int& budget);
    bool forwardIsCheap(std::int64_t position) const;
    std::int64_t frameTime(const AVFrame* frame) const;
    std::int64_t streamTimestamp(std::int64_t position) const;
    std::int64_t findEndPts();
    bool convert(const AVFrame* frame, unsigned int* pixels);

    InputFormatPtr m_format;
    CodecContextPtr m_decoder;
    PacketPtr m_packet;
    FramePtr m_current;  // the frame last decoded and accepted, valid when m_haveCurrent
    FramePtr m_next;     // one frame decoded ahead of m_current, valid when m_haveNext
    SwsPtr m_scaler;
    int m_stream = -1;
    AVRational m_timeBase{1, 1};
    std::int64_t m_originPts = 0;  // stream time stamp of the first frame: movie time 0
    std::int64_t m_lastPts = AV_NOPTS_VALUE;
    bool m_haveCurrent = false;
    bool m_haveNext = false;
    bool m_decoderDrained = false;  // the decoder has given out everything it will
    bool m_flushSent = false;       // end of input has been signalled to the decoder
    bool m_reachedEnd = false;      // the decoder ran dry at the end of the file
    std::int64_t m_frameStep = 1;   // one frame in stream time, for frames without a time
    int m_width = 0;
    int m_height = 0;
    // Times in 100 ns units relative to the first frame.
    std::int64_t m_stop = 0;         // the movie's length
    std::int64_t m_end = INT64_MAX;  // the last frame's time, once decoding has reached it
    std::int64_t m_currentTime = 0;
    std::int64_t m_nextTime = 0;
    std::int64_t m_seekCount = 0;
};
