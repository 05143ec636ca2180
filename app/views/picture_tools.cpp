/*
 * Implements what the picture tools do outside a drag by calling the engine returned by
 * TheEngine(): hover tracking, right presses, arrow keys and the choice of cursor. Tools are told
 * apart by integer ids; four pick dots and two pick lines, and each entry point branches on that.
 * Arrow moves read the focus or selection back from the engine together with the picture it
 * belongs to, turn the items into dot ids, offset each dot's current view position and send the
 * result in one move call through ShiftDots. DotsOfLines uses the engine's two-call size query to
 * turn lines into their end dots.
 */
#include "app/views/picture_tools.h"

#include <functional>
#include <vector>

#include "app/views/picture_drag.h"
#include "ui/bridge/engine_facade.h"

namespace {

// Tool ids compared against the tool argument; only these values get behaviour here, and any other
// id falls to the default branches.
constexpr int ToolPan = 1134;
constexpr int ToolZoom = 1135;
constexpr int ToolMoveDots = 1136;
constexpr int ToolSelectDots = 1137;
constexpr int ToolMoveLines = 1139;
constexpr int ToolSelectLines = 1140;
constexpr int ToolConnectDots = 1141;
constexpr int ToolDrawLines = 1142;

// Tools whose hover item is a dot; PicksLines covers those whose hover item is a line. A tool in
// neither set never sets a hover item.
bool PicksDots(int tool) {
    return tool == ToolMoveDots || tool == ToolSelectDots || tool == ToolConnectDots ||
           tool == ToolDrawLines;
}

bool PicksLines(int tool) {
    return tool == ToolMoveLines || tool == ToolSelectLines;
}

// The dots' view positions in `picture` shifted by (dx, dy), handed to one move call; nothing
// when a dot has no position.
void ShiftDots(const PictureRef& picture, const std::vector<int>& dots, int dx, int dy,
               const std::function<void(const float*, const float*)>& move) {
    EngineApi& engine = TheEngine();
    std::vector<float> xs;
    std::vector<float> ys;
    for (const int dot : dots) {
        float x = 0;
        float y = 0;
        // A single missing position drops the whole move, so no partial set of dots is ever
        // shifted.
        if (engine.GetDotViewPosition(picture.morph, picture.side, picture.location, dot, &x, &y) !=
            0)
            return;
        xs.push_back(x + static_cast<float>(dx));
        ys.push_back(y + static_cast<float>(dy));
    }
    // The arrays run parallel to dots: with dot 1 at (50, 50) and dx 1, move receives xs[0] = 51
    // and ys[0] = 50. An empty list makes no call.
    if (!dots.empty()) move(xs.data(), ys.data());
}

// The count call also fills focus with the picture that holds the selection, which the caller then
// moves in. A count of zero or below, or a failed fetch, yields an empty list, so the later move
// is skipped.
std::vector<int> SelectedDots(PictureRef* focus) {
    EngineApi& engine = TheEngine();
    const int count = engine.GetDotSelectionCount(&focus->morph, &focus->side, &focus->location);
    if (count <= 0) return {};
    std::vector<int> dots(static_cast<size_t>(count));
    if (engine.GetSelectedDots(dots.data()) != 0) return {};
    return dots;
}

std::vector<int> SelectedLines(PictureRef* focus) {
    EngineApi& engine = TheEngine();
    const int count = engine.GetLineSelectionCount(&focus->morph, &focus->side, &focus->location);
    if (count <= 0) return {};
    std::vector<int> lines(static_cast<size_t>(count));
    if (engine.GetSelectedLines(lines.data()) != 0) return {};
    return lines;
}

}  // namespace

// The first call passes a null buffer only to learn the size; the fake answers 3 with the needed
// size, so 0 and 3 are the accepted results here.
std::vector<int> DotsOfLines(int morph, const std::vector<int>& lines) {
    EngineApi& engine = TheEngine();
    int size = 0;
    const int n = static_cast<int>(lines.size());
    const int first = engine.GetDotsOfLines(morph, n, lines.data(), &size, nullptr);
    if ((first != 0 && first != 3) || size <= 0) return {};
    std::vector<int> dots(static_cast<size_t>(size));
    // The second call fills the buffer; if the engine then reports fewer dots than asked for, the
    // vector shrinks to that count.
    if (engine.GetDotsOfLines(morph, n, lines.data(), &size, dots.data()) != 0) return {};
    if (size < static_cast<int>(dots.size())) dots.resize(static_cast<size_t>(size));
    return dots;
}

