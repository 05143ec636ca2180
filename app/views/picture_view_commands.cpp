/*
 * Routes the picture view's menu and toolbar commands to the engine. onUpdateCommand fills each
 * command's enabled, checked, color or shown-entry state, and onCommand carries the command out.
 * Both first call attributeTarget, which uses the current tool to pick the focused or selected
 * dots or lines of this view's picture. They then fetch those items' indices through targetItems.
 * Item attribute commands go to updateItemCommand and runItemCommand first, and only ids those
 * decline reach the general switch, where engine changes are closed with EndEdit and optional
 * dialogs from PictureDialogs are checked before use.
 */
#include "app/views/picture_view_commands.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

#include "app/views/edit_refusal.h"
#include "app/views/picture_view_dialogs.h"
#include "engine/core/engine_result.h"
#include "engine/editing/clipboard_kind.h"
#include "engine/model/morph_type.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"
#include "ui/services/undecodable_name.h"

namespace {

// Counts ADDDOTS as a dot tool, so hiding dots in toggleShown also moves the user off the add-dots
// tool, though attributeTarget gives that tool no target.
bool IsDotTool(int tool) {
    return tool == ID_TOOLS_MOVEDOTS || tool == ID_TOOLS_SELECTDOTS || tool == ID_TOOLS_ADDDOTS;
}

// Includes the connect-dots and draw-lines tools, so hiding lines in toggleShown moves the user
// off any of these four line tools.
bool IsLineTool(int tool) {
    return tool == ID_TOOLS_MOVELINES || tool == ID_TOOLS_SELECTLINES ||
           tool == ID_TOOLS_CONNECTDOTS || tool == ID_TOOLS_DRAWLINES;
}

// Inclusive on both ends, so each command group tested with it depends on its ids being numbered
// consecutively from first to last.
bool Between(int id, int first, int last) {
    return id >= first && id <= last;
}

// Has the reader signature commonValue expects. The engine's result code is passed back, and the
// three components are combined with PackItemBgr into the one int form that setItemColor later
// splits again.
int ReadColor(int morph, int item, bool line, int* value) {
    int r = 0, g = 0, b = 0;
    EngineApi& engine = TheEngine();
    const int result = line ? engine.GetLineColor(morph, item, &r, &g, &b)
                            : engine.GetDotColor(morph, item, &r, &g, &b);
    *value = PackItemBgr(r, g, b);
    return result;
}

// Dispatches to the line or dot getter by the line flag and returns that getter's result code
// unchanged.
int ReadOpacity(int morph, int item, bool line, int* value) {
    EngineApi& engine = TheEngine();
    return line ? engine.GetLineOpacity(morph, item, value)
                : engine.GetDotOpacity(morph, item, value);
}

// Lines have no style, so a line read always fails with InvalidParam, and commonValue then reports
// ItemMixed for every line target.
int ReadStyle(int morph, int item, bool line, int* value) {
    if (line) return InvalidParam;
    return TheEngine().GetDotStyle(morph, item, value);
}

int ReadSize(int morph, int item, bool line, int* value) {
    EngineApi& engine = TheEngine();
    return line ? engine.GetLineSize(morph, item, value) : engine.GetDotSize(morph, item, value);
}

// Calls the given engine getter through a member-function pointer. A failing read returns 0, not
// an error, so the caller cannot tell it from a stored value that packs to 0.
int MorphColor(int (EngineApi::*get)(int, int*, int*, int*), int morph) {
    int r = 0, g = 0, b = 0;
    if ((TheEngine().*get)(morph, &r, &g, &b) != 0) return 0;
    return PackItemBgr(r, g, b);
}

// Same pattern for single-int morph defaults: a nonzero result code becomes the value 0.
int MorphValue(int (EngineApi::*get)(int, int*), int morph) {
    int value = 0;
    if ((TheEngine().*get)(morph, &value) != 0) return 0;
    return value;
}

}  // namespace

// ---- target

AttributeTarget PictureViewCommands::attributeTarget() const {
    // The engine keeps one focus and one selection, which may belong to another picture window. A
    // target is reported only when that focus or selection sits in this view's picture (at ==
    // view). The tool picks which kind is asked for, and every other tool yields None.
    EngineApi& engine = TheEngine();
    const PictureRef view = m_host.pictureRef();
    // With no picture shown there is nothing for the attribute commands to act on.
    if (view.IsNone()) return AttributeTarget::None;
    PictureRef at;
    switch (m_host.currentTool()) {
        case ID_TOOLS_MOVEDOTS: {
            int dot = -1;
            engine.GetDotFocus(&at.morph, &at.side, &at.location, &dot);
            // For example, a focused dot 5 in a different window's picture leaves at != view, so
            // this view reports None.
            return at == view && dot >= 0 ? AttributeTarget::FocusedDot : AttributeTarget::None;
        }
        case ID_TOOLS_SELECTDOTS: {
            const int count = engine.GetDotSelectionCount(&at.morph, &at.side, &at.location);
            return at == view && count > 0 ? AttributeTarget::SelectedDots : AttributeTarget::None;
        }
        case ID_TOOLS_MOVELINES: {
            int line = -1;
            engine.GetLineFocus(&at.morph, &at.side, &at.location, &line);
            return at == view && line >= 0 ? AttributeTarget::FocusedLine : AttributeTarget::None;
        }
        case ID_TOOLS_SELECTLINES: {
            const int count = engine.GetLineSelectionCount(&at.morph, &at.side, &at.location);
            return at == view && count > 0 ? AttributeTarget::SelectedLines : AttributeTarget::None;
        }
        default:
            return AttributeTarget::None;
    }
}

