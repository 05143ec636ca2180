#pragma once

#include <QSet>
#include <QStringList>
#include <vector>

#include "ui/commands/command_layout.h"

// Beginner mode takes the advanced commands off the bars. A removed control that began a group
// hands the group's start to the control after it, so no separator is doubled or left dangling.
std::vector<LayoutItem> RemoveHiddenItems(const std::vector<LayoutItem>& items,
                                          const QSet<int>& hidden);

// The popups that open from the menu bar, at any depth (their controls are filtered; the
// popups that only toolbars open are not).
QSet<QString> MenuBarPopups(const CommandLayout& layout);
