/*
 * Holds the colour grid's table and converts between its packed 0x00RRGGBB integers and QColor.
 */
#include "ui/commands/item_grid_colors.h"

const std::array<int, 40>& ItemGridColors() {
    // Five rows of eight, the item colours the picture windows' colour popup offers.
    static const std::array<int, 40> colors = {
        0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399, 0x333333,
        0x800000, 0xFF6600, 0x808000, 0x008000, 0x008080, 0x0000FF, 0x666699, 0x808080,
        0xFF0000, 0xFF9900, 0x99CC00, 0x339966, 0x33CCCC, 0x3366FF, 0x800080, 0x999999,
        0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x00CCFF, 0x993366, 0xC0C0C0,
        0xFF99CC, 0xFFCC99, 0xFFFF99, 0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF};
    // Built once on the first call; the returned reference stays valid for the rest of the
    // program.
    return colors;
}

QColor ColorFromRgbValue(int rgb) {
    // Bits above the lowest 24 are ignored; e.g. 0x3366FF gives red 0x33, green 0x66, blue 0xFF.
    return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

int RgbValueFromColor(const QColor& color) {
    // Alpha is dropped, so the result is always in 0..0xFFFFFF and reads back through
    // ColorFromRgbValue.
    return (color.red() << 16) | (color.green() << 8) | color.blue();
}
