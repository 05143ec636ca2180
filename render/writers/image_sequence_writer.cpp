/*
 * Writes each rendered frame as a still image file and builds an HTML page that plays them.
 * WriteBitmap records each frame's name, repeat count and run of output indices, then saves the
 * still on this thread or queues a copy to a StillEncoder. Encoded results are gathered oldest
 * first into m_stills, and the first failure sticks in m_failure. Finish waits for every encode.
 * PutOutputsInPlace then moves each completed file over its name before the base class places the
 * page. The Html methods read frameNames and frameRepeats, which are always appended together and
 * so stay the same length.
 */
#include "render/writers/image_sequence_writer.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <ostream>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/freeimage_stdio.h"
#include "engine/model/layout.h"
#include "render/encoding/png_alpha.h"
#include "render/encoding/png_encoder.h"
#include "render/writers/html_page.h"

namespace {

// The decimal digits of a frame number at most (an int's).
constexpr size_t MaxNumberDigits = 10;

// Browsers fire a timeout above 2^31 - 1 ms at once, so a longer hold shows that long.
int64_t DisplayMilliseconds(float fps, int repeat) {
    // At 15 fps a repeat of 3 gives 1000 / 15 * 3 + 0.5 = 200.5, so 200 ms. fps must be positive,
    // which LayoutFps ensures for the page.
    return std::min<int64_t>(static_cast<int64_t>(1000.0 / fps * repeat + 0.5), INT32_MAX);
}

float LayoutFps() {
    const Layout* layout = CurrentLayout();
    // A missing layout or a zero or negative fps falls back to 15, so DisplayMilliseconds never
    // divides by zero.
    return layout != nullptr && layout->settings.fps > 0.0f ? layout->settings.fps : 15.0f;
}

// Encodes the bitmap into the new file as the format and flags ask.
int SaveStill(FIBITMAP* bitmap, ReplacementFile& file, int format, bool alpha, int flags) {
    std::FILE* stream = file.Stream();
    // A replacement file with no open stream counts as an open failure, not a write failure.
    if (!stream) return FileOpenFailed;
    // Our own PNG writer makes the same file as the libraries, faster; it leaves them the
    // bitmaps it does not cover.
    if (format == FIF_PNG && (alpha || flags == PNG_DEFAULT) && PngEncoderCovers(bitmap, alpha)) {
        // Only a failed allocation is caught here, which is reported as NoMemory rather than as a
        // file error.
        try {
            // Kept for the thread's next still, as fresh memory is costly to fault in.
            thread_local LargeBytes png;
            EncodePng(bitmap, alpha, png);
            // A short write counts as a failure, so a disk that fills part-way through a file is
            // reported.
            const bool written = std::fwrite(png.data(), 1, png.size(), stream) == png.size();
            GiveBackIfOutsized(png);
            return written ? Ok : FileWriteFailed;
        } catch (const std::bad_alloc&) {
            return NoMemory;
        }
    }
    // Formats other than PNG, and PNGs the fast path does not take, are saved by the image library
    // into the same stdio stream.
    FreeImageIO io = StdioFreeImageIO();
    // A PNG with alpha goes to SavePngWithAlpha, which is not handed the quality flags.
    const bool saved = format == FIF_PNG && alpha
                           ? SavePngWithAlpha(bitmap, stream)
                           : FreeImage_SaveToHandle(static_cast<FREE_IMAGE_FORMAT>(format), bitmap,
                                                    &io, stream, flags) != FALSE;
    if (saved) return Ok;
    // A write that failed (a full disk) is told as such, with its reason recorded by the
    // stream; otherwise the library refused the picture.
    return std::ferror(stream) ? FileWriteFailed : FileOpenFailed;
}

}  // namespace

// quality gives the save flags for ordinary frames and endQuality those for held frames, as chosen
// in WriteBitmap.
ImageSequenceWriter::ImageSequenceWriter(int format_, int quality_, int endQuality_)
    : format(format_), quality(quality_), endQuality(endQuality_) {}

int ImageSequenceWriter::Open() {
    // JPEG and XPM are always written without alpha, whatever was asked. Later saves and the
    // page's PNG check read this flag.
    if (format == FIF_JPEG || format == FIF_XPM) alpha = false;
    return Ok;
}

std::string ImageSequenceWriter::FrameName(int index) const {
    std::string name;
    AppendFrameName(name, index);
    return name;
}

