/*
 * Converts between the item attribute values the engine keeps and the command ids of the item
 * menus, using fixed tables searched in order. It also packs and byte-swaps colours.
 * Value-to-command lookups map -1 to an automatic command and anything not in a table to a mixed
 * command. Command-to-value lookups return ItemAutomatic or ItemMixed for those commands.
 */
#include "app/views/item_attributes.h"

#include "ui/commands/command_ids.h"
#include "ui/commands/item_grid_colors.h"

namespace {

// One opacity band: opacities from low up to the next band's low share the dot and line commands,
// and value is what either command gives back.
struct Band {
    int low;
    int value;
    int dot;
    int line;
};

// From the most opaque band down; each band starts at its low value.
constexpr Band OpacityBands[] = {
    {225, 255, ID_EDIT_DOTOPACITY_255, ID_EDIT_LINEOPACITY_255},
    {193, 224, ID_EDIT_DOTOPACITY_224, ID_EDIT_LINEOPACITY_224},
    {161, 192, ID_EDIT_DOTOPACITY_192, ID_EDIT_LINEOPACITY_192},
    {129, 160, ID_EDIT_DOTOPACITY_160, ID_EDIT_LINEOPACITY_160},
    {97, 128, ID_EDIT_DOTOPACITY_128, ID_EDIT_LINEOPACITY_128},
    {65, 96, ID_EDIT_DOTOPACITY_96, ID_EDIT_LINEOPACITY_96},
    {33, 64, ID_EDIT_DOTOPACITY_64, ID_EDIT_LINEOPACITY_64},
    {1, 32, ID_EDIT_DOTOPACITY_32, ID_EDIT_LINEOPACITY_32},
    {0, 0, ID_EDIT_DOTOPACITY_0, ID_EDIT_LINEOPACITY_0},
};

// Indexed by dot style 0..10, so DotStyleCommand reads it directly and StyleOfCommand searches it
// for the index.
constexpr int DotStyles[] = {
    ID_EDIT_DOTSTYLE_SQUARE,         ID_EDIT_DOTSTYLE_CIRCLE,        ID_EDIT_DOTSTYLE_DIAMOND,
    ID_EDIT_DOTSTYLE_HEART,          ID_EDIT_DOTSTYLE_SQUAREOUTLINE, ID_EDIT_DOTSTYLE_CIRCLEOUTLINE,
    ID_EDIT_DOTSTYLE_DIAMONDOUTLINE, ID_EDIT_DOTSTYLE_HEARTOUTLINE,  ID_EDIT_DOTSTYLE_DASHEDOUTLINE,
    ID_EDIT_DOTSTYLE_CROSS,          ID_EDIT_DOTSTYLE_XLINES};

struct SizeEntry {
    int value;
    int command;
};
constexpr SizeEntry DotSizes[] = {{9, ID_EDIT_DOTSIZE_9},
                                  {7, ID_EDIT_DOTSIZE_7},
                                  {5, ID_EDIT_DOTSIZE_5},
                                  {3, ID_EDIT_DOTSIZE_3},
                                  {1, ID_EDIT_DOTSIZE_1}};
constexpr SizeEntry LineSizes[] = {{5, ID_EDIT_LINESIZE_5},
                                   {4, ID_EDIT_LINESIZE_4},
                                   {3, ID_EDIT_LINESIZE_3},
                                   {2, ID_EDIT_LINESIZE_2},
                                   {1, ID_EDIT_LINESIZE_1}};

// The bands run from high to low, so the first band whose low the opacity reaches is its band. For
// example, 130 passes 225, 193 and 161, then stops at 129 and gives the 160 command. Only 0
// reaches the last band.
int OpacityCommand(int opacity, bool line) {
    if (opacity == ItemAutomatic) return line ? ID_EDIT_LINEOPACITY_AUTO : ID_EDIT_DOTOPACITY_AUTO;
    if (opacity >= 0 && opacity <= 255) {
        for (const Band& band : OpacityBands)
            if (opacity >= band.low) return line ? band.line : band.dot;
    }
    return line ? ID_EDIT_LINEOPACITY_MIX : ID_EDIT_DOTOPACITY_MIX;
}

}  // namespace

int DotOpacityCommand(int opacity) {
    return OpacityCommand(opacity, false);
}

int LineOpacityCommand(int opacity) {
    return OpacityCommand(opacity, true);
}

