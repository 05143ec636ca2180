#pragma once

#include <vector>

#include "engine/mesh/mesh.h"

class DirtyRect;
class Morph;

// The part of the picture views of a link group that a change of dot positions in one picture
// redraws while the triangles are shown. Taken before the change, it keeps the mesh points of
// every picture of the group and the link head's edge list; afterwards it adds to a redraw
// request, for each picture and in that picture's coordinates, every edge (line or triangle
// edge) and every dot that is not drawn exactly as before, and in the changed picture the
// highlighted dots and lines, so that each view redraws that area instead of the whole picture.
// The edges are compared index by index, since the drawing order decides the pixels where edges
// overlap; the triangulation is shared, so one move can change the edges of every picture.
class MeshChange {
public:
    MeshChange(Morph& morph, int morphIndex, int side, int location);

    // Adds the changed areas to `dirty` and marks the pictures'
    // triangles as covered; leaves the request to redraw a whole view for a picture whose mesh
    // points were replaced by a list of another length.
    void AddTo(DirtyRect& dirty) const;

private:
    struct Picture {
        Morph* morph;
        int index;
        int side;
        int location;
        MeshPointList points;
    };

    bool SameLength(const Picture& picture) const;
    void AddPicture(DirtyRect& dirty, const Picture& picture, bool changed) const;

    std::vector<Picture> m_pictures;  // the changed picture first
    MeshEdgeList m_edges;
};

// Adds the highlighted dots and lines of one picture of a link group whole, lines from end to
// end, and marks the picture's triangles as covered: a highlight step changes nothing else.
void AddHighlightedItems(DirtyRect& dirty, Morph& morph, int morphIndex, int side, int location);
