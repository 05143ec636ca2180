#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

// The five visual styles (the view-style commands 1069..1073). Every style is Qt's Fusion style
// with a palette of its own and a table of 63 colours that the program's own drawing reads by
// number: 0..29 the system colour numbers answered from the palette, 30..62 the style's own
// colours; a number above 62 is a literal 0x00BBGGRR colour.
enum class ViewStyle {
    Office2000 = 1069,
    OfficeXP = 1070,
    Office2003 = 1071,
    Office2007 = 1072,
    Native = 1073
};

constexpr int ThemeColorCount = 63;
// Our own entries of the colour table, by the role the program's drawing gives them.
enum ThemeColorIndex : int {
    ThemeToolbarFace = 30,
    ThemeIconShadow = 34,
    ThemeFrame = 38,
    ThemeDarkBase = 40,
    ThemeDialogBackground = 43,
    ThemeStaticText = 44,
    ThemeBase = 51,
};

// A stored style number outside 1069..1073 reads as Office 2007.
ViewStyle ViewStyleFromCommand(int command);

QPalette ViewStylePalette(ViewStyle style);
// The colour of a number in the table of a style.
QColor ThemeColor(ViewStyle style, int index);

// Sets Fusion with the style's palette on the application and makes the style current.
void ApplyViewStyle(ViewStyle style);
ViewStyle CurrentViewStyle();
// The colour of a number in the current style's table.
QColor GetThemeColor(int index);
// The command bars' regular and bold fonts of the current style.
QFont ThemeFont(bool bold);
