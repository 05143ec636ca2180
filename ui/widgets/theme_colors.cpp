/*
 * Looks up theme colours in two stages. ThemeColor first asks the per-style tables here, or the
 * application palette for the native style. When those return an invalid colour, it falls back to
 * StyleTableColor. The current style comes from a source function kept in a function-local static.
 */
#include "ui/widgets/theme_colors.h"

#include <QApplication>
#include <QPalette>
#include <utility>

#include "ui/theme/view_style.h"

namespace {

struct ThemeTable {
    QRgb frame, highlight, face, shadow, buttonHighlight, frameAlt, darkBase, backgroundAlt, text,
        base;
};

constexpr ThemeTable Office2000{0x404040, 0x0a246a, 0xd4d0c8, 0x808080, 0xffffff,
                                0x808080, 0xd4d0c8, 0xffffff, 0x000000, 0xd4d0c8};
constexpr ThemeTable OfficeXP{0x6a6a6a, 0x316ac5, 0xece9d8, 0xaca899, 0xffffff,
                              0x8b8b8b, 0xd8d2bd, 0xf7f6f3, 0x000000, 0xf9f8f7};
constexpr ThemeTable Office2003{0x002d96, 0x316ac5, 0xddecfe, 0x7a96df, 0xffffff,
                                0x3b619c, 0x9ebef5, 0xe3efff, 0x15428b, 0xe3efff};
constexpr ThemeTable Office2007{0x6593cf, 0xffbd69, 0xbfdbff, 0x8db2e3, 0xffffff,
                                0x6593cf, 0xa5c4ee, 0xdfebf7, 0x15428b, 0xe4edf8};

// Entries not listed return an invalid QColor, which tells ThemeColor to use StyleTableColor
// instead.
QColor FromTable(const ThemeTable& table, int index) {
    switch (index) {
        case ThemeWindowFrame:
            return QColor(table.frame);
        case ThemeHighlight:
            return QColor(table.highlight);
        case Theme3DFace:
            return QColor(table.face);
        case ThemeButtonShadow:
            return QColor(table.shadow);
        case ThemeButtonHighlight:
            return QColor(table.buttonHighlight);
        case ThemeFrameAlt:
            return QColor(table.frameAlt);
        case ThemeDarkBase:
            return QColor(table.darkBase);
        case ThemeBackgroundAlt:
            return QColor(table.backgroundAlt);
        case ThemeStaticText:
            return QColor(table.text);
        case ThemeBase:
            return QColor(table.base);
        default:
            return {};
    }
}

// Several entries share one palette role; entries not listed fall back the same way as in
// FromTable.
QColor FromPalette(int index) {
    const QPalette palette = QApplication::palette();
    switch (index) {
        case ThemeWindowFrame:
            return palette.color(QPalette::Shadow);
        case ThemeHighlight:
            return palette.color(QPalette::Highlight);
        case ThemeButtonShadow:
        case ThemeFrameAlt:
            return palette.color(QPalette::Dark);
        case ThemeButtonHighlight:
            return palette.color(QPalette::Light);
        case ThemeStaticText:
            return palette.color(QPalette::WindowText);
        case ThemeDarkBase:
            return palette.color(QPalette::Mid);
        case ThemeBase:
        case Theme3DFace:
        case ThemeBackgroundAlt:
            return palette.color(QPalette::Window);
        default:
            return {};
    }
}

// Any style not matched below reads the Office 2000 table.
QColor TableColor(int style, int index) {
    switch (style) {
        case StyleOfficeXP:
            return FromTable(OfficeXP, index);
        case StyleOffice2003:
            return FromTable(Office2003, index);
        case StyleOffice2007:
            return FromTable(Office2007, index);
        case StyleNative:
            return FromPalette(index);
        default:
            return FromTable(Office2000, index);
    }
}

}  // namespace

QColor ThemeColor(int style, int index) {
    // Above 62 the index is itself a colour with red in the low byte: 0x00FF8040 gives red 0x40,
    // green 0x80 and blue 0xFF.
    if (index > 62) return QColor(index & 0xff, (index >> 8) & 0xff, (index >> 16) & 0xff);
    // Any id below StyleOffice2000 or above StyleNative is treated as Office 2000.
    if (style < StyleOffice2000 || style > StyleNative) style = StyleOffice2000;
    const QColor own = TableColor(style, index);
    return own.isValid() ? own : StyleTableColor(style, index);
}

namespace {

std::function<int()>& VisualStyleSource() {
    // A function-local static is built on first use, so it is ready whatever the order of static
    // initialisation.
    static std::function<int()> source;
    return source;
}

}  // namespace

int CurrentVisualStyle() {
    const std::function<int()>& source = VisualStyleSource();
    // Callers get Office 2007 both before any source is set and after an empty one is handed in.
    return source ? source() : StyleOffice2007;
}

void SetVisualStyleSource(std::function<int()> source) {
    VisualStyleSource() = std::move(source);
}