std::vector<int> PictureViewCommands::targetItems(AttributeTarget target) const {
    // Does not compare the focus or selection with the view's picture, so callers pass a target
    // from attributeTarget, which has already made that check.
    EngineApi& engine = TheEngine();
    PictureRef at;
    int item = -1;
    switch (target) {
        case AttributeTarget::FocusedDot:
            engine.GetDotFocus(&at.morph, &at.side, &at.location, &item);
            return item >= 0 ? std::vector<int>{item} : std::vector<int>{};
        case AttributeTarget::FocusedLine:
            engine.GetLineFocus(&at.morph, &at.side, &at.location, &item);
            return item >= 0 ? std::vector<int>{item} : std::vector<int>{};
        case AttributeTarget::SelectedDots: {
            const int count = engine.GetDotSelectionCount(&at.morph, &at.side, &at.location);
            if (count < 1) return {};
            // The vector is sized from the count read just above, and GetSelectedDots writes that
            // many indices into it. A failing read returns an empty list rather than a partly
            // filled one.
            std::vector<int> dots(static_cast<size_t>(count));
            if (engine.GetSelectedDots(dots.data()) != 0) return {};
            return dots;
        }
        case AttributeTarget::SelectedLines: {
            const int count = engine.GetLineSelectionCount(&at.morph, &at.side, &at.location);
            if (count < 1) return {};
            std::vector<int> lines(static_cast<size_t>(count));
            if (engine.GetSelectedLines(lines.data()) != 0) return {};
            return lines;
        }
        case AttributeTarget::None:
            break;
    }
    // Reached only for None, which has no items.
    return {};
}

// ---- attributes

template <typename Apply>
void PictureViewCommands::forEachItem(AttributeTarget target, Apply apply) {
    // Every item is taken from the view's picture morph. Empty targets return before anything is
    // touched.
    const std::vector<int> items = targetItems(target);
    if (items.empty()) return;
    const int morph = m_host.pictureRef().morph;
    const bool selection =
        target == AttributeTarget::SelectedDots || target == AttributeTarget::SelectedLines;
    // For selections, frame redraw is switched off for the whole loop and back on after it.
    // Focused targets hold a single item and skip this.
    if (selection) m_host.setFrameRedraw(false);
    // IsLineTarget tells the callback whether to call the line or the dot setter.
    for (int item : items) apply(morph, item, IsLineTarget(target));
    if (selection) m_host.setFrameRedraw(true);
}

// Recomputes the target itself, reads the attribute of every item, and returns the shared value.
// It returns ItemMixed when there are no items, when any read fails, or when any two items differ.
// For example, sizes 3, 3, 3 give 3, while 3, 3, 4 give ItemMixed at the third item.
int PictureViewCommands::commonValue(int (*read)(int, int, bool, int*)) const {
    const AttributeTarget target = attributeTarget();
    const std::vector<int> items = targetItems(target);
    if (items.empty()) return ItemMixed;
    const int morph = m_host.pictureRef().morph;
    int common = ItemMixed;
    bool first = true;
    for (int item : items) {
        int value = 0;
        if (read(morph, item, IsLineTarget(target), &value) != 0) return ItemMixed;
        if (first) {
            common = value;
            first = false;
        } else if (value != common) {
            return ItemMixed;
        }
    }
    return common;
}

void PictureViewCommands::setItemColor(int color) {
    // The packed color is split into components once, outside the loop. No EndEdit is issued here,
    // so callers close the edit themselves.
    int r = 0, g = 0, b = 0;
    UnpackItemBgr(color, &r, &g, &b);
    forEachItem(attributeTarget(), [&](int morph, int item, bool line) {
        line ? TheEngine().SetLineColor(morph, item, r, g, b)
             : TheEngine().SetDotColor(morph, item, r, g, b);
    });
}

int PictureViewCommands::itemColor() const {
    // Common color of the targeted items in packed BGR form, or ItemMixed.
    return commonValue(ReadColor);
}

void PictureViewCommands::setItemOpacity(int opacity) {
    // One setter covers dot and line targets, because the callback chooses the engine call from
    // the line flag.
    forEachItem(attributeTarget(), [&](int morph, int item, bool line) {
        line ? TheEngine().SetLineOpacity(morph, item, opacity)
             : TheEngine().SetDotOpacity(morph, item, opacity);
    });
}

int PictureViewCommands::itemOpacity() const {
    // Common opacity of the targeted items, or ItemMixed.
    return commonValue(ReadOpacity);
}

void PictureViewCommands::setItemStyle(int style) {
    const AttributeTarget target = attributeTarget();
    // Style exists only for dots, so line and empty targets are left untouched.
    if (!IsDotTarget(target)) return;
    forEachItem(target,
                [&](int morph, int item, bool) { TheEngine().SetDotStyle(morph, item, style); });
}

int PictureViewCommands::itemStyle() const {
    // Always ItemMixed for line targets, since ReadStyle refuses lines.
    return commonValue(ReadStyle);
}

void PictureViewCommands::setItemSize(int size) {
    // Same dispatch as the other setters; no EndEdit is issued here.
    forEachItem(attributeTarget(), [&](int morph, int item, bool line) {
        line ? TheEngine().SetLineSize(morph, item, size)
             : TheEngine().SetDotSize(morph, item, size);
    });
}

int PictureViewCommands::itemSize() const {
    // Common size of the targeted items, or ItemMixed.
    return commonValue(ReadSize);
}

// ---- commands

