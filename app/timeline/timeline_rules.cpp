/*
 * Turns timeline state into layout, menu, command and drop decisions without widgets, so the view
 * only applies the answers. Sizes form one chain: the row height from the font, then column
 * height, thumbnail side and column width from the client height. TimelineClientHeight runs that
 * chain backwards. ReadColumn's fields, -1 for none, drive the context menu, double-click command,
 * command states and where dropped files land.
 */
#include "app/timeline/timeline_rules.h"

#include <algorithm>

#include "engine/model/morph_type.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"

namespace {

int TypeOf(EngineApi& engine, int morph) {
    int type = -1;
    if (engine.GetMorphType(morph, &type) != 0) return -1;
    return type;
}

bool IsMorphOrLinked(int type) {
    return type == MorphTypeMorph || type == MorphTypeLinked;
}

}  // namespace

ColumnInfo ReadColumn(EngineApi& engine, int column) {
    ColumnInfo info;
    if (column < 0 || engine.GetTimelineColumn(column, &info.morph, &info.picture, &info.location,
                                               &info.frame) != 0)
        return ColumnInfo{};
    return info;
}

int MorphRowHeight(int textHeight) {
    return textHeight + 2 * ButtonBorderGap + 4;
}

TimelineGeometry ComputeTimelineGeometry(int clientHeight, int rowHeight) {
    TimelineGeometry g;
    g.rowHeight = rowHeight;
    // 200 with rows of 25 gives columns 175 high, never less than a row. The thumbnail leaves a
    // caption row and the image gap, 175 - 25 - 8 = 142. The column is the thumbnail plus 12, 154
    // wide, but at least a row wide.
    g.columnHeight = std::max(clientHeight - rowHeight, rowHeight);
    g.thumbnailSize = std::max(g.columnHeight - rowHeight - ButtonImageGap, 0);
    g.columnWidth = std::max(g.thumbnailSize + 2 * ButtonBorderGap + 4, rowHeight);
    return g;
}

int TimelineClientHeight(int thumbnailSize, int rowHeight) {
    // Adds back what ComputeTimelineGeometry takes off: 142 + 8 + 2 * 25 = 200, which yields 142
    // again.
    return std::max(thumbnailSize, 0) + ButtonImageGap + 2 * rowHeight;
}

TimelineScrollRange ComputeTimelineScroll(int totalWidth, int clientWidth, int morphCount) {
    TimelineScrollRange range;
    // A total of 1000 in a 600 client with 2 morphs gives overflow 400, maximum 400 and page 200;
    // the divisor is at least 1, so zero morphs cannot divide by zero.
    const int overflow = std::max(totalWidth - clientWidth, 0);
    // The page is a morph's share of what is out of sight.
    range.page = overflow == 0 ? 1 : std::max(1, overflow / std::max(1, morphCount));
    range.maximum = overflow;
    range.enabled = overflow > 0;
    return range;
}

ButtonPlace PlaceMorphButton(int left, int width, int scroll, int clientWidth, int rowHeight) {
    ButtonPlace place;
    int x = left - scroll;
    // A button is hidden unless it overlaps 0..clientWidth: one at 0, width 100, scrolled by 100
    // ends exactly at 0 and is hidden.
    if (!(x < clientWidth && x + width > 0)) return place;
    // Cut at the left: a button at 0 with width 300 scrolled by 100 becomes x 0, width 200.
    if (x < 0) {
        width += x;
        x = 0;
    }
    width = std::min(width, clientWidth - x);
    place.visible = true;
    place.rect = QRect(x, 0, width, rowHeight);
    return place;
}

ButtonPlace PlaceColumnButton(int column, int columnWidth, int scroll, int clientWidth,
                              int rowHeight, int columnHeight) {
    ButtonPlace place;
    // The product is taken in long long so a high column number cannot overflow int. Column
    // buttons are never cut, only skipped when wholly out of sight, and they sit under the morph
    // row.
    const long long x = static_cast<long long>(column) * columnWidth - scroll;
    if (!(x < clientWidth && x + columnWidth > 0)) return place;
    place.visible = true;
    place.rect = QRect(static_cast<int>(x), rowHeight, columnWidth, columnHeight);
    return place;
}

int ColumnContextMenu(const ColumnInfo& c) {
    if (c.picture >= 0)
        return c.location < 0 ? IDR_POPTIMELINEPICTURE : IDR_POPTIMELINEPICTUREKEYFRAME;
    if (c.location < 0) return IDR_POPTIMELINEMORPHFRAME;
    return c.frame < 0 ? IDR_POPTIMELINEKEYFRAME : IDR_POPTIMELINEKEYFRAMEMORPHFRAME;
}

bool IsTimelineContextMenu(int id) {
    static constexpr int Menus[] = {
        IDR_POPTIMELINEMORPH,           IDR_POPTIMELINEPICTURE,
        IDR_POPTIMELINEKEYFRAME,        IDR_POPTIMELINEMORPHFRAME,
        IDR_POPTIMELINEPICTUREKEYFRAME, IDR_POPTIMELINEKEYFRAMEMORPHFRAME};
    return std::find(std::begin(Menus), std::end(Menus), id) != std::end(Menus);
}

int ColumnDoubleClickCommand(const ColumnInfo& c) {
    if (c.picture >= 0) return ID_TIMELINE_PICTURE_SHOW;
    // A column with no picture or key frame previews its frame, even when its frame is -1.
    if (c.location < 0) return ID_TIMELINE_MORPHFRAME_PREVIEW;
    return ID_TIMELINE_KEYFRAME_SHOW;
}