void ImageSequenceWriter::AppendFrameName(std::string& text, int index) const {
    text += baseName;
    // A single frame gets no number, only baseName plus extension.
    if (frameCount > 1) {
        // Every number has as many digits as the frame count, so the names sort in order.
        size_t digits = 1;
        // The digit count comes from the frame count: 9 frames give 1 digit, 10 give 2, 250 give
        // 3.
        for (int rest = frameCount; rest >= 10; rest /= 10) ++digits;
        // Names count from 1. With 250 frames, index 0 becomes 001 and index 249 becomes 250.
        const std::string number = DecimalText(static_cast<long long>(index) + 1);
        if (number.size() < digits) text.append(digits - number.size(), '0');
        text += number;
    }
    text += extension;
}

// m_runs stays sorted by first output index. Each run maps the output indices first to first +
// count - 1 to the frameNames entry pushed last, so that name must be appended before this call.
// m_outputEnd is one past the highest output index recorded.
void ImageSequenceWriter::AddRun(int64_t first, int64_t count) {
    const OutputRun run{first, count, frameNames.size() - 1};
    auto at = std::upper_bound(m_runs.begin(), m_runs.end(), first,
                               [](int64_t value, const OutputRun& r) { return value < r.first; });
    m_runs.insert(at, run);
    m_outputEnd = std::max(m_outputEnd, first + count);
}

// Finds the last run starting at or before index, then checks that index lies inside it. With runs
// (0, 3) and (3, 2), index 4 finds the second run, since 4 < 5, while index 5 finds none.
bool ImageSequenceWriter::FindEntry(int64_t index, size_t& entry) const {
    auto after =
        std::upper_bound(m_runs.begin(), m_runs.end(), index,
                         [](int64_t value, const OutputRun& run) { return value < run.first; });
    if (after == m_runs.begin()) return false;
    const OutputRun& run = *(after - 1);
    if (index >= run.first + run.count) return false;
    entry = run.entry;
    return true;
}

int ImageSequenceWriter::WriteBitmap(FIBITMAP* bitmap, int index, int repeat, bool hold) {
    if (bitmap == nullptr || index < 0 || repeat < 1) return InvalidParam;
    // Once any still has failed, every later frame returns that same code without writing
    // anything.
    if (m_failure != Ok) return m_failure;
    // The name, repeat and run are recorded before MayWrite, so the page and RepeatFrames know
    // every frame, including one whose file is not written.
    const std::string name = FrameName(index);
    frameNames.push_back(name);
    frameRepeats.push_back(repeat);
    AddRun(index, repeat);

    // Each still is written beside the file of its name, which it replaces only when the
    // whole render has succeeded (PutOutputsInPlace).
    const std::string path = folder + name;
    bool write = false;
    // MayWrite can answer Ok with write false. The frame stays in the lists, but no file is made
    // for it.
    if (const int checked = MayWrite(path, &write); checked != Ok || !write) return checked;
    auto file = std::make_shared<ReplacementFile>();
    if (const int created = file->Create(path); created != Ok) return created;
    // A held frame is saved with endQuality's flags.
    const int flags = hold ? endQuality : quality;
    // With one encoder thread the still is saved here, and its completed file joins m_stills in
    // frame order.
    if (encoderThreads == 1) {
        if (const int saved = SaveStill(bitmap, *file, format, alpha, flags); saved != Ok)
            return saved;
        if (!file->Complete()) return FileWriteFailed;
        m_stills.push_back(std::move(file));
        return Ok;
    }

    // The pool is made with the first queued still. Its size is encoderThreads, or the hardware
    // thread count when encoderThreads is 0 or less. The max with 1 covers a hardware_concurrency
    // of 0.
    if (!m_encoder) {
        int threads = encoderThreads > 0
                          ? encoderThreads
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        // The image library's XPM writer keeps state between calls: one helper saves them.
        if (format == FIF_XPM) threads = 1;
        // Each still waiting holds a copy of its frame, whose fresh memory is slow to fault in
        // at the start: a few beyond the threads keep every thread busy.
        const FramePipeline pipeline = PipelineFor(threads);
        m_encoder = std::make_unique<StillEncoder>(pipeline.threads, pipeline.frames);
    }
    // A full queue waits for its oldest still, which rendering has then caught up with.
    if (m_encoder->Full()) {
        // Stills already done are collected without blocking first. Only if the queue is still
        // full does the code block for the oldest one.
        if (const int taken = CollectEncodedStills(false); taken != Ok) return taken;
        StillEncoder::Result oldest;
        if (m_encoder->Full() && m_encoder->TakeOldest(oldest, true)) {
            if (const int taken = CollectStill(oldest); taken != Ok) return taken;
        }
    }
    // The caller's bitmap is reused for the next frame: the helper encodes a copy, made once
    // the queue has room so that no more copies are held than frames may be in flight.
    const std::shared_ptr<FIBITMAP> copy = m_copies.Copy(bitmap);
    // A null copy is reported as NoMemory, and nothing is queued for the frame.
    if (copy == nullptr) return NoMemory;
    // Format and alpha are copied into the job by value, so the helper thread never reads the
    // writer's members.
    const int format_ = format;
    const bool alpha_ = alpha;
    m_encoder->Queue(
        [copy, format_, alpha_, flags](std::shared_ptr<void>& payload) -> int {
            // The payload is the shared ReplacementFile given to Queue. The encoder hands it back
            // in the Result, where CollectStill turns it back into a ReplacementFile.
            ReplacementFile& target = *static_cast<ReplacementFile*>(payload.get());
            if (const int saved = SaveStill(copy.get(), target, format_, alpha_, flags);
                saved != Ok)
                return saved;
            return target.Complete() ? Ok : FileWriteFailed;
        },
        file);
    // Collecting after each queue keeps m_stills current and reports a helper's failure no later
    // than the next frame.
    return CollectEncodedStills(false);
}

