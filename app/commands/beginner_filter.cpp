/*
 * Filters layout items for beginner mode and finds which popups the menu bar can reach; the
 * command bars filter only those popups.
 */
#include "app/commands/beginner_filter.h"

std::vector<LayoutItem> RemoveHiddenItems(const std::vector<LayoutItem>& items,
                                          const QSet<int>& hidden) {
    std::vector<LayoutItem> kept;
    bool groupPending = false;
    for (const LayoutItem& item : items) {
        // Items with command 0, such as popups without a command of their own, are never removed.
        // Example: items 1, 2 (group start), 3 with 2 hidden give 1, 3 (group start).
        if (item.command != 0 && hidden.contains(item.command)) {
            groupPending = groupPending || item.beginGroup;
            // Skipped without clearing the flag, so a run of hidden items carries a group start on
            // to the next kept item.
            continue;
        }
        LayoutItem copy = item;
        copy.beginGroup = copy.beginGroup || groupPending;
        groupPending = false;
        kept.push_back(copy);
    }
    return kept;
}

QSet<QString> MenuBarPopups(const CommandLayout& layout) {
    QSet<QString> reached;
    QStringList pending = layout.menus;
    // Breadth-first walk over popup and split names. The reached set ends cycles and skips names
    // that are queued twice.
    while (!pending.isEmpty()) {
        const QString name = pending.takeFirst();
        if (reached.contains(name)) continue;
        reached.insert(name);
        if (const LayoutPopup* p = layout.popup(name)) {
            for (const LayoutItem& item : p->items) {
                if (!item.popup.isEmpty()) pending << item.popup;
                if (!item.split.isEmpty()) pending << item.split;
            }
        }
    }
    return reached;
}