bool PictureViewCommands::updateItemCommand(CommandUpdate& update, AttributeTarget target) {
    // Returns true when the id belongs to an item attribute group, so onUpdateCommand stops there.
    // It returns false for every other id, leaving those to the general switch.
    const int id = update.id;
    const bool dots = IsDotTarget(target);
    const bool lines = IsLineTarget(target);
    const bool any = target != AttributeTarget::None;
    if (id == ID_EDIT_ITEMCOLOR) {
        // The color popup button's swatch shows the common color converted to RGB. With no target
        // it shows 0 and is disabled.
        const int color = any ? itemColor() : 0;
        update.enabled = any;
        update.color = BgrToRgb(color);
        return true;
    }
    if (id == ID_EDIT_ITEMCOLOR_AUTO || id == ID_EDIT_ITEMCOLOR_COLORS ||
        id == ID_EDIT_ITEMCOLOR_MORE) {
        // With no target, color is set to ItemMixed so no menu entry matches. The grid entry shows
        // a swatch only for a color on the grid, and the "more" entry is checked only for a
        // nonnegative color that is not on the grid.
        const int color = any ? itemColor() : ItemMixed;
        update.enabled = any;
        if (id == ID_EDIT_ITEMCOLOR_AUTO) update.checked = any && color == ItemAutomatic;
        if (id == ID_EDIT_ITEMCOLOR_COLORS)
            update.color = IsGridColor(color) ? BgrToRgb(color) : -1;
        if (id == ID_EDIT_ITEMCOLOR_MORE) {
            const bool custom = any && color >= 0 && !IsGridColor(color);
            update.checked = custom;
            update.color = custom ? BgrToRgb(color) : -1;
        }
        return true;
    }
    if (id == ID_EDIT_ITEMOPACITY) {
        update.enabled = any;
        // shownCommand picks which submenu entry the popup button displays. Line targets are
        // tested before dot targets, and with no target the dot automatic entry is shown.
        update.shownCommand = lines  ? LineOpacityCommand(itemOpacity())
                              : dots ? DotOpacityCommand(itemOpacity())
                                     : int(ID_EDIT_DOTOPACITY_AUTO);
        return true;
    }
    if (id == ID_EDIT_ITEMSTYLE) {
        update.enabled = any;
        update.shownCommand = dots ? DotStyleCommand(itemStyle()) : int(ID_EDIT_DOTSTYLE_AUTO);
        return true;
    }
    if (id == ID_EDIT_ITEMSIZE) {
        update.enabled = any;
        update.shownCommand = lines  ? LineSizeCommand(itemSize())
                              : dots ? DotSizeCommand(itemSize())
                                     : int(ID_EDIT_DOTSIZE_AUTO);
        return true;
    }
    // An entry is checked only when the common opacity maps through DotOpacityCommand to its own
    // id, so at most one entry in the range is checked.
    if (Between(id, ID_EDIT_DOTOPACITY_AUTO, ID_EDIT_DOTOPACITY_0)) {
        update.enabled = dots;
        update.checked = dots && DotOpacityCommand(itemOpacity()) == id;
        return true;
    }
    // Same rule for line opacity entries. These are enabled only for line targets.
    if (Between(id, ID_EDIT_LINEOPACITY_AUTO, ID_EDIT_LINEOPACITY_0)) {
        update.enabled = lines;
        update.checked = lines && LineOpacityCommand(itemOpacity()) == id;
        return true;
    }
    // Style entries apply to dots only, matching setItemStyle.
    if (Between(id, ID_EDIT_DOTSTYLE_AUTO, ID_EDIT_DOTSTYLE_XLINES)) {
        update.enabled = dots;
        update.checked = dots && DotStyleCommand(itemStyle()) == id;
        return true;
    }
    // Dot size entries: enabled for dot targets, checked by mapping the common size to a command
    // id.
    if (Between(id, ID_EDIT_DOTSIZE_AUTO, ID_EDIT_DOTSIZE_1)) {
        update.enabled = dots;
        update.checked = dots && DotSizeCommand(itemSize()) == id;
        return true;
    }
    // Line size entries: enabled for line targets, checked by mapping the common size to a command
    // id.
    if (Between(id, ID_EDIT_LINESIZE_AUTO, ID_EDIT_LINESIZE_1)) {
        update.enabled = lines;
        update.checked = lines && LineSizeCommand(itemSize()) == id;
        return true;
    }
    if (Between(id, ID_EDIT_DOTOPACITY_MIX, ID_EDIT_DOTSTYLE_MIX)) {
        // Display states of the popup buttons only.
        update.enabled = false;
        return true;
    }
    return false;
}

// Returns true when the id was handled here. Attribute ids that arrive with no target return
// false, and the caller's switch then ends at its default.
bool PictureViewCommands::runItemCommand(int id, const CommandArgs& args, AttributeTarget target) {
    EngineApi& engine = TheEngine();
    // These ids are accepted even with no target, because they do nothing themselves.
    if (id == ID_EDIT_ITEMCOLOR || id == ID_EDIT_ITEMOPACITY || id == ID_EDIT_ITEMSTYLE ||
        id == ID_EDIT_ITEMSIZE || Between(id, ID_EDIT_DOTOPACITY_MIX, ID_EDIT_DOTSTYLE_MIX))
        return true;  // popup buttons and display states: no action of their own
    if (target == AttributeTarget::None) return false;
    if (id == ID_EDIT_ITEMCOLOR_AUTO) {
        setItemColor(ItemAutomatic);
    } else if (id == ID_EDIT_ITEMCOLOR_COLORS) {
        // In args.color, -1 means automatic and 0 to 0xFFFFFF is an RGB value converted to BGR.
        // Any other value is consumed without a change and without an EndEdit.
        if (args.color == -1)
            setItemColor(ItemAutomatic);
        else if (args.color >= 0 && args.color <= 0xFFFFFF)
            setItemColor(RgbToBgr(args.color));
        else
            return true;
    } else if (id == ID_EDIT_ITEMCOLOR_MORE) {
        // chooseMoreColors closes its own edit, so this returns before the shared EndEdit below.
        chooseMoreColors();
        return true;
    } else if (Between(id, ID_EDIT_DOTOPACITY_AUTO, ID_EDIT_DOTOPACITY_0) ||
               Between(id, ID_EDIT_LINEOPACITY_AUTO, ID_EDIT_LINEOPACITY_0)) {
        // Dot and line opacity ranges share one path, because setItemOpacity dispatches by the
        // current target.
        setItemOpacity(OpacityOfCommand(id));
    } else if (Between(id, ID_EDIT_DOTSTYLE_AUTO, ID_EDIT_DOTSTYLE_XLINES)) {
        setItemStyle(StyleOfCommand(id));
    } else if (Between(id, ID_EDIT_DOTSIZE_AUTO, ID_EDIT_DOTSIZE_1) ||
               Between(id, ID_EDIT_LINESIZE_AUTO, ID_EDIT_LINESIZE_1)) {
        // Dot and line size ranges share one path for the same reason.
        setItemSize(SizeOfCommand(id));
    } else {
        return false;
    }
    // One EndEdit closes the change made across all targeted items.
    engine.EndEdit();
    return true;
}

