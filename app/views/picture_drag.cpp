/*
 * Turns mouse presses, moves and the loss of capture in a picture window into engine edits, and
 * into replies that tell the widget what to do. press picks a Mode from the tool and the keys
 * held, and records the start point; for moves it also records each dot's offset from the grab
 * point. move carries the drag on, and before each step of a move it checks that the engine's
 * selection or focus still matches what was taken at the press. captureLost ends the drag: it ends
 * the edit, applies a band, or for a line either waits for a second click or calls finishLine. All
 * drag state lives in the object, and every engine call goes through TheEngine().
 */
#include "app/views/picture_drag.h"

#include <algorithm>
#include <cstdlib>

#include "app/views/edit_refusal.h"
#include "app/views/picture_tools.h"
#include "engine/core/engine_result.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"

namespace {

// A free line released this close to its press waits for a second click instead.
constexpr int ClickSlop = 2;

}  // namespace

// The rectangle spanned by two corner points, both inside (Qt's normalized() would move the
// corners of a rectangle drawn up or left by one pixel).
QRect SpanRect(QPoint a, QPoint b) {
    // For a = (60, 55) and b = (20, 25) this gives left 20, top 25, width 41 and height 31.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QRect PictureDrag::band() const {
    return SpanRect(m_start, m_current);
}

bool PictureDrag::showsLinePreview() const {
    // A connect-dots line shows only while m_endDot names a dot; a free line shows at all times.
    return m_mode == DrawLine || (m_mode == ConnectDots && m_endDot != -1);
}

QRect PictureDrag::linePreviewRect() const {
    // One pixel around for the end pixel and the pen.
    return SpanRect(m_start, m_lineEnd).adjusted(-1, -1, 1, 1);
}

void PictureDrag::scrolledBy(QPoint delta) {
    // m_start and m_last shift so that a band keeps its corner on the content: scrolling by (0, 5)
    // turns a press at client (160, 255) into (160, 250).
    m_start -= delta;
    m_last -= delta;
}

QPoint PictureDrag::dotClientPoint(int dot, QPoint origin, bool* found) const {
    float x = 0;
    // *found is true only when the engine returns 0. The view position is truncated to int and
    // shifted by origin into client coordinates.
    float y = 0;
    *found =
        TheEngine().GetDotViewPosition(m_ref.morph, m_ref.side, m_ref.location, dot, &x, &y) == 0;
    return origin + QPoint(static_cast<int>(x), static_cast<int>(y));
}

QPoint PictureDrag::axisLocked(QPoint p) const {
    // With Shift held, the axis with the smaller travel from m_start is pinned. From (50, 50) to
    // (53, 70), the x travel of 3 is less than the y travel of 20, so x stays 50. When the two
    // travels are equal, y stays.
    if ((m_flags & Shift) == 0) return p;
    if (std::abs(m_start.x() - p.x()) < std::abs(m_start.y() - p.y())) return {m_start.x(), p.y()};
    return {p.x(), m_start.y()};
}

