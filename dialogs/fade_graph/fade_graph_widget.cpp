/*
 * Draws a group's fade graph and lets the mouse pick and drag its points. The engine renders the
 * chart into a pixel buffer and reports one hit rect per point; the widget keeps these rects
 * relative to the chart area from graphRect and maps clicks through them. A press on a point
 * starts a drag, each move writes the new fade straight into the shown group's graph in the
 * FadeGraphGroups the widget points to and emits pointDragged, and each press emits pointPicked.
 * Hit rects are fetched again on show, press, resize and paint, except that resize and paint leave
 * them alone during a drag.
 */
#include "dialogs/fade_graph/fade_graph_widget.h"

#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "dialogs/fade_graph/fade_graph_groups.h"
#include "engine/core/enum_int.h"
#include "engine/model/fade_type.h"
#include "ui/bridge/engine_facade.h"
#include "ui/text/text_helpers.h"

FadeGraphWidget::FadeGraphWidget(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Mouse tracking lets moves without a button change the cursor over points.
    setMouseTracking(true);
    setObjectName(QStringLiteral("FadeGraph"));
}

void FadeGraphWidget::setShownGroup(int group) {
    m_shownGroup = group;
    // Showing another group drops the point pick and the old group's rects.
    m_selectedPoint = -1;
    m_hitRects.clear();
    if (group >= 0) fetchHitRects();
    update();
}

void FadeGraphWidget::clearSelectedPoint() {
    m_selectedPoint = -1;
    update();
}

QRect FadeGraphWidget::graphRect() const {
    const QRect client = contentsRect();
    // h leaves room for the turned fade label on the left and the time label below: with h 16 in a
    // 300 x 200 contents rect at (0, 0) this gives QRect(20, 2, 278, 178).
    const int h = QFontMetrics(font()).height();
    // From (h + 4, 2) to (width - 2, height - h - 4), the right and bottom edges excluded.
    return QRect(client.left() + h + 4, client.top() + 2, client.width() - h - 6,
                 client.height() - h - 6);
}

QRect FadeGraphWidget::pointRect(int point) const {
    if (point < 0 || point >= static_cast<int>(m_hitRects.size())) return QRect();
    // Hit rects are relative to the chart area; this shifts them into widget coordinates.
    return m_hitRects[static_cast<size_t>(point)].translated(graphRect().topLeft());
}

void FadeGraphWidget::fetchHitRects() {
    m_hitRects.clear();
    // Without groups or a valid shown group the widget has no hit rects.
    if (m_groups == nullptr || m_shownGroup < 0 || m_shownGroup >= m_groups->groupCount()) return;
    FadeGraphGroup& graph = m_groups->graph(m_shownGroup);
    const int n = m_groups->pointCount();
    const QRect area = graphRect();
    std::vector<int> x(n), y(n), w(n), h(n);
    // The engine places the points for the chart area's size, so the rects change with both the
    // size and the values.
    TheEngine().GetFadeGraphDotRects(n, graph.locations.data(), graph.fadeTypes.data(),
                                     graph.fades.data(), area.width(), area.height(), x.data(),
                                     y.data(), w.data(), h.data());
    for (int i = 0; i < n; ++i) m_hitRects.emplace_back(x[i], y[i], w[i], h[i]);
}

int FadeGraphWidget::pointAt(const QPoint& position) const {
    if (!rect().contains(position)) return -1;
    const QPoint relative = position - graphRect().topLeft();
    // The first rect holding the position wins, in point order.
    for (size_t i = 0; i < m_hitRects.size(); ++i) {
        if (m_hitRects[i].contains(relative)) return static_cast<int>(i);
    }
    return -1;
}

