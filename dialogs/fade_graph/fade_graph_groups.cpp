/*
 * Holds the fade-graph editor's groups: load asks the engine how the listed dots group and reads
 * each group's graph from one of its dots, moveDots and addGroupFrom rearrange the dots, and apply
 * writes every graph back to its dots. m_groups and m_dots run in parallel, one entry per group,
 * and each dot list is kept sorted so groupOfDot can binary-search it.
 */
#include "dialogs/fade_graph/fade_graph_groups.h"

#include <QStringList>
#include <algorithm>

#include "ui/bridge/engine_facade.h"

int FadeGraphGroups::load(int morph, std::vector<int> dots) {
    EngineApi& engine = TheEngine();
    m_morph = morph;
    if (dots.empty()) {
        const int count = engine.GetDotCount(morph);
        for (int d = 0; d < count; ++d) dots.push_back(d);
    }
    m_listed = std::move(dots);
    m_groups.clear();
    m_dots.clear();
    int groups = 0;
    int points = 0;
    const int count = static_cast<int>(m_listed.size());
    int result = engine.CountFadeGraphGroups(morph, count, m_listed.data(), &groups, &points);
    // On failure the groups stay empty while m_listed already holds the new dots.
    if (result != 0) return result;
    std::vector<int> groupOfDot(m_listed.size(), 0);
    result = engine.GetFadeGraphGroups(morph, count, m_listed.data(), groupOfDot.data());
    if (result != 0) return result;
    // Negative counts from the engine are taken as 0.
    m_pointCount = std::max(points, 0);
    m_groups.resize(static_cast<size_t>(std::max(groups, 0)));
    m_dots.resize(m_groups.size());
    for (size_t i = 0; i < m_listed.size(); ++i) {
        const int g = groupOfDot[i];
        // A group number outside the counted range leaves the dot in no group.
        if (g < 0 || g >= groupCount()) continue;
        m_dots[static_cast<size_t>(g)].push_back(m_listed[i]);
    }
    const size_t n = static_cast<size_t>(m_pointCount);
    for (size_t g = 0; g < m_groups.size(); ++g) {
        FadeGraphGroup& graph = m_groups[g];
        graph.locations.assign(n, 0.0f);
        graph.fadeTypes.assign(n, 0);
        graph.fades.assign(n, 0.0f);
        // The graph comes from the group's first dot in listed order, read before the sort; a
        // group without dots keeps all zeros.
        if (!m_dots[g].empty()) {
            engine.GetDotFadeGraph(morph, m_dots[g].front(), graph.locations.data(),
                                   graph.fadeTypes.data(), graph.fades.data());
        }
        // Sorted for groupOfDot's binary search.
        std::sort(m_dots[g].begin(), m_dots[g].end());
    }
    return 0;
}

int FadeGraphGroups::groupOfDot(int dot) const {
    for (size_t g = 0; g < m_dots.size(); ++g) {
        // Relies on every group's dot list being sorted.
        if (std::binary_search(m_dots[g].begin(), m_dots[g].end(), dot)) return static_cast<int>(g);
    }
    return -1;
}

int FadeGraphGroups::addGroupFrom(int sourceGroup) {
    FadeGraphGroup copy;
    // An out-of-range source gives a graph of pointCount zeros, every point disabled.
    if (sourceGroup >= 0 && sourceGroup < groupCount()) {
        copy = m_groups[static_cast<size_t>(sourceGroup)];
    } else {
        const size_t n = static_cast<size_t>(m_pointCount);
        copy.locations.assign(n, 0.0f);
        copy.fadeTypes.assign(n, 0);
        copy.fades.assign(n, 0.0f);
    }
    m_groups.push_back(std::move(copy));
    m_dots.emplace_back();
    return groupCount() - 1;
}

void FadeGraphGroups::moveDots(const std::vector<int>& dots, int targetGroup) {
    if (targetGroup < 0 || targetGroup >= groupCount()) return;
    for (int dot : dots) {
        const int from = groupOfDot(dot);
        // Unlisted dots and dots already in the target are skipped, so a dot is never listed
        // twice.
        if (from < 0 || from == targetGroup) continue;
        auto& source = m_dots[static_cast<size_t>(from)];
        // Erasing keeps the source sorted; the target is sorted once after the loop.
        source.erase(std::remove(source.begin(), source.end(), dot), source.end());
        m_dots[static_cast<size_t>(targetGroup)].push_back(dot);
    }
    auto& target = m_dots[static_cast<size_t>(targetGroup)];
    std::sort(target.begin(), target.end());
}

void FadeGraphGroups::apply() {
    EngineApi& engine = TheEngine();
    for (size_t g = 0; g < m_groups.size(); ++g) {
        // The engine may clamp the values in place; the dialog's copy is not needed after.
        std::vector<int> types = m_groups[g].fadeTypes;
        std::vector<float> fades = m_groups[g].fades;
        // A group without dots is still passed, with a count of 0.
        const std::vector<int>& dots = m_dots[g];
        engine.SetDotsFadeGraph(m_morph, static_cast<int>(dots.size()), dots.data(), types.data(),
                                fades.data());
    }
    engine.EndEdit();
}

QString FadeGraphGroups::numberRuns(std::vector<int> numbers) {
    std::sort(numbers.begin(), numbers.end());
    QStringList parts;
    size_t i = 0;
    while (i < numbers.size()) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        parts << (j > i ? QStringLiteral("%1 - %2").arg(numbers[i]).arg(numbers[j])
                        : QString::number(numbers[i]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

float FadeGraphGroups::fadeAtRow(int y, int top, int bottom) {
    // An empty or inverted range gives 0.
    if (bottom <= top) return 0.0f;
    // Row top gives 100 and row bottom 0: with top 10 and bottom 110, row 35 gives 100 - 25 * 100
    // / 100 = 75.
    const float fade =
        100.0f - static_cast<float>(y - top) * 100.0f / static_cast<float>(bottom - top);
    // Rows above the top give more than 100 and rows below the bottom less than 0 before the
    // clamp.
    return std::clamp(fade, 0.0f, 100.0f);
}
