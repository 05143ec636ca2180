/*
 * Test doubles for the main frame. The engine fake answers layout, save, control-message, picture
 * and timeline queries from public fields that a test sets beforehand. It appends each layout or
 * picture call to the shared calls list, so a test can check the order of calls. All the timeline
 * answers come from spans, so the total, the per-morph counts and the two frame conversions agree
 * with one another. RecordingSink stands in for the control-message sink for as long as it lives
 * and keeps every message the frame skips.
 */
#pragma once

#include <QStringList>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/frame/layout_guard.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/services/ui_services.h"
#include "ui/services/ui_services_test_support.h"

// An engine for the main frame's tests: layout results, versions, control messages and a
// timeline of morph spans on top of the shared fake.
class FrameFakeEngine : public FakeEngineApi {
public:
    // Returned as is by IsLayoutUnchanged. It is 1 by default, so a frame under test sees no
    // unsaved edits unless the test clears it.
    int unchanged = 1;
    // A positive value makes OpenLayout fail and marks no layout open. Zero or a negative value
    // opens the path and is still returned as the result.
    int openResult = 0;
    int revertResult = 0;
    int newResult = 0;
    std::deque<int> saveResults;  // SaveLayout answers in turn; 0 when empty
    int saveAsResult = 0;
    // Handed out unchanged by GetRequiredVersion.
    double requiredVersion = 0.0;
    int controlFlags = 0;
    std::vector<LayoutControlMessage> controlMessages;
    std::vector<int> spans;  // frames of each morph
    // direction and loops are read by GetPlayDirection and GetLoopCount, which always report
    // success.
    int direction = 0;
    int loops = 0;
    // The result LoadPicture gives for each path. A path not listed here loads with 0.
    std::map<std::string, int> loadResults;
    std::string loadReason;
    std::set<std::string> damagedPictures;  // load, with loadReason as the damage