void PictureViewCommands::chooseMoreColors() {
    // The dialog is optional; without it the command does nothing.
    const auto& dialog = PictureDialogs().moreColors;
    if (!dialog) return;
    const int common = itemColor();
    int chosen = 0;
    // Any negative common value starts the dialog at 0. A cancelled dialog returns before any
    // change.
    if (!dialog(m_host.dialogParent(), common >= 0 ? BgrToRgb(common) : 0, &chosen)) return;
    // A chosen value outside the 24-bit RGB range is ignored.
    if (chosen < 0 || chosen > 0xFFFFFF) return;
    setItemColor(RgbToBgr(chosen));
    TheEngine().EndEdit();
}

// Returns the engine's paste result so onCommand can run it as a refusable edit. Tools other than
// the four move and select tools return Ok without pasting.
int PictureViewCommands::paste() {
    EngineApi& engine = TheEngine();
    const PictureRef v = m_host.pictureRef();
    const int tool = m_host.currentTool();
    PictureRef at;
    int item = -1;
    if (tool == ID_TOOLS_MOVEDOTS) {
        engine.GetDotFocus(&at.morph, &at.side, &at.location, &item);
        // The clipboard's first dot moves onto the focused dot of this picture.
        if (at == v && item >= 0) return engine.PasteDots(v.morph, v.side, v.location, 1, &item, 0);
        // Without a focused dot in this picture, the paste passes no anchor items.
        return engine.PasteDots(v.morph, v.side, v.location, 0, nullptr, 0);
    }
    if (tool == ID_TOOLS_SELECTDOTS) {
        // An empty selection, or one in another picture, gives a count of 0 and a null pointer.
        const std::vector<int> dots = targetItems(attributeTarget());
        return engine.PasteDots(v.morph, v.side, v.location, static_cast<int>(dots.size()),
                                dots.empty() ? nullptr : dots.data(), 1);
    }
    if (tool == ID_TOOLS_MOVELINES) {
        // Same pattern as the dot branch, using the line focus.
        engine.GetLineFocus(&at.morph, &at.side, &at.location, &item);
        if (at == v && item >= 0)
            return engine.PasteLines(v.morph, v.side, v.location, 1, &item, 0);
        return engine.PasteLines(v.morph, v.side, v.location, 0, nullptr, 0);
    }
    if (tool == ID_TOOLS_SELECTLINES) {
        const std::vector<int> lines = targetItems(attributeTarget());
        return engine.PasteLines(v.morph, v.side, v.location, static_cast<int>(lines.size()),
                                 lines.empty() ? nullptr : lines.data(), 1);
    }
    // Nothing to paste for this tool.
    return EngineResult::Ok;
}

void PictureViewCommands::selectNone(AttributeTarget target) {
    // Clears the focus by setting all four fields to -1. The selection is cleared only for
    // selection targets, and None changes nothing.
    EngineApi& engine = TheEngine();
    if (IsDotTarget(target)) {
        engine.SetDotFocus(-1, -1, -1, -1);
        if (target == AttributeTarget::SelectedDots) engine.ClearDotSelection();
    } else if (IsLineTarget(target)) {
        engine.SetLineFocus(-1, -1, -1, -1);
        if (target == AttributeTarget::SelectedLines) engine.ClearLineSelection();
    }
}

void PictureViewCommands::toggleShown(int id) {
    // Reads the morph's show flag, writes its inverse and ends the edit. Any id other than the
    // dots and lines ids toggles triangles. A failing read returns with no change.
    EngineApi& engine = TheEngine();
    const int morph = m_host.pictureRef().morph;
    int on = 0;
    if (id == ID_MORPH_DOTSINPICS) {
        if (engine.GetMorphDotsInPictures(morph, &on) != 0) return;
        engine.SetMorphDotsInPictures(morph, on ? 0 : 1);
        engine.EndEdit();
        // The dot tools have nothing left to act on.
        if (on && IsDotTool(m_host.currentTool())) {
            engine.SetDotHover(-1, -1, -1, -1);
            engine.SetDotFocus(-1, -1, -1, -1);
            engine.ClearDotSelection();
            m_host.setCurrentTool(ID_TOOLS_PAN);
        }
    } else if (id == ID_MORPH_LINESINPICS) {
        if (engine.GetMorphLinesInPictures(morph, &on) != 0) return;
        engine.SetMorphLinesInPictures(morph, on ? 0 : 1);
        engine.EndEdit();
        // Same cleanup for lines: hover, focus and selection are cleared and the tool falls back
        // to pan.
        if (on && IsLineTool(m_host.currentTool())) {
            engine.SetLineHover(-1, -1, -1, -1);
            engine.SetLineFocus(-1, -1, -1, -1);
            engine.ClearLineSelection();
            m_host.setCurrentTool(ID_TOOLS_PAN);
        }
    } else {
        if (engine.GetMorphTrianglesInPictures(morph, &on) != 0) return;
        engine.SetMorphTrianglesInPictures(morph, on ? 0 : 1);
        engine.EndEdit();
    }
}

