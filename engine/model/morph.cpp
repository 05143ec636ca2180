/*
 * Handles the model side of a timeline morph: deep copy and equality of its persistent content,
 * its place and link group in the owning layout's list, access to its three key-frame maps, and
 * picture zoom. Index lookups go through a cached hint that is renumbered in one pass. A link
 * group runs from a non-linked head through the linked morphs after it.
 */
#include "engine/model/morph.h"

#include <cmath>

#include "engine/model/layout.h"

// Rounds half up for non-negative values, e.g. 0.125 percent gives 12.5 + 0.5 = 13.0, location 13;
// for negative percents truncation moves toward zero.
int PercentToLocation(float percent) {
    return static_cast<int>(std::trunc(static_cast<double>(percent) * 100.0 + 0.5));
}

Morph::Morph(Layout* owner) : Owner(owner) {
    // The default picture bounds come from the owner's output size, so the owner is set first.
    Options.Owner = this;
    Clear();
}

// Clear runs before CopyFrom so that the pictures start from defaults; CopyFrom then leaves Owner
// null, because a copy belongs to no list.
Morph::Morph(const Morph& source) {
    Options.Owner = this;
    Clear();
    CopyFrom(source);
}

Morph& Morph::operator=(const Morph& source) {
    if (this != &source) CopyFrom(source);
    return *this;
}

// Resets each picture field by field, closing any open movie, then restores the default options
// with this morph as their owner; Owner itself is left unchanged.
void Morph::Clear() {
    for (MorphPicture& picture : Pictures) {
        picture.PicturePath.clear();
        picture.MovieDuration = 0.0;
        picture.MovieTime = 0.0;
        picture.ZoomedWidth = 320;
        picture.ZoomedHeight = 240;
        picture.Bitmap.reset();
        picture.CanvasStale = 0;
        picture.ZoomedBorder = 0;
        picture.IsMovie = 0;
        picture.CloseMovie();
        picture.MovieWidth = 0;
        picture.MovieHeight = 0;
        picture.MeshStale = 0;
        picture.Zoom = 100.0f;
    }
    Type = MorphTypeMorph;
    Options.Owner = this;
    Options.SetDefaults();
    Dots.clear();
    Lines.clear();
    KeyFrames.clear();
    for (KeyFrameMap& map : PictureKeyFrames) map.clear();
    DotsNeedClamp = 0;
}

// Only persistent content is copied. The copied options are re-pointed at this morph, and mesh
// points, edges, triangles and the old-file delay lists are cleared, so a mesh has to be built
// again.
void Morph::CopyFrom(const Morph& source) {
    if (this == &source) return;
    Pictures[0].CopyFrom(source.Pictures[0]);
    Pictures[1].CopyFrom(source.Pictures[1]);
    Type = source.Type;
    Options = source.Options;
    Options.Owner = this;
    Dots = source.Dots;
    Lines = source.Lines;
    KeyFrames = source.KeyFrames;
    PictureKeyFrames = source.PictureKeyFrames;
    Owner = nullptr;
    DotsNeedClamp = 0;
    // A copy has no mesh until one is built.
    for (MorphPicture& picture : Pictures) picture.MeshPoints.clear();
    MeshEdges.clear();
    MeshTriangles.clear();
    DelayStart.clear();
    DelayEnd.clear();
}

// Only checks that each key frame of other has an equal one at the same location in mine; Equals
// compares the sizes first, which makes the test symmetric.
static bool KeyFrameMapsEqual(const KeyFrameMap& mine, const KeyFrameMap& other) {
    for (const auto& [location, keyFrame] : other) {
        auto it = mine.find(location);
        if (it == mine.end() || it->second.Differs(keyFrame)) return false;
    }
    return true;
}

// Cheap checks come first (paths, type, options, container sizes), then dots and lines element by
// element, then the three key-frame maps. Bitmaps, zoom, mesh and owner are not compared.
bool Morph::Equals(const Morph& o) const {
    if (Pictures[0].PicturePath != o.Pictures[0].PicturePath ||
        Pictures[1].PicturePath != o.Pictures[1].PicturePath || Type != o.Type ||
        Options.Differs(o.Options))
        return false;
    if (Dots.size() != o.Dots.size() || Lines.size() != o.Lines.size() ||
        PictureKeyFrames[0].size() != o.PictureKeyFrames[0].size() ||
        PictureKeyFrames[1].size() != o.PictureKeyFrames[1].size() ||
        KeyFrames.size() != o.KeyFrames.size())
        return false;
    for (size_t i = 0; i < Dots.size(); ++i)
        if (Dots[i].Differs(o.Dots[i])) return false;
    for (size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i].Differs(o.Lines[i])) return false;
    return KeyFrameMapsEqual(KeyFrames, o.KeyFrames) &&
           KeyFrameMapsEqual(PictureKeyFrames[0], o.PictureKeyFrames[0]) &&
           KeyFrameMapsEqual(PictureKeyFrames[1], o.PictureKeyFrames[1]);
}

// The hint is trusted only while it still points at this morph. Otherwise one pass stores every
// listed morph's current index in its own hint, so later lookups of any of them cost O(1) until
// the list changes.
int Morph::GetIndex() const {
    if (Owner == nullptr) return -1;
    const auto& list = Owner->morphs;
    const int count = static_cast<int>(list.size());
    const int hint = m_indexHint.load(std::memory_order_relaxed);
    if (hint >= 0 && hint < count && list[hint].get() == this) return hint;
    // Renumber the whole list at once: looking each morph up from the start made every pass
    // over a long timeline quadratic.
    int found = -1;
    for (int i = 0; i < count; ++i) {
        list[i]->m_indexHint.store(i, std::memory_order_relaxed);
        if (list[i].get() == this) found = i;
    }
    return found;
}

