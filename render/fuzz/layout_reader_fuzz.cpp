#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/core/engine_core.h"
#include "engine/core/engine_globals.h"
#include "engine/document/layout_document.h"
#include "engine/editing/dot_editing.h"
#include "engine/editing/dots_clipboard.h"
#include "engine/editing/line_editing.h"
#include "engine/layout_files/layout_reader.h"
#include "engine/layout_files/layout_writer.h"
#include "engine/model/frame_arithmetic.h"
#include "engine/model/layout.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "engine/timeline/morph_list.h"
#include "engine/undo/undo_manager.h"
#include "render/driver/render_driver.h"

namespace {

// Small numbers for the edits, drawn from the input so that each input edits alike.
class Numbers {
public:
    explicit Numbers(std::string_view bytes) {
        for (char c : bytes) m_state = m_state * 131 + static_cast<unsigned char>(c);
    }
    int Next(int range) {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((m_state >> 33) % static_cast<uint64_t>(range));
    }

private:
    uint64_t m_state = 1;
};

void RenderPreview() {
    const int frames = GetTotalFrameCount();
    if (frames < 1) return;
    // A small preview whatever the layout size: the frame is fitted into it.
    int width = 64;
    int height = 48;
    uint32_t* pixels = nullptr;
    RenderLayoutFrame(frames / 2, &width, &height, 0, 0, width, height, 1, 1, 1, 1, 1, &pixels);
}

void UndoAndRedoAll() {
    for (int i = 0; i < 64 && GetUndoCount() > 0; ++i) PerformUndo(0);
    for (int i = 0; i < 64 && GetRedoCount() > 0; ++i) PerformRedo(0);
    for (int i = 0; i < 64 && GetUndoCount() > 0; ++i) PerformUndo(0);
}

void EditAndUndo(Numbers& numbers) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return;
    const int morphs = layout->MorphCount();
    if (morphs > 0) {
        const int morph = numbers.Next(morphs);
        const int side = numbers.Next(2);
        AddDot(morph, side, -1, static_cast<float>(numbers.Next(400)),
               static_cast<float>(numbers.Next(300)));
        EndEdit();
        const int dots = static_cast<int>(CurrentLayout()->morphs[morph]->Dots.size());
        if (dots >= 2) {
            AddLine(morph, side, -1, numbers.Next(dots), numbers.Next(dots));
            EndEdit();
            MoveDot(morph, side, -1, numbers.Next(dots), static_cast<float>(numbers.Next(500)),
                    static_cast<float>(numbers.Next(500)));
            EndEdit();
            const int copied[] = {numbers.Next(dots), numbers.Next(dots)};
            if (CopyDots(morph, side, -1, 2, copied) == 0) {
                PasteDots(numbers.Next(morphs), numbers.Next(2), -1, 0, nullptr, 1);
                EndEdit();
            }
            DeleteDot(morph, side, -1, numbers.Next(dots));
            EndEdit();
        }
        SetMorphType(numbers.Next(morphs), numbers.Next(4));
        EndEdit();
    }
    InsertMorph(numbers.Next(morphs + 1), numbers.Next(4));
    EndEdit();
    SetLayoutSize(1 + numbers.Next(800), 1 + numbers.Next(600));
    EndEdit();
    if (CurrentLayout()->MorphCount() > 1) {
        DeleteMorph(numbers.Next(CurrentLayout()->MorphCount()));
        EndEdit();
    }
    RenderPreview();
    UndoAndRedoAll();
    RenderPreview();
}

}  // namespace

// Feeds the bytes to the layout readers as a file's content would reach them. The first byte
// picks the reader so that each sees inputs shaped for it: XML text, either legacy version,
// or the bytes as they are (recognised by their first two bytes). A layout read without
// failure is written again and read back, which exercises the writer on hostile values; then
// the same bytes are opened as a layout file the way the program opens one (pictures,
// validation, mesh, timeline), a preview frame is rendered, the layout is saved, edited, and
// every edit undone and redone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        InitEngine();
        LoadLanguageText(BuiltInLanguageText());
        return true;
    }();
    (void)started;
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string bytes;
    switch (data[0] & 3) {
        case 0:
            bytes = "<?xml version=\"1.0\"?><ilos_tavrolin_layout>";
            bytes.append(rest);
            break;
        case 1:
            bytes = std::string("\x06\x66", 2).append(rest);
            break;
        case 2:
            bytes = std::string("\x16\x66", 2).append(rest);
            break;
        default:
            bytes.assign(rest);
    }
    Layout layout;
    layout.folder = "/fuzz/";
    if (ReadLayoutData(bytes, layout) != 0) return 0;
    {
        const std::string text = LayoutToXml(layout);
        Layout again;
        ReadLayoutText(text, again);
    }

    // In memory where there is such a folder: a save syncs its file to the disk.
    static const std::string base =
        std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/tavrolin_fuzz_" +
        std::to_string(::getpid());
    static const std::string path = base + ".tvl";
    static const std::string saved = base + "_saved.tvl";
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        std::fclose(file);
        if (!written) return 0;
    }
    const int opened = OpenLayout(path.c_str());
    if (opened == 0 || opened == -1) {
        RenderPreview();
        SaveLayoutAs(saved.c_str());
        Numbers numbers(bytes);
        EditAndUndo(numbers);
    }
    CloseLayout();
    ClearUndo();
    return 0;
}
