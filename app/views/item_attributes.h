#pragma once

// What a picture window's item commands act on, and the tables between the item attribute
// values the engine keeps and the commands of the item menus and popups. Values are as the
// engine has them: -1 is the morph's default ("automatic"), ItemMixed stands for items that
// differ or for no items at all.

enum class AttributeTarget { None, FocusedDot, SelectedDots, FocusedLine, SelectedLines };

constexpr int ItemAutomatic = -1;
constexpr int ItemMixed = -2;

inline bool IsDotTarget(AttributeTarget t) {
    return t == AttributeTarget::FocusedDot || t == AttributeTarget::SelectedDots;
}
inline bool IsLineTarget(AttributeTarget t) {
    return t == AttributeTarget::FocusedLine || t == AttributeTarget::SelectedLines;
}

// Opacity 0..255 to the command of its band (225..255 is the 255 command, and so on), -1 to the
// automatic command, anything else to the mixed command.
int DotOpacityCommand(int opacity);
int LineOpacityCommand(int opacity);
// Dot styles 0..10 and -1; anything else is the mixed command.
int DotStyleCommand(int style);
// Dot sizes 1, 3, 5, 7, 9 and line sizes 1..5, and -1; anything else is the mixed command.
int DotSizeCommand(int size);
int LineSizeCommand(int size);
// Back from a command of either kind to its value: the value in the command's name, -1 for the
// automatic commands, ItemMixed for any other command.
int OpacityOfCommand(int command);
int StyleOfCommand(int command);
int SizeOfCommand(int command);

// Colour schemes: dot schemes 0..6, line and triangle schemes 0 and 1 (others: the first).
int DotSchemeCommand(int scheme);
int LineSchemeCommand(int scheme);
// Back: the inverse commands give 1, the dot schemes 8 colours .. dark 2..6, anything else 0.
int SchemeOfCommand(int command);

// Colours of the item commands are packed 0x00BBGGRR (red in the low byte); -1 is automatic.
int PackItemBgr(int r, int g, int b);
void UnpackItemBgr(int color, int* r, int* g, int* b);
// Between 0x00BBGGRR and the 0x00RRGGBB of the colour controls; negative values pass as they are.
int BgrToRgb(int color);
int RgbToBgr(int color);
// Whether a packed 0x00BBGGRR colour is one of the 40 colours of the colour grid.
bool IsGridColor(int bgr);
