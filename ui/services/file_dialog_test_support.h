#pragma once

#include <QAbstractItemView>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QStringList>
#include <QTreeView>
#include <algorithm>

// The texts a shown file dialog cuts short: detail columns narrower than their header or widest
// cell, list items narrower than their name, places whose name is wider than their list. Empty
// when every text shows whole.
inline QStringList CutFileDialogTexts(const QFileDialog& dialog) {
    QStringList cut;
    const auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (tree != nullptr && tree->isVisible()) {
        for (int column = 0; column < tree->header()->count(); ++column) {
            if (tree->isColumnHidden(column)) continue;
            // QTreeView hides the view's public size hint.
            const auto* view = static_cast<const QAbstractItemView*>(tree);
            const int needed =
                std::max(view->sizeHintForColumn(column), tree->header()->sectionSizeHint(column));
            if (tree->columnWidth(column) < needed)
                cut << QStringLiteral("column %1: %2 < %3")
                           .arg(column)
                           .arg(tree->columnWidth(column))
                           .arg(needed);
        }
    }
    const auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (list != nullptr && list->isVisible()) {
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row) {
            const QModelIndex item = list->model()->index(row, 0, root);
            if (list->visualRect(item).width() < list->sizeHintForIndex(item).width())
                cut << item.data().toString();
        }
    }
    // The places list scrolls sideways rather than cutting a name, so its width is what counts.
    const auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    if (places != nullptr && places->isVisible()) {
        for (int row = 0; row < places->model()->rowCount(); ++row) {
            const QModelIndex item = places->model()->index(row, 0);
            if (places->viewport()->width() < places->sizeHintForIndex(item).width())
                cut << item.data().toString();
        }
    }
    return cut;
}
