/*
 * Answers engine queries about the output files of the last render and the open layout's control
 * block, reading the shared output file list and the current layout. Calls that fill a buffer
 * follow the size-query protocol.
 */
#include "engine/model/layout_control_queries.h"

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/text_out.h"
#include "engine/model/layout.h"
#include "engine/model/output_file_list.h"
#include "engine/model/output_settings.h"

int GetOutputFileCount() {
    return static_cast<int>(OutputFileList().size());
}

int GetOutputFileName(int index, char* buffer, int* size) {
    const auto& files = OutputFileList();
    // A bad index returns before CopyTextOut, so *size stays as it was passed.
    if (index < 0 || static_cast<size_t>(index) >= files.size()) return BadIndex;
    return CopyTextOut(files[index], buffer, size);
}

double GetRequiredVersion() {
    const Layout* layout = CurrentLayout();
    return layout != nullptr ? layout->control.require_version : 0.0;
}

int GetLayoutControlFlags() {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return 0;
    using enum LayoutControlFlag;
    return (layout->control.close_after_render != 0 ? ToInt(FlagCloseAfterRender) : 0) |
           (layout->control.automatic_render != 0 ? ToInt(FlagAutomaticRender) : 0);
}

int GetControlMessages(int* count, int* triggers, int* hwnds, int* msgs, int* datas) {
    const Layout* layout = CurrentLayout();
    // A missing layout is reported before the null-count check, so that case gives 4 even with a
    // null count.
    if (layout == nullptr) return NoLayout;
    const auto& messages = layout->control.messages;
    if (count == nullptr) return InvalidParam;
    const int n = static_cast<int>(messages.size());
    // Null arrays only ask for the count, whatever capacity comes with them.
    const bool noArrays =
        triggers == nullptr || hwnds == nullptr || msgs == nullptr || datas == nullptr;
    // With no messages nothing is copied and the arrays are never touched, so null arrays then
    // return 0 with a count of 0.
    if (n > 0 && (*count < n || noArrays)) {
        *count = n;
        return BufferTooSmall;
    }
    for (int i = 0; i < n; ++i) {
        triggers[i] = messages[i].trigger;
        hwnds[i] = messages[i].hwnd;
        msgs[i] = messages[i].msg;
        datas[i] = messages[i].data;
    }
    *count = n;
    return Ok;
}
