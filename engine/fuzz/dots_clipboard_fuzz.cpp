#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/engine_core.h"
#include "engine/core/engine_globals.h"
#include "engine/editing/dots_clipboard.h"
#include "engine/model/layout.h"
#include "engine/undo/undo_manager.h"

namespace {

std::unique_ptr<Layout> SmallLayout() {
    auto layout = std::make_unique<Layout>();
    for (int m = 0; m < 2; ++m) {
        auto morph = std::make_unique<Morph>(layout.get());
        morph->Type = m == 0 ? MorphTypeMorph : MorphTypeLinked;
        for (int i = 0; i < 4; ++i) {
            Dot dot;
            dot.X[0] = dot.X[1] = 10.0f * i;
            dot.Y[0] = dot.Y[1] = 5.0f * i;
            morph->Dots.push_back(dot);
        }
        KeyFrame& keyFrame = morph->KeyFrames[5000];
        keyFrame.Location = 5000;
        keyFrame.KeyDots.resize(4);
        layout->morphs.push_back(std::move(morph));
    }
    layout->morphs[0]->Lines.push_back(Line{0, 1});
    return layout;
}

// Every morph of the group keeps one dot list length, key frames follow it and lines name
// two different existing dots.
void CheckModel(const Layout& layout) {
    const size_t dots = layout.morphs[0]->Dots.size();
    for (const auto& morph : layout.morphs) {
        if (morph->Dots.size() != dots) std::abort();
        for (const auto& [location, keyFrame] : morph->KeyFrames)
            if (keyFrame.KeyDots.size() != dots) std::abort();
    }
    for (const Line& line : layout.morphs[0]->Lines)
        if (line.Dot1 == line.Dot2 || line.Dot1 < 0 || line.Dot2 < 0 ||
            line.Dot1 >= static_cast<int>(dots) || line.Dot2 >= static_cast<int>(dots))
            std::abort();
}

}  // namespace

// The bytes become the engine's clipboard text, under a dots or lines root picked by the first
// byte (or as they are), and are pasted into a small linked pair of morphs with and without
// targets; the model must stay consistent, and undo must take every paste back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (InitEngine(), true);
    (void)started;
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string text = "<?xml version=\"1.0\"?>";
    switch (data[0] & 3) {
        case 0:
            text += "<tavrolin_clipboard type=\"dots\">";
            break;
        case 1:
            text += "<tavrolin_clipboard type=\"lines\">";
            break;
        case 2:
            break;
        default:
            text.clear();
    }
    text.append(rest);
    Engine().CurrentLayout = SmallLayout();
    ClearUndo();
    SetClipboardText(text);
    GetClipboardKind();
    const int targets[] = {1, 0};
    const int side = (data[0] >> 2) % 3 - 1;
    const int location = side == -1 ? 5000 : -1;
    PasteDots(1, side, location, 0, nullptr, data[0] & 32);
    CheckModel(*CurrentLayout());
    PasteDots(0, side, location, 2, targets, 0);
    PasteLines(1, side, location, 0, nullptr, 1);
    CheckModel(*CurrentLayout());
    PasteLines(0, side, location, 1, targets, 0);
    CheckModel(*CurrentLayout());
    PerformUndo(-1);
    if (CurrentLayout()->morphs[0]->Dots.size() != 4) std::abort();
    CheckModel(*CurrentLayout());
    return 0;
}