// Results come oldest first, so m_stills keeps frame order. A message is recorded even when the
// code is Ok. The first failing code is stored in m_failure and returned by every later call.
int ImageSequenceWriter::CollectStill(StillEncoder::Result& result) {
    if (m_failure != Ok) return m_failure;
    if (result.hasMessage) SetLastEngineMessage(result.message);
    if (result.code != Ok) return m_failure = result.code;
    m_stills.push_back(std::static_pointer_cast<ReplacementFile>(std::move(result.payload)));
    return Ok;
}

// With wait false this stops at the first still not yet encoded. With wait true it drains them
// all. It returns m_failure, which is Ok when nothing failed.
int ImageSequenceWriter::CollectEncodedStills(bool wait) {
    if (!m_encoder) return m_failure;
    StillEncoder::Result result;
    while (m_encoder->TakeOldest(result, wait)) {
        if (const int taken = CollectStill(result); taken != Ok) return taken;
    }
    return m_failure;
}

int ImageSequenceWriter::Finish() {
    // The encoder is reset only after every still is collected, so no helper is left running. A
    // later WriteBitmap would make a new pool.
    const int taken = CollectEncodedStills(true);
    m_encoder.reset();
    return taken;
}

int ImageSequenceWriter::PutOutputsInPlace() {
    if (m_failure != Ok) return m_failure;
    // The page last, so that it never names a still that is not in place yet.
    const int64_t total = std::ssize(m_stills) + PendingOutputs();
    for (const std::shared_ptr<ReplacementFile>& still : m_stills) {
        if (const int placed = PlaceNextOutput(*still, total); placed != Ok)
            return m_failure = placed;
    }
    m_stills.clear();
    return OutputWriter::PutOutputsInPlace();
}

ImageSequenceWriter::~ImageSequenceWriter() {
    // Stills not put in place are discarded with their files.
    m_encoder.reset();
}

// After frames at output indices 0 (repeat 3) and 3 (repeat 2), m_outputEnd is 5. RepeatFrames(1,
// 4) then finds entry 0, appends its name with repeat 4, and adds the run 5 to 8. A repeat always
// goes at the end, whatever index it names.
int ImageSequenceWriter::RepeatFrames(int index, int count) {
    // Output indices count every repeat, so they are looked up, not used as list positions.
    size_t entry = 0;
    if (index < 0 || !FindEntry(index, entry)) return BadIndex;
    // The index is checked first, so a bad index gives BadIndex even when count is also negative.
    // A count of 0 adds nothing.
    if (count < 0) return InvalidParam;
    if (count == 0) return Ok;
    frameNames.push_back(frameNames[entry]);
    frameRepeats.push_back(count);
    AddRun(m_outputEnd, count);
    return Ok;
}

void ImageSequenceWriter::Abort() {
    // Stills being encoded are finished or dropped with their files, and the complete ones
    // removed: no file of an older render was touched.
    m_encoder.reset();
    // m_stills is cleared after the encoder reset, so no helper can hand back a still into the
    // cleared list.
    m_stills.clear();
    DiscardOutputs();
}