PictureDrag::Reply PictureDrag::press(QPoint p, QPoint origin, const QRect& visible, int tool,
                                      int keys) {
    Reply reply;
    // The second click of a waiting line ends it, wherever it lands.
    if (waitingForSecondClick()) return captureLost(origin);
    // The press is ignored while another drag runs, when no picture is referenced, or when it
    // falls outside the visible area; the reply then asks for nothing.
    if (m_mode != None || m_ref.IsNone() || !visible.contains(p)) return reply;
    EngineApi& engine = TheEngine();
    const PictureRef& r = m_ref;
    // Only Alt, Ctrl and Shift are kept, so a FollowOn left over from an earlier drag is cleared
    // here.
    m_flags = keys & (Alt | Ctrl | Shift);
    // Every point, dot index and list is reset so that nothing from an earlier drag reaches this
    // one.
    m_start = m_lineEnd = m_last = m_current = p;
    m_startDot = m_endDot = -1;
    m_lines.clear();
    m_dots.clear();
    m_dx.clear();
    m_dy.clear();
    const QPointF v = viewPoint(p, origin);
    const float vx = static_cast<float>(v.x());
    const float vy = static_cast<float>(v.y());
    const auto startPan = [&] {
        m_mode = Pan;
        reply.capture = true;
    };
    switch (tool) {
        case ID_TOOLS_PAN:
            startPan();
            break;
        case ID_TOOLS_ZOOM:
            // Ctrl zooms out by half and a plain click zooms in by two; no drag starts and the
            // mouse is not captured.
            reply.zoomFactor = (keys & Ctrl) != 0 ? 0.5 : 2.0;
            break;
        case ID_TOOLS_ADDDOTS:
            // A press on an existing dot adds nothing.
            if (engine.HitTestDot(r.morph, r.side, r.location, vx, vy) == -1)
                addDotAt(v, false, reply);
            break;
        case ID_TOOLS_MOVEDOTS:
        case ID_TOOLS_SELECTDOTS: {
            const int d = engine.HitTestDot(r.morph, r.side, r.location, vx, vy);
            // Alt adds a dot on empty picture and starts no drag, even under the select or move
            // tool.
            if ((keys & Alt) != 0) {
                if (d == -1) addDotAt(v, false, reply);
                break;
            }
            // Focus follows the press even when it lands on nothing (-1).
            engine.SetDotFocus(r.morph, r.side, r.location, d);
            if (tool == ID_TOOLS_MOVEDOTS) {
                if (d == -1) {
                    startPan();
                    break;
                }
                // With Ctrl held, the move tool only focuses the dot.
                if ((keys & Ctrl) != 0) break;
                m_dots = {d};
                // The drag starts only if the engine can report the dot's position. The offset
                // keeps the grab point's distance from the dot, so the dot does not jump to the
                // mouse.
                if (!captureOffsets(r, v)) break;
                m_mode = MoveDots;
                reply.capture = reply.hideCursor = true;
                break;
            }
            if (d == -1) {
                m_mode = DotBand;
                reply.capture = true;
                break;
            }
            // Shift adds the dot and Ctrl removes it. A plain click on an unselected dot makes it
            // the only selection, while a plain click on a selected dot keeps the group so that
            // the whole group can be dragged.
            if ((keys & Shift) != 0) {
                engine.SelectDot(r.morph, r.side, r.location, d);
            } else if ((keys & Ctrl) != 0) {
                engine.DeselectDot(r.morph, r.side, r.location, d);
            } else if (engine.IsDotSelected(r.morph, r.side, r.location, d) == 0) {
                engine.ClearDotSelection();
                engine.SelectDot(r.morph, r.side, r.location, d);
            }
            // The group move starts from whatever is selected after this step, so a Ctrl click
            // that dropped the clicked dot still drags the rest. With nothing selected, no drag
            // starts.
            reply = startDotGroupMove(v);
            break;
        }
        case ID_TOOLS_MOVELINES:
        case ID_TOOLS_SELECTLINES: {
            // Alt under the line tools clears line focus and hover and draws a free line instead,
            // starting from a dot if the press hits one.
            if ((keys & Alt) != 0) {
                engine.SetLineFocus(r.morph, r.side, r.location, -1);
                engine.SetLineHover(r.morph, r.side, r.location, -1);
                reply = startLineFromDot(origin, v, DrawLine);
                break;
            }
            const int l = engine.HitTestLine(r.morph, r.side, r.location, vx, vy);
            engine.SetLineFocus(r.morph, r.side, r.location, l);
            if (tool == ID_TOOLS_MOVELINES) {
                if (l == -1) {
                    startPan();
                    break;
                }
                if ((keys & Ctrl) != 0) break;
                int a = -1;
                int b = -1;
                // The line's two end dots are what moves; if the engine cannot name them, no drag
                // starts.
                if (engine.GetLineDots(r.morph, l, &a, &b) != 0) break;
                m_lines = {l};
                m_dots = {a, b};
                if (!captureOffsets(r, v)) break;
                m_mode = MoveLines;
                reply.capture = reply.hideCursor = true;
                break;
            }
            if (l == -1) {
                m_mode = LineBand;
                reply.capture = true;
                break;
            }
            if ((keys & Shift) != 0) {
                engine.SelectLine(r.morph, r.side, r.location, l);
            } else if ((keys & Ctrl) != 0) {
                engine.DeselectLine(r.morph, r.side, r.location, l);
            } else if (engine.IsLineSelected(r.morph, r.side, r.location, l) == 0) {
                engine.ClearLineSelection();
                engine.SelectLine(r.morph, r.side, r.location, l);
            }
            // startLineGroupMove replaces the line and dot lists with the whole selection's.
            reply = startLineGroupMove(v);
            break;
        }
        case ID_TOOLS_CONNECTDOTS:
            engine.SetLineFocus(r.morph, r.side, r.location, -1);
            reply = startLineFromDot(origin, v, ConnectDots);
            break;
        case ID_TOOLS_DRAWLINES:
            engine.SetLineFocus(r.morph, r.side, r.location, -1);
            reply = startLineFromDot(origin, v, DrawLine);
            break;
        default:
            break;
    }
    return reply;
}

