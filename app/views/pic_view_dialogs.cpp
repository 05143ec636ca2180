#include "app/views/pic_view_dialogs.h"

#include <QColorDialog>

#include "app/commands/command_controls.h"
#include "app/frame/main_frame.h"
#include "dialogs/fade_graph/fade_graph_dlg.h"
#include "dialogs/item_dialogs/customize_item_dlg.h"
#include "dialogs/morph_options/morph_options_dlg.h"

namespace {

// The colour button's value for items of different colours: neither automatic (-1) nor a
// colour, so it comes back as it went unless the user picks one.
constexpr int PickerUnchanged = -2;

// The customise-item dialog over the picture commands' fields: the same command ids, the colour
// sentinels translated both ways.
bool RunCustomizeItem(QWidget* parent, CustomizeItemFields& fields) {
    CustomizeItemValues v;
    v.kind = fields.kind;
    v.isDefault = fields.defaults != 0;
    v.scheme = fields.scheme;
    v.color = fields.color == CustomizeColorAutomatic   ? -1
              : fields.color == CustomizeColorUnchanged ? PickerUnchanged
                                                        : fields.color;
    v.opacity = fields.opacity;
    v.style = fields.style;
    v.size = fields.size;
    if (!RunCustomizeItemDialog(parent, &v)) return false;
    fields.scheme = v.scheme;
    fields.color = v.color == -1 ? CustomizeColorAutomatic
                   : v.color < 0 ? CustomizeColorUnchanged
                                 : v.color;
    fields.opacity = v.opacity;
    fields.style = v.style;
    fields.size = v.size;
    return true;
}

PictureViewDialogs BuiltInDialogs() {
    PictureViewDialogs dialogs;
    dialogs.fadeGraph = [](QWidget* parent, int morph, std::vector<int> dots) {
        CMainFrame* frame = MainFrame();
        RunFadeGraphDialog(parent, morph, std::move(dots),
                           frame != nullptr ? frame->currentTool() : 0,
                           frame != nullptr ? frame->settingsStore() : nullptr);
    };
    dialogs.morphOptions = RunMorphOptionsDialog;
    dialogs.customizeItem = RunCustomizeItem;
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