    int IsLayoutUnchanged() override { return unchanged; }
    int OpenLayout(const char* path) override {
        calls.push_back(std::string("OpenLayout ") + path);
        if (openResult > 0) {
            layoutOpen = 0;
            return openResult;
        }
        layoutOpen = 1;
        layoutPath = path;
        return openResult;
    }
    int NewLayout(int type) override {
        calls.push_back("NewLayout " + std::to_string(type));
        if (newResult != 0) return newResult;
        layoutOpen = 1;
        layoutPath.clear();
        return 0;
    }
    int SaveLayout() override {
        calls.push_back("SaveLayout");
        // A layout without a path is refused with 7 before any queued answer is taken, so
        // saveResults is left as it was for later saves.
        if (layoutPath.empty()) return 7;
        if (saveResults.empty()) return 0;
        const int result = saveResults.front();
        saveResults.pop_front();
        return result;
    }
    int SaveLayoutAs(const char* path) override {
        calls.push_back(std::string("SaveLayoutAs ") + path);
        // Only a save-as that succeeds takes over the new path, so a later SaveLayout then saves
        // instead of being refused.
        if (saveAsResult == 0) layoutPath = path;
        return saveAsResult;
    }
    // As the engine: a file that cannot be read leaves the layout as it was.
    int RevertLayout(const std::function<void()>& beforeReplaced) override {
        calls.push_back("RevertLayout");
        // The callback runs only when revertResult is zero or negative. A test that sets a
        // positive result therefore sees the layout left in place.
        if (revertResult <= 0 && beforeReplaced) beforeReplaced();
        return revertResult;
    }
    double GetRequiredVersion() override { return requiredVersion; }
    int GetLayoutControlFlags() override { return controlFlags; }
    int GetControlMessages(int* count, int* triggers, int* windows, int* messages,
                           int* datas) override {
        // Without an open layout the call answers 4 and touches none of the outputs.
        if (!layoutOpen) return 4;
        const int n = static_cast<int>(controlMessages.size());
        // This is a two-call protocol. A null array or too small a count reports the needed count
        // with 3, so the caller can size its arrays and ask again. For example, with two stored
        // messages and *count 1, *count becomes 2 and nothing is filled.
        if (triggers == nullptr || *count < n) {
            *count = n;
            return 3;
        }
        for (int i = 0; i < n; ++i) {
            triggers[i] = controlMessages[static_cast<size_t>(i)].trigger;
            windows[i] = controlMessages[static_cast<size_t>(i)].window;
            messages[i] = controlMessages[static_cast<size_t>(i)].message;
            datas[i] = controlMessages[static_cast<size_t>(i)].data;
        }
        *count = n;
        return 0;
    }
    // The picture dialogs' filter in the engine's form; none (no layout) when empty.
    std::string pictureFilter;
    int GetPictureOpenFilter(char* buffer, int* size) override {
        if (pictureFilter.empty()) return NoLayout;
        // The size counts the terminating zero, and the copy includes it: a 10-character filter
        // needs 11.
        const int needed = static_cast<int>(pictureFilter.size()) + 1;
        if (buffer == nullptr || *size < needed) {
            *size = needed;
            return BufferTooSmall;
        }
        std::memcpy(buffer, pictureFilter.c_str(), static_cast<size_t>(needed));
        return Ok;
    }
    int LoadPicture(int morph, int side, const char* path, std::string* message) override {
        calls.push_back("LoadPicture " + std::to_string(morph) + "," + std::to_string(side) + " " +
                        path);
        const auto found = loadResults.find(path);
        const int result = found != loadResults.end() ? found->second : 0;
        // The engine gives a reason on failure, and on success only for a damaged picture.
        *message = result != 0 || damagedPictures.count(path) != 0 ? loadReason : std::string();
        return result;
    }
    int GetTotalFrameCount() override {
        int total = 0;
        for (int span : spans) total += span;
        return total;
    }
    int GetMorphFrameCount(int morph) override {
        return morph >= 0 && morph < static_cast<int>(spans.size())
                   ? spans[static_cast<size_t>(morph)]
                   : 0;
    }
    int GlobalFrameToMorphFrame(int global, int* morph, int* frame) override {
        int m = 0;
        // This walks past whole morphs. With spans {10, 20}, global 15 drops 10 and stops at morph
        // 1, frame 5, and the result is 0. Global 30 uses up both spans and gives morph 2, frame
        // 0, with result 2.
        while (m < static_cast<int>(spans.size()) && global >= spans[static_cast<size_t>(m)]) {
            global -= spans[static_cast<size_t>(m)];
            ++m;
        }
        *morph = m;
        *frame = global;
        return m < static_cast<int>(spans.size()) ? 0 : 2;
    }
    int MorphFrameToGlobalFrame(int morph, int frame, int) override {
        int global = frame;
        // This adds the spans of all earlier morphs, which reverses the split: morph 1, frame 5
        // with spans {10, 20} gives 15. The third argument is ignored.
        for (int m = 0; m < morph; ++m) global += spans[static_cast<size_t>(m)];
        return global;
    }
    float frameRate = 25.0f;
    int GetFrameRate(float* fps) override {
        *fps = frameRate;
        return 0;
    }
    int GetPlayDirection(int* d) override {
        *d = direction;
        return 0;
    }
    int GetLoopCount(int* l) override {
        *l = loops;
        return 0;
    }
};

// Collects the control messages the frame skipped.
struct RecordingSink : ControlMessageSink {
    std::vector<LayoutControlMessage> skipped;
    ControlMessageSink* previous = nullptr;
    // Installs itself as the sink on construction and puts back the one it replaced on
    // destruction. Nested sinks therefore have to end in the reverse order of their creation.
    RecordingSink() { previous = SetControlMessageSink(this); }
    ~RecordingSink() override { SetControlMessageSink(previous); }
    void skip(const LayoutControlMessage& message) override { skipped.push_back(message); }
};