void PictureViewCommands::customizeDefaults(int id) {
    // Fills the dialog with the morph's current defaults, converted to command ids and RGB. kind
    // is 0 for dots, 1 for lines and 2 for triangles; triangles reuse the line command mappers
    // and, like lines, have no style.
    const auto& dialog = PictureDialogs().customizeItem;
    if (!dialog) return;
    EngineApi& engine = TheEngine();
    const int morph = m_host.pictureRef().morph;
    CustomizeItemFields v;
    v.defaults = 1;
    if (id == ID_MORPH_CUSTOMIZEDOTDEFAULT) {
        v.kind = 0;
        v.scheme = DotSchemeCommand(MorphValue(&EngineApi::GetMorphDotScheme, morph));
        v.color = BgrToRgb(MorphColor(&EngineApi::GetMorphDotColor, morph));
        v.opacity = DotOpacityCommand(MorphValue(&EngineApi::GetMorphDotOpacity, morph));
        v.style = DotStyleCommand(MorphValue(&EngineApi::GetMorphDotStyle, morph));
        v.size = DotSizeCommand(MorphValue(&EngineApi::GetMorphDotSize, morph));
    } else if (id == ID_MORPH_CUSTOMIZELINEDEFAULT) {
        v.kind = 1;
        v.scheme = LineSchemeCommand(MorphValue(&EngineApi::GetMorphLineScheme, morph));
        v.color = BgrToRgb(MorphColor(&EngineApi::GetMorphLineColor, morph));
        v.opacity = LineOpacityCommand(MorphValue(&EngineApi::GetMorphLineOpacity, morph));
        v.size = LineSizeCommand(MorphValue(&EngineApi::GetMorphLineSize, morph));
    } else {
        v.kind = 2;
        v.scheme = LineSchemeCommand(MorphValue(&EngineApi::GetMorphTriangleScheme, morph));
        v.color = BgrToRgb(MorphColor(&EngineApi::GetMorphTriangleColor, morph));
        v.opacity = LineOpacityCommand(MorphValue(&EngineApi::GetMorphTriangleOpacity, morph));
        v.size = LineSizeCommand(MorphValue(&EngineApi::GetMorphTriangleSize, morph));
    }
    // A cancelled dialog leaves the morph unchanged.
    if (!dialog(m_host.dialogParent(), v)) return;

    // A morph's default is never automatic or mixed: such values leave it as it was.
    const int scheme = SchemeOfCommand(v.scheme);
    // The scheme is always written back. Color is written only when it lies in the RGB range, and
    // opacity, style and size only when their mapped value is nonnegative.
    const bool color = v.color >= 0 && v.color <= 0xFFFFFF;
    int r = 0, g = 0, b = 0;
    // Components are split even when color is out of range, but they are used only when it is in
    // range.
    UnpackItemBgr(color ? RgbToBgr(v.color) : 0, &r, &g, &b);
    const int opacity = OpacityOfCommand(v.opacity);
    const int style = StyleOfCommand(v.style);
    const int size = SizeOfCommand(v.size);
    if (v.kind == 0) {
        engine.SetMorphDotScheme(morph, scheme);
        if (color) engine.SetMorphDotColor(morph, r, g, b);
        if (opacity >= 0) engine.SetMorphDotOpacity(morph, opacity);
        if (style >= 0) engine.SetMorphDotStyle(morph, style);
        if (size >= 0) engine.SetMorphDotSize(morph, size);
    } else if (v.kind == 1) {
        engine.SetMorphLineScheme(morph, scheme);
        if (color) engine.SetMorphLineColor(morph, r, g, b);
        if (opacity >= 0) engine.SetMorphLineOpacity(morph, opacity);
        if (size >= 0) engine.SetMorphLineSize(morph, size);
    } else {
        engine.SetMorphTriangleScheme(morph, scheme);
        if (color) engine.SetMorphTriangleColor(morph, r, g, b);
        if (opacity >= 0) engine.SetMorphTriangleOpacity(morph, opacity);
        if (size >= 0) engine.SetMorphTriangleSize(morph, size);
    }
    // One EndEdit covers all default changes made above.
    engine.EndEdit();
}

void PictureViewCommands::customizeSelected() {
    // Needs both the dialog and a current target.
    const auto& dialog = PictureDialogs().customizeItem;
    const AttributeTarget target = attributeTarget();
    if (!dialog || target == AttributeTarget::None) return;
    const bool dots = IsDotTarget(target);
    CustomizeItemFields v;
    v.kind = dots ? 0 : 1;
    v.defaults = 0;
    const int color = itemColor();
    // Translates the common color into the dialog's sentinels: mixed becomes "unchanged",
    // automatic becomes "automatic", and anything else is shown as RGB.
    v.color = color == ItemMixed       ? CustomizeColorUnchanged
              : color == ItemAutomatic ? CustomizeColorAutomatic
                                       : BgrToRgb(color);
    v.opacity = dots ? DotOpacityCommand(itemOpacity()) : LineOpacityCommand(itemOpacity());
    // Lines have no style, so they send 0.
    v.style = dots ? DotStyleCommand(itemStyle()) : 0;
    v.size = dots ? DotSizeCommand(itemSize()) : LineSizeCommand(itemSize());
    if (!dialog(m_host.dialogParent(), v)) return;

    // The sentinels first: automatic is negative as an int and must not pass for "unchanged".
    int newColor = ItemMixed;
    if (v.color == CustomizeColorAutomatic)
        newColor = ItemAutomatic;
    else if (v.color == CustomizeColorUnchanged)
        newColor = ItemMixed;
    else if (v.color >= 0 && v.color <= 0xFFFFFF)
        newColor = RgbToBgr(v.color);
    // An attribute is written only when its mapped value is at least ItemAutomatic. Automatic and
    // real values apply, and anything mapped lower leaves the item as it was.
    const int opacity = OpacityOfCommand(v.opacity);
    // Line targets get ItemMixed, so no style is set for them.
    const int style = dots ? StyleOfCommand(v.style) : ItemMixed;
    const int size = SizeOfCommand(v.size);
    int r = 0, g = 0, b = 0;
    // Components are split only for a color that will be written.
    if (newColor != ItemMixed) UnpackItemBgr(newColor, &r, &g, &b);
    forEachItem(target, [&](int morph, int item, bool line) {
        EngineApi& engine = TheEngine();
        if (newColor != ItemMixed)
            line ? engine.SetLineColor(morph, item, r, g, b)
                 : engine.SetDotColor(morph, item, r, g, b);
        if (opacity >= ItemAutomatic)
            line ? engine.SetLineOpacity(morph, item, opacity)
                 : engine.SetDotOpacity(morph, item, opacity);
        if (!line && style >= ItemAutomatic) engine.SetDotStyle(morph, item, style);
        if (size >= ItemAutomatic)
            line ? engine.SetLineSize(morph, item, size) : engine.SetDotSize(morph, item, size);
    });
    // The whole dialog result is one edit.
    TheEngine().EndEdit();
}

