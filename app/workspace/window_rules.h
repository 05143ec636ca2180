#pragma once

#include <QRect>
#include <utility>
#include <vector>

// The placement rules of the picture windows and panes, apart from any widget.

// Without tab groups a morph's two pictures share the client area: picture 1 the left part,
// picture 2 the right part, split at right - width / 2 (the left part wider by one pixel for an
// odd width). Answers (left, right).
std::pair<QRect, QRect> SideBySideRects(const QRect& client);

// A window moved so that it lies inside the client area: shifted left and up to bring its right
// and bottom edges in, then right and down for its left and top edges, then cut to the client.
QRect PullInside(const QRect& window, const QRect& client);

// The tab groups that picture 1 and picture 2 of a morph go to: g - 1 and g, where g is the
// current group, raised by one when picture 1 already sits in it and picture 2 in the next
// one, and at least 1. A group of -1 means the picture has no tab yet.
std::pair<int, int> MorphPictureGroups(int currentGroup, int picture1Group, int picture2Group);

// Pane ids of the docking panes.
enum PaneId {
    TimelinePaneId = 131,
    PreviewPaneId = 132,
    TutorialPaneId = 133,
    FaqPaneId = 134,
    HelpPaneId = 135,
    StepsPaneId = 136,
};

// The panes a new help, tutorial or FAQ pane looks at, in order, for a neighbour to join as a
// tab: only the other two. The preview is never one of them, since the steps read beside it
// say what to do in it.
std::vector<int> HelpPaneNeighbours(int paneId);
// The same for the steps pane.
std::vector<int> StepsPaneNeighbours();
