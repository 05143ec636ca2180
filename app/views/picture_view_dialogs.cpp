/*
 * Builds the table of dialog runners that the picture windows' commands call, and keeps one
 * process-wide copy of it. BuiltInPictureDialogs fills every entry, mostly by pointing at the real
 * dialogs' run functions and adapting their arguments. PictureDialogs hands out the shared copy.
 * ScopedPictureDialogs swaps that copy for another and puts the old one back when it is destroyed.
 * RunCustomizeItem converts the colour sentinels between the command's fields and the dialog's
 * values in both directions.
 */
#include "app/views/picture_view_dialogs.h"

#include <QColorDialog>

#include "app/frame/main_frame.h"
#include "dialogs/fade_graph/fade_graph_dialog.h"
#include "dialogs/input_movie/input_movie_options_dialog.h"
#include "dialogs/item_dialogs/customize_item_dialog.h"
#include "dialogs/key_frames/key_frame_dialogs.h"
#include "dialogs/morph_options/morph_options_dialog.h"
#include "dialogs/picture_layout/picture_layout_dialog.h"
#include "ui/commands/item_grid_colors.h"

namespace {

// The dialog's colour button knows automatic as -1 and keeps any other negative value it was
// given untouched, which stands for "leave the colours as they are".
constexpr int DialogColorUnchanged = -2;

// Only scheme, colour, opacity, style and size are written back, and only on OK. On Cancel the
// fields are left as they came in. For example, Automatic goes in as -1 and comes back as
// Automatic. Unchanged goes in as -2, and because -2 is not -1, it returns as Unchanged. A real
// colour such as 0x123456 passes through both ways untouched.
bool RunCustomizeItem(QWidget* parent, CustomizeItemFields& fields) {
    CustomizeItemValues values;
    values.kind = fields.kind;
    values.isDefault = fields.defaults != 0;
    values.scheme = fields.scheme;
    values.color = fields.color == CustomizeColorAutomatic   ? -1
                   : fields.color == CustomizeColorUnchanged ? DialogColorUnchanged
                                                             : fields.color;
    values.opacity = fields.opacity;
    values.style = fields.style;
    values.size = fields.size;
    if (!RunCustomizeItemDialog(parent, &values)) return false;
    fields.scheme = values.scheme;
    // The test for -1 has to come before the test for any negative value, or Automatic would be
    // returned as Unchanged.
    fields.color = values.color == -1 ? CustomizeColorAutomatic
                   : values.color < 0 ? CustomizeColorUnchanged
                                      : values.color;
    fields.opacity = values.opacity;
    fields.style = values.style;
    fields.size = values.size;
    return true;
}

}  // namespace

PictureViewDialogs BuiltInPictureDialogs() {
    PictureViewDialogs dialogs;
    dialogs.fadeGraph = [](QWidget* parent, int morph, std::vector<int> dots) {
        // Without a running main frame, the graph gets tool 0 and a null settings store.
        MainFrame* frame = RunningMainFrame();
        RunFadeGraphDialog(parent, morph, std::move(dots),
                           frame != nullptr ? frame->currentTool() : 0,
                           frame != nullptr ? frame->settingsStore() : nullptr);
    };
    dialogs.morphOptions = RunMorphOptionsDialog;
    dialogs.pictureLayout = RunPictureLayoutDialog;
    dialogs.inputMovieOptions = RunInputMovieOptionsDialog;
    dialogs.customizeItem = RunCustomizeItem;
    // The picture reference is split into the morph, side and location that the key-frame dialog
    // takes.
    dialogs.interpolate = [](QWidget* parent, const PictureRef& picture, int* from, int* to) {
        return RunInterpolateDialog(parent, picture.morph, picture.side, picture.location, from,
                                    to);
    };
    dialogs.moreColors = [](QWidget* parent, int rgb, int* chosen) {
        const QColor color = QColorDialog::getColor(ColorFromRgbValue(rgb), parent);
        // QColorDialog returns an invalid colour when the user cancels, so *chosen is written only
        // on a real choice.
        if (!color.isValid()) return false;
        *chosen = RgbValueFromColor(color);
        return true;
    };
    return dialogs;
}

PictureViewDialogs& PictureDialogs() {
    // The function-local static is built once, on the first call. Because callers get a reference,
    // assigning to it replaces the dialogs for every later caller.
    static PictureViewDialogs dialogs = BuiltInPictureDialogs();
    return dialogs;
}

ScopedPictureDialogs::ScopedPictureDialogs(const PictureViewDialogs& dialogs)
    : m_previous(PictureDialogs()) {
    PictureDialogs() = dialogs;
}

ScopedPictureDialogs::~ScopedPictureDialogs() {
    PictureDialogs() = m_previous;
}