void PictureViewCommands::interpolate(AttributeTarget target) {
    const auto& dialog = PictureDialogs().interpolate;
    // Interpolation is offered only for dot targets.
    if (!dialog || !IsDotTarget(target)) return;
    const PictureRef v = m_host.pictureRef();
    int from = -1, to = -1;
    // The dialog fills in the from and to values. A cancel returns before anything changes.
    if (!dialog(m_host.dialogParent(), v, &from, &to)) return;
    // The items are read after the dialog closes, so an empty result at that point stops the
    // command.
    const std::vector<int> dots = targetItems(target);
    if (dots.empty()) return;
    EngineApi& engine = TheEngine();
    // A single focused dot uses the one-dot call, and a selection passes its whole index list.
    if (target == AttributeTarget::FocusedDot)
        engine.InterpolateKeyFrameDot(v.morph, v.side, v.location, from, to, dots[0]);
    else
        engine.InterpolateKeyFrameDots(v.morph, v.side, v.location, from, to,
                                       static_cast<int>(dots.size()), dots.data());
    engine.EndEdit();
}

void PictureViewCommands::clearPicture() {
    EngineApi& engine = TheEngine();
    const PictureRef v = m_host.pictureRef();
    std::string message;
    // Loading with a null path is how the picture is cleared. The message is unused, and a failure
    // skips EndEdit and the re-fit.
    if (engine.LoadPicture(v.morph, v.side, nullptr, &message) != 0) return;
    engine.EndEdit();
    m_host.zoomToWindow();
    int type = 0;
    // A warp shows one picture on both sides.
    if (engine.GetMorphType(v.morph, &type) == 0 && type == MorphTypeWarp)
        m_host.fitPictureWindow(v.morph, 1 - v.side);
}

bool PictureViewCommands::onCommand(int id, const CommandArgs& args) {
    // The target is computed once and shared by every case. data is null when there are no items,
    // so the engine always gets a matching count and pointer. The method returns false only for
    // ids it does not know.
    EngineApi& engine = TheEngine();
    const PictureRef v = m_host.pictureRef();
    const AttributeTarget target = attributeTarget();
    if (runItemCommand(id, args, target)) return true;
    const std::vector<int> items = targetItems(target);
    const int count = static_cast<int>(items.size());
    const int* data = items.empty() ? nullptr : items.data();
    switch (id) {
        case ID_EDIT_CUT:
        case ID_EDIT_COPY: {
            if (items.empty()) return true;
            QString refusal;
            // RunRefusableEdit runs the engine call and fills refusal. EndEdit still follows, and
            // the refusal is then handed to ShowEditRefusal.
            RunRefusableEdit(
                [&] {
                    if (IsDotTarget(target))
                        return id == ID_EDIT_CUT
                                   ? engine.CutDots(v.morph, v.side, v.location, count, data)
                                   : engine.CopyDots(v.morph, v.side, v.location, count, data);
                    return id == ID_EDIT_CUT
                               ? engine.CutLines(v.morph, v.side, v.location, count, data)
                               : engine.CopyLines(v.morph, v.side, v.location, count, data);
                },
                &refusal);
            engine.EndEdit();
            ShowEditRefusal(m_host.dialogParent(), refusal);
            return true;
        }
        case ID_EDIT_PASTE: {
            QString refusal;
            // A clipboard that no longer holds items of the tool's kind (changed since the
            // menu was updated) pastes nothing, as the disabled command would.
            if (RunRefusableEdit([this] { return paste(); }, &refusal) ==
                EngineResult::BufferTooSmall)
                refusal.clear();
            engine.EndEdit();
            ShowEditRefusal(m_host.dialogParent(), refusal);
            return true;
        }
        case ID_EDIT_DELETE: {
            // Delete with no items is consumed without an engine call.
            if (items.empty()) return true;
            QString refusal;
            RunRefusableEdit(
                [&] {
                    switch (target) {
                        case AttributeTarget::FocusedDot:
                            return engine.DeleteDot(v.morph, v.side, v.location, items[0]);
                        case AttributeTarget::SelectedDots:
                            return engine.DeleteDots(v.morph, v.side, v.location, count, data);
                        case AttributeTarget::FocusedLine:
                            return engine.DeleteLine(v.morph, v.side, v.location, items[0]);
                        // Only SelectedLines reaches this default, since a None target has no
                        // items and returned above.
                        default:
                            return engine.DeleteLines(v.morph, v.side, v.location, count, data);
                    }
                },
                &refusal);
            engine.EndEdit();
            ShowEditRefusal(m_host.dialogParent(), refusal);
            return true;
        }
        case ID_EDIT_SELECTALL:
            // Selection changes here and in the next two cases are made without an EndEdit, unlike
            // the attribute edits.
            if (m_host.currentTool() == ID_TOOLS_SELECTDOTS)
                engine.SelectAllDots(v.morph, v.side, v.location);
            else if (m_host.currentTool() == ID_TOOLS_SELECTLINES)
                engine.SelectAllLines(v.morph, v.side, v.location);
            return true;
        case ID_EDIT_SELECTNONE:
            selectNone(target);
            return true;
        case ID_EDIT_TOGGLETOSELECTION: {
            // Toggling during a drag is ignored but still counts as handled.
            if (m_host.dragging()) return true;
            PictureRef at;
            int item = -1;
            if (m_host.currentTool() == ID_TOOLS_SELECTDOTS) {
                engine.GetDotFocus(&at.morph, &at.side, &at.location, &item);
                if (at == v && item >= 0)
                    engine.ToggleDotSelection(at.morph, at.side, at.location, item);
            } else if (m_host.currentTool() == ID_TOOLS_SELECTLINES) {
                engine.GetLineFocus(&at.morph, &at.side, &at.location, &item);
                if (at == v && item >= 0)
                    engine.ToggleLineSelection(at.morph, at.side, at.location, item);
            }
            return true;
        }
        case ID_EDIT_NEXTCOLOR:
        case ID_EDIT_PREVCOLOR:
            // With no target, forEachItem does nothing, yet EndEdit is still called.
            forEachItem(target, [&](int morph, int item, bool line) {
                const bool next = id == ID_EDIT_NEXTCOLOR;
                if (line)
                    next ? engine.NextLineColor(morph, item) : engine.PrevLineColor(morph, item);
                else
                    next ? engine.NextDotColor(morph, item) : engine.PrevDotColor(morph, item);
            });
            engine.EndEdit();
            return true;
        case ID_EDIT_NEXTSTYLE:
        case ID_EDIT_PREVSTYLE:
            // Style cycling exists only for dots.
            if (!IsDotTarget(target)) return true;
            forEachItem(target, [&](int morph, int item, bool) {
                id == ID_EDIT_NEXTSTYLE ? engine.NextDotStyle(morph, item)
                                        : engine.PrevDotStyle(morph, item);
            });
            engine.EndEdit();
            return true;
        case ID_EDIT_CUSTOMIZESELECTED:
            customizeSelected();
            return true;
        case ID_MORPH_CUSTOMIZEDOTDEFAULT:
        case ID_MORPH_CUSTOMIZELINEDEFAULT:
        case ID_MORPH_CUSTOMIZETRIANGLES:
            customizeDefaults(id);
            return true;
        case ID_EDIT_INTERPOLATE:
            interpolate(target);
            return true;
        case ID_EDIT_SELECTEDFADEGRAPH:
            // Passes the targeted dot indices to the fade graph, while the morph-wide command
            // below passes an empty list.
            if (IsDotTarget(target) && PictureDialogs().fadeGraph)
                PictureDialogs().fadeGraph(m_host.dialogParent(), v.morph, items);
            return true;
        case ID_MORPH_FADEGRAPH:
            if (PictureDialogs().fadeGraph)
                PictureDialogs().fadeGraph(m_host.dialogParent(), v.morph, {});
            return true;
        case ID_EDIT_QUICKFADE:
            return true;  // opens its popup only
        case ID_EDIT_QUICKFADE_START:
        case ID_EDIT_QUICKFADE_END:
        case ID_EDIT_QUICKFADE_BLEND:
            if (!IsDotTarget(target) || items.empty()) return true;
            // Passes the id's offset from ID_EDIT_QUICKFADE_START, which is 0 for START.
            engine.ResetDotsFadeGraph(v.morph, count, data, id - ID_EDIT_QUICKFADE_START);
            engine.EndEdit();
            return true;
        case ID_MORPH_DOTSINPICS:
        case ID_MORPH_LINESINPICS:
        case ID_MORPH_TRISINPICS:
            toggleShown(id);
            return true;
        case ID_MORPH_OPTIONS:
            if (PictureDialogs().morphOptions)
                PictureDialogs().morphOptions(m_host.dialogParent(), v.morph);
            return true;
        case ID_PICTURE_LAYOUT:
            // A side of -1 marks a window without a picture of its own, so layout, load and clear
            // are skipped there.
            if (v.side != -1 && PictureDialogs().pictureLayout)
                PictureDialogs().pictureLayout(m_host.dialogParent(), v.morph, v.side);
            return true;
        case ID_PICTURE_INPUTMOVIEOPTIONS:
            if (PictureDialogs().inputMovieOptions)
                PictureDialogs().inputMovieOptions(m_host.dialogParent(), v.morph, v.side);
            return true;
        case ID_PICTURE_LOADPICTURE:
            if (!m_host.dragging() && v.side != -1) m_host.browsePicture(v.morph, v.side);
            return true;
        case ID_PICTURE_CLEARPICTURE:
            if (!m_host.dragging() && v.side != -1) clearPicture();
            return true;
        case IDR_POPPICTURE:
        // Context menu ids are consumed with no action.
        case IDR_POPDOT:
        case IDR_POPLINE:
            return true;
        default:
            return false;
    }
}

