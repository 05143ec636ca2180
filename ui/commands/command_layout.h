#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

// The command-bar layout: every command with its number, caption and category keys, the menu
// bar, the drop-down popups, the toolbars, the context menus, the zoom list, the default
// accelerators and the icon strips. It is read from a JSON file in the Qt resources; captions
// are language keys.

// One control of a menu, popup, toolbar or context menu.
struct LayoutItem {
    int command = 0;          // the command the control executes (0 for a popup without one)
    QString popup;            // a drop-down popup shown by the control
    QString split;            // a split button's popup (the control executes `command` too)
    QString control;          // a control of our own: zoom, slider, label, list or colorgrid
    int iconCommand = 0;      // the command whose icon the control shows, when not its own
    bool beginGroup = false;  // a separator goes before the control
};

struct LayoutTearOff {
    QString name;
    int id = 0;
    int width = 0;  // 0: the popup's own width
};

struct LayoutPopup {
    QString name;
    QString caption;  // language key
    int command = 0;
    LayoutTearOff tearOff;
    bool filledOnOpen = false;
    std::vector<LayoutItem> items;
};

struct LayoutToolbar {
    QString name;
    int id = 0;
    QString title;  // language key
    bool shown = false;
    int iconSize = 16;
    bool stretch = false;  // stretched to the full width of its window
    std::vector<LayoutItem> items;
};

struct LayoutContextMenu {
    int command = 0;
    QString caption;
    std::vector<LayoutItem> items;
};

struct LayoutCommand {
    QString name;
    int id = 0;
    QString caption;   // language key; empty for a command without a caption
    QString category;  // language key; empty for the item-attribute commands
    QString themeIcon;
    QString shortcutText;  // shown beside the caption in menus
};

struct LayoutAccelerator {
    int command = 0;
    QString key;  // Qt's portable key text; "Enter" stands for Return and keypad Enter
};

struct LayoutIconStrip {
    int bitmap = 0;
    int size = 16;
    std::vector<int> commands;  // 0 for a picture that no command uses
};

struct CommandLayout {
    std::vector<LayoutCommand> commands;
    QString menuBarCaption;
    QStringList menus;  // popup names of the menu bar, in order
    std::vector<LayoutPopup> popups;
    std::vector<LayoutToolbar> toolbars;
    std::vector<LayoutContextMenu> contextMenus;
    int zoomWidth = 0;
    QStringList zoomItems;  // texts, or language keys
    std::vector<LayoutAccelerator> accelerators;
    std::vector<LayoutIconStrip> iconStrips;
    QHash<int, int> iconAliases;  // command -> the command whose icon it shows
    QSet<int> beginnerHidden;

    const LayoutCommand* command(int id) const;
    const LayoutCommand* command(const QString& name) const;
    const LayoutPopup* popup(const QString& name) const;
    const LayoutToolbar* toolbar(const QString& name) const;
    const LayoutContextMenu* contextMenu(int id) const;
    // The command whose icon a command shows (itself unless aliased).
    int iconSource(int id) const;

    QHash<int, int> commandIndex;
    QHash<QString, int> nameIndex;
};

// Reads a layout; false with a description in *error when the file is malformed or names a
// command, popup or key that does not exist.
bool ParseCommandLayout(const QByteArray& json, CommandLayout& layout, QString* error);

// The program's own layout from the resources, read once.
const CommandLayout& BuiltinCommandLayout();

// The caption key that a command of this name carries: the name without "ID_", context menus
// "POPUP_" + the rest, the command-bar kit's four commands their own keys.
QString CommandCaptionKey(const QString& name);
