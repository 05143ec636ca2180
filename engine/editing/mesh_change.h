#pragma once

#include "engine/mesh/mesh.h"

class DirtyRect;
class Morph;

// The part of a picture view that a change of dot positions redraws while the triangles are
// shown. Taken before the change, it keeps the picture's mesh points and its link head's edge
// list; afterwards it adds to a redraw request every edge (line or triangle edge) and every dot
// that is not drawn exactly as before, and the highlighted dots and lines, so that the view
// redraws that area instead of the whole picture. The edges are compared index by index, since
// the drawing order decides the pixels where edges overlap.
class MeshChange {
public:
    MeshChange(Morph& morph, int morphIndex, int side, int location);

    // Adds the changed area of the picture to `dirty` and marks its triangles as covered; adds
    // nothing and leaves the request to redraw the whole view when the mesh points were
    // replaced by a list of another length.
    void AddTo(DirtyRect& dirty) const;

private:
    Morph& m_morph;
    int m_index;
    int m_side;
    int m_location;
    MeshPointList m_points;
    MeshEdgeList m_edges;
};
