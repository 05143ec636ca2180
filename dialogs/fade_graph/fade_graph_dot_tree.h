#pragma once

#include <QTreeWidget>
#include <vector>

// Item data of the dot tree: a dot index (0 or more), a group (-1 - g) or the new-group item.
constexpr int NewGroupItemData = static_cast<int>(0x80000000u);

// The tree of groups and their dots. Several items can be selected; dragging dots onto a group,
// one of its dots or the new-group item asks the dialog to move them there.
class FadeGraphDotTree : public QTreeWidget {
    Q_OBJECT

public:
    explicit FadeGraphDotTree(QWidget* parent = nullptr);

    static int itemData(const QTreeWidgetItem* item);
    // The text of the drag image for these dot indices ("Dot 1 - 3, 5").
    static QString dragText(const std::vector<int>& dots);
    // What a drag of the selection would move: the selected dots, once the dragged item is
    // one; nothing when a group or the new-group item is dragged.
    std::vector<int> draggedDots(QTreeWidgetItem* dragged);

signals:
    // Dots were dropped on a group, one of its dots or the new-group item.
    void dotsDropped(const std::vector<int>& dots, QTreeWidgetItem* target);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<int> m_dragged;
    QTreeWidgetItem* m_dropTarget = nullptr;
};
