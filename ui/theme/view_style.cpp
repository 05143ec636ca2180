/*
 * Builds a Qt palette and a numbered colour table for each visual style. ColorsOf gives a style's
 * base colours: fixed sets, Office 2007 colours overlaid from the resource skin texts, or Fusion's
 * palette for the native style. ViewStylePalette maps them onto palette roles and, for themed
 * styles, takes window, button and highlight from ThemeColor so the palette agrees with the
 * dialogs' table. StyleTableColor answers table entries from both the palette and the raw colours,
 * blending with Mix, and ApplyViewStyle installs Fusion and the palette on the running
 * application.
 */
#include "ui/theme/view_style.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <memory>

#include "ui/theme/skin_reader.h"

namespace {

// The first twelve fields feed palette roles; toolbarFace, workspace and accent exist only for the
// table entries that have no palette role.
struct StyleColors {
    QColor window, button, base, alternateBase, text, highlight, highlightedText, toolTip, dark,
        light, mid, link;
    QColor toolbarFace, workspace, accent;
};

// The native style's colours: Fusion's own palette. The drawing asks for them on every paint,
// so the style that answers is made once, and freed at once.
const QPalette& FusionPalette() {
    static const QPalette palette = [] {
        // The palette is returned by value, so it stays valid after the style is deleted; a static
        // local's initializer runs once, even when first callers race.
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        return fusion->standardPalette();
    }();
    return palette;
}

// Brace lists fill the fields in declaration order: window, button, base, alternateBase, text,
// highlight, highlightedText, toolTip, dark, light, mid, link, then toolbarFace, workspace,
// accent.
StyleColors ColorsOf(int style) {
    switch (style) {
        case StyleOffice2000:
            return {{212, 208, 200}, {212, 208, 200}, {255, 255, 255}, {236, 233, 226},
                    {0, 0, 0},       {10, 36, 106},   {255, 255, 255}, {255, 255, 225},
                    {128, 128, 128}, {255, 255, 255}, {166, 162, 156}, {0, 0, 200},
                    {212, 208, 200}, {128, 128, 128}, {10, 36, 106}};
        case StyleOfficeXP:
            return {{240, 238, 234}, {246, 245, 242}, {255, 255, 255}, {248, 247, 244},
                    {0, 0, 0},       {182, 189, 210}, {0, 0, 0},       {255, 255, 225},
                    {150, 147, 140}, {255, 255, 255}, {196, 193, 186}, {0, 60, 170},
                    {246, 245, 242}, {171, 168, 160}, {10, 36, 106}};
        case StyleOffice2003:
            return {{221, 236, 254}, {196, 218, 250}, {255, 255, 255}, {237, 244, 254},
                    {0, 0, 0},       {255, 210, 140}, {0, 0, 0},       {255, 255, 225},
                    {106, 140, 203}, {255, 255, 255}, {158, 190, 245}, {0, 70, 213},
                    {158, 190, 245}, {144, 153, 174}, {0, 45, 150}};
        case StyleOffice2007: {
            StyleColors c{{214, 228, 245}, {200, 219, 242}, {255, 255, 255}, {234, 242, 251},
                          {21, 66, 139},   {255, 213, 140}, {0, 0, 0},       {255, 255, 235},
                          {111, 145, 191}, {255, 255, 255}, {164, 191, 226}, {21, 66, 139},
                          {191, 219, 255}, {171, 196, 226}, {21, 66, 139}};
            // The settings texts among the resources give this style's colours; a colour
            // they leave out keeps the value above.
            const QHash<QString, QColor> globals =
                ResourceSkinColors(QStringLiteral("NormalBlue.ini"), QStringLiteral("Globals"));
            const QHash<QString, QColor> bars = ResourceSkinColors(
                QStringLiteral("Office2007Blue.ini"), QStringLiteral("CommandBars"));
            // QHash::value with a default answers the current field when the key is absent, so a
            // missing key, or a missing resource for which ResourceSkinColors gives an empty hash,
            // leaves the fallback above untouched.
            auto take = [](const QHash<QString, QColor>& from, const char* key, QColor& to) {
                to = from.value(QLatin1String(key), to);
            };
            take(globals, "Window", c.window);
            take(globals, "Button", c.button);
            take(globals, "Base", c.base);
            take(globals, "AlternateBase", c.alternateBase);
            take(globals, "Text", c.text);
            take(globals, "Highlight", c.highlight);
            take(globals, "HighlightedText", c.highlightedText);
            take(globals, "ToolTip", c.toolTip);
            take(globals, "Dark", c.dark);
            take(globals, "Light", c.light);
            take(globals, "Mid", c.mid);
            take(globals, "Link", c.link);
            take(bars, "ToolbarFace", c.toolbarFace);
            take(bars, "Workspace", c.workspace);
            take(bars, "Accent", c.accent);
            return c;
        }
        // Any number not matched above lands here too and takes Fusion's colours; the last three
        // fields reuse Button, Dark and Highlight, since the palette has no toolbar, workspace or
        // accent role.
        case StyleNative:
        default: {
            const QPalette p = FusionPalette();
            return {p.color(QPalette::Window),
                    p.color(QPalette::Button),
                    p.color(QPalette::Base),
                    p.color(QPalette::AlternateBase),
                    p.color(QPalette::Text),
                    p.color(QPalette::Highlight),
                    p.color(QPalette::HighlightedText),
                    p.color(QPalette::ToolTipBase),
                    p.color(QPalette::Dark),
                    p.color(QPalette::Light),
                    p.color(QPalette::Mid),
                    p.color(QPalette::Link),
                    p.color(QPalette::Button),
                    p.color(QPalette::Dark),
                    p.color(QPalette::Highlight)};
        }
    }
}

// Linear blend from a toward b: t 0 gives a, t 1 gives b, and channels are truncated, so 0 and 255
// at 0.5 give 127. Alpha is not carried, so the result is opaque.
QColor Mix(const QColor& a, const QColor& b, double t) {
    return QColor(int(a.red() + (b.red() - a.red()) * t),
                  int(a.green() + (b.green() - a.green()) * t),
                  int(a.blue() + (b.blue() - a.blue()) * t));
}

}  // namespace