PictureDrag::Reply PictureDrag::startLineFromDot(QPoint origin, QPointF v, int mode) {
    Reply reply;
    EngineApi& engine = TheEngine();
    const int d = engine.HitTestDot(m_ref.morph, m_ref.side, m_ref.location,
                                    static_cast<float>(v.x()), static_cast<float>(v.y()));
    m_startDot = m_endDot = d;
    engine.SetDotFocus(m_ref.morph, m_ref.side, m_ref.location, d);
    // Connecting needs a dot to start from; a free line starts anywhere.
    if (d == -1 && mode == ConnectDots) return reply;
    if (d != -1) {
        bool found = false;
        const QPoint at = dotClientPoint(d, origin, &found);
        // A press on a dot starts the line at the dot's exact position rather than at the press
        // point.
        if (found) m_start = at;
    }
    m_mode = mode;
    reply.capture = true;
    return reply;
}

bool PictureDrag::captureOffsets(const PictureRef& picture, QPointF v) {
    EngineApi& engine = TheEngine();
    // The picture is remembered so that move can tell whether the selection or focus still belongs
    // to it.
    m_focus = picture;
    m_dx.clear();
    m_dy.clear();
    for (const int dot : m_dots) {
        float x = 0;
        float y = 0;
        if (engine.GetDotViewPosition(picture.morph, picture.side, picture.location, dot, &x, &y) !=
            0)
            return false;
        // Each offset is the dot's position minus the grab point. A dot at (10, 10) grabbed at
        // (12, 8) gets (-2, 2), so a move to (22, 18) puts it at (20, 20).
        m_dx.push_back(x - static_cast<float>(v.x()));
        m_dy.push_back(y - static_cast<float>(v.y()));
    }
    // An empty dot list counts as a failure, so no move drag starts without something to move.
    return !m_dots.empty();
}

PictureDrag::Reply PictureDrag::startDotGroupMove(QPointF v) {
    Reply reply;
    EngineApi& engine = TheEngine();
    PictureRef focus;
    // The picture of the selection comes from the engine, not from m_ref, and the moves are
    // applied to it.
    const int count = engine.GetDotSelectionCount(&focus.morph, &focus.side, &focus.location);
    if (count <= 0) return reply;
    std::vector<int> dots(static_cast<size_t>(count));
    if (engine.GetSelectedDots(dots.data()) != 0) return reply;
    m_dots = std::move(dots);
    if (!captureOffsets(focus, v)) return reply;
    // Here FollowOn marks a group move, which move checks against the whole selection instead of
    // the focus.
    m_flags |= FollowOn;
    m_mode = MoveDots;
    reply.capture = reply.hideCursor = true;
    return reply;
}

