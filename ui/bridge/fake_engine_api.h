#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/bridge/engine_facade.h"

// An engine for window tests: a language table in a map, morph types in a vector, and a record
// of the calls that change state. Put it in place with ScopedEngineApi.
class FakeEngineApi : public EngineApi {
public:
    // Language texts by key; the short and long variants are the same key with "_SHORT" or "_LONG"
    // appended.
    std::map<std::string, std::string> texts;
    std::vector<int> morphTypes;
    int beginnerMode = 1;
    int highlightTicks = 0;
    int layoutOpen = 0;
    int layoutUnchanged = 1;
    // Returned as-is by SaveLayout, so a test can make a save fail.
    int saveResult = 0;
    std::string layoutPath;
    // Each entry is the method name, a space and its arguments, e.g. "SetLayoutSize 640x480" or
    // "SetFocusPicture 1,0,300".
    std::vector<std::string> calls;
    // Title per "morph,side,location"; missing titles answer 2.
    std::map<std::string, std::string> pictureTitles;
    // Answered for every picture by GetPictureViewSize, and the bounds RenderPictureView clamps
    // its request to.
    int viewWidth = 320;
    int viewHeight = 240;
    int inputMovieFrame = 0;
    int nearestMovieKey = -1;
    // Step names, newest first.
    std::vector<std::string> undoSteps;
    std::vector<std::string> redoSteps;
    // Answered by GetLayoutSize only while a layout is open; SetLayoutSize records its call but
    // leaves these unchanged.
    int layoutWidth = 320;
    int layoutHeight = 240;
    int layoutSizeState = 0;
    int timelineColumns = 0;

    // An unknown key answers 2; a known one follows the copy rule in Copy.
    int CopyLanguageText(const char* key, char* buffer, int* size) override {
        const auto found = texts.find(key);
        if (found == texts.end()) return 2;
        return Copy(found->second, buffer, size);
    }
    // Falls back to the plain text when the "_SHORT" entry is missing, but answers 2 if the plain
    // key itself is absent, even when a "_SHORT" entry exists.
    int CopyShortLanguageText(const char* key, char* buffer, int* size) override {
        return CopySuffixed(key, "_SHORT", buffer, size);
    }
    int CopyLongLanguageText(const char* key, char* buffer, int* size) override {
        return CopySuffixed(key, "_LONG", buffer, size);
    }
    // Returned unchanged by LoadLanguageFile, which also records the path it was given.
    int languageFileResult = 101;
    int LoadLanguageFile(const char* path) override {
        calls.push_back(std::string("LoadLanguageFile ") + path);
        return languageFileResult;
    }
    int LoadLanguageText(const char*) override {
        calls.push_back("LoadLanguageText");
        return 0;
    }

    // What the last save or render is taken to have put in place short of its due.
    std::vector<PermissionShortfall> shortfalls;
    std::vector<PermissionShortfall> PermissionShortfalls() override { return shortfalls; }

    int IsLayoutOpen() override { return layoutOpen; }
    int IsLayoutUnchanged() override { return layoutUnchanged; }
    std::string GetLayoutPath() override { return layoutPath; }
    // Opens a layout but keeps layoutPath as it was, since no file is named.
    int NewLayout(int type) override {
        calls.push_back("NewLayout " + std::to_string(type));
        layoutOpen = 1;
        return 0;
    }
    int OpenLayout(const char* path) override {
        calls.push_back(std::string("OpenLayout ") + path);
        layoutOpen = 1;
        layoutPath = path;
        return 0;
    }
    // Text and copies have no file of their own, so the path is emptied and a later GetLayoutPath
    // answers "".
    int OpenLayoutFromText(const char* xml) override {
        calls.push_back(std::string("OpenLayoutFromText ") + xml);
        layoutOpen = 1;
        layoutPath.clear();
        return 0;
    }
    int OpenLayoutCopy(const char* path) override {
        calls.push_back(std::string("OpenLayoutCopy ") + path);
        layoutOpen = 1;
        layoutPath.clear();
        return 0;
    }
    // Records the save but leaves layoutUnchanged as it is; a test that needs a clean layout after
    // saving sets it itself.
    int SaveLayout() override {
        calls.push_back("SaveLayout");
        return saveResult;
    }
    // Records nothing, unlike SaveLayout.
    int SaveLayoutAs(const char*) override { return 0; }
    void CloseLayout() override {
        calls.push_back("CloseLayout");
        layoutOpen = 0;
    }

    int GetBeginnerMode() override { return beginnerMode; }
    // Any nonzero flag is stored as 1, so GetBeginnerMode only ever answers 0 or 1.
    void SetBeginnerMode(int flag) override { beginnerMode = flag != 0 ? 1 : 0; }
    void TickHighlight() override { ++highlightTicks; }