// Once the page is written, only the page is listed. Otherwise each frameNames entry is listed, so
// a repeated still appears once per entry, except files the base class keeps.
void ImageSequenceWriter::GetOutputFiles(std::vector<std::string>& list, bool htmlWritten) {
    list.clear();
    if (htmlWritten) {
        if (!IsKept(HtmlPath())) list.push_back(HtmlPath());
        return;
    }
    // Copied into a set so that each lookup does not scan KeptFiles.
    const std::unordered_set<std::string> kept(KeptFiles().begin(), KeptFiles().end());
    for (const std::string& name : frameNames) {
        std::string path = folder + name;
        if (!kept.contains(path)) list.push_back(std::move(path));
    }
}

// Each frame start is used directly as the index for AppendFrameName, with no run lookup.
std::vector<std::string> ImageSequenceWriter::FilesForFrames(
    const std::vector<int>& frameStarts) const {
    std::vector<std::string> files;
    files.reserve(frameStarts.size());
    // One allocation a name: a plan of a long sequence makes many of them.
    const size_t longest = folder.size() + baseName.size() + MaxNumberDigits + extension.size();
    for (const int start : frameStarts) {
        std::string& path = files.emplace_back();
        path.reserve(longest);
        path += folder;
        AppendFrameName(path, start);
    }
    return files;
}

void ImageSequenceWriter::WriteHtmlStyle(std::ostream& stream) {
    // The style is written only for two or more frames, since the player table exists only then.
    if (frameNames.size() < 2) return;
    stream << "\t\ttable#morphtable { border-collapse: collapse; margin: 0px; }\r\n"
              "\t\ttable#morphtable td { padding: 0px; }\r\n"
              "\t\ttd.morphsliderarea { background-color: #000000; border: solid #008000 1px; }\r\n"
              "\t\tdiv#morphslider { width: 0%; height: 4px; font-size: 0px; background-color: "
              "#00c000; }\r\n"
              "\t\ttd.morphbutton { text-align: center; background-color: #e0e0e0; }\r\n"
              "\t\ttd.morphbuttonpressed { text-align: center; background-color: #ffffe0; }\r\n";
}

