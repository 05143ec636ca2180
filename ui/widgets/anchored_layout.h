#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>
#include <vector>

class QWidget;

// Controls laid out at a dialog's base size that follow it when the user resizes it: each edge
// of a control moves by a fraction of the change in the dialog's size.
class AnchoredLayout {
public:
    void setBaseSize(QSize size) { m_baseSize = size; }
    QSize baseSize() const { return m_baseSize; }
    // `anchor` holds the fractions for the left, top, right and bottom edges in its x, y,
    // width and height.
    void Add(QWidget* widget, const QRect& base, const QRectF& anchor);
    // Places every control for the dialog's new size.
    void Apply(QSize size) const;

private:
    struct Anchored {
        QWidget* widget;
        QRect base;
        QRectF anchor;
    };
    std::vector<Anchored> m_items;
    QSize m_baseSize;
};
