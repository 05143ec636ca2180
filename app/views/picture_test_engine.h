/*
 * Stands in for the engine in the picture-tool tests by keeping a tiny picture in public fields:
 * three dots addressed by their vector index and two lines joining dot pairs, each kind with an
 * ordered selection set and a focus index. Hit tests and position and selection queries answer
 * from these fields, while each editing call appends one line of text to the inherited calls list,
 * so a test can compare the exact order of calls as strings. The picture arguments are ignored,
 * and every getter with picture out-parameters reports the single focus reference. Tests reset the
 * fields between cases, since nothing else restores them.
 */
#pragma once

#include <QPointF>
#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/editing/picture_ref.h"
#include "ui/bridge/fake_engine_api.h"

// A picture for the tool tests: dots at view positions and lines between them, with their
// selections, focus and hover, and every editing call recorded.
class DotEngine : public FakeEngineApi {
public:
    // A dot's id is its index here; AddDot and AddDotForLine append, so a new dot takes the next
    // index, 3 for the first one added.
    std::vector<QPointF> dots{{10, 10}, {50, 50}, {90, 20}};
    // Ordered, so GetSelectedDots hands ids out in ascending order; selecting a dot twice keeps
    // one entry.
    std::set<int> selection;
    // The picture that every focus, count and selection getter writes to its out-parameters;
    // SelectedDots in the tools reads it back as the picture to move in.
    PictureRef focus{0, 0, -1};
    // Index of the focused dot, -1 for none; set only by SetDotFocus and read back by GetDotFocus.
    int focusDot = -1;

    // A square hit area: a dot counts when both view offsets are within 3, and the lowest index
    // wins. For example (52, 48) hits dot 1, while (30, 60) misses every starting dot and gives
    // -1.
    int HitTestDot(int, int, int, float x, float y) override {
        for (size_t i = 0; i < dots.size(); ++i)
            if (std::abs(dots[i].x() - x) <= 3 && std::abs(dots[i].y() - y) <= 3)
                return static_cast<int>(i);
        return -1;
    }
    int AddDot(int, int, int, float x, float y) override {
        calls.push_back(Text("AddDot", x, y));
        dots.emplace_back(x, y);
        return 0;
    }
    // An out-of-range id returns 2 and leaves x and y untouched, which makes ShiftDots give up on
    // the whole move.
    int GetDotViewPosition(int, int, int, int dot, float* x, float* y) override {
        if (dot < 0 || dot >= static_cast<int>(dots.size())) return 2;
        *x = static_cast<float>(dots[static_cast<size_t>(dot)].x());
        *y = static_cast<float>(dots[static_cast<size_t>(dot)].y());
        return 0;
    }
    int SetDotFocus(int, int, int, int dot) override {
        calls.push_back("SetDotFocus " + std::to_string(dot));
        focusDot = dot;
        return 0;
    }
    void GetDotFocus(int* morph, int* side, int* location, int* dot) override {
        *morph = focus.morph;
        *side = focus.side;
        *location = focus.location;
        *dot = focusDot;
    }
    // Logged even when the dot is already selected; the set keeps it once.
    int SelectDot(int, int, int, int dot) override {
        calls.push_back("SelectDot " + std::to_string(dot));
        selection.insert(dot);
        return 0;
    }
    // Erasing an unselected dot changes nothing but is still logged.
    int DeselectDot(int, int, int, int dot) override {
        calls.push_back("DeselectDot " + std::to_string(dot));
        selection.erase(dot);
        return 0;
    }
    void ClearDotSelection() override {
        calls.push_back("ClearDotSelection");
        selection.clear();
    }
    int IsDotSelected(int, int, int, int dot) override { return selection.count(dot) ? 1 : 0; }
    int GetDotSelectionCount(int* morph, int* side, int* location) override {
        *morph = focus.morph;
        *side = focus.side;
        *location = focus.location;
        return static_cast<int>(selection.size());
    }
    // Returns 2 for an empty selection; otherwise the caller must have room for selection.size()
    // ints, which SelectedDots sizes from GetDotSelectionCount.
    int GetSelectedDots(int* out) override {
        if (selection.empty()) return 2;
        std::copy(selection.begin(), selection.end(), out);
        return 0;
    }
    // Updates the stored position as well as logging, so positions read afterwards see the move;
    // the id is not range-checked.
    int MoveDot(int, int, int, int dot, float x, float y) override {
        calls.push_back(Text("MoveDot " + std::to_string(dot), x, y));
        dots[static_cast<size_t>(dot)] = QPointF(x, y);
        return 0;
    }
    // One log entry for the whole batch, each moved dot as " id x,y" in array order; with
    // selection {0, 2} shifted by 10 this reads "MoveDots 0 20,10 2 100,20".
    int MoveDots(int, int, int, int count, const int* moved, const float* xs,
                 const float* ys) override {
        std::string text = "MoveDots";
        for (int i = 0; i < count; ++i) {
            text += Text(" " + std::to_string(moved[i]), xs[i], ys[i]);
            dots[static_cast<size_t>(moved[i])] = QPointF(xs[i], ys[i]);
        }
        calls.push_back(text);
        return 0;
    }
    // The rectangle calls are only logged; neither selection set changes.
    int SelectDotsInRect(int, int, int, float x, float y, float w, float h) override {
        calls.push_back(Rect("SelectDotsInRect", x, y, w, h));
        return 0;
    }
    int AddDotsInRect(int, int, int, float x, float y, float w, float h) override {
        calls.push_back(Rect("AddDotsInRect", x, y, w, h));
        return 0;
    }
    int ToggleDotsInRect(int, int, int, float x, float y, float w, float h) override {
        calls.push_back(Rect("ToggleDotsInRect", x, y, w, h));
        return 0;
    }

