#pragma once

#include <set>
#include <tuple>

#include "engine/model/layout.h"
#include "engine/model/morph.h"

// A redraw request under construction, one per editing operation. Squares of one picture merge
// into their bounding rectangle; moving on to another picture sends the pending one, so the host
// receives one request per picture for each run of additions. Extents are view coordinates,
// right and bottom exclusive.
class DirtyRect {
public:
    DirtyRect() = default;
    ~DirtyRect() { Flush(); }
    DirtyRect(const DirtyRect&) = delete;
    DirtyRect& operator=(const DirtyRect&) = delete;

    void AddRect(int morph, int side, int location, int x, int y, int width, int height);
    void Inflate(int n);
    void Flush();
    // The changed triangles of the picture (morph, side, location) are added as rectangles of
    // their own (MeshChange), so every flush of that picture during this request sends the
    // rectangle even when the triangles are shown.
    void MarkMeshCovered(int morph, int side, int location);

    // The head defaults to the link head of the morph.
    void AddDot(int morph, int side, int location, int dot, const Morph* head = nullptr);
    void AddDots(int morph, int side, int location, const std::set<int>& dots,
                 const Morph* head = nullptr);
    void AddDotInLinkGroup(int morph, int dot);
    void AddDotsInLinkGroup(int morph, const std::set<int>& dots);
    void AddDotsInLinkGroupExcept(int morph, const std::set<int>& dots, int side, int location);
    void AddLine(int morph, int side, int location, int line, const Morph* head = nullptr);
    void AddLineInLinkGroup(int morph, int line);
    void AddLinesInLinkGroup(int morph, const std::set<int>& lines);
    void AddHighlightsInLinkGroup(int morph, int activeDot, const std::set<int>& dots,
                                  int activeLine, const std::set<int>& lines);
    void AddHighlightsInLinkGroupExcept(int morph, int activeDot, const std::set<int>& dots,
                                        int activeLine, const std::set<int>& lines, int side,
                                        int location);

    int morph = -1;
    int side = -1;
    int location = -1;
    int left = -1;
    int right = -1;
    int top = -1;
    int bottom = -1;
    int margin = 4;
    std::set<std::tuple<int, int, int>> meshCovered;
};

// Every picture of a morph's link group in redraw order: for each morph of the group, picture 1,
// picture 2, the morph's own key frames, then the key frames of side 0 and of side 1.
template <typename Visit>
void ForEachPictureInLinkGroup(const Morph& morph, Visit visit) {
    int first = 0;
    int last = 0;
    morph.GetLinkGroup(first, last);
    if (first < 0 || morph.Owner == nullptr) return;
    for (int i = first; i <= last; ++i) {
        const Morph& member = *morph.Owner->morphs[i];
        visit(i, 0, NoLocation);
        visit(i, 1, NoLocation);
        for (int side : {MorphSide, 0, 1})
            for (const auto& entry : member.KeyFramesOf(side)) visit(i, side, entry.first);
    }
}
