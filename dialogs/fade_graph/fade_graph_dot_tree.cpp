/*
 * A tree of groups and their dots that runs its own drag and drop: a drag keeps the picked dot
 * indices in m_dragged, only drags that start in this tree are accepted, the item under the cursor
 * is outlined while hovering, and a drop emits dotsDropped instead of moving any item. Item data
 * tells dots (0 or more) from groups and the new-group item (both negative), and draggedDots uses
 * it to keep only dots in a drag.
 */
#include "dialogs/fade_graph/fade_graph_dot_tree.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QPainter>

#include "dialogs/fade_graph/fade_graph_groups.h"
#include "ui/text/text_helpers.h"

FadeGraphDotTree::FadeGraphDotTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("DotTree"));
    setHeaderHidden(true);
    setRootIsDecorated(true);
    // Extended selection lets several dots be dragged at once.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    // The built-in indicator is off; paintEvent outlines the target item instead.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setAutoScrollMargin(10);
}

// A null item reads as the new-group item.
int FadeGraphDotTree::itemData(const QTreeWidgetItem* item) {
    return item ? item->data(0, Qt::UserRole).toInt() : NewGroupItemData;
}

QString FadeGraphDotTree::dragText(const std::vector<int>& dots) {
    std::vector<int> numbers;
    for (int dot : dots) numbers.push_back(dot + 1);
    return LookupText("DLGFADEGRAPH_DOTTREE_DOT") + FadeGraphGroups::numberRuns(numbers);
}

std::vector<int> FadeGraphDotTree::draggedDots(QTreeWidgetItem* dragged) {
    std::vector<int> dots;
    // Dragging a group or the new-group item moves nothing.
    if (dragged == nullptr || itemData(dragged) < 0) return dots;
    // The dragged item joins the selection, so it moves even when it was not picked; selected
    // groups and the new-group item are deselected, and the dots come in selectedItems() order.
    dragged->setSelected(true);
    for (QTreeWidgetItem* item : selectedItems()) {
        if (itemData(item) < 0) {
            item->setSelected(false);
            continue;
        }
        dots.push_back(itemData(item));
    }
    return dots;
}

void FadeGraphDotTree::startDrag(Qt::DropActions) {
    m_dragged = draggedDots(currentItem());
    if (m_dragged.empty()) return;
    const QString text = dragText(m_dragged);
    const QFontMetrics metrics(font());
    const QSize size(metrics.horizontalAdvance(text) + 4, metrics.height() + 4);
    QPixmap image(size);
    image.fill(palette().color(QPalette::Base));
    {
        QPainter painter(&image);
        painter.setPen(palette().color(QPalette::Text));
        painter.setFont(font());
        painter.drawText(QRect(2, 2, size.width() - 4, size.height() - 4), Qt::AlignLeft, text);
        painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    }
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    // The MIME data has no payload; the dots stay in m_dragged, which is why the drag events
    // accept only drags from this tree.
    mime->setData(QStringLiteral("application/x-tavrolin-fadegraph-dots"), QByteArray());
    drag->setMimeData(mime);
    drag->setPixmap(image);
    // A negative hot spot puts the image 16 pixels below and right of the cursor.
    drag->setHotSpot(QPoint(-16, -16));
    // exec returns only after the drop or cancel, so m_dragged is still set while dropEvent runs
    // and is cleared here afterwards.
    drag->exec(Qt::MoveAction);
    m_dragged.clear();
    m_dropTarget = nullptr;
    viewport()->update();
}

void FadeGraphDotTree::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == this && !m_dragged.empty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void FadeGraphDotTree::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() != this || m_dragged.empty()) {
        event->ignore();
        return;
    }
    // Scrolls near the edges as the base view does.
    QTreeWidget::dragMoveEvent(event);
    // The outline is repainted only when the item under the cursor changes.
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    if (target != m_dropTarget) {
        m_dropTarget = target;
        viewport()->update();
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void FadeGraphDotTree::dragLeaveEvent(QDragLeaveEvent* event) {
    m_dropTarget = nullptr;
    viewport()->update();
    QTreeWidget::dragLeaveEvent(event);
}

void FadeGraphDotTree::dropEvent(QDropEvent* event) {
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    const std::vector<int> dots = m_dragged;
    m_dropTarget = nullptr;
    viewport()->update();
    // Reporting IgnoreAction keeps the drop from counting as a move; the dots reach the dialog
    // only through dotsDropped.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // A drop on empty space, with no item under it, does nothing.
    if (target != nullptr && !dots.empty()) emit dotsDropped(dots, target);
}

void FadeGraphDotTree::paintEvent(QPaintEvent* event) {
    QTreeWidget::paintEvent(event);
    if (m_dropTarget == nullptr) return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Highlight));
    // Drawn after the base paint so it lies over the item; the -1 keeps the right and bottom edges
    // inside it.
    painter.drawRect(visualItemRect(m_dropTarget).adjusted(0, 0, -1, -1));
}