PictureDrag::Reply PictureDrag::startLineGroupMove(QPointF v) {
    Reply reply;
    EngineApi& engine = TheEngine();
    PictureRef focus;
    const int count = engine.GetLineSelectionCount(&focus.morph, &focus.side, &focus.location);
    if (count <= 0) return reply;
    std::vector<int> lines(static_cast<size_t>(count));
    if (engine.GetSelectedLines(lines.data()) != 0) return reply;
    // Each selected line contributes its end dots, in the order that captureOffsets then records
    // offsets for.
    m_dots = DotsOfLines(focus.morph, lines);
    m_lines = std::move(lines);
    if (!captureOffsets(focus, v)) return reply;
    m_flags |= FollowOn;
    m_mode = MoveLines;
    reply.capture = reply.hideCursor = true;
    return reply;
}

bool PictureDrag::dotSelectionStillMatches() {
    EngineApi& engine = TheEngine();
    PictureRef focus;
    const int count = engine.GetDotSelectionCount(&focus.morph, &focus.side, &focus.location);
    // The count and the picture must both match before the dot lists are fetched and compared in
    // order.
    if (count != static_cast<int>(m_dots.size()) || !(focus == m_focus)) return false;
    std::vector<int> dots(static_cast<size_t>(count));
    return engine.GetSelectedDots(dots.data()) == 0 && dots == m_dots;
}

bool PictureDrag::lineSelectionStillMatches() {
    EngineApi& engine = TheEngine();
    PictureRef focus;
    const int count = engine.GetLineSelectionCount(&focus.morph, &focus.side, &focus.location);
    if (count != static_cast<int>(m_lines.size()) || !(focus == m_focus)) return false;
    std::vector<int> lines(static_cast<size_t>(count));
    return engine.GetSelectedLines(lines.data()) == 0 && lines == m_lines;
}

bool PictureDrag::singleLineStillMatches() {
    EngineApi& engine = TheEngine();
    PictureRef focus;
    int line = -1;
    engine.GetLineFocus(&focus.morph, &focus.side, &focus.location, &line);
    // Compares the focused line and both its end dots with the single line and the two dots taken
    // at the press.
    if (line != m_lines.front() || !(focus == m_focus)) return false;
    int a = -1;
    int b = -1;
    return engine.GetLineDots(focus.morph, line, &a, &b) == 0 && a == m_dots[0] && b == m_dots[1];
}

