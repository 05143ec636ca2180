#pragma once

#include <array>
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "engine/mesh/mesh.h"
#include "engine/model/dot.h"
#include "engine/model/key_frame.h"
#include "engine/model/line.h"
#include "engine/model/morph_options.h"
#include "engine/model/morph_picture.h"
#include "engine/model/morph_type.h"

class Layout;

// Key frames of one timeline, by location (hundredths of a percent, 0..10000), ascending.
// The key and the key frame's Location are always equal.
using KeyFrameMap = std::map<int, KeyFrame>;

// Side -1 with a location addresses a morph-level key frame; side 0 or 1 with location -1 a
// picture, with a location a key frame of that picture's input movie.
constexpr int MorphSide = -1;
constexpr int NoLocation = -1;

// Dots one morph may hold (and so every morph of a link group). The mesh is rebuilt as dots are
// edited, and far more dots than anyone places by hand only make a hostile file hang it or
// exhaust memory: a layout, legacy file, paste or new dot beyond this is refused, naming the cap
// (dot_caps.h).
constexpr int MaxDotsPerMorph = 10000;

// A location from a float percent: trunc(percent x 100 + 0.5).
int PercentToLocation(float percent);

// One timeline item: two pictures, options, dots, lines, three key-frame maps and the mesh.
// A morph lives in its owner's list and is never moved; copies have no owner, no bitmaps, no
// movie handles and no mesh until one is built.
class Morph {
public:
    explicit Morph(Layout* owner);
    Morph(const Morph& source);
    Morph& operator=(const Morph& source);
    ~Morph() = default;

    std::array<MorphPicture, 2> Pictures;
    int Type = MorphTypeMorph;
    MorphOptions Options;
    std::vector<Dot> Dots;
    std::vector<Line> Lines;                      // only the head of a link group keeps lines
    KeyFrameMap KeyFrames;                        // the morph's own timeline (side -1)
    std::array<KeyFrameMap, 2> PictureKeyFrames;  // along each input movie's time
    Layout* Owner = nullptr;                      // not owned
    unsigned char DotsNeedClamp = 0;
    MeshEdgeList MeshEdges;          // used on the head
    MeshTriangleList MeshTriangles;  // used on the head
    std::vector<float> DelayStart;   // percent per dot, read from old files
    std::vector<float> DelayEnd;

    // --- model -----------------------------------------------------------------------------
    // Deep copy of the persistent content; the owner becomes none.
    void CopyFrom(const Morph& source);
    // Back to the state after construction, keeping the owner.
    void Clear();
    // Compares paths, type, options, dots, lines and key frames; nothing of the views.
    bool Equals(const Morph& other) const;
    bool Differs(const Morph& other) const { return !Equals(other); }
    // Index in the owner's list, -1 when not in it.
    int GetIndex() const;
    // The morph before this one in the owner's list, or nullptr.
    Morph* Previous() const;
    // First and last index of this morph's link group.
    void GetLinkGroup(int& first, int& last) const;
    // The group's head; this morph itself when it is not in a layout.
    Morph& GetLinkHead();
    const Morph& GetLinkHead() const;
    // The key-frame map of a side: 0 or 1 a picture's, any other value the morph's own.
    KeyFrameMap& KeyFramesOf(int side);
    const KeyFrameMap& KeyFramesOf(int side) const;
    // The key frame at (side, location) or nullptr.
    KeyFrame* FindKeyFrame(int side, int location);
    const KeyFrame* FindKeyFrame(int side, int location) const;
    bool HasKeyFrame(float percent, int side) const;
    // The key frame at that percent, created with its key dots when absent.
    KeyFrame& GetOrCreateKeyFrame(float percent, int side);
    // Flags every picture and key frame of the link group for a mesh rebuild.
    void MarkLinkGroupChanged();
    // Takes over the drawing options (ids 5 to 26) and the lines of a new head.
    void CopyDrawingOptionsAndLines(const MorphOptions& sourceOptions,
                                    const std::vector<Line>& sourceLines);
    // Undoable move of every dot of picture `side` to the source's positions. Defined with
    // the dot editing functions, whose SetDotPositions it calls.
    void CopyDotPositionsFrom(int side, const Morph& source, int sourceSide);
    // Stores a picture window's zoom and the zoomed sizes derived from it (the model's part of
    // the engine's SetPictureZoom); false when the addressed key frame does not exist.
    bool ApplyPictureZoom(int side, int location, float percent);