bool PictureViewCommands::onUpdateCommand(CommandUpdate& update) {
    // Computes the target, lets updateItemCommand handle the attribute ids, then sets state for
    // the rest. It returns false for ids it does not know.
    EngineApi& engine = TheEngine();
    const PictureRef v = m_host.pictureRef();
    const AttributeTarget target = attributeTarget();
    if (updateItemCommand(update, target)) return true;
    const bool any = target != AttributeTarget::None;
    const bool dots = IsDotTarget(target);
    const int tool = m_host.currentTool();
    const int id = update.id;
    switch (id) {
        case ID_EDIT_CUT:
        case ID_EDIT_COPY:
        case ID_EDIT_DELETE:
        case ID_EDIT_SELECTNONE:
        case ID_EDIT_NEXTCOLOR:
        case ID_EDIT_PREVCOLOR:
            update.enabled = any;
            return true;
        case ID_EDIT_PASTE: {
            const int kind = engine.GetClipboardKind();
            // Paste is enabled only when the clipboard holds items of the current tool's kind:
            // dots for the dot tools, lines for the line tools.
            update.enabled = ((tool == ID_TOOLS_MOVEDOTS || tool == ID_TOOLS_SELECTDOTS) &&
                              kind == ToInt(ClipboardKind::ClipboardDots)) ||
                             ((tool == ID_TOOLS_MOVELINES || tool == ID_TOOLS_SELECTLINES) &&
                              kind == ToInt(ClipboardKind::ClipboardLines));
            return true;
        }
        case ID_EDIT_SELECTALL:
            // Select all stays enabled only while the engine reports that not every item is
            // already selected.
            update.enabled = (tool == ID_TOOLS_SELECTDOTS &&
                              engine.AreAllDotsSelected(v.morph, v.side, v.location) == 0) ||
                             (tool == ID_TOOLS_SELECTLINES &&
                              engine.AreAllLinesSelected(v.morph, v.side, v.location) == 0);
            return true;
        case ID_EDIT_TOGGLETOSELECTION: {
            PictureRef at;
            int item = -1;
            if (tool == ID_TOOLS_SELECTDOTS)
                engine.GetDotFocus(&at.morph, &at.side, &at.location, &item);
            else if (tool == ID_TOOLS_SELECTLINES)
                engine.GetLineFocus(&at.morph, &at.side, &at.location, &item);
            // item stays -1 when neither selection tool is active, which keeps the command
            // disabled.
            update.enabled = at == v && item >= 0 && !v.IsNone();
            return true;
        }
        case ID_EDIT_NEXTSTYLE:
        case ID_EDIT_PREVSTYLE:
            update.enabled = dots;
            return true;
        case ID_EDIT_CUSTOMIZESELECTED:
            update.enabled = any && PictureDialogs().customizeItem != nullptr;
            return true;
        case ID_MORPH_CUSTOMIZEDOTDEFAULT:
        case ID_MORPH_CUSTOMIZELINEDEFAULT:
        case ID_MORPH_CUSTOMIZETRIANGLES:
            update.enabled = PictureDialogs().customizeItem != nullptr;
            return true;
        case ID_EDIT_INTERPOLATE:
            // Interpolation also needs the view to have a location.
            update.enabled = v.location != -1 && dots && PictureDialogs().interpolate != nullptr;
            return true;
        case ID_EDIT_SELECTEDFADEGRAPH:
            update.enabled = dots && PictureDialogs().fadeGraph != nullptr;
            return true;
        case ID_MORPH_FADEGRAPH:
            update.enabled = PictureDialogs().fadeGraph != nullptr;
            return true;
        case ID_EDIT_QUICKFADE:
        case ID_EDIT_QUICKFADE_START:
        case ID_EDIT_QUICKFADE_END:
        case ID_EDIT_QUICKFADE_BLEND: {
            int keyFrames = 0;
            // Asks only for the key-frame count, passing a null array, and only when dot targets
            // exist.
            if (dots) engine.GetKeyFrameLocations(v.morph, -1, &keyFrames, nullptr);
            update.enabled = dots && keyFrames > 0;
            return true;
        }
        case ID_MORPH_DOTSINPICS:
        case ID_MORPH_LINESINPICS:
        case ID_MORPH_TRISINPICS: {
            int on = 0;
            const int result =
                id == ID_MORPH_DOTSINPICS    ? engine.GetMorphDotsInPictures(v.morph, &on)
                : id == ID_MORPH_LINESINPICS ? engine.GetMorphLinesInPictures(v.morph, &on)
                                             : engine.GetMorphTrianglesInPictures(v.morph, &on);
            // A failed read disables the entry and leaves it unchecked.
            update.enabled = result == 0;
            update.checked = result == 0 && on != 0;
            return true;
        }
        case ID_MORPH_OPTIONS:
            update.enabled = PictureDialogs().morphOptions != nullptr;
            return true;
        case ID_PICTURE_LAYOUT:
            update.enabled = v.side != -1 && PictureDialogs().pictureLayout != nullptr;
            return true;
        case ID_PICTURE_INPUTMOVIEOPTIONS:
            // Offered only when this picture comes from an input movie and the dialog exists.
            update.enabled = engine.IsInputMovie(v.morph, v.side) != 0 &&
                             PictureDialogs().inputMovieOptions != nullptr;
            return true;
        case ID_PICTURE_LOADPICTURE:
            update.enabled = v.side != -1;
            return true;
        case ID_PICTURE_CLEARPICTURE:
            // Clearing needs a picture file to clear.
            update.enabled = v.side != -1 && engine.HasPictureFile(v.morph, v.side) != 0;
            return true;
        case IDR_POPPICTURE:
        case IDR_POPDOT:
        case IDR_POPLINE:
            update.enabled = true;
            return true;
        default:
            return false;
    }
}

