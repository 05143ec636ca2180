#pragma once

#include <QWidget>

// The grid of the 40 standard colours; the selected one comes from the update passes. The
// highlight follows the mouse and the arrow keys; a click, Return or Space picks its colour.
class ColorGrid : public QWidget {
    Q_OBJECT

public:
    explicit ColorGrid(QWidget* parent = nullptr);
    void setSelected(int rgb);
    int selected() const { return m_selected; }
    static constexpr int Cell = 18;

signals:
    void colorPicked(int rgb);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int cellAt(QPoint p) const;
    int selectedCell() const;
    int m_selected = -1;
    int m_hover = -1;
};
