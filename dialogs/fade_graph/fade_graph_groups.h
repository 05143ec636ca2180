#pragma once

#include <QString>
#include <vector>

// The graph of one group of dots: one entry per morph-level key frame.
struct FadeGraphGroup {
    std::vector<float> locations;  // percent of the morph's time
    std::vector<int> fadeTypes;    // 0 none (the point disabled), 1 line, 2 spline
    std::vector<float> fades;      // percent
};

// The fade-graph editor's groups: dots with equal graphs together, each group with its graph.
// The editor moves dots between groups and edits the graphs here; Apply writes them back.
class FadeGraphGroups {
public:
    // Reads the groups of the listed dots (all dots of the morph when `dots` is empty); an
    // engine result code.
    int load(int morph, std::vector<int> dots);

    int morph() const { return m_morph; }
    int pointCount() const { return m_pointCount; }
    int groupCount() const { return static_cast<int>(m_groups.size()); }
    const std::vector<int>& listedDots() const { return m_listed; }
    FadeGraphGroup& graph(int group) { return m_groups[static_cast<size_t>(group)]; }
    const FadeGraphGroup& graph(int group) const { return m_groups[static_cast<size_t>(group)]; }
    // The group's dots, by dot index.
    const std::vector<int>& dotsOf(int group) const { return m_dots[static_cast<size_t>(group)]; }
    // -1 for a dot that is not listed.
    int groupOfDot(int dot) const;

    // A new last group with a copy of the source group's graph; its index.
    int addGroupFrom(int sourceGroup);
    // Moves listed dots into the target group; a group left without dots keeps its graph.
    void moveDots(const std::vector<int>& dots, int targetGroup);
    // Gives every dot of each group its group's graph (types and fades), then ends the edit as
    // one undo step.
    void apply();

    // "1 - 3, 5" for dot numbers 1, 2, 3 and 5.
    static QString numberRuns(std::vector<int> numbers);
    // The fade a point dragged to row y takes in a graph from `top` to `bottom` (exclusive).
    static float fadeAtRow(int y, int top, int bottom);

private:
    int m_morph = -1;
    int m_pointCount = 0;
    std::vector<int> m_listed;
    std::vector<FadeGraphGroup> m_groups;
    std::vector<std::vector<int>> m_dots;
};