// ---- context menu and drops

PictureViewCommands::ContextMenu PictureViewCommands::chooseContextMenu() const {
    // The zoom tool gets a default-constructed menu. Dot and line tools show their item menu only
    // when a target exists, and fall back to the picture menu otherwise.
    EngineApi& engine = TheEngine();
    const PictureRef v = m_host.pictureRef();
    const int tool = m_host.currentTool();
    const bool any = attributeTarget() != AttributeTarget::None;
    ContextMenu menu;
    if (tool == ID_TOOLS_ZOOM) return menu;
    PictureRef at;
    int item = -1;
    if (tool == ID_TOOLS_MOVEDOTS || tool == ID_TOOLS_SELECTDOTS) {
        menu.menu = any ? IDR_POPDOT : IDR_POPPICTURE;
        engine.GetDotFocus(&at.morph, &at.side, &at.location, &item);
        float x = 0, y = 0;
        // The keyboard point is the focused dot's view position, truncated to whole pixels.
        if (at == v && item >= 0 &&
            engine.GetDotViewPosition(v.morph, v.side, v.location, item, &x, &y) == 0)
            menu.keyboardPoint = QPoint(static_cast<int>(x), static_cast<int>(y));
        return menu;
    }
    if (tool == ID_TOOLS_MOVELINES || tool == ID_TOOLS_SELECTLINES) {
        menu.menu = any ? IDR_POPLINE : IDR_POPPICTURE;
        engine.GetLineFocus(&at.morph, &at.side, &at.location, &item);
        int dot1 = -1, dot2 = -1;
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // For a line, the point is the midpoint of its two dots. For example, dots at (10, 20) and
        // (30, 41) give (20, 30), since 30.5 truncates to 30.
        if (at == v && item >= 0 && engine.GetLineDots(v.morph, item, &dot1, &dot2) == 0 &&
            engine.GetDotViewPosition(v.morph, v.side, v.location, dot1, &x1, &y1) == 0 &&
            engine.GetDotViewPosition(v.morph, v.side, v.location, dot2, &x2, &y2) == 0)
            menu.keyboardPoint =
                QPoint(static_cast<int>((x1 + x2) / 2), static_cast<int>((y1 + y2) / 2));
        return menu;
    }
    // Every other tool uses the picture menu without a keyboard point.
    menu.menu = IDR_POPPICTURE;
    return menu;
}

QByteArray PictureViewCommands::droppedFile(const QMimeData* data) {
    // Only the first URL is used, converted with LocalFilePath. Missing data or no URLs give an
    // empty path.
    if (data == nullptr || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    return urls.isEmpty() ? QByteArray() : LocalFilePath(urls.first());
}

bool PictureViewCommands::canAcceptDrop(const QMimeData* data) const {
    // A key-frame window has no picture of its own to load into.
    return m_host.pictureRef().side != -1 && !droppedFile(data).isEmpty();
}

bool PictureViewCommands::dropFile(const QByteArray& path) {
    // Drops are refused with no picture, in a window without a picture of its own, or for an empty
    // path. Otherwise the host's load result is returned.
    const PictureRef v = m_host.pictureRef();
    if (v.IsNone() || v.side == -1 || path.isEmpty()) return false;
    return m_host.loadPictureFile(v.morph, v.side, path);
}
