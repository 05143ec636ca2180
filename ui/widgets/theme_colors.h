#pragma once

#include <QColor>
#include <functional>

#include "ui/commands/command_ids.h"

// The visual styles (their command ids) and the colour table entries the themed widgets read.
enum VisualStyle : int {
    StyleOffice2000 = ID_VIEW_STYLE_OFFICE2000,
    StyleOfficeXP = ID_VIEW_STYLE_OFFICEXP,
    StyleOffice2003 = ID_VIEW_STYLE_OFFICE2003,
    StyleOffice2007 = ID_VIEW_STYLE_OFFICE2007,
    StyleNative = ID_VIEW_STYLE_NATIVE,
};

// Entries 0..29 are the system colour numbers, 30..62 the style's own colours; a number above 62
// is not looked up and stands for itself as a 0x00BBGGRR colour.
enum ThemeColorIndex : int {
    ThemeWindowBackground = 5,
    ThemeWindowFrame = 6,
    ThemeHighlight = 13,
    Theme3DFace = 15,
    ThemeButtonShadow = 16,
    ThemeButtonText = 18,
    ThemeButtonHighlight = 20,
    ThemeToolbarFace = 30,
    ThemeIconShadow = 34,
    ThemeFrameAlt = 38,
    ThemeDarkBase = 40,
    ThemeBackgroundAlt = 43,
    ThemeStaticText = 44,
    ThemeBase = 51,
};

// The colour of an entry of the style's command-bar theme; styles outside
// StyleOffice2000..StyleNative read as Office 2000, the native style takes the desktop's palette.
// Entries the themed dialogs read come from their tables below; the others are the style's shades
// (ui/theme/view_style.h).
QColor ThemeColor(int style, int index);

// The current visual style: the main frame's, or Office 2007 when there is no frame.
int CurrentVisualStyle();
// The main frame hands in where its style is read while it lives, and an empty source when it
// goes; the themed widgets stand below the frame and cannot ask it themselves.
void SetVisualStyleSource(std::function<int()> source);