bool HoverPictureAt(const PictureRef& ref, int tool, QPointF v, bool inside) {
    EngineApi& engine = TheEngine();
    // Leaving the visible picture clears both hover kinds, whatever the tool.
    if (!inside) {
        engine.SetDotHover(ref.morph, ref.side, ref.location, -1);
        engine.SetLineHover(ref.morph, ref.side, ref.location, -1);
        return false;
    }
    const float x = static_cast<float>(v.x());
    const float y = static_cast<float>(v.y());
    // Only one kind is set per tool, and a miss sets -1 so that the previous hover item is
    // cleared.
    if (PicksDots(tool)) {
        const int d = engine.HitTestDot(ref.morph, ref.side, ref.location, x, y);
        engine.SetDotHover(ref.morph, ref.side, ref.location, d);
        return d != -1;
    }
    if (PicksLines(tool)) {
        const int l = engine.HitTestLine(ref.morph, ref.side, ref.location, x, y);
        engine.SetLineHover(ref.morph, ref.side, ref.location, l);
        return l != -1;
    }
    return false;
}

void LeavePicture(const PictureRef& ref) {
    EngineApi& engine = TheEngine();
    engine.SetDotHover(ref.morph, ref.side, ref.location, -1);
    engine.SetLineHover(ref.morph, ref.side, ref.location, -1);
}

double RightPressPicture(const PictureRef& ref, int tool, QPointF v) {
    EngineApi& engine = TheEngine();
    const float x = static_cast<float>(v.x());
    const float y = static_cast<float>(v.y());
    const int m = ref.morph;
    const int s = ref.side;
    const int l = ref.location;
    switch (tool) {
        // The zoom tool makes no engine call; the caller zooms by this factor about the pressed
        // point, halving the zoom.
        case ToolZoom:
            return 0.5;
        // The move tools only focus the item that was hit, or clear the focus with -1 on a miss;
        // the selection is left alone.
        case ToolMoveDots:
            engine.SetDotFocus(m, s, l, engine.HitTestDot(m, s, l, x, y));
            break;
        case ToolSelectDots: {
            // A right click on a dot outside the selection makes it the selection, so the
            // context menu acts on what was clicked.
            const int d = engine.HitTestDot(m, s, l, x, y);
            engine.SetDotFocus(m, s, l, d);
            if (d == -1) {
                engine.ClearDotSelection();
            } else if (engine.IsDotSelected(m, s, l, d) == 0) {
                // Clearing before selecting makes the clicked dot the only selected one; a dot
                // already in the selection keeps the whole selection.
                engine.ClearDotSelection();
                engine.SelectDot(m, s, l, d);
            }
            break;
        }
        case ToolMoveLines:
            engine.SetLineFocus(m, s, l, engine.HitTestLine(m, s, l, x, y));
            break;
        case ToolSelectLines: {
            const int line = engine.HitTestLine(m, s, l, x, y);
            engine.SetLineFocus(m, s, l, line);
            if (line == -1) {
                engine.ClearLineSelection();
            } else if (engine.IsLineSelected(m, s, l, line) == 0) {
                engine.ClearLineSelection();
                engine.SelectLine(m, s, l, line);
            }
            break;
        }
        default:
            break;
    }
    return 0;
}

