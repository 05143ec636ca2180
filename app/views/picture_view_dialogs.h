#pragma once

#include <functional>
#include <vector>

#include "engine/editing/picture_ref.h"

class QWidget;

// The customise-item dialog's seven fields. Opacity, style, size and scheme are command ids of
// the item menus (a MIX command: leave that attribute as it is). The colour is 0x00RRGGBB as
// the colour controls use it, or one of the two sentinels below.
struct CustomizeItemFields {
    int kind = 0;      // 0 dots, 1 lines, 2 triangles
    int defaults = 0;  // 1 the morph's defaults, 0 the selected items
    int scheme = 0;
    int color = 0;
    int opacity = 0;
    int style = 0;
    int size = 0;
};
// Items of different colours: the colour stays as it is unless the user picks one.
constexpr int CustomizeColorUnchanged = -1;
// The morph's default colour; as an int it is negative, so it must be told apart from
// CustomizeColorUnchanged before any test for a real colour.
constexpr int CustomizeColorAutomatic = static_cast<int>(0xFF000000u);

// The dialogs the picture windows' commands open; a command whose dialog is missing stays
// disabled. Each runs modally over parent and returns whether the user confirmed it; the
// runners write their own changes as one undo step (morph options, picture layout, input movie
// options, fade graphs), the others only return values for the command to apply.
struct PictureViewDialogs {
    std::function<bool(QWidget* parent, CustomizeItemFields& values)> customizeItem;
    std::function<bool(QWidget* parent, int morph)> morphOptions;
    std::function<bool(QWidget* parent, int morph, int side)> pictureLayout;
    std::function<bool(QWidget* parent, int morph, int side)> inputMovieOptions;
    // The key frame the focused or selected dots are interpolated in; fills the two locations to
    // interpolate between (-1 for the morph's pictures themselves).
    std::function<bool(QWidget* parent, const PictureRef& picture, int* from, int* to)> interpolate;
    // dots: the dots to list, all of the morph's when empty.
    std::function<void(QWidget* parent, int morph, std::vector<int> dots)> fadeGraph;
    // "More Colors...": a colour dialog starting at `rgb` (0x00RRGGBB); fills the chosen one.
    std::function<bool(QWidget* parent, int rgb, int* chosen)> moreColors;
};

// The one table, filled with the dialogs that exist.
PictureViewDialogs& PictureDialogs();
// The dialogs as the program has them (tests that replaced the table reach them here).
PictureViewDialogs BuiltInPictureDialogs();

// Puts another table in place for the lifetime of this object (tests).
class ScopedPictureDialogs {
public:
    explicit ScopedPictureDialogs(const PictureViewDialogs& dialogs);
    ~ScopedPictureDialogs();
    ScopedPictureDialogs(const ScopedPictureDialogs&) = delete;
    ScopedPictureDialogs& operator=(const ScopedPictureDialogs&) = delete;

private:
    PictureViewDialogs m_previous;
};
