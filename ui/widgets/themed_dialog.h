#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>

// Where a point of a themed dialog lies for moving and sizing.
enum class ThemedDialogHit {
    Caption,
    Left,
    Right,
    Top,
    Bottom,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// The colours a themed dialog paints with in a visual style.
struct ThemedDialogColors {
    QColor base;
    QColor shadow;
    QColor frame;
    QColor background;
};

// A borderless dialog that draws its own frame and background in the visual style that was
// current when it was made, keeps rounded corners in the Office XP, 2003 and 2007 styles, is
// moved by dragging any free spot and sized from its edges, and stays inside the screens.
// Its labels draw in the style's static-text colour on that background.
class ThemedDialog : public QDialog {
    Q_OBJECT

public:
    explicit ThemedDialog(QWidget* parent = nullptr);
    // With an explicit visual style (tests, previews).
    ThemedDialog(int visualStyle, QWidget* parent);

    int visualStyle() const { return m_style; }

    // Call after the controls exist: gives every label the style's static-text colour on a
    // transparent background.
    void applyThemeToChildren();

    static ThemedDialogHit hitTest(const QSize& size, const QPoint& point);
    static ThemedDialogColors colorsForStyle(int style);
    // The rectangle shifted (size kept) to lie inside `area`: left and top first, then right and
    // bottom.
    static QRect keepMovedInside(const QRect& rect, const QRect& area);
    // Each edge of the rectangle clamped to `area`.
    static QRect keepSizedInside(const QRect& rect, const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateRegion();
    QRect screenArea() const;

    int m_style;
    bool m_dragging = false;
    ThemedDialogHit m_dragHit = ThemedDialogHit::Caption;
    QPoint m_pressGlobal;
    QRect m_pressGeometry;
};
