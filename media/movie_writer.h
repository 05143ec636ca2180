#pragma once

// Compressed AVI output: rendered 32-bit frames (0xAARRGGBB, rows bottom-up) encoded with a
// compressor of the codec list, or stored raw, into an AVI file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/ffmpeg_handles.h"

class DescriptorOutput;

// Threads each compressor may use (0, the default: one per core, at most 16). Compressors
// with frame threads write the same bytes with any count; those that cut frames into slices
// (MPEG-4 and the MPEG encoders among them) write bytes that follow the count, the same on
// every run with one count. 1 writes what one thread always wrote. Takes effect at Open.
void SetMovieEncoderThreads(int threads);

// What the DV encoder makes of a timeline: DV has one frame size and rate per video standard,
// so frames are scaled to that size and shown as often as the rate needs (12.5 fps frames
// twice at 25). False when the DV values name a form that cannot be written.
struct DvOutput {
    int width = 0;
    int height = 0;
    double fps = 0.0;
    long long frames = 0;
};
bool DvOutputOf(int height, float fps, long long frames, const int dvValues[3], DvOutput* output);

class CMovieWriter {
public:
    CMovieWriter();
    ~CMovieWriter();
    CMovieWriter(const CMovieWriter&) = delete;
    CMovieWriter& operator=(const CMovieWriter&) = delete;

    // Writes the movie into the regular file open for writing as fd, from its start, through a
    // duplicate of the descriptor of its own (the caller keeps and closes fd); never by a name.
    // name is the file as failures name it. codecName "none" stores the frames uncompressed;
    // any other name must name a compressor (FindCompressor). 0, 8 (the compressor cannot be
    // used with these frames) or 101 (fd is no regular file open for writing). frameCount is
    // not needed.
    int Open(int fd, const char* name, const char* codecName, const int codecValues[3],
             int frameCount, int width, int height, bool useAlpha, int loop, float fps);
    // Encodes the frame `count` times with consecutive time stamps. 0, 8 when the encoder
    // fails, 104 when the file cannot be written; a failure sticks to later calls.
    int WriteFrame(const unsigned int* pixels, int reserved, int count);
    // Drains the encoder and completes the file: 0, 8 or 104.
    int Finish();
    // Finish when the file is still open, else nothing.
    void Abort();
    void Close();

    // The page snippet that embeds the written movie; its length + 1, copied into buffer
    // when one is given.
    int BuildEmbedHtml(const char* folder, const char* fileName, char* buffer) const;

private:
    int openFile(int fd, const char* name, const char* codecName, const int codecValues[3],
                 int width, int height, bool useAlpha, int loop, float fps);
    int openEncoder(const char* codecName, const int codecValues[3], bool useAlpha,
                    AVRational frameRate);
    int encodeAndWrite(const AVFrame* frame);
    // Copies the frame top-down into m_padded at the coded size, edges repeated.
    void padFrame(const unsigned int* pixels);
    int writePacket(AVPacket* packet);
    // Records the file and the system's error behind an FFmpeg failure; answers code.
    int fileFailure(int code, int averror);
    void release();

    std::string m_path;  // the file as failures name it
    int m_width = 0;
    int m_height = 0;
    int m_loop = 0;
    std::unique_ptr<DescriptorOutput> m_file;  // the output's I/O, over the file's descriptor
    OutputFormatPtr m_output;
    CodecContextPtr m_encoder;  // none for raw frames
    AVStream* m_stream = nullptr;
    FramePtr m_frame;
    FramePtr m_source;  // the caller's pixels as the converter takes them
    PacketPtr m_packet;
    SwsPtr m_scaler;
    AVPixelFormat m_sourceFormat = AV_PIX_FMT_BGRA;
    AVRational m_timeBase{1, 25};
    std::int64_t m_frameIndex = 0;  // frames given so far, repeats counted
    // The size the encoder codes: the frame's, or padded up to a size the encoder takes.
    int m_codedWidth = 0;
    int m_codedHeight = 0;
    std::vector<std::uint32_t> m_padded;
    // Encoder time slots per frame: 1, or more for encoders held to standard frame rates.
    AVRational m_slotsPerFrame{1, 1};
    bool m_scaled = false;    // the frame is scaled to the coded size (DV), not padded
    int m_error = 0;          // the first failure since Open
    bool m_finished = false;  // Finish has run; its result is m_error
};