// The check is a range, so every number from StyleOffice2000 to StyleNative counts as a style;
// anything outside it, such as 0, reads as Office 2007.
int ValidViewStyle(int command) {
    return command < StyleOffice2000 || command > StyleNative ? StyleOffice2007 : command;
}

QPalette ViewStylePalette(int style) {
    StyleColors c = ColorsOf(style);
    if (style != StyleNative) {
        // The palette agrees with the colour table that the themed dialogs read.
        c.window = ThemeColor(style, ThemeBase);
        c.button = ThemeColor(style, Theme3DFace);
        c.highlight = ThemeColor(style, ThemeHighlight);
        // The text on a highlight is picked for contrast: a highlight whose HSL lightness is under
        // 140 of 255 gets white text, a lighter one black.
        c.highlightedText = c.highlight.lightness() < 140 ? QColor(Qt::white) : QColor(Qt::black);
    }
    QPalette p;
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Base, c.base);
    p.setColor(QPalette::AlternateBase, c.alternateBase);
    p.setColor(QPalette::ToolTipBase, c.toolTip);
    // Tooltip text is black in every style, native included, whatever the tooltip base.
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::PlaceholderText, c.mid);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::Button, c.button);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, c.light);
    // Midlight lies halfway between button and light, Shadow halfway from dark to black, and
    // visited links sit 30% of the way toward magenta.
    p.setColor(QPalette::Midlight, Mix(c.button, c.light, 0.5));
    p.setColor(QPalette::Mid, c.mid);
    p.setColor(QPalette::Dark, c.dark);
    p.setColor(QPalette::Shadow, Mix(c.dark, Qt::black, 0.5));
    p.setColor(QPalette::Highlight, c.highlight);
    p.setColor(QPalette::HighlightedText, c.highlightedText);
    p.setColor(QPalette::Link, c.link);
    p.setColor(QPalette::LinkVisited, Mix(c.link, Qt::magenta, 0.3));
    // Only the Disabled group changes, so active and inactive text keep c.text; darker(130)
    // divides the mid colour's brightness by 1.3.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c.mid.darker(130));
    // A disabled field shows the face of the dialog around it, not the white of one that takes
    // typing.
    p.setColor(QPalette::Disabled, QPalette::Base, c.window);
    return p;
}