// framelist pairs each still's URL with its display time in ms. After the last loop, frame becomes
// -1. Play then schedules ShowNextFrame at once, which shows frame 0. Prev instead goes to the
// next-to-last frame, the one before the last frame still on screen.
void ImageSequenceWriter::WriteHtmlScript(std::ostream& stream) {
    if (frameNames.size() < 2) return;
    const Layout* layout = CurrentLayout();
    const int loop = layout != nullptr ? layout->settings.loop : 0;
    const bool waitForLoad = layout != nullptr && layout->settings.waitload != 0;
    const float fps = LayoutFps();

    stream << "\t<script type=\"text/javascript\">\r\n"
              "\t\tvar framelist = [\r\n";
    for (size_t i = 0; i < frameNames.size(); ++i) {
        // The name is percent-encoded for a URL first, then escaped for the JavaScript string.
        stream << "\t\t\t[\"" << EscapeJsString(EncodeUrlPath(frameNames[i])) << "\", "
               << DecimalText(DisplayMilliseconds(fps, frameRepeats[i]))
               << (i + 1 < frameNames.size() ? "],\r\n" : "]\r\n");
    }
    stream << "\t\t];\r\n"
              "\t\tvar frame = 0, timeoutid = 0;\r\n";
    if (loop >= 2) stream << "\t\tvar loopcount = 0;\r\n";
    stream << "\t\tfunction ShowFrame() {\r\n"
              "\t\t\tdocument.getElementById(\"morph\").src = framelist[frame][0];\r\n"
              "\t\t\tdocument.getElementById(\"morphslider\").style.width = (frame * 100 / "
              "(framelist.length - 1)) + \"%\";\r\n"
              "\t\t}\r\n"
              "\t\tfunction Play() {\r\n"
              "\t\t\tif( timeoutid == 0 ) {\r\n"
              "\t\t\t\ttimeoutid = setTimeout(ShowNextFrame, frame == -1 ? 0 : "
              "framelist[frame][1]);\r\n"
              "\t\t\t}\r\n"
              "\t\t\tdocument.getElementById(\"morphplaybutton\").className = "
              "\"morphbuttonpressed\";\r\n"
              "\t\t\tdocument.getElementById(\"morphstopbutton\").className = \"morphbutton\";\r\n"
              "\t\t}\r\n"
              "\t\tfunction Stop() {\r\n"
              "\t\t\tif( timeoutid != 0 ) {\r\n"
              "\t\t\t\tclearTimeout(timeoutid);\r\n"
              "\t\t\t\ttimeoutid = 0;\r\n"
              "\t\t\t}\r\n"
              "\t\t\tdocument.getElementById(\"morphplaybutton\").className = \"morphbutton\";\r\n"
              "\t\t\tdocument.getElementById(\"morphstopbutton\").className = "
              "\"morphbuttonpressed\";\r\n"
              "\t\t}\r\n"
              "\t\tfunction Prev() {\r\n"
              "\t\t\tif( frame == -1 ) {\r\n"
              "\t\t\t\tframe = framelist.length - 2;\r\n"
              "\t\t\t} else if( --frame < 0 ) {\r\n"
              "\t\t\t\tframe = framelist.length - 1;\r\n"
              "\t\t\t}\r\n"
              "\t\t\tShowFrame();\r\n"
              "\t\t}\r\n"
              "\t\tfunction Next() {\r\n"
              "\t\t\tif( ++frame > framelist.length - 1 ) {\r\n"
              "\t\t\t\tframe = 0;\r\n"
              "\t\t\t}\r\n"
              "\t\t\tShowFrame();\r\n"
              "\t\t}\r\n"
              "\t\tfunction ShowNextFrame() {\r\n"
              "\t\t\tif( ++frame >= framelist.length ) {\r\n";
    // A loop of 1 plays once and stops. A loop of 0 or less wraps forever. A loop of 2 or more is
    // counted in loopcount: with 3, the ends at loopcount 1 and 2 wrap and the end at 3 stops.
    if (loop == 1) {
        stream << "\t\t\t\tframe = -1;\r\n"
                  "\t\t\t\ttimeoutid = 0;\r\n"
                  "\t\t\t\tStop();\r\n"
                  "\t\t\t\treturn;\r\n";
    } else if (loop <= 0) {
        stream << "\t\t\t\tframe = 0;\r\n";
    } else {
        stream << "\t\t\t\tif( ++loopcount >= " << DecimalText(loop) << " ) {\r\n"
               << "\t\t\t\t\tframe = -1;\r\n"
                  "\t\t\t\t\ttimeoutid = loopcount = 0;\r\n"
                  "\t\t\t\t\tStop();\r\n"
                  "\t\t\t\t\treturn;\r\n"
                  "\t\t\t\t} else {\r\n"
                  "\t\t\t\t\tframe = 0;\r\n"
                  "\t\t\t\t}\r\n";
    }
    stream << "\t\t\t}\r\n"
              "\t\t\tShowFrame();\r\n"
              "\t\t\ttimeoutid = setTimeout(ShowNextFrame, framelist[frame][1]);\r\n"
              "\t\t}\r\n";
    // With waitload set, the slider first shows loading progress. Play starts only once every
    // preloaded image's onload has fired.
    if (waitForLoad) {
        stream << "\t\tvar numloaded = 0;\r\n"
                  "\t\tfunction ImageLoaded() {\r\n"
                  "\t\t\tdocument.getElementById(\"morphslider\").style.width = (++numloaded * 100 "
                  "/ framelist.length) + \"%\";\r\n"
                  "\t\t\tif( numloaded == framelist.length ) {\r\n"
                  "\t\t\t\tPlay();\r\n"
                  "\t\t\t}\r\n"
                  "\t\t}\r\n"
                  "\t\tvar preload = new Array(framelist.length);\r\n"
                  "\t\tfunction LoadImagesBeforePlay() {\r\n"
                  "\t\t\tvar i;\r\n"
                  "\t\t\tfor( i = 0; i < framelist.length; i++ ) {\r\n"
                  "\t\t\t\tpreload[i] = document.createElement(\"img\");\r\n"
                  "\t\t\t\tpreload[i].onload = ImageLoaded;\r\n"
                  "\t\t\t\tpreload[i].src = framelist[i][0];\r\n"
                  "\t\t\t}\r\n"
                  "\t\t}\r\n"
                  "\t\twindow.onload = LoadImagesBeforePlay;\r\n";
    } else {
        stream << "\t\twindow.onload = Play;\r\n";
    }
    stream << "\t</script>\r\n";
}