Morph* Morph::Previous() const {
    const int index = GetIndex();
    return index > 0 ? Owner->morphs[index - 1].get() : nullptr;
}

// A linked morph walks back over linked morphs to the head; a plain or linked morph then walks
// forward over the linked morphs that follow. Other types form a group of one. Example: types
// Morph, Linked, Linked, Warp with this morph at 1 give first 0 and last 2.
void Morph::GetLinkGroup(int& first, int& last) const {
    const int index = GetIndex();
    first = index;
    last = index;
    if (index < 0) return;
    const auto& list = Owner->morphs;
    if (Type == MorphTypeLinked) {
        // A linked first morph breaks the invariant; stop at index 0 all the same.
        while (first > 0 && list[first]->Type == MorphTypeLinked) --first;
    }
    if (Type == MorphTypeMorph || Type == MorphTypeLinked) {
        while (last + 1 < static_cast<int>(list.size()) && list[last + 1]->Type == MorphTypeLinked)
            ++last;
    }
}

Morph& Morph::GetLinkHead() {
    int first = 0;
    int last = 0;
    GetLinkGroup(first, last);
    return first < 0 ? *this : *Owner->morphs[first];
}

const Morph& Morph::GetLinkHead() const {
    return const_cast<Morph*>(this)->GetLinkHead();
}

KeyFrameMap& Morph::KeyFramesOf(int side) {
    return side == 0 || side == 1 ? PictureKeyFrames[side] : KeyFrames;
}

const KeyFrameMap& Morph::KeyFramesOf(int side) const {
    return side == 0 || side == 1 ? PictureKeyFrames[side] : KeyFrames;
}

KeyFrame* Morph::FindKeyFrame(int side, int location) {
    KeyFrameMap& map = KeyFramesOf(side);
    auto it = map.find(location);
    return it == map.end() ? nullptr : &it->second;
}

const KeyFrame* Morph::FindKeyFrame(int side, int location) const {
    return const_cast<Morph*>(this)->FindKeyFrame(side, location);
}

bool Morph::HasKeyFrame(float percent, int side) const {
    return FindKeyFrame(side, PercentToLocation(percent)) != nullptr;
}

// An existing key frame is returned untouched. A new morph-level one gets 100 percent zoom and its
// zoomed sizes, then CompleteKeyFrames gives it key dots for every dot. The reference stays valid
// because std::map never moves its nodes on insert.
KeyFrame& Morph::GetOrCreateKeyFrame(float percent, int side) {
    const int location = PercentToLocation(percent);
    KeyFrameMap& map = KeyFramesOf(side);
    auto it = map.find(location);
    if (it != map.end()) return it->second;
    KeyFrame& keyFrame = map[location];
    keyFrame.Location = location;
    if (&map == &KeyFrames) ApplyPictureZoom(MorphSide, location, 100.0f);
    CompleteKeyFrames();
    return keyFrame;
}

// Without an owner only this morph is flagged; otherwise every morph from first to last, this one
// included.
void Morph::MarkLinkGroupChanged() {
    int first = 0;
    int last = 0;
    GetLinkGroup(first, last);
    auto mark = [](Morph& morph) {
        for (MorphPicture& picture : morph.Pictures) picture.MeshStale = 1;
        for (auto& [location, keyFrame] : morph.KeyFrames) keyFrame.MeshStale = 1;
        for (KeyFrameMap& map : morph.PictureKeyFrames)
            for (auto& [location, keyFrame] : map) keyFrame.MeshStale = 1;
    };
    if (first < 0) {
        mark(*this);
        return;
    }
    for (int i = first; i <= last; ++i) mark(*Owner->morphs[i]);
}

void Morph::CopyDrawingOptionsAndLines(const MorphOptions& sourceOptions,
                                       const std::vector<Line>& sourceLines) {
    Options.CopyDrawingOptions(sourceOptions);
    Options.Owner = this;
    Lines = sourceLines;
}

// MorphSide, or a picture side with a location, needs an existing key frame, or nothing changes.
// Sizes are truncated: a 320 x 240 frame with border 5 at 150 percent gives 480 x 360 and border
// 7.
bool Morph::ApplyPictureZoom(int side, int location, float percent) {
    KeyFrame* keyFrame = nullptr;
    if (side == MorphSide || location != NoLocation) {
        keyFrame = FindKeyFrame(side, location);
        if (keyFrame == nullptr) return false;
    }
    const float scale = static_cast<float>(percent * 0.01);
    int width = 0;
    int height = 0;
    int border = 0;
    GetPictureFrameSize(side, location, width, height, border);
    const int zoomedWidth = static_cast<int>(std::trunc(width * static_cast<double>(scale)));
    const int zoomedHeight = static_cast<int>(std::trunc(height * static_cast<double>(scale)));
    const int zoomedBorder = static_cast<int>(std::trunc(border * static_cast<double>(scale)));
    if (side == MorphSide) {
        keyFrame->Zoom = percent;
        keyFrame->ZoomedWidth = zoomedWidth;
        keyFrame->ZoomedHeight = zoomedHeight;
        keyFrame->ZoomedBorder = zoomedBorder;
    } else {
        // An input-movie key frame is shown at its picture's zoom.
        MorphPicture& picture = Pictures[side];
        picture.Zoom = percent;
        picture.ZoomedWidth = zoomedWidth;
        picture.ZoomedHeight = zoomedHeight;
        picture.ZoomedBorder = zoomedBorder;
    }
    return true;
}