    // Lines between dots, with their own selection and focus.
    std::vector<std::pair<int, int>> lines{{0, 1}, {1, 2}};
    std::set<int> lineSelection;
    int focusLine = -1;

    int HitTestLine(int, int, int, float x, float y) override {
        for (size_t i = 0; i < lines.size(); ++i) {
            const QPointF a = dots[static_cast<size_t>(lines[i].first)];
            const QPointF b = dots[static_cast<size_t>(lines[i].second)];
            const QPointF ab = b - a;
            const double t = std::clamp(
                QPointF::dotProduct(QPointF(x, y) - a, ab) / QPointF::dotProduct(ab, ab), 0.0, 1.0);
            const QPointF near = a + ab * t - QPointF(x, y);
            if (std::hypot(near.x(), near.y()) <= 3) return static_cast<int>(i);
        }
        return -1;
    }
    // Plain distance to each dot; the strict comparison keeps the lower index on a tie, and an
    // empty dot list gives -1.
    int FindNearestDot(int, int, int, float x, float y) override {
        int best = -1;
        double bestDistance = 1e9;
        for (size_t i = 0; i < dots.size(); ++i) {
            const double d = std::hypot(dots[i].x() - x, dots[i].y() - y);
            if (d < bestDistance) {
                bestDistance = d;
                best = static_cast<int>(i);
            }
        }
        return best;
    }
    // Hover changes are only logged; nothing here stores them.
    int SetDotHover(int, int, int, int dot) override {
        calls.push_back("SetDotHover " + std::to_string(dot));
        return 0;
    }
    int SetLineHover(int, int, int, int line) override {
        calls.push_back("SetLineHover " + std::to_string(line));
        return 0;
    }
    int SetLineFocus(int, int, int, int line) override {
        calls.push_back("SetLineFocus " + std::to_string(line));
        focusLine = line;
        return 0;
    }
    void GetLineFocus(int* morph, int* side, int* location, int* line) override {
        *morph = focus.morph;
        *side = focus.side;
        *location = focus.location;
        *line = focusLine;
    }
    int SelectLine(int, int, int, int line) override {
        calls.push_back("SelectLine " + std::to_string(line));
        lineSelection.insert(line);
        return 0;
    }
    int DeselectLine(int, int, int, int line) override {
        calls.push_back("DeselectLine " + std::to_string(line));
        lineSelection.erase(line);
        return 0;
    }
    void ClearLineSelection() override {
        calls.push_back("ClearLineSelection");
        lineSelection.clear();
    }
    // The set's count is already 0 or 1, matching IsDotSelected.
    int IsLineSelected(int, int, int, int line) override { return lineSelection.count(line); }
    int GetLineSelectionCount(int* morph, int* side, int* location) override {
        *morph = focus.morph;
        *side = focus.side;
        *location = focus.location;
        return static_cast<int>(lineSelection.size());
    }
    int GetSelectedLines(int* out) override {
        if (lineSelection.empty()) return 2;
        std::copy(lineSelection.begin(), lineSelection.end(), out);
        return 0;
    }
    // The morph argument is ignored; a line index out of range returns 2.
    int GetLineDots(int, int line, int* a, int* b) override {
        if (line < 0 || line >= static_cast<int>(lines.size())) return 2;
        *a = lines[static_cast<size_t>(line)].first;
        *b = lines[static_cast<size_t>(line)].second;
        return 0;
    }
    // Collects the distinct end dots in ascending order. When out is null or *size is below the
    // number found, it returns 3 with the needed size, which is the size query DotsOfLines makes
    // first; lines {0, 1} give ends {0, 1, 2} and size 3.
    int GetDotsOfLines(int, int count, const int* which, int* size, int* out) override {
        std::set<int> ends;
        for (int i = 0; i < count; ++i) {
            ends.insert(lines[static_cast<size_t>(which[i])].first);
            ends.insert(lines[static_cast<size_t>(which[i])].second);
        }
        if (out == nullptr || *size < static_cast<int>(ends.size())) {
            *size = static_cast<int>(ends.size());
            return 3;
        }
        std::copy(ends.begin(), ends.end(), out);
        *size = static_cast<int>(ends.size());
        return 0;
    }
    // Logs the line and both end positions but does not move the stored dots.
    int MoveLine(int, int, int, int line, const int* ends, const float* xs,
                 const float* ys) override {
        calls.push_back("MoveLine " + std::to_string(line) +
                        Text(" " + std::to_string(ends[0]), xs[0], ys[0]) +
                        Text(" " + std::to_string(ends[1]), xs[1], ys[1]));
        return 0;
    }
    // Logs the line count and the moved dots, not which lines were moved; stored positions stay as
    // they were.
    int MoveLines(int, int, int, int lineCount, const int*, int dotCount, const int* moved,
                  const float* xs, const float* ys) override {
        std::string text = "MoveLines " + std::to_string(lineCount);
        for (int i = 0; i < dotCount; ++i)
            text += Text(" " + std::to_string(moved[i]), xs[i], ys[i]);
        calls.push_back(text);
        return 0;
    }
    int SelectLinesInRect(int, int, int, float x, float y, float w, float h) override {
        calls.push_back(Rect("SelectLinesInRect", x, y, w, h));
        return 0;
    }
    int AddLinesInRect(int, int, int, float x, float y, float w, float h) override {
        calls.push_back(Rect("AddLinesInRect", x, y, w, h));
        return 0;
    }
    int ToggleLinesInRect(int, int, int, float x, float y, float w, float h) override {
        calls.push_back(Rect("ToggleLinesInRect", x, y, w, h));
        return 0;
    }
    int AddDotForLine(int, int, int, float x, float y) override {
        calls.push_back(Text("AddDotForLine", x, y));
        dots.emplace_back(x, y);
        return 0;
    }
    // Only the step is logged; focusDot stays as it was.
    int MoveDotFocus(int, int, int, int dx, int dy) override {
        calls.push_back("MoveDotFocus " + std::to_string(dx) + "," + std::to_string(dy));
        return 0;
    }
    int MoveLineFocus(int, int, int, int dx, int dy) override {
        calls.push_back("MoveLineFocus " + std::to_string(dx) + "," + std::to_string(dy));
        return 0;
    }
    int GetDotCount(int) override { return static_cast<int>(dots.size()); }
    // Logged before the check, so a refused call still shows; joining a dot to itself returns 7
    // and adds no line.
    int AddLine(int, int, int, int a, int b) override {
        calls.push_back("AddLine " + std::to_string(a) + "," + std::to_string(b));
        if (a == b) return 7;
        lines.emplace_back(a, b);
        return 0;
    }

private:
    // Formats "name x,y" with the stream's default float output, so whole numbers print without
    // decimals: Text("MoveDot 1", 51, 50) gives "MoveDot 1 51,50".
    static std::string Text(const std::string& name, float x, float y) {
        std::ostringstream out;
        out << name << " " << x << "," << y;
        return out.str();
    }
    // Formats "name x,y wxh"; for example, a band at (5, 5) that is 20 by 10 reads
    // "SelectDotsInRect 5,5 20x10".
    static std::string Rect(const std::string& name, float x, float y, float w, float h) {
        std::ostringstream out;
        out << name << " " << x << "," << y << " " << w << "x" << h;
        return out.str();
    }
};