    int GetMorphCount() override { return static_cast<int>(morphTypes.size()); }
    // Out of range answers 2 and leaves *type untouched.
    int GetMorphType(int morph, int* type) override {
        if (morph < 0 || morph >= GetMorphCount()) return 2;
        *type = morphTypes[static_cast<size_t>(morph)];
        return 0;
    }
    int GetPictureViewSize(int, int, int, int* width, int* height) override {
        *width = viewWidth;
        *height = viewHeight;
        return 0;
    }
    // The lookup key joins the three numbers: morph 1, side 0, location 300 looks up "1,0,300".
    int GetPictureTitleLong(int morph, int side, int location, char* buffer, int* size) override {
        const auto found = pictureTitles.find(std::to_string(morph) + "," + std::to_string(side) +
                                              "," + std::to_string(location));
        if (found == pictureTitles.end()) return 2;
        return Copy(found->second, buffer, size);
    }
    int GetFrameOfKey(int morph, int side, int location, int* frame) override {
        calls.push_back("GetFrameOfKey " + Triple(morph, side, location));
        *frame = location < 0 ? 0 : location / 100;
        return 0;
    }
    int SetInputMovieFrame(int morph, int side, int frame) override {
        calls.push_back("SetInputMovieFrame " + Triple(morph, side, frame));
        return 0;
    }
    int GetInputMovieFrame(int, int, int* frame) override {
        *frame = inputMovieFrame;
        return 0;
    }
    int FindNearestMovieKeyFrame(int, int, int, int* location) override {
        *location = nearestMovieKey;
        return 0;
    }
    int SetFocusPicture(int morph, int side, int location) override {
        calls.push_back("SetFocusPicture " + Triple(morph, side, location));
        return 0;
    }

    int GetUndoCount() override { return static_cast<int>(undoSteps.size()); }
    int GetRedoCount() override { return static_cast<int>(redoSteps.size()); }
    // n counts from the newest step, so 0 is the first entry of undoSteps.
    int GetUndoText(int n, char* buffer, int* size) override {
        return Step(undoSteps, n, buffer, size);
    }
    int GetRedoText(int n, char* buffer, int* size) override {
        return Step(redoSteps, n, buffer, size);
    }
    void PerformUndo(int n) override { calls.push_back("PerformUndo " + std::to_string(n)); }
    void PerformRedo(int n) override { calls.push_back("PerformRedo " + std::to_string(n)); }
    void EndEdit() override { calls.push_back("EndEdit"); }
    int GetLayoutSize(int* width, int* height) override {
        // 4 with no layout open, out values untouched.
        if (!layoutOpen) return 4;
        *width = layoutWidth;
        *height = layoutHeight;
        return 0;
    }
    int GetLayoutSizeState(int* state) override {
        if (!layoutOpen) return 4;
        *state = layoutSizeState;
        return 0;
    }
    int SetLayoutSize(int width, int height) override {
        calls.push_back("SetLayoutSize " + std::to_string(width) + "x" + std::to_string(height));
        return 0;
    }
    int FitLayoutSizeToPictures() override {
        calls.push_back("FitLayoutSizeToPictures");
        return 0;
    }
    int GetTimelineColumnCount() override { return timelineColumns; }
    int SetDotFocus(int morph, int side, int location, int dot) override {
        calls.push_back("SetDotFocus " + Triple(morph, side, location) + "," + std::to_string(dot));
        return 0;
    }
    int SetLineFocus(int morph, int side, int location, int line) override {
        calls.push_back("SetLineFocus " + Triple(morph, side, location) + "," +
                        std::to_string(line));
        return 0;
    }
    void ClearDotSelection() override { calls.push_back("ClearDotSelection"); }
    void ClearLineSelection() override { calls.push_back("ClearLineSelection"); }