int DotStyleCommand(int style) {
    if (style == ItemAutomatic) return ID_EDIT_DOTSTYLE_AUTO;
    if (style >= 0 && style <= 10) return DotStyles[style];
    return ID_EDIT_DOTSTYLE_MIX;
}

int DotSizeCommand(int size) {
    if (size == ItemAutomatic) return ID_EDIT_DOTSIZE_AUTO;
    for (const SizeEntry& e : DotSizes)
        if (e.value == size) return e.command;
    return ID_EDIT_DOTSIZE_MIX;
}

int LineSizeCommand(int size) {
    if (size == ItemAutomatic) return ID_EDIT_LINESIZE_AUTO;
    for (const SizeEntry& e : LineSizes)
        if (e.value == size) return e.command;
    return ID_EDIT_LINESIZE_MIX;
}

// A band's dot and line commands both give the same value; the 0 band gives 0, not mixed.
int OpacityOfCommand(int command) {
    if (command == ID_EDIT_DOTOPACITY_AUTO || command == ID_EDIT_LINEOPACITY_AUTO)
        return ItemAutomatic;
    for (const Band& band : OpacityBands)
        if (command == band.dot || command == band.line) return band.value;
    return ItemMixed;
}

int StyleOfCommand(int command) {
    if (command == ID_EDIT_DOTSTYLE_AUTO) return ItemAutomatic;
    for (int style = 0; style <= 10; ++style)
        if (DotStyles[style] == command) return style;
    return ItemMixed;
}

int SizeOfCommand(int command) {
    if (command == ID_EDIT_DOTSIZE_AUTO || command == ID_EDIT_LINESIZE_AUTO) return ItemAutomatic;
    for (const SizeEntry& e : DotSizes)
        if (e.command == command) return e.value;
    for (const SizeEntry& e : LineSizes)
        if (e.command == command) return e.value;
    return ItemMixed;
}

int DotSchemeCommand(int scheme) {
    // Dot scheme command ids are treated as consecutive from the solid one, so scheme 3 gives
    // ID_EDIT_DOTSCHEME_SOLID + 3. Any scheme out of range gives solid.
    return scheme >= 0 && scheme <= 6 ? ID_EDIT_DOTSCHEME_SOLID + scheme : ID_EDIT_DOTSCHEME_SOLID;
}

int LineSchemeCommand(int scheme) {
    return scheme == 1 ? ID_EDIT_LINESCHEME_INVERSE : ID_EDIT_LINESCHEME_SOLID;
}

int SchemeOfCommand(int command) {
    if (command == ID_EDIT_DOTSCHEME_INVERSE || command == ID_EDIT_LINESCHEME_INVERSE) return 1;
    // Ids from the 8 colours command up to the dark command give their offset from the solid id.
    // The inverse commands are already answered as 1 above.
    if (command >= ID_EDIT_DOTSCHEME_8COLORS && command <= ID_EDIT_DOTSCHEME_DARK)
        return command - ID_EDIT_DOTSCHEME_SOLID;
    return 0;
}

int PackItemBgr(int r, int g, int b) {
    if (r == -1 && g == -1 && b == -1) return ItemAutomatic;
    // Each channel is masked to its low byte, so a red of 0x1FF packs as 0xFF. Only all three
    // channels at -1 give automatic.
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

void UnpackItemBgr(int color, int* r, int* g, int* b) {
    if (color == ItemAutomatic) {
        *r = *g = *b = -1;
        return;
    }
    *r = color & 0xFF;
    *g = (color >> 8) & 0xFF;
    *b = (color >> 16) & 0xFF;
}

int BgrToRgb(int color) {
    if (color < 0) return color;
    // Swaps the low and high bytes and keeps the middle one, so 0x332211 becomes 0x112233.
    // Negative values such as ItemAutomatic and ItemMixed come back unchanged.
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

int RgbToBgr(int color) {
    // The swap is its own inverse.
    return BgrToRgb(color);
}

bool IsGridColor(int bgr) {
    // Values outside 24 bits, including the negative automatic and mixed values, are never grid
    // colours. The grid list is compared in 0x00RRGGBB form.
    if (bgr < 0 || bgr > 0xFFFFFF) return false;
    const int rgb = BgrToRgb(bgr);
    for (int c : ItemGridColors())
        if (c == rgb) return true;
    return false;
}
