/*
 * Reads and writes per-dot fade graphs, where each graph has one point for each entry of the
 * morph's KeyFrames, in that container's iteration order, built from the dot's key dot in that
 * frame. Each public function first resolves the morph through CheckMorph and checks the dot list
 * with ValidDots, so later code can index KeyDots without bounds checks. Writes go through
 * SetFadePoint, which records undo commands into the group the caller opened, and then the mesh is
 * rebuilt. Grouping uses whole graphs as std::map keys, which relies on FadePoint's ordering.
 */
#include "engine/editing/fade_graph_editing.h"

#include <map>
#include <tuple>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/model/layout.h"
#include "engine/model/morph.h"
#include "engine/undo/undo_commands.h"
#include "engine/undo/undo_manager.h"

namespace {

// Compares location first, then fade, then fade type, so vectors of points compare
// lexicographically and a whole FadeGraph can key a std::map; two graphs that differ only in fade
// type are ordered by that type last.
struct FadePoint {
    int location;
    float fade;
    int fadeType;

    bool operator<(const FadePoint& other) const {
        return std::tie(location, fade, fadeType) <
               std::tie(other.location, other.fade, other.fadeType);
    }
};

using FadeGraph = std::vector<FadePoint>;

// Gives NoLayout without a layout and 2 for a morph index the layout does not resolve; out is
// written only once a layout exists.
int CheckMorph(int morph, Morph*& out) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    out = layout->MorphAt(morph);
    return out != nullptr ? 0 : 2;
}

// Every listed dot has a key dot in every key frame of the morph's timeline.
bool ValidDots(const Morph& morph, int count, const int* dots) {
    // A count of zero is valid and then dots may be null.
    if (count > 0 && dots == nullptr) return false;
    for (int i = 0; i < count; ++i) {
        if (dots[i] < 0 || dots[i] >= static_cast<int>(morph.Dots.size())) return false;
        // Checking every key frame's KeyDots keeps the unchecked KeyDots[dot] indexing in GraphOf
        // and the setters in range.
        for (const auto& entry : morph.KeyFrames)
            if (dots[i] >= static_cast<int>(entry.second.KeyDots.size())) return false;
    }
    return true;
}

// A morph without key frames yields an empty graph, so all its dots share one group.
FadeGraph GraphOf(const Morph& morph, int dot) {
    FadeGraph graph;
    for (const auto& [location, keyFrame] : morph.KeyFrames) {
        const KeyDot& keyDot = keyFrame.KeyDots[dot];
        graph.push_back({location, keyDot.Fade, keyDot.FadeType});
    }
    return graph;
}

// Records and stores one key dot's new fade point.
void SetFadePoint(int morph, int location, int dot, KeyDot& keyDot, int fadeType, float fade) {
    // Both commands capture the key dot's current values before the assignments below replace
    // them; fade values travel as their float bits.
    PushUndo(MakeUndo<FadeGraphCommand>(morph, location, dot, ToInt(FadeGraphField::FadeFieldType),
                                        keyDot.FadeType, fadeType));
    PushUndo(MakeUndo<FadeGraphCommand>(morph, location, dot, ToInt(FadeGraphField::FadeFieldValue),
                                        FloatBits(keyDot.Fade), FloatBits(fade)));
    keyDot.FadeType = fadeType;
    keyDot.Fade = fade;
}

// The distinct graphs of the listed dots, ascending, each with the list positions of its dots.
std::map<FadeGraph, std::vector<int>> GroupGraphs(const Morph& morph, int count, const int* dots) {
    std::map<FadeGraph, std::vector<int>> groups;
    // A dot listed twice gets both of its list positions under the same graph.
    for (int i = 0; i < count; ++i) groups[GraphOf(morph, dots[i])].push_back(i);
    return groups;
}

}  // namespace

// locations, fadeTypes and fades must each hold one entry per key frame; a null array is skipped.
// Locations are stored in hundredths, so 2550 comes back as 25.5.
int GetDotFadeGraph(int morph, int dot, float* locations, int* fadeTypes, float* fades) {
    Morph* m = nullptr;
    const int result = CheckMorph(morph, m);
    if (result != 0) return result;
    if (!ValidDots(*m, 1, &dot)) return BadIndex;
    int k = 0;
    for (const FadePoint& point : GraphOf(*m, dot)) {
        if (locations != nullptr) locations[k] = static_cast<float>(point.location * 0.01);
        if (fadeTypes != nullptr) fadeTypes[k] = point.fadeType;
        if (fades != nullptr) fades[k] = point.fade;
        ++k;
    }
    return 0;
}