QString CutToolTip(const QString& text) {
    constexpr int Limit = 79;
    int units = 0;
    int characters = 0;
    while (units < text.size() && characters < Limit) {
        // A high surrogate followed by its partner counts as one character of two units; at the
        // very end it counts alone. 90 emoji keep 79 characters, 158 units.
        units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
        ++characters;
    }
    return text.left(units);
}

int AddedMorphType(EngineApi& engine) {
    const int count = engine.GetMorphCount();
    // An empty list, or a last morph whose type cannot be read, gives a plain morph.
    return count > 0 && IsMorphOrLinked(TypeOf(engine, count - 1)) ? MorphTypeLinked
                                                                   : MorphTypeMorph;
}

bool TimelineCommandState(CommandUpdate& u, EngineApi& engine, int selectedMorph,
                          int selectedColumn) {
    const int morphs = engine.GetMorphCount();
    const bool hasMorph = selectedMorph >= 0 && selectedMorph < morphs;
    const int type = hasMorph ? TypeOf(engine, selectedMorph) : -1;
    const ColumnInfo column = ReadColumn(engine, selectedColumn);
    // Context-menu ids are claimed but u is left as passed, as it is for the add commands below.
    if (IsTimelineContextMenu(u.id)) return true;
    switch (u.id) {
        case ID_TIMELINE_ADDMORPH:
        case ID_TIMELINE_ADDWARP:
        case ID_TIMELINE_ADDCOMPOSITE:
            return true;
        case ID_TIMELINE_INSERTKEYFRAME: {
            bool any = false;
            // Enabled once any morph is not a composite; a morph whose type query fails counts as
            // one.
            for (int m = 0; m < morphs && !any; ++m) any = TypeOf(engine, m) != MorphTypeComposite;
            u.enabled = any;
            return true;
        }
        case ID_TIMELINE_MORPHFRAMES:
            u.checked = engine.GetShowMorphFrames() != 0;
            return true;
        case ID_TIMELINE_KEYFRAMES:
            u.checked = engine.GetShowKeyFrames() != 0;
            return true;
        case ID_TIMELINE_MORPH_SHOW:
        case ID_TIMELINE_MORPH_INSERT:
        case ID_TIMELINE_MORPH_INSERTAFTER:
        case ID_TIMELINE_MORPH_DELETE:
        case ID_TIMELINE_MORPH_OPTIONS:
            u.enabled = hasMorph;
            return true;
        case ID_TIMELINE_MORPH_TYPEMORPH:
            u.enabled = hasMorph;
            u.checked = IsMorphOrLinked(type);
            return true;
        case ID_TIMELINE_MORPH_TYPEWARP:
            u.enabled = hasMorph;
            u.checked = type == MorphTypeWarp;
            return true;
        case ID_TIMELINE_MORPH_TYPECOMPOSITE:
            u.enabled = hasMorph;
            u.checked = type == MorphTypeComposite;
            return true;
        case ID_TIMELINE_MORPH_LINK:
            u.checked = type == MorphTypeLinked;
            // Linking needs a morph that is not the first and is either already linked or a plain
            // morph after a morph or linked morph; a plain morph after a warp or composite cannot
            // link.
            u.enabled =
                hasMorph && selectedMorph > 0 &&
                (type == MorphTypeLinked ||
                 (type == MorphTypeMorph && IsMorphOrLinked(TypeOf(engine, selectedMorph - 1))));
            return true;
        case ID_TIMELINE_PICTURE_SHOW:
        case ID_TIMELINE_PICTURE_LOADPICTURE:
        case ID_TIMELINE_PICTURE_LAYOUT:
            u.enabled = column.picture >= 0;
            return true;
        case ID_TIMELINE_KEYFRAME_SHOW:
        case ID_TIMELINE_KEYFRAME_DELETE:
            u.enabled = column.location >= 0;
            return true;
        case ID_TIMELINE_MORPHFRAME_PREVIEW:
            u.enabled = column.frame >= 0;
            return true;
        case ID_TIMELINE_MORPHFRAME_MAKEKEY:
            // Only a frame column that is not also a key frame, of a morph that is not a
            // composite.
            u.enabled = column.frame >= 0 && column.location < 0 &&
                        TypeOf(engine, column.morph) != MorphTypeComposite;
            return true;
        default:
            return false;
    }
}

bool DropFilesOnColumns(EngineApi& engine, int column, const QList<QByteArray>& paths,
                        const LoadPictureFn& load) {
    auto hasPicture = [&engine](int c) { return ReadColumn(engine, c).picture >= 0; };
    int current = column;
    bool loaded = false;
    for (const QByteArray& path : paths) {
        // Dropped off the columns or past the end, a morph is appended and the walk starts at its
        // first picture column; a failed append, or one without picture columns, ends the drop.
        if (current < 0 || current >= engine.GetTimelineColumnCount()) {
            current = engine.GetTimelineColumnCount();
            if (engine.InsertMorph(engine.GetMorphCount(), -1) != 0) return false;
            const int count = engine.GetTimelineColumnCount();
            while (current < count && !hasPicture(current)) ++current;
            if (current >= count) return false;
        }
        while (current >= 0 && !hasPicture(current)) --current;
        if (current < 0) return false;
        const ColumnInfo target = ReadColumn(engine, current);
        loaded = load(target.morph, target.picture, path);
        if (!loaded) return false;
        const int count = engine.GetTimelineColumnCount();
        ++current;
        while (current < count && !hasPicture(current)) ++current;
    }
    // An empty list loads nothing and returns false.
    return loaded;
}