// Each call rebuilds the palette and the raw colours. Entries taken from the palette see the
// ThemeColor window, button and highlight of a themed style, while entries read from c use the raw
// ColorsOf values, which skip that adjustment.
QColor StyleTableColor(int style, int index) {
    const QPalette p = ViewStylePalette(style);
    const StyleColors c = ColorsOf(style);
    // Worked example: entry 31 with Office 2007's fallback toolbarFace 191,219,255 moves halfway
    // to white: 191+32=223, 219+18=237, and 255 stays, giving 223,237,255.
    switch (index) {
        // The system colour numbers.
        case 0:
            return p.color(QPalette::Mid);  // scroll bar
        case 1:
            return c.workspace;  // desktop
        case 2:
            return c.accent;  // active caption
        case 3:
            return p.color(QPalette::Mid);  // inactive caption
        case 4:
            return p.color(QPalette::Window);  // menu
        case 5:
            return p.color(QPalette::Base);  // window
        case 6:
            return p.color(QPalette::Shadow);  // window frame
        case 7:
            return p.color(QPalette::WindowText);  // menu text
        case 8:
            return p.color(QPalette::Text);  // window text
        case 9:
            return p.color(QPalette::HighlightedText);  // caption text
        case 10:
            return p.color(QPalette::Button);  // active border
        case 11:
            return p.color(QPalette::Button);  // inactive border
        case 12:
            return c.workspace;  // application workspace
        case 13:
            return p.color(QPalette::Highlight);
        case 14:
            return p.color(QPalette::HighlightedText);
        case 15:
            return p.color(QPalette::Button);  // 3D face
        case 16:
            return p.color(QPalette::Dark);  // button shadow
        case 17:
            return p.color(QPalette::Disabled, QPalette::Text);  // grey text
        case 18:
            return p.color(QPalette::ButtonText);
        case 19:
            return p.color(QPalette::Disabled, QPalette::WindowText);
        case 20:
            return p.color(QPalette::Light);  // button highlight
        case 21:
            return p.color(QPalette::Shadow);  // 3D dark shadow
        case 22:
            return p.color(QPalette::Midlight);  // 3D light
        case 23:
            return p.color(QPalette::ToolTipText);
        case 24:
            return p.color(QPalette::ToolTipBase);
        case 25:
            return p.color(QPalette::Button);
        case 26:
            return p.color(QPalette::Link);  // hot-tracked item
        case 27:
            return Mix(c.accent, Qt::white, 0.5);  // caption gradient
        case 28:
            return Mix(p.color(QPalette::Mid), Qt::white, 0.5);
        case 29:
            return p.color(QPalette::Highlight);  // menu highlight
        // Our own colours.
        case 30:
            return c.toolbarFace;
        case 31:
            return Mix(c.toolbarFace, Qt::white, 0.5);  // toolbar gradient light
        case 32:
            return Mix(c.toolbarFace, c.dark, 0.3);  // toolbar gradient dark
        case 33:
            return c.dark;  // toolbar border
        case 34:
            return Mix(c.button, c.dark, 0.5);
        case 35:
            return Mix(c.highlight, Qt::white, 0.4);  // hot item
        case 36:
            return c.highlight;  // pressed item
        case 37:
            return Mix(c.highlight, Qt::black, 0.2);  // hot item border
        case 38:
            return Mix(c.dark, c.accent, 0.4);
        case 39:
            return c.window;  // menu background
        case 40:
            return Mix(c.window, c.dark, 0.35);
        case 41:
            return Mix(c.window, c.dark, 0.15);  // menu side bar
        case 42:
            return c.mid;  // separator
        case 43:
            return Mix(c.window, Qt::white, 0.3);
        case 44:
            return c.text;
        case 45:
            return c.accent;  // pane caption
        case 46:
            return Mix(c.accent, Qt::white, 0.7);  // inactive pane caption
        case 47:
            return Qt::white;  // pane caption text
        case 48:
            return Mix(c.button, Qt::white, 0.4);  // tab face
        case 49:
            return c.base;  // selected tab face
        case 50:
            return c.mid;  // tab border
        case 51:
            return c.window;
        case 52:
            return c.workspace;  // workspace background
        case 53:
            return Mix(c.highlight, Qt::white, 0.6);  // checked item
        case 54:
            return Mix(c.highlight, Qt::black, 0.3);  // checked item border
        case 55:
            return p.color(QPalette::Disabled, QPalette::Text);  // disabled icon
        case 56:
            return c.text;  // menu text
        case 57:
            return Mix(c.button, c.light, 0.6);  // status bar face
        case 58:
            return c.dark;  // status bar border
        case 59:
            return Mix(c.accent, Qt::white, 0.85);  // popup bar face
        case 60:
            return c.light;  // edit face
        case 61:
            return c.mid;  // edit border
        case 62:
            return Mix(c.highlight, c.accent, 0.5);  // focus frame
        // Any other index, including negatives and numbers above 62, answers the button colour.
        default:
            return p.color(QPalette::Button);
    }
}

// Without an application object there is nothing to style. Fusion is created only when another
// style is in use, so an existing Fusion is kept; QApplication takes ownership of a style it is
// given.
void ApplyViewStyle(int style) {
    if (!qApp) return;
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(ViewStylePalette(style));
}

// Starts from the application's current font, so any font set on the application carries into both
// weights.
QFont ThemeFont(bool bold) {
    QFont font = QApplication::font();
    font.setBold(bold);
    return font;
}