int SetDotsFadeGraph(int morph, int count, const int* dots, int* fadeTypes, float* fades) {
    Morph* m = nullptr;
    const int result = CheckMorph(morph, m);
    if (result != 0) return result;
    if (!ValidDots(*m, count, dots)) return BadIndex;
    // Null arrays are accepted only when nothing would be read from them: no dots listed or no key
    // frames.
    if (count > 0 && !m->KeyFrames.empty() && (fadeTypes == nullptr || fades == nullptr))
        return BadIndex;
    BeginUndoGroup(UndoFadeGraph);
    // k restarts for every dot, so all listed dots receive the same per-key-frame values; because
    // out-of-range entries are overwritten in the caller's arrays, later dots see them already
    // limited.
    for (int i = 0; i < count; ++i) {
        int k = 0;
        for (auto& [location, keyFrame] : m->KeyFrames) {
            // For example, type 7 becomes 0, fade 250 becomes 200 and -150 becomes -100.
            if (fadeTypes[k] < ToInt(FadeType::FadeTypeNone) ||
                fadeTypes[k] > ToInt(FadeType::FadeTypeSpline))
                fadeTypes[k] = 0;
            // A NaN fails both comparisons; it becomes the middle of the range.
            if (!(fades[k] >= -100.0f && fades[k] <= 200.0f))
                fades[k] = fades[k] > 200.0f ? 200.0f : (fades[k] < -100.0f ? -100.0f : 50.0f);
            SetFadePoint(morph, location, dots[i], keyFrame.KeyDots[dots[i]], fadeTypes[k],
                         fades[k]);
            ++k;
        }
    }
    // The mesh is rebuilt once after all key dots change rather than per point.
    m->BuildMesh(0, NoLocation);
    return 0;
}

int ResetDotsFadeGraph(int morph, int count, const int* dots, int preset) {
    Morph* m = nullptr;
    const int result = CheckMorph(morph, m);
    if (result != 0) return result;
    if (!ValidDots(*m, count, dots)) return BadIndex;
    float fade = 50.0f;
    int fadeType = ToInt(FadeType::FadeTypeNone);
    // Every key frame of every listed dot gets the same fade and type; a count of zero still opens
    // the undo group and rebuilds the mesh.
    if (preset == 0)
        fade = 0.0f, fadeType = ToInt(FadeType::FadeTypeLine);
    else if (preset == 1)
        fade = 100.0f, fadeType = ToInt(FadeType::FadeTypeLine);
    BeginUndoGroup(UndoFadeGraph);
    for (int i = 0; i < count; ++i)
        for (auto& [location, keyFrame] : m->KeyFrames)
            SetFadePoint(morph, location, dots[i], keyFrame.KeyDots[dots[i]], fadeType, fade);
    m->BuildMesh(0, NoLocation);
    return 0;
}

int CountFadeGraphGroups(int morph, int count, const int* dots, int* groups, int* keyFrames) {
    Morph* m = nullptr;
    const int result = CheckMorph(morph, m);
    if (result != 0) return result;
    if (!ValidDots(*m, count, dots)) return BadIndex;
    // Gives 0 for an empty list and 1 when dots are listed but the morph has no key frames, since
    // all their graphs are empty.
    if (groups != nullptr) *groups = static_cast<int>(GroupGraphs(*m, count, dots).size());
    if (keyFrames != nullptr) *keyFrames = static_cast<int>(m->KeyFrames.size());
    return 0;
}

int GetFadeGraphGroups(int morph, int count, const int* dots, int* groupOfDot) {
    Morph* m = nullptr;
    const int result = CheckMorph(morph, m);
    if (result != 0) return result;
    if (!ValidDots(*m, count, dots) || (count > 0 && groupOfDot == nullptr)) return BadIndex;
    const std::map<FadeGraph, std::vector<int>> groups = GroupGraphs(*m, count, dots);
    // The map iterates in ascending order, so g - 1 - r numbers the greatest graph 0; with graphs
    // A < B, A's dots get 1 and B's get 0.
    const int g = static_cast<int>(groups.size());
    int r = 0;
    for (const auto& [graph, positions] : groups) {
        for (int i : positions) groupOfDot[i] = g - 1 - r;
        ++r;
    }
    return 0;
}