void FadeGraphWidget::paintEvent(QPaintEvent* event) {
    // Drawn off-screen into an image the size of the contents rect, then copied to the widget in
    // one go.
    QImage canvas(contentsRect().size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setFont(font());
        painter.setPen(Qt::black);
        const QFontMetrics metrics(font());
        const int h = metrics.height();
        const QString time = LookupText("DLGFADEGRAPH_GRAPHLABEL_TIME");
        const QString fade = LookupText("DLGFADEGRAPH_GRAPHLABEL_FADE");
        const int width = canvas.width();
        const int height = canvas.height();
        const int timeWidth = metrics.horizontalAdvance(time);
        // The time label is centred under the chart, past the left margin that holds the fade
        // label.
        painter.drawText(QPoint((width + h - timeWidth) / 2 + 2, height - h - 2 + metrics.ascent()),
                         time);
        // Turned a quarter clockwise, so it reads from top to bottom.
        const int fadeWidth = metrics.horizontalAdvance(fade);
        painter.save();
        painter.translate(h + 2, (height - fadeWidth - h) / 2);
        painter.rotate(90);
        painter.drawText(QPoint(0, metrics.ascent()), fade);
        painter.restore();

        // Moved into canvas coordinates, since the canvas starts at the contents rect's corner.
        const QRect area = graphRect().translated(-contentsRect().topLeft());
        const bool shown = m_groups != nullptr && m_shownGroup >= 0 &&
                           m_shownGroup < m_groups->groupCount() && area.width() > 0 &&
                           area.height() > 0;
        // Without a shown group, or with no room for a chart, an empty box in the button colour is
        // drawn inside the area.
        if (!shown) {
            const QRect box = area.adjusted(3, 3, -3, -3);
            painter.fillRect(box, palette().color(QPalette::Button));
            painter.setPen(Qt::black);
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        } else {
            FadeGraphGroup& graph = m_groups->graph(m_shownGroup);
            uint32_t* pixels = nullptr;
            // Nothing is drawn when the call fails or gives no pixels.
            if (TheEngine().DrawFadeGraph(m_groups->pointCount(), m_selectedPoint,
                                          graph.locations.data(), graph.fadeTypes.data(),
                                          graph.fades.data(), area.width(), area.height(),
                                          &pixels) == 0 &&
                pixels != nullptr) {
                // The chart's rows run bottom-up.
                const QImage chart(reinterpret_cast<const uchar*>(pixels), area.width(),
                                   area.height(), area.width() * 4, QImage::Format_RGB32);
                // The pixels are wrapped with four bytes per pixel per row, and mirrored so the
                // chart's first row ends up at the bottom.
                painter.drawImage(area.topLeft(), chart.mirrored(false, true));
            }
            // During a drag the rects stay as fetched at the press, so the picked point keeps its
            // index until the release.
            if (!m_dragging) fetchHitRects();
        }
    }
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), canvas);
    painter.end();
    // The base paint draws the frame over the canvas.
    QFrame::paintEvent(event);
}

void FadeGraphWidget::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // New point places for the new size, except during a drag.
    if (!m_dragging) fetchHitRects();
}

void FadeGraphWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The chart may have changed size or values since it was last painted.
    fetchHitRects();
    const int point = pointAt(event->position().toPoint());
    // A press on no point clears the pick and reports -1.
    if (point < 0) {
        m_selectedPoint = -1;
        update();
        emit pointPicked(-1);
        return;
    }
    m_selectedPoint = point;
    // Only a press on a point starts a drag; m_lastPosition lets later moves to the same spot be
    // skipped.
    m_dragging = true;
    m_lastPosition = event->position().toPoint();
    update();
    emit pointPicked(point);
}

void FadeGraphWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (!m_dragging) {
        if (pointAt(position) >= 0) {
            setCursor(Qt::SizeVerCursor);
        } else {
            unsetCursor();
        }
        return;
    }
    // Ignores unchanged positions and drags with no valid shown group or point.
    if (position == m_lastPosition || m_groups == nullptr || m_shownGroup < 0 ||
        m_selectedPoint < 0 || m_selectedPoint >= m_groups->pointCount()) {
        return;
    }
    m_lastPosition = position;
    FadeGraphGroup& graph = m_groups->graph(m_shownGroup);
    const size_t i = static_cast<size_t>(m_selectedPoint);
    // Dragging a disabled point makes it a line point; spline and line points keep their type.
    if (graph.fadeTypes[i] == ToInt(FadeType::FadeTypeNone))
        graph.fadeTypes[i] = ToInt(FadeType::FadeTypeLine);
    const QRect area = graphRect();
    // The bottom passed is one past the chart's last row, so the top row gives 100 and the row
    // just below the chart gives 0.
    graph.fades[i] =
        FadeGraphGroups::fadeAtRow(position.y(), area.top(), area.top() + area.height());
    // Emitted before the repaint, so listeners see the new fade at once; repaint draws the chart
    // right away rather than on a later update.
    emit pointDragged(m_selectedPoint);
    repaint();
}

void FadeGraphWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging) return;
    // Ending the drag lets the next paint or resize fetch the rects again.
    m_dragging = false;
    update();
}
