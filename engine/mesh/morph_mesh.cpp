/*
 * Builds the mesh point lists of a morph's two pictures and its key frames: one point per dot,
 * taken from the dot's coordinates on that side for a picture or from the key frame's key dots,
 * then the four corner points of the mesh rectangle. Edges and triangles are rebuilt only while
 * building the side-0 picture of the link group's head, from the lines plus a border ring through
 * the corners. With HideCornerDots on, corner edges, triangles and points are removed after that
 * step. BuildMesh then marks the cached pictures of the group's key frames stale, and
 * RebuildLinkGroupMeshes rebuilds every picture and key frame of each morph in the group.
 */
#include <algorithm>

#include "engine/model/layout.h"
#include "engine/model/morph.h"

MeshPointList* Morph::MeshPointsOf(int side, int location) {
    // Sides 0 and 1 without a location are the pictures; anything else is looked up as a key
    // frame, giving nullptr when none exists there.
    if ((side == 0 || side == 1) && location == NoLocation) return &Pictures[side].MeshPoints;
    KeyFrame* keyFrame = FindKeyFrame(side, location);
    return keyFrame != nullptr ? &keyFrame->MeshPoints : nullptr;
}

void Morph::BuildMesh(int side, int location) {
    int first = 0;
    int last = 0;
    GetLinkGroup(first, last);
    BuildMeshInGroup(side, location, {first, last, &GetLinkHead()});
    // A negative first means no group span was found, so only this morph's own key frames are
    // marked.
    if (first >= 0) {
        for (int i = first; i <= last; ++i)
            for (auto& [at, frame] : Owner->morphs[i]->KeyFrames) frame.CachedPictureStale = 1;
    } else {
        for (auto& [at, frame] : KeyFrames) frame.CachedPictureStale = 1;
    }
}

void Morph::BuildMeshInGroup(int side, int location, const LinkGroupSpan& group) {
    MeshPointList* points = MeshPointsOf(side, location);
    if (points == nullptr) return;
    // Clearing first keeps the list at exactly Dots.size() + 4 points, so a point's index matches
    // its dot's index.
    points->clear();
    const bool picture = (side == 0 || side == 1) && location == NoLocation;
    // Not null on the key-frame path, since MeshPointsOf above found the same key frame.
    const KeyFrame* keyFrame = picture ? nullptr : FindKeyFrame(side, location);
    points->reserve(Dots.size() + 4);
    for (size_t i = 0; i < Dots.size(); ++i) {
        if (picture) {
            points->push_back({Dots[i].X[side], Dots[i].Y[side], 0});
        } else if (i < keyFrame->KeyDots.size()) {
            points->push_back({keyFrame->KeyDots[i].X, keyFrame->KeyDots[i].Y, 0});
        } else {
            // Key frames always hold one key dot per dot; keep the list length regardless.
            points->push_back({0.0f, 0.0f, 0});
        }
    }
    int width = 0;
    int height = 0;
    int border = 0;
    GetPictureFrameSize(side, location, width, height, border);
    const MeshRectangle rect = GetMeshRectangle(width, height, border);
    // Corner indices follow the dots: with n dots, n is top-left, n + 1 top-right, n + 2
    // bottom-left and n + 3 bottom-right.
    points->push_back({rect.Left, rect.Top, 0});
    points->push_back({rect.Right, rect.Top, 0});
    points->push_back({rect.Left, rect.Bottom, 0});
    points->push_back({rect.Right, rect.Bottom, 0});

    Morph& head = *group.head;
    const bool hideCorners = head.Options.HideCornerDots != 0;
    // Only the head's side-0 picture drives triangulation; because the corners are not yet
    // dropped, the corners take part in it.
    if (side == 0 && location == NoLocation && &head == this) {
        BuildEdgeList();
        MeshTriangles.clear();
        TriangulateMesh(Pictures[0].MeshPoints, MeshEdges, MeshTriangles);
        // Runs after triangulation so that triangles touching a corner are removed along with the
        // corner edges.
        if (hideCorners) RemoveCornerMeshItems();
    }
    // Dropping the corner points comes last because triangulation above needed them.
    if (hideCorners) DropCornerPoints(side, location);
    // A warp's target picture is drawn from this mesh, so its canvas is flagged for redrawing.
    if (Type == MorphTypeWarp) Pictures[WarpTargetSide()].CanvasStale = 1;
}

void Morph::BuildEdgeList() {
    MeshEdges.clear();
    const int n = static_cast<int>(Dots.size());
    for (const Line& line : Lines) {
        // A line read from a damaged file may name dots that are gone; it cannot be an edge.
        if (line.Dot1 < 0 || line.Dot1 >= n || line.Dot2 < 0 || line.Dot2 >= n) continue;
        MeshEdges.push_back({line.Dot1, line.Dot2, 0});
    }
    // The border ring visits the corners in order around the rectangle: with 3 dots, edges 3-4,
    // 4-6, 6-5 and 5-3.
    MeshEdges.push_back({n, n + 1, 0});
    MeshEdges.push_back({n + 1, n + 3, 0});
    MeshEdges.push_back({n + 3, n + 2, 0});
    MeshEdges.push_back({n + 2, n, 0});
}

void Morph::RemoveCornerMeshItems() {
    const int n = static_cast<int>(Dots.size());
    // Any index at or past n is a corner point, so every edge or triangle using one goes.
    std::erase_if(MeshEdges, [n](const MeshEdge& e) { return e.V1 >= n || e.V2 >= n; });
    std::erase_if(MeshTriangles,
                  [n](const MeshTriangle& t) { return t.A >= n || t.B >= n || t.C >= n; });
}

void Morph::DropCornerPoints(int side, int location) {
    MeshPointList* points = MeshPointsOf(side, location);
    // Only shrinks: a list already holding no corners is left as it is.
    if (points != nullptr && points->size() > Dots.size()) points->resize(Dots.size());
}

void Morph::ClearMeshPointFlags(int side, int location) {
    if (MeshPointList* points = MeshPointsOf(side, location))
        for (MeshPoint& point : *points) point.Flags = 0;
}

void Morph::RebuildLinkGroupMeshes() {
    int first = 0;
    int last = 0;
    GetLinkGroup(first, last);
    // Every picture is marked stale, then sides 0 and 1 are rebuilt in that order and cleared one
    // by one, so the side-0 build that triangulates comes first.
    auto rebuild = [](Morph& morph) {
        for (MorphPicture& picture : morph.Pictures) picture.MeshStale = 1;
        morph.BuildMesh(0, NoLocation);
        morph.Pictures[0].MeshStale = 0;
        morph.BuildMesh(1, NoLocation);
        morph.Pictures[1].MeshStale = 0;
        // Key frames of MorphSide and of both pictures are rebuilt after the pictures.
        for (int side : {MorphSide, 0, 1})
            for (auto& [location, keyFrame] : morph.KeyFramesOf(side))
                morph.BuildMesh(side, location);
    };
    // Without a group span only this morph is rebuilt.
    if (first < 0) {
        rebuild(*this);
        return;
    }
    for (int i = first; i <= last; ++i) rebuild(*Owner->morphs[i]);
}
