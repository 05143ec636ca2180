/*
 * Moves each registered widget by fractions of how far a new dialog size differs from the size
 * given to setBaseSize. Add places a widget at its base rectangle and records it; Apply recomputes
 * all four edges from that record, never from the widget's current geometry.
 */
#include "ui/widgets/anchored_layout.h"

#include <QWidget>
#include <algorithm>

void AnchoredLayout::Add(QWidget* widget, const QRect& base, const QRectF& anchor) {
    widget->setGeometry(base);
    m_items.push_back({widget, base, anchor});
}

void AnchoredLayout::Apply(QSize size) const {
    const int dx = size.width() - m_baseSize.width();
    const int dy = size.height() - m_baseSize.height();
    for (const Anchored& a : m_items) {
        const QRect& b = a.base;
        // Example: dx 100 with anchor x 0 and width 1 keeps the left edge and moves the right edge
        // 100 pixels, stretching the widget; the casts truncate toward zero.
        const int left = b.left() + static_cast<int>(dx * a.anchor.x());
        const int top = b.top() + static_cast<int>(dy * a.anchor.y());
        const int right = b.left() + b.width() + static_cast<int>(dx * a.anchor.width());
        const int bottom = b.top() + b.height() + static_cast<int>(dy * a.anchor.height());
        a.widget->setGeometry(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
    }
}