PictureDrag::Reply PictureDrag::move(QPoint p, QPoint origin) {
    Reply reply;
    // A move to the last point is ignored, so repeated events at one place cause no engine calls.
    if (m_mode == None || p == m_last) return reply;
    EngineApi& engine = TheEngine();
    const PictureRef& r = m_ref;
    m_current = p;
    switch (m_mode) {
        case Pan:
            // Scrolls by the travel since the last event, in the opposite direction: a move from
            // (100, 100) to (90, 110) scrolls by (10, -10).
            reply.scrollBy = m_last - p;
            break;
        case MoveDots:
        case MoveLines: {
            // An undo or a callback may have changed the selection or the focused item since
            // the press: the offsets no longer belong to it, so the drag ends here.
            const bool group = (m_flags & FollowOn) != 0;
            bool same = false;
            if (m_mode == MoveDots) {
                PictureRef focus;
                int dot = -1;
                if (!group) engine.GetDotFocus(&focus.morph, &focus.side, &focus.location, &dot);
                same =
                    group ? dotSelectionStillMatches() : dot == m_dots.front() && focus == m_focus;
            } else {
                same = group ? lineSelectionStillMatches() : singleLineStillMatches();
            }
            // The check runs before any engine move, so nothing moves once the state underneath
            // has changed.
            if (!same) {
                m_last = p;
                return captureLost(origin);
            }
            // Group moves ignore Shift's axis lock, while a single dot or line locks its axis from
            // the press point. Subtracting origin gives view coordinates, to which each offset is
            // added.
            const QPoint at = (group ? p : axisLocked(p)) - origin;
            std::vector<float> xs(m_dots.size());
            std::vector<float> ys(m_dots.size());
            for (size_t i = 0; i < m_dots.size(); ++i) {
                xs[i] = static_cast<float>(at.x()) + m_dx[i];
                ys[i] = static_cast<float>(at.y()) + m_dy[i];
            }
            const PictureRef& f = m_focus;
            const int n = static_cast<int>(m_dots.size());
            if (m_mode == MoveDots && group)
                engine.MoveDots(f.morph, f.side, f.location, n, m_dots.data(), xs.data(),
                                ys.data());
            else if (m_mode == MoveDots)
                engine.MoveDot(f.morph, f.side, f.location, m_dots[0], xs[0], ys[0]);
            else if (group)
                engine.MoveLines(f.morph, f.side, f.location, static_cast<int>(m_lines.size()),
                                 m_lines.data(), n, m_dots.data(), xs.data(), ys.data());
            else
                engine.MoveLine(f.morph, f.side, f.location, m_lines[0], m_dots.data(), xs.data(),
                                ys.data());
            engine.TickFocusHighlight();
            break;
        }
        case DotBand:
        case LineBand:
            // The union of the old band and the new band also repaints what a shrinking band
            // leaves behind.
            reply.update = SpanRect(m_start, m_last) | band();
            break;
        case ConnectDots:
        case DrawLine: {
            const QRect before = linePreviewRect();
            QPoint q = p;
            int d = -1;
            // Connect dots snaps to the nearest dot wherever the mouse is; a free line only takes
            // a dot found right under the axis-locked point.
            if (m_mode == ConnectDots) {
                const QPointF v = viewPoint(p, origin);
                d = engine.FindNearestDot(r.morph, r.side, r.location, static_cast<float>(v.x()),
                                          static_cast<float>(v.y()));
            } else {
                q = axisLocked(p);
                const QPointF v = viewPoint(q, origin);
                d = engine.HitTestDot(r.morph, r.side, r.location, static_cast<float>(v.x()),
                                      static_cast<float>(v.y()));
            }
            m_endDot = d;
            engine.SetDotHover(r.morph, r.side, r.location, d);
            bool found = false;
            const QPoint dotAt = d != -1 ? dotClientPoint(d, origin, &found) : QPoint();
            // When no dot is found, a connect line keeps its last end, while a free line ends at
            // the mouse.
            if (found)
                m_lineEnd = dotAt;
            else if (m_mode == DrawLine)
                m_lineEnd = q;
            // Only the old and the new preview change; the engine invalidates its hover marks.
            reply.update = before | linePreviewRect();
            engine.TickFocusHighlight();
            break;
        }
        default:
            break;
    }
    m_last = p;
    return reply;
}

