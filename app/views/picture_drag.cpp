#include "app/views/picture_drag.h"

#include <algorithm>
#include <cstdlib>

#include "app/bridge/engine_facade.h"

namespace {

constexpr int ToolPan = 1134;
constexpr int ToolZoom = 1135;
constexpr int ToolMoveDots = 1136;
constexpr int ToolSelectDots = 1137;
constexpr int ToolAddDots = 1138;

}  // namespace

// The rectangle spanned by two corner points, both inside (Qt's normalized() would move the
// corners of a rectangle drawn up or left by one pixel).
QRect SpanRect(QPoint a, QPoint b) {
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QRect PictureDrag::band() const {
    return SpanRect(m_start, m_current);
}

PictureDrag::Reply PictureDrag::Press(QPoint p, QPoint origin, const QRect& visible, int tool,
                                      int keys) {
    Reply reply;
    if (m_mode != None || m_ref.IsNone() || !visible.contains(p)) return reply;
    EngineApi& engine = TheEngine();
    m_flags = keys & (Alt | Ctrl | Shift);
    m_start = m_last = m_current = p;
    m_dots.clear();
    m_dx.clear();
    m_dy.clear();
    const QPointF v = ViewPoint(p, origin);
    const float vx = static_cast<float>(v.x());
    const float vy = static_cast<float>(v.y());
    const auto startPan = [&] {
        m_mode = Pan;
        reply.capture = true;
    };
    switch (tool) {
        case ToolPan:
            startPan();
            break;
        case ToolZoom:
            reply.zoomFactor = (keys & Ctrl) != 0 ? 0.5 : 2.0;
            break;
        case ToolAddDots:
            if (engine.HitTestDot(m_ref.morph, m_ref.side, m_ref.location, vx, vy) == -1)
                engine.AddDot(m_ref.morph, m_ref.side, m_ref.location, vx, vy);
            break;
        case ToolMoveDots:
        case ToolSelectDots: {
            const int d = engine.HitTestDot(m_ref.morph, m_ref.side, m_ref.location, vx, vy);
            if ((keys & Alt) != 0) {
                if (d == -1) engine.AddDot(m_ref.morph, m_ref.side, m_ref.location, vx, vy);
                break;
            }
            engine.SetDotFocus(m_ref.morph, m_ref.side, m_ref.location, d);
            if (tool == ToolMoveDots) {
                if (d == -1) {
                    startPan();
                    break;
                }
                if ((keys & Ctrl) != 0) break;
                float x = 0;
                float y = 0;
                if (engine.GetDotViewPosition(m_ref.morph, m_ref.side, m_ref.location, d, &x, &y) !=
                    0)
                    break;
                m_focus = m_ref;
                m_dots = {d};
                m_dx = {x - vx};
                m_dy = {y - vy};
                m_mode = MoveDots;
                reply.capture = reply.hideCursor = true;
                break;
            }
            if (d == -1) {
                m_mode = DotBand;
                reply.capture = true;
                break;
            }
            if ((keys & Shift) != 0) {
                engine.SelectDot(m_ref.morph, m_ref.side, m_ref.location, d);
            } else if ((keys & Ctrl) != 0) {
                engine.DeselectDot(m_ref.morph, m_ref.side, m_ref.location, d);
            } else if (engine.IsDotSelected(m_ref.morph, m_ref.side, m_ref.location, d) == 0) {
                engine.ClearDotSelection();
                engine.SelectDot(m_ref.morph, m_ref.side, m_ref.location, d);
            }
            reply = StartGroupMove(v);
            break;
        }
        default:
            break;
    }
    return reply;
}

PictureDrag::Reply PictureDrag::StartGroupMove(QPointF v) {
    Reply reply;
    EngineApi& engine = TheEngine();
    PictureRef focus;
    const int count = engine.GetDotSelectionCount(&focus.morph, &focus.side, &focus.location);
    if (count <= 0) return reply;
    std::vector<int> dots(static_cast<size_t>(count));
    if (engine.GetSelectedDots(dots.data()) != 0) return reply;
    m_focus = focus;
    m_dots = std::move(dots);
    for (const int dot : m_dots) {
        float x = 0;
        float y = 0;
        engine.GetDotViewPosition(focus.morph, focus.side, focus.location, dot, &x, &y);
        m_dx.push_back(x - static_cast<float>(v.x()));
        m_dy.push_back(y - static_cast<float>(v.y()));
    }
    m_flags |= FollowOn;
    m_mode = MoveDots;
    reply.capture = reply.hideCursor = true;
    return reply;
}

bool PictureDrag::SelectionStillMatches() {
    EngineApi& engine = TheEngine();
    PictureRef focus;
    const int count = engine.GetDotSelectionCount(&focus.morph, &focus.side, &focus.location);
    if (count != static_cast<int>(m_dots.size()) || !(focus == m_focus)) return false;
    std::vector<int> dots(static_cast<size_t>(count));
    return engine.GetSelectedDots(dots.data()) == 0 && dots == m_dots;
}

PictureDrag::Reply PictureDrag::Move(QPoint p, QPoint origin) {
    Reply reply;
    if (m_mode == None || p == m_last) return reply;
    EngineApi& engine = TheEngine();
    m_current = p;
    switch (m_mode) {
        case Pan:
            reply.scrollBy = m_last - p;
            break;
        case MoveDots: {
            const QPoint at = p - origin;
            if ((m_flags & FollowOn) != 0) {
                // An undo or a callback may have changed the selection since the press: the
                // offsets no longer belong to it, so the drag ends here.
                if (!SelectionStillMatches()) {
                    m_last = p;
                    return CaptureLost(origin);
                }
                std::vector<float> xs(m_dots.size());
                std::vector<float> ys(m_dots.size());
                for (size_t i = 0; i < m_dots.size(); ++i) {
                    xs[i] = static_cast<float>(at.x()) + m_dx[i];
                    ys[i] = static_cast<float>(at.y()) + m_dy[i];
                }
                engine.MoveDots(m_focus.morph, m_focus.side, m_focus.location,
                                static_cast<int>(m_dots.size()), m_dots.data(), xs.data(),
                                ys.data());
            } else {
                PictureRef focus;
                int dot = -1;
                engine.GetDotFocus(&focus.morph, &focus.side, &focus.location, &dot);
                if (dot != m_dots.front() || !(focus == m_focus)) {
                    m_last = p;
                    return CaptureLost(origin);
                }
                QPoint q = p;
                if ((m_flags & Shift) != 0) {
                    if (std::abs(m_start.x() - p.x()) < std::abs(m_start.y() - p.y()))
                        q.setX(m_start.x());
                    else
                        q.setY(m_start.y());
                }
                engine.MoveDot(focus.morph, focus.side, focus.location, dot,
                               static_cast<float>(q.x() - origin.x()) + m_dx[0],
                               static_cast<float>(q.y() - origin.y()) + m_dy[0]);
            }
            engine.TickFocusHighlight();
            break;
        }
        case DotBand: {
            const QRect before = SpanRect(m_start, m_last);
            reply.update = before | band();
            break;
        }
        default:
            break;
    }
    m_last = p;
    return reply;
}

PictureDrag::Reply PictureDrag::CaptureLost(QPoint origin) {
    Reply reply;
    const int mode = m_mode;
    m_mode = None;
    EngineApi& engine = TheEngine();
    switch (mode) {
        case MoveDots:
            engine.EndEdit();
            reply.repaint = true;
            break;
        case DotBand: {
            const QRect r = SpanRect(m_start, m_last);
            const float x = static_cast<float>(r.left() - origin.x());
            const float y = static_cast<float>(r.top() - origin.y());
            const float w = static_cast<float>(r.width());
            const float h = static_cast<float>(r.height());
            if ((m_flags & Shift) != 0)
                engine.AddDotsInRect(m_ref.morph, m_ref.side, m_ref.location, x, y, w, h);
            else if ((m_flags & Ctrl) != 0)
                engine.ToggleDotsInRect(m_ref.morph, m_ref.side, m_ref.location, x, y, w, h);
            else
                engine.SelectDotsInRect(m_ref.morph, m_ref.side, m_ref.location, x, y, w, h);
            reply.update = r;
            break;
        }
        default:
            break;
    }
    m_dots.clear();
    m_dx.clear();
    m_dy.clear();
    return reply;
}
