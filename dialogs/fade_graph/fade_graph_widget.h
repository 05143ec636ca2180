#pragma once

#include <QFrame>
#include <QRect>
#include <vector>

class FadeGraphGroups;

// The chart of the shown group's fade graph. A click picks a point; dragging it up and down
// sets its fade (a disabled point becomes enabled as soon as it moves).
class FadeGraphWidget : public QFrame {
    Q_OBJECT

public:
    explicit FadeGraphWidget(QWidget* parent = nullptr);

    void setGroups(FadeGraphGroups* groups) { m_groups = groups; }
    // -1 or -2 for none.
    void setShownGroup(int group);
    int shownGroup() const { return m_shownGroup; }
    int selectedPoint() const { return m_selectedPoint; }
    void clearSelectedPoint();
    // Where the chart lies in the control.
    QRect graphRect() const;
    // The hit rectangle of a point in the control's coordinates (empty when there is none).
    QRect pointRect(int point) const;

signals:
    // A click picked a point, or nothing (-1).
    void pointPicked(int point);
    // A drag changed the selected point's fade (and made a disabled point enabled).
    void pointDragged(int point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void fetchHitRects();
    int pointAt(const QPoint& position) const;

    FadeGraphGroups* m_groups = nullptr;
    int m_shownGroup = -3;
    int m_selectedPoint = -1;
    bool m_dragging = false;
    QPoint m_lastPosition;
    std::vector<QRect> m_hitRects;  // relative to the chart's top-left corner
};
