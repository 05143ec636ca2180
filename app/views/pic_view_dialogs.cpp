/*
 * Keeps one process-wide set of picture-view dialog hooks, filled with the built-in dialogs on
 * first use. ScopedPictureDialogs swaps in another set for its lifetime and puts the previous set
 * back when it is destroyed, so nested scopes must end in the reverse order they began.
 */
#include "app/views/pic_view_dialogs.h"

#include <QColorDialog>

#include "app/commands/command_controls.h"
#include "app/frame/main_frame.h"
#include "dialogs/fade_graph/fade_graph_dlg.h"
#include "dialogs/morph_options/morph_options_dlg.h"

namespace {

PictureViewDialogs BuiltInDialogs() {
    PictureViewDialogs dialogs;
    // Without a main frame the fade graph still runs, with tool 0 and no settings store.
    dialogs.fadeGraph = [](QWidget* parent, int morph, std::vector<int> dots) {
        CMainFrame* frame = MainFrame();
        RunFadeGraphDialog(parent, morph, std::move(dots),
                           frame != nullptr ? frame->currentTool() : 0,
                           frame != nullptr ? frame->settingsStore() : nullptr);
    };
    dialogs.morphOptions = RunMorphOptionsDialog;
    // Returns false when the color dialog is cancelled, because the color it gives back is then
    // invalid; *chosen is left untouched in that case.
    dialogs.moreColors = [](QWidget* parent, int rgb, int* chosen) {
        const QColor color = QColorDialog::getColor(ColorFromRgbValue(rgb), parent);
        if (!color.isValid()) return false;
        *chosen = RgbValueFromColor(color);
        return true;
    };
    return dialogs;
}

}  // namespace

PictureViewDialogs& PictureDialogs() {
    static PictureViewDialogs dialogs = BuiltInDialogs();
    return dialogs;
}

ScopedPictureDialogs::ScopedPictureDialogs(const PictureViewDialogs& dialogs)
    : m_previous(PictureDialogs()) {
    PictureDialogs() = dialogs;
}

ScopedPictureDialogs::~ScopedPictureDialogs() {
    PictureDialogs() = m_previous;
}
