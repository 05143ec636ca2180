/*
 * Turns a command into the picture it shows: its name becomes a lower-case resource path, and its
 * icon is looked up through the layout's alias table and icon strips, with a theme icon preferred
 * where the layout names one.
 */
#include "ui/commands/command_icons.h"

#include <QFile>

#include "ui/commands/command_layout.h"

QString CommandIconPath(const QString& commandName) {
    QString base = commandName.startsWith(QLatin1String("ID_")) ? commandName.mid(3) : commandName;
    return QStringLiteral(":/commands/icons/") + base.toLower() + QStringLiteral(".svg");
}

QIcon CommandIcon(const CommandLayout& layout, int id) {
    const int source = layout.iconSource(id);
    bool inStrip = false;
    // Scans every strip; a source command listed in none gets an empty icon even when its own
    // drawing exists.
    for (const LayoutIconStrip& strip : layout.iconStrips)
        for (int c : strip.commands) inStrip = inStrip || c == source;
    const LayoutCommand* command = layout.command(source);
    if (!inStrip || !command) return {};
    QIcon own(CommandIconPath(command->name));
    if (command->themeIcon.isEmpty()) return own;
    return QIcon::fromTheme(command->themeIcon, own);
}