    // Picture windows: the zoom as the engine keeps it (text with "." as the separator the
    // language gives), and a picture drawn as a gradient of the view size.
    std::string zoomText = "100";
    std::string fitZoomText = "50";
    int renderResult = 0;
    std::vector<uint32_t> renderPixels;
    // File names of pictures kept without their pixels, per "morph,side".
    std::map<std::string, std::string> unloadedPictures;
    // A missing "morph,side" entry answers NoPicture rather than 2.
    int GetUnloadedPictureName(int morph, int side, char* buffer, int* size) override {
        const auto found =
            unloadedPictures.find(std::to_string(morph) + "," + std::to_string(side));
        if (found == unloadedPictures.end()) return NoPicture;
        return Copy(found->second, buffer, size);
    }
    int GetPictureZoomText(int, int, int, char* buffer, int* size) override {
        // The stored zoom gets a "%" added, so "100" comes back as "100%" and needs 5 bytes.
        return Copy(zoomText + "%", buffer, size);
    }
    int SetPictureZoomText(int morph, int side, int location, const char* text) override {
        calls.push_back("SetPictureZoomText " + Triple(morph, side, location) + "," + text);
        // Stored as given, so a later GetPictureZoomText adds "%" to whatever the window sent.
        zoomText = text;
        return 0;
    }
    int GetFitZoomText(int, int, int, int width, int height, char* buffer, int* size) override {
        calls.push_back("GetFitZoomText " + std::to_string(width) + "x" + std::to_string(height));
        // Returned without a "%", unlike GetPictureZoomText.
        return Copy(fitZoomText, buffer, size);
    }
    int RenderPictureView(int, int, int, int* x, int* y, int* width, int* height,
                          const uint32_t** pixels) override {
        // A nonzero renderResult is answered before any out value or the pixel buffer is touched.
        if (renderResult != 0) return renderResult;
        // The request is pulled into the view: with a 320x240 view, x = -5 becomes 0, and x = 300
        // with width 50 keeps x and cuts width to 20.
        if (*x < 0 || *x >= viewWidth) *x = 0;
        if (*y < 0 || *y >= viewHeight) *y = 0;
        if (*width < 1 || *x + *width > viewWidth) *width = viewWidth - *x;
        if (*height < 1 || *y + *height > viewHeight) *height = viewHeight - *y;
        calls.push_back("RenderPictureView " + std::to_string(*x) + "," + std::to_string(*y) + "," +
                        std::to_string(*width) + "x" + std::to_string(*height));
        // The pixels live in renderPixels, and assign may reallocate, so the pointer handed back
        // holds only until the next render.
        renderPixels.assign(static_cast<size_t>(*width) * static_cast<size_t>(*height), 0);
        // Pixel (cx, cy) of the content holds red = cx, green = cy, blue 0x40 and no alpha;
        // rows bottom-up.
        for (int row = 0; row < *height; ++row) {
            // Row 0 is the bottom content row: with y = 0 and height 240, row 0 draws cy = 239.
            const int cy = *y + (*height - 1 - row);
            for (int col = 0; col < *width; ++col) {
                const int cx = *x + col;
                // Coordinates wrap at 256, so cx = 300 gives red 44.
                renderPixels[static_cast<size_t>(row) * static_cast<size_t>(*width) +
                             static_cast<size_t>(col)] = (static_cast<uint32_t>(cx & 255) << 16) |
                                                         (static_cast<uint32_t>(cy & 255) << 8) |
                                                         0x40u;
            }
        }
        *pixels = renderPixels.data();
        return 0;
    }

    // What the last render put in place, as a test's stand-in render reports it.
    std::vector<PlacedFile> placedFiles;
    std::vector<PlacedFile> PlacedRenderFiles() override { return placedFiles; }

    // The engine's message, the clearing of the file failure and the size check of the layout a
    // test built stay the real engine's, so that render tests set them as the render driver does.
    std::string GetEngineMessage() override { return m_real->GetEngineMessage(); }
    void ClearEngineMessage() override { m_real->ClearEngineMessage(); }
    void ClearFileFailure() override { m_real->ClearFileFailure(); }
    UncompressedAviFit CheckUncompressedAviFit() override {
        return m_real->CheckUncompressedAviFit();
    }

private:
    // Built by MakeRealEngineApi when the fake is constructed; only the four forwarding methods
    // above use it.
    std::unique_ptr<EngineApi> m_real = MakeRealEngineApi();

    // Indexes the step list; out of range answers 2, otherwise the same size rule as Copy.
    static int Step(const std::vector<std::string>& steps, int n, char* buffer, int* size) {
        if (n < 0 || n >= static_cast<int>(steps.size())) return 2;
        const std::string& text = steps[static_cast<size_t>(n)];
        const int needed = static_cast<int>(text.size()) + 1;
        // A size probe: a null buffer or a short *size gets the needed size back with 3. For
        // "Move" that size is 5, then a second call with 5 bytes copies it.
        if (buffer == nullptr || *size < needed) {
            *size = needed;
            return 3;
        }
        std::memcpy(buffer, text.c_str(), static_cast<size_t>(needed));
        *size = needed;
        return 0;
    }
    // Formats "a,b,c" for call records and picture-title keys.
    static std::string Triple(int a, int b, int c) {
        return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
    }
    static int Copy(const std::string& text, char* buffer, int* size) {
        const int needed = static_cast<int>(text.size()) + 1;
        if (buffer == nullptr || *size < needed) {
            *size = needed;
            return 3;
        }
        std::memcpy(buffer, text.c_str(), static_cast<size_t>(needed));
        *size = needed;
        return 0;
    }
    int CopySuffixed(const char* key, const char* suffix, char* buffer, int* size) {
        // The plain key is checked first, so the texts[key] fallback below only ever reads an
        // existing entry and never inserts one.
        if (texts.find(key) == texts.end()) return 2;
        const auto suffixed = texts.find(std::string(key) + suffix);
        return Copy(suffixed != texts.end() ? suffixed->second : texts[key], buffer, size);
    }
};