void ImageSequenceWriter::WriteHtmlBody(std::ostream& stream) {
    const bool several = frameNames.size() > 1;
    // With no frame recorded yet, the page names what frame 0 would be called.
    const std::string first = frameNames.empty() ? FrameName(0) : frameNames.front();
    if (several) {
        stream << "\t<table id=\"morphtable\">\r\n"
                  "\t\t<tr>\r\n"
                  "\t\t\t<td colspan=\"4\">";
    } else {
        stream << "\t";
    }
    // The width and height are written with DecimalText, so the stream's locale cannot add
    // separators.
    stream << "<img id=\"morph\" src=\"" << EscapeHtmlAttribute(EncodeUrlPath(first))
           << "\" width=\"" << DecimalText(width) << "\" height=\"" << DecimalText(height)
           << "\" alt=\"\">";
    // A conditional-comment script, read only by IE 5.5 to 6, wraps each .png image in a div drawn
    // with AlphaImageLoader. It is added only for several frames in PNG with alpha.
    const bool pngWorkaround = several && format == FIF_PNG && alpha;
    if (several) {
        stream << "</td>\r\n"
                  "\t\t</tr>\r\n"
                  "\t\t<tr>\r\n"
                  "\t\t\t<td colspan=\"4\" class=\"morphsliderarea\"><div "
                  "id=\"morphslider\"></div></td>\r\n"
                  "\t\t</tr>\r\n"
                  "\t\t<tr>\r\n"
                  "\t\t\t<td class=\"morphbutton\" id=\"morphplaybutton\"><a "
                  "href=\"javascript:Play();\">[ Play ]</a></td>\r\n"
                  "\t\t\t<td class=\"morphbutton\" id=\"morphstopbutton\"><a "
                  "href=\"javascript:Stop();\">[ Stop ]</a></td>\r\n"
                  "\t\t\t<td class=\"morphbutton\"><a href=\"javascript:Prev();\">[ Prev "
                  "]</a></td>\r\n"
                  "\t\t\t<td class=\"morphbutton\"><a href=\"javascript:Next();\">[ Next "
                  "]</a></td>\r\n"
                  "\t\t</tr>\r\n"
                  "\t</table>\r\n";
    }
    if (pngWorkaround) {
        stream
            << "\t<!--[if gte IE 5.500]><![if lte IE 6.000]><script type=\"text/javascript\">\r\n"
               "\t\twindow.attachEvent(\"onload\", function() {\r\n"
               "\t\t\tvar imgs = document.getElementsByTagName(\"img\"), num = imgs.length, i;\r\n"
               "\t\t\tfor( i = 0; i < num; i++ ) {\r\n"
               "\t\t\t\tvar src = imgs[i].src;\r\n"
               "\t\t\t\tif( /\\.png$/.test(src.toLowerCase()) ) {\r\n"
               "\t\t\t\t\tvar div = document.createElement(\"div\");\r\n"
               "\t\t\t\t\tvar img = imgs[i].cloneNode(true);\r\n"
               "\t\t\t\t\tdiv.id = img.id;\r\n"
               "\t\t\t\t\tdiv.style.width = img.width;\r\n"
               "\t\t\t\t\tdiv.style.height = img.height;\r\n"
               "\t\t\t\t\tdiv.style.filter = "
               "\"progid:DXImageTransform.Microsoft.AlphaImageLoader(src='\" + src + \"', "
               "sizingMethod='scale')\";\r\n"
               "\t\t\t\t\tdiv.onpropertychange = function() {\r\n"
               "\t\t\t\t\t\tif( event.propertyName == \"src\" ) {\r\n"
               "\t\t\t\t\t\t\tthis.style.filter = "
               "\"progid:DXImageTransform.Microsoft.AlphaImageLoader(src='\" + this.src + \"', "
               "sizingMethod='scale')\";\r\n"
               "\t\t\t\t\t\t}\r\n"
               "\t\t\t\t\t}\r\n"
               "\t\t\t\t\timg.id = \"\";\r\n"
               "\t\t\t\t\timg.style.visibility = \"hidden\";\r\n"
               "\t\t\t\t\tdiv.appendChild(img);\r\n"
               "\t\t\t\t\timgs[i].replaceNode(div);\r\n"
               "\t\t\t\t}\r\n"
               "\t\t\t}\r\n"
               "\t\t});\r\n"
               "\t</script><![endif]><![endif]-->";
    }
    // The line is ended here only when the last thing written did not already end one: the single
    // image, or the conditional script.
    if (!several || pngWorkaround) stream << "\r\n";
}
