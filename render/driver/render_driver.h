#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class Layout;
class Morph;

// The frame source of the render entry points, with RenderMorphFrame's arguments: slot, morph,
// local frame, key location, in/out width and height, update region, useOptions, speed,
// exact, the three overlay flags and the pixels out.
using FrameRenderFn = int (*)(int slot, int morph, int frame, int keyLocation, int* width,
                              int* height, int regionX, int regionY, int regionWidth,
                              int regionHeight, int useOptions, int speed, int exact, int drawDots,
                              int drawLines, int drawTriangles, uint32_t** pixels);

// Replaces the frame source of RenderLayoutFrame, RenderLayoutToFile, RenderFrameToFile and
// MakeThumbnail; null puts RenderMorphFrame back. Answers the previous source. Tests and
// benchmarks only: it must not change while a render runs.
FrameRenderFn SetFrameRenderer(FrameRenderFn renderer);
FrameRenderFn CurrentFrameRenderer();

// Whether RenderLayoutToFile renders the next frame on a helper thread while the writer
// writes this one (the default), or renders and writes each frame in turn on the calling
// thread. The output is the same either way. Tests and benchmarks only, between renders.
void SetRenderAhead(bool ahead);

// Memory a render gives to frames in flight: the frame rendered ahead while the writer writes
// the one before, and the copies the writer's helper threads encode. A few frames at the largest
// output size; at ordinary sizes the number of helper threads bounds them first. Less when the
// machine has less to spare beside what the program keeps free.
constexpr int64_t DefaultFramesInFlightBudget = int64_t{2} << 30;
// Replaces that budget; 0 puts the default back. Tests and benchmarks only, between renders.
void SetFramesInFlightBudget(int64_t bytes);

// How often a render reports progress (and looks for a cancel) during long work inside one
// writer operation, while it puts its files in place and while it reads them back.
constexpr std::chrono::milliseconds DefaultProgressReportInterval{100};
// Replaces that interval; 0 reports at every chance. Tests only, between renders.
void SetProgressReportInterval(std::chrono::milliseconds interval);

// How the morph's transition frames fill the output: n frames rendered, transition frame k
// being local frame startHold + k.
struct TransitionFrames {
    int count = 0;      // n: 1 for a composite, else the morph's frames
    int startHold = 0;  // h: 0 for a linked morph or a composite
};
TransitionFrames GetTransitionFrames(const Morph& morph);

// Output frames filled by transition frame k and whether it stands still during a hold.
struct FrameRepeat {
    int64_t count = 1;
    bool hold = false;
};
FrameRepeat GetFrameRepeat(const Morph& morph, int k);

// Transition frame k of morph m, whose span starts at global frame spanStart.
struct FrameJob {
    int morph = 0;
    int k = 0;
    int64_t spanStart = 0;
};

// The passes of a whole-layout render: forward for directions forward and both; backward for
// direction backward, and for both when the writer cannot repeat frames it has written; else
// the repeat pass replays the forward output backwards from the frames written.
struct RenderPasses {
    bool forward = false;
    bool backward = false;
    bool repeat = false;
};
RenderPasses PlanRenderPasses(int direction, bool writerRepeats);

// Hands each transition frame of the forward or the backward pass to `visit` in the order the
// pass writes them; the first answer other than 0 ends the pass and is answered.
int VisitPassFrames(const Layout& layout, bool backward,
                    const std::function<int(const FrameJob&)>& visit);

// Output frames of the whole render: the timeline once, twice for direction both.
int64_t OutputFrameCount(const Layout& layout);

// The morph and local frame of a global frame: 0; 2 for a frame outside the timeline
// (negative ones too); 4 without a layout.
int FindLayoutFrame(int globalFrame, int* morph, int* localFrame);

// The progress text of a rendered frame: its 1-based output frame number over the total,
// the time elapsed and the time the remaining frames will take at the pace so far.
std::string RenderProgressText(int64_t frameNumber, int total, int64_t done, int64_t denominator,
                               int64_t elapsedSeconds);

// Draws global frame globalFrame for the preview into slot 0 (see RenderMorphFrame for the
// size, region and flags): 0, 1 when the slot's buffer cannot be had, 2 for a frame outside
// the timeline, 4 without a layout.
int RenderLayoutFrame(int globalFrame, int* width, int* height, int regionX, int regionY,
                      int regionWidth, int regionHeight, int useOptions, int speed, int drawDots,
                      int drawLines, int drawTriangles, uint32_t** pixels);

// Renders the whole layout in its play direction through the writer of the output type, in
// slot 1, with progress and cancel through the ReportProgress callback. EngineResult: 0; -2
// cancelled; 2 no morph; 4 no layout; 7 no writer for the type or a timeline longer than the
// largest int; 1 a frame could not be rendered; or a writer's failing code, with the file
// and the system's reason recorded (file_failure.h). Only success fills OutputFileList. Every
// other outcome leaves no file of this render behind, but for a cancel once the files have
// begun to take their names: each file put in place stays (PlacedRenderFiles), and the older
// file of every other name stays as it was.
int RenderLayoutToFile(int type, const char* path, const char* codec);
