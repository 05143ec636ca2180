#pragma once

#include <QIcon>
#include <QString>

struct CommandLayout;

// The icon a command shows: the picture of the command its icon comes from (itself unless the
// layout aliases it) when that command is in one of the icon strips, else none. A standard
// icon-theme name serves first where the layout gives one; our own drawing is the fallback.
QIcon CommandIcon(const CommandLayout& layout, int id);

// The resource path of a command's own drawing ("ID_EDIT_UNDO" ->
// ":/commands/icons/edit_undo.svg").
QString CommandIconPath(const QString& commandName);