bool ArrowKeyPicture(const PictureRef& ref, int tool, int dx, int dy, bool ctrl, bool shift) {
    EngineApi& engine = TheEngine();
    // Shift multiplies the step before any branch, so both focus steps and moves use it: dx 1 with
    // Shift becomes 10.
    const int step = shift ? 10 : 1;
    dx *= step;
    dy *= step;
    switch (tool) {
        case ToolMoveDots:
            // For the move tools, Ctrl steps the focus and a plain arrow moves the focused item;
            // the select tools below reverse this, stepping the focus on a plain arrow and moving
            // the selection with Ctrl.
            if (ctrl) {
                engine.MoveDotFocus(ref.morph, ref.side, ref.location, dx, dy);
            } else {
                // Filled from the engine, so the move goes to the picture that holds the focus,
                // which need not be ref.
                PictureRef focus;
                int dot = -1;
                engine.GetDotFocus(&focus.morph, &focus.side, &focus.location, &dot);
                if (dot != -1)
                    ShiftDots(focus, {dot}, dx, dy, [&](const float* xs, const float* ys) {
                        engine.MoveDot(focus.morph, focus.side, focus.location, dot, xs[0], ys[0]);
                    });
            }
            return true;
        case ToolSelectDots:
            if (!ctrl) {
                engine.MoveDotFocus(ref.morph, ref.side, ref.location, dx, dy);
            } else {
                PictureRef focus;
                const std::vector<int> dots = SelectedDots(&focus);
                ShiftDots(focus, dots, dx, dy, [&](const float* xs, const float* ys) {
                    engine.MoveDots(focus.morph, focus.side, focus.location,
                                    static_cast<int>(dots.size()), dots.data(), xs, ys);
                });
            }
            return true;
        case ToolMoveLines:
            if (ctrl) {
                engine.MoveLineFocus(ref.morph, ref.side, ref.location, dx, dy);
            } else {
                PictureRef focus;
                int line = -1;
                engine.GetLineFocus(&focus.morph, &focus.side, &focus.location, &line);
                int a = -1;
                int b = -1;
                if (line != -1 && engine.GetLineDots(focus.morph, line, &a, &b) == 0) {
                    const int ends[2] = {a, b};
                    ShiftDots(focus, {a, b}, dx, dy, [&](const float* xs, const float* ys) {
                        engine.MoveLine(focus.morph, focus.side, focus.location, line, ends, xs,
                                        ys);
                    });
                }
            }
            return true;
        case ToolSelectLines:
            if (!ctrl) {
                engine.MoveLineFocus(ref.morph, ref.side, ref.location, dx, dy);
            } else {
                PictureRef focus;
                const std::vector<int> lines = SelectedLines(&focus);
                const std::vector<int> dots = DotsOfLines(focus.morph, lines);
                ShiftDots(focus, dots, dx, dy, [&](const float* xs, const float* ys) {
                    engine.MoveLines(focus.morph, focus.side, focus.location,
                                     static_cast<int>(lines.size()), lines.data(),
                                     static_cast<int>(dots.size()), dots.data(), xs, ys);
                });
            }
            // True for each of these four tools even when nothing moved, so the key counts as
            // handled.
            return true;
        default:
            return false;
    }
}

PictureCursor ChoosePictureCursor(int tool, int dragMode, int keys, bool dotHovered,
                                  bool lineHovered) {
    // The drag mode decides before the tool does, so a pan drag shows the pan cursor with any
    // tool.
    if (dragMode == PictureDrag::Pan) return PictureCursor::Pan;
    // Dots and lines moving under the mouse stand in for the pointer.
    if (dragMode == PictureDrag::MoveDots || dragMode == PictureDrag::MoveLines)
        return PictureCursor::Hidden;
    const bool shift = (keys & PictureDrag::Shift) != 0;
    const bool ctrl = (keys & PictureDrag::Ctrl) != 0;
    switch (tool) {
        case ToolPan:
            return PictureCursor::Pan;
        case ToolZoom:
            return ctrl ? PictureCursor::ZoomOut : PictureCursor::ZoomIn;
        case ToolSelectDots:
        case ToolSelectLines:
            if (tool == ToolSelectDots ? dotHovered : lineHovered) return PictureCursor::Arrow;
            // Shift is tested before Ctrl, so holding both gives Add; a hovered item of the tool's
            // own kind shows the arrow instead of any selection cursor.
            if (shift) return PictureCursor::Add;
            if (ctrl) return PictureCursor::Remove;
            return PictureCursor::Select;
        default:
            return PictureCursor::Arrow;
    }
}
