/*
 * Pure arithmetic for placing picture windows and panes, with no widgets and no state: the two
 * halves of a side-by-side split, a window pulled into the client area, the pair of tab groups for
 * a morph's two pictures, and the ordered lists of panes a new help or steps pane may join.
 */
#include "app/workspace/window_rules.h"

#include <algorithm>

std::pair<QRect, QRect> SideBySideRects(const QRect& client) {
    // Edges as the workspace counts them: right and bottom exclusive.
    const int left = client.left();
    const int right = client.left() + client.width();
    // For left 0 and width 801: (801 - 0) / 2 = 400, so split is 401, giving parts 401 and 400
    // wide.
    const int split = right - (right - left) / 2;
    const QRect first(left, client.top(), split - left, client.height());
    const QRect second(split, client.top(), right - split, client.height());
    return {first, second};
}

QRect PullInside(const QRect& window, const QRect& client) {
    int left = window.left();
    int top = window.top();
    int right = left + window.width();
    int bottom = top + window.height();
    const int clientRight = client.left() + client.width();
    const int clientBottom = client.top() + client.height();
    // Right and bottom are handled before left and top so that a window wider than the client ends
    // at the client's left edge. For (-10, 10, 1000, 100) in 800: left becomes -200 and right 800,
    // then left 0 and right 1000, then the final min cuts right to 800.
    if (right > clientRight) {
        left -= right - clientRight;
        right = clientRight;
    }
    if (bottom > clientBottom) {
        top -= bottom - clientBottom;
        bottom = clientBottom;
    }
    if (left < client.left()) {
        right += client.left() - left;
        left = client.left();
    }
    if (top < client.top()) {
        bottom += client.top() - top;
        top = client.top();
    }
    right = std::min(right, clientRight);
    bottom = std::min(bottom, clientBottom);
    return QRect(left, top, right - left, bottom - top);
}

// For (1, 1, 2): g rises to 2, giving (1, 2). For (-1, -1, -1): no match, and g is raised to 1,
// giving (0, 1).
std::pair<int, int> MorphPictureGroups(int currentGroup, int picture1Group, int picture2Group) {
    int g = currentGroup;
    if (picture1Group == g && picture2Group == g + 1) ++g;
    g = std::max(g, 1);
    return {g - 1, g};
}

std::vector<int> HelpPaneNeighbours(int paneId) {
    switch (paneId) {
        case HelpPaneId:
            return {FaqPaneId, TutorialPaneId};
        case TutorialPaneId:
            return {HelpPaneId, FaqPaneId};
        case FaqPaneId:
            return {HelpPaneId, TutorialPaneId};
        default:
            // Any other pane id, the steps pane included, gets an empty list.
            return {};
    }
}

std::vector<int> StepsPaneNeighbours() {
    return {PreviewPaneId, HelpPaneId, FaqPaneId, TutorialPaneId};
}