PictureDrag::Reply PictureDrag::captureLost(QPoint origin) {
    Reply reply;
    EngineApi& engine = TheEngine();
    const PictureRef& r = m_ref;
    switch (m_mode) {
        case MoveDots:
        case MoveLines:
            m_mode = None;
            // Ends the engine edit that the moves belonged to and asks for a full repaint.
            engine.EndEdit();
            reply.repaint = true;
            break;
        case DotBand:
        case LineBand: {
            const bool dots = m_mode == DotBand;
            m_mode = None;
            // The band uses m_last, the final point that move saw, turned into view coordinates:
            // from (60, 55) to (20, 25) it gives x 20, y 25, 41 x 31.
            const QRect band = SpanRect(m_start, m_last);
            const float x = static_cast<float>(band.left() - origin.x());
            const float y = static_cast<float>(band.top() - origin.y());
            const float w = static_cast<float>(band.width());
            const float h = static_cast<float>(band.height());
            // Shift adds to the selection, Ctrl toggles it, and no key replaces it; when both are
            // held, Shift wins.
            if ((m_flags & Shift) != 0) {
                if (dots)
                    engine.AddDotsInRect(r.morph, r.side, r.location, x, y, w, h);
                else
                    engine.AddLinesInRect(r.morph, r.side, r.location, x, y, w, h);
            } else if ((m_flags & Ctrl) != 0) {
                if (dots)
                    engine.ToggleDotsInRect(r.morph, r.side, r.location, x, y, w, h);
                else
                    engine.ToggleLinesInRect(r.morph, r.side, r.location, x, y, w, h);
            } else if (dots) {
                engine.SelectDotsInRect(r.morph, r.side, r.location, x, y, w, h);
            } else {
                engine.SelectLinesInRect(r.morph, r.side, r.location, x, y, w, h);
            }
            reply.update = band;
            break;
        }
        case ConnectDots:
        case DrawLine: {
            // A line that has already waited (FollowOn) always finishes now, because this is its
            // second click.
            if ((m_flags & FollowOn) == 0) {
                bool wait = false;
                if (m_mode == ConnectDots) {
                    // Connect dots waits when released on its own start dot or on no dot. A free
                    // line from empty picture waits when its end is within ClickSlop on both axes.
                    // A line from a dot waits when released on that same dot.
                    wait = m_endDot == m_startDot || m_endDot == -1;
                } else if (m_startDot == -1) {
                    wait = std::abs(m_lineEnd.x() - m_start.x()) <= ClickSlop &&
                           std::abs(m_lineEnd.y() - m_start.y()) <= ClickSlop;
                } else {
                    wait = m_endDot == m_startDot;
                }
                if (wait) {
                    m_flags |= FollowOn;
                    // Capture stays on so the line keeps following the mouse until the next press.
                    reply.capture = true;
                    return reply;
                }
            }
            return finishLine(origin);
        }
        default:
            // Pan and any other mode simply end here.
            m_mode = None;
            break;
    }
    // The lists of the finished move or band are dropped.
    m_lines.clear();
    m_dots.clear();
    m_dx.clear();
    m_dy.clear();
    return reply;
}

bool PictureDrag::addDotAt(QPointF v, bool forLine, Reply& reply) {
    EngineApi& engine = TheEngine();
    const PictureRef& r = m_ref;
    const float x = static_cast<float>(v.x());
    const float y = static_cast<float>(v.y());
    // RunRefusableEdit puts any refusal text into reply.refusal; the dot counts as added only when
    // the result is EngineResult::Ok.
    return RunRefusableEdit(
               [&] {
                   return forLine ? engine.AddDotForLine(r.morph, r.side, r.location, x, y)
                                  : engine.AddDot(r.morph, r.side, r.location, x, y);
               },
               &reply.refusal) == EngineResult::Ok;
}

PictureDrag::Reply PictureDrag::finishLine(QPoint origin) {
    Reply reply;
    EngineApi& engine = TheEngine();
    const PictureRef& r = m_ref;
    if (m_mode == DrawLine) {
        // A free end becomes a new dot; both new dots and the line make one undo step.
        if (m_startDot == -1 && addDotAt(viewPoint(m_start, origin), true, reply))
            m_startDot = engine.GetDotCount(r.morph) - 1;
        // Once a refusal has happened, the second end is not tried, and no line is added because
        // that end stays -1.
        if (m_endDot == -1 && reply.refusal.isEmpty() &&
            addDotAt(viewPoint(m_lineEnd, origin), true, reply))
            m_endDot = engine.GetDotCount(r.morph) - 1;
    }
    m_mode = None;
    // A line needs two real dots; without them, only focus and hover are cleared.
    if (m_startDot >= 0 && m_endDot >= 0)
        engine.AddLine(r.morph, r.side, r.location, m_startDot, m_endDot);
    engine.SetDotFocus(-1, -1, -1, -1);
    engine.SetDotHover(-1, -1, -1, -1);
    reply.repaint = true;
    return reply;
}
