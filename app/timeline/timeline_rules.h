#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

#include "ui/commands/command_target.h"

class EngineApi;

// What the timeline strip is made of, answered without widgets.

// The button kit's gaps: around a button's content and between its picture and caption.
constexpr int ButtonBorderGap = 4;
constexpr int ButtonImageGap = 8;

// One timeline column as the engine's table gives it; -1 where it shows none.
struct ColumnInfo {
    int morph = -1;
    int picture = -1;   // 0 start, 1 end
    int location = -1;  // key-frame location, hundredths of a percent
    int frame = -1;     // transition frame
};
ColumnInfo ReadColumn(EngineApi& engine, int column);

// Row and column sizes for a client of `clientHeight` and a morph row of `rowHeight`: the column
// row's height, the thumbnail side and the column width.
struct TimelineGeometry {
    int rowHeight = 0;
    int columnHeight = 0;
    int thumbnailSize = 0;
    int columnWidth = 0;
};
TimelineGeometry ComputeTimelineGeometry(int clientHeight, int rowHeight);
// The morph row's height for a caption font of text height `textHeight`.
int MorphRowHeight(int textHeight);
// The client height that gives thumbnails of side `thumbnailSize` under a morph row of
// `rowHeight`; the inverse of ComputeTimelineGeometry.
int TimelineClientHeight(int thumbnailSize, int rowHeight);
// The least thumbnail side at which the strip is of use: a picture one can make out, over a
// caption that is not cut.
constexpr int UsableThumbnailSize = 48;

// The horizontal scroll range: positions 0..maximum, a page of `page` (at least 1), the bar
// disabled (not hidden) when nothing is out of sight.
struct TimelineScrollRange {
    int maximum = 0;
    int page = 1;
    bool enabled = false;
};
TimelineScrollRange ComputeTimelineScroll(int totalWidth, int clientWidth, int morphCount);

// Where a button goes with the strip scrolled by `scroll`, or not visible. Morph buttons that
// start left of the window are cut at its left edge and every button at its right edge.
struct ButtonPlace {
    bool visible = false;
    QRect rect;
};
ButtonPlace PlaceMorphButton(int left, int width, int scroll, int clientWidth, int rowHeight);
ButtonPlace PlaceColumnButton(int column, int columnWidth, int scroll, int clientWidth,
                              int rowHeight, int columnHeight);

// The context menu of a column button; the morph row's is IDR_POPTIMELINEMORPH.
int ColumnContextMenu(const ColumnInfo& column);
// Whether the id is one of the timeline's context menus (the morph row's and the columns').
bool IsTimelineContextMenu(int id);
// The command a double-click on a column button runs.
int ColumnDoubleClickCommand(const ColumnInfo& column);

// Tooltips are cut to 79 characters (whole characters, never half of one).
QString CutToolTip(const QString& text);

// The type ID_TIMELINE_ADDMORPH gives a new morph at the end: linked after a morph or linked
// morph, else a plain morph.
int AddedMorphType(EngineApi& engine);

// Enabled and checked state of a timeline command with the view's selections; false for a
// command that is not the timeline's.
bool TimelineCommandState(CommandUpdate& update, EngineApi& engine, int selectedMorph,
                          int selectedColumn);

// Files dropped on column `column` (-1: not on a column), in order: each goes into the nearest
// picture column at or before the current one, then the current one moves past it; past the
// end a morph is appended. `load` loads one file into (morph, picture) and answers success.
// True when every file was loaded; false at the first failure, including a morph that cannot
// be appended or an appended morph without a picture column.
using LoadPictureFn = std::function<bool(int morph, int picture, const QByteArray& path)>;
bool DropFilesOnColumns(EngineApi& engine, int column, const QList<QByteArray>& paths,
                        const LoadPictureFn& load);
