#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include "ui/widgets/theme_colors.h"

// The five visual styles (VisualStyle, the view-style commands 1069..1073) are Qt's Fusion style
// with a palette of each style's own. The colour table that the program's drawing reads by number
// is ThemeColor (ui/widgets/theme_colors.h); this file gives the palettes and the style's own
// shades behind the table's entries.

// A stored style number outside 1069..1073 reads as Office 2007.
int ValidViewStyle(int command);

QPalette ViewStylePalette(int style);
// The style's shade of a table entry 0..62: 0..29 the system colour numbers answered from the
// style's palette, 30..62 its own colours.
QColor StyleTableColor(int style, int index);

// Sets Fusion with the style's palette on the application.
void ApplyViewStyle(int style);
// The command bars' regular and bold fonts.
QFont ThemeFont(bool bold);