    // --- geometry --------------------------------------------------------------------------
    // The warp side that holds the canvas: 0 when picture 1 is not drawn and picture 2 is.
    int WarpTargetSide() const;
    // The picture that a side shows; side 0 of a linked morph is the previous morph's picture 2.
    const MorphPicture& ShownPicture(int side) const;
    const FIBITMAP* SideBitmap(int side) const { return ShownPicture(side).Bitmap.get(); }
    // The size of the picture a side shows (MorphPicture::GetSize).
    bool GetPictureSize(int side, int& width, int& height) const;
    // Whether a side's positions (its dots' and its movie key frames') lie in a frame of unknown
    // size: the picture it shows is kept without its pixels and without a size. Nothing clamps
    // or rescales them then; a warp's canvas always has its frame.
    bool HasUnknownFrame(int side) const;
    // The frame that a side or key frame's positions are rescaled from after a change: 0 x 0
    // for one of unknown size, whose positions are then kept as they are.
    void GetFrameToRescaleFrom(int side, int location, int& width, int& height) const;
    void GetPictureFrameSize(int side, int location, int& width, int& height, int& border) const;
    void GetMeshBounds(int side, int location, int& width, int& height, int& border, float& left,
                       float& right, float& top, float& bottom) const;
    // Neither moves the positions of a side of unknown size (HasUnknownFrame). RescaleDots
    // from a frame of 0 x 0 keeps the positions and only clamps them into the new frame.
    void ClampDots(int side, int location);
    void ClampAllDots();
    void RescaleDots(int side, int location, int oldWidth, int oldHeight);
    // RescaleDots for a picture and every key frame of its input movie, which share its frame.
    void RescalePicture(int side, int oldWidth, int oldHeight);
    // A linked morph's start positions are the previous morph's end positions: copied over
    // (they are stored, but the previous morph's are the ones drawn).
    void SyncLinkedStart();
    void CompleteKeyFrames();
    void SyncDotsFromKeyFrame(int side, int location);
    void ExtendLinkGroupDots();
    bool InterpolateKeyDotPosition(int side, int location, int dot, int startLocation,
                                   int endLocation, float& x, float& y) const;
    void SwapWarpPictures(int oldTargetSide, int newTargetSide);
    void ResizeWarpCanvas(int side);
    // A warp's target side gets a blank canvas of its frame, marked stale; nothing for other
    // types. EnsureWarpCanvas does so only when the side has no bitmap yet.
    void ResetWarpCanvas();
    void EnsureWarpCanvas();
    // Repairs a morph just read from a file, after its pictures are loaded. Without
    // extendGroup the caller extends the link group's dots itself (Layout::Validate does it
    // once per change of the group's dot count instead of once per morph).
    void Validate(bool extendGroup = true);
    // Turns the per-dot delays of old files into morph-level key frames with fades.
    void ConvertDelaysToKeyFrames();

    // --- mesh ------------------------------------------------------------------------------
    // The point list of a picture (location -1) or key frame, or nullptr when absent.
    MeshPointList* MeshPointsOf(int side, int location);
    void BuildMesh(int side, int location);
    // The link group of a morph, for callers that rebuild many meshes and know it already.
    struct LinkGroupSpan {
        int first;
        int last;
        Morph* head;
    };
    // BuildMesh with the group given; the caller flags the group's key-frame pictures stale.
    void BuildMeshInGroup(int side, int location, const LinkGroupSpan& group);
    void BuildEdgeList();
    void RemoveCornerMeshItems();
    void DropCornerPoints(int side, int location);
    void ClearMeshPointFlags(int side, int location);
    void RebuildLinkGroupMeshes();

private:
    // Where this morph stood in its owner's list when last looked up. Checked before use, so a
    // list changed behind its back costs one renumbering, never a wrong answer; atomic because
    // the render thread looks morphs up while the window thread paints.
    mutable std::atomic<int> m_indexHint{-1};
};

// Frame rectangle of a frame of width x height and dot border, as MeshRectangle: every dot of
// the frame is kept inside it and the mesh corners sit on its corners.
struct MeshRectangle {
    float Left;
    float Right;
    float Top;
    float Bottom;
};
MeshRectangle GetMeshRectangle(int width, int height, int border);

// Moves a position between frame extents: RoundToThousandth((p + 0.5) x to / from - 0.5).
// An extent of 0 or less leaves the position as it is.
float ScalePosition(float position, int fromExtent, int toExtent);
