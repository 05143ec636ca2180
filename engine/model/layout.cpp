/*
 * Keeps the open layout: deep copies and comparison of its morphs, picture paths moved between
 * folders, an output size chosen from the pictures, and meshes and dots kept in step after edits
 * or a file load. Morphs are owned through unique_ptr and point back to the layout through Owner,
 * which CopyFrom and InsertMorph set. RefreshChangedMorphs rebuilds whatever the picture and
 * key-frame change flags ask for, and InvalidateAll sets every flag before running it. Validate
 * runs after a file's pictures are loaded and repairs the settings, the size, the dots, the linked
 * starts and the control block, in that order.
 */
#include "engine/model/layout.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"

Layout::Layout() {
    Clear();
}

Layout::Layout(const Layout& source) {
    CopyFrom(source);
}

Layout& Layout::operator=(const Layout& source) {
    if (this != &source) CopyFrom(source);
    return *this;
}

void Layout::CopyFrom(const Layout& source) {
    // Needed even behind operator=, because CopyFrom is public: on a self-copy, clearing morphs
    // would destroy the very morphs about to be copied.
    if (this == &source) return;
    settings = source.settings;
    morphs.clear();
    morphs.reserve(source.morphs.size());
    for (const auto& morph : source.morphs) {
        auto copy = std::make_unique<Morph>(*morph);
        // Each copy is re-owned here, so the two layouts share no morph.
        copy->Owner = this;
        morphs.push_back(std::move(copy));
    }
    control = source.control;
    folder.clear();
}

void Layout::Clear() {
    settings.SetDefaults();
    morphs.clear();
    control.Reset();
}

bool Layout::Equals(const Layout& other) const {
    if (settings.Differs(other.settings) || morphs.size() != other.morphs.size()) return false;
    for (size_t i = 0; i < morphs.size(); ++i)
        if (morphs[i]->Differs(*other.morphs[i])) return false;
    return true;
}

Morph* Layout::MorphAt(int index) const {
    if (index < 0 || index >= MorphCount()) return nullptr;
    return morphs[index].get();
}

std::string GetPathFolder(const std::string& path) {
    const size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) return {};
    if (separator == 0) return path[0] == '/' ? std::string("/") : std::string();
    // The separator stays in the folder: "a/b\\c.jpg" gives "a/b\\", to which ResolvePicturePath
    // can append a file name.
    return path.substr(0, separator + 1);
}

bool IsAbsolutePicturePath(const std::string& path) {
    return !path.empty() &&
           (path[0] == '/' || path[0] == '\\' || (path.size() >= 2 && path[1] == ':'));
}

std::string ResolvePicturePath(const std::string& layoutFolder, const std::string& path) {
    if (layoutFolder.empty() || path.empty() || IsAbsolutePicturePath(path)) return path;
    return layoutFolder + path;
}

std::string RelocatePicturePath(const std::string& path, const std::string& fromFolder,
                                const std::string& toFolder) {
    if (path.empty() || IsAbsolutePicturePath(path) || fromFolder == toFolder) return path;
    namespace fs = std::filesystem;
    // From "/home/u/" to "/home/v/", "pics/a.jpg" becomes "../u/pics/a.jpg". lexically_relative
    // gives an empty path when no relative route exists, as between an absolute and a relative
    // folder, and the normalised full path is returned instead.
    const fs::path file = (fs::path(fromFolder) / path).lexically_normal();
    const fs::path relative = file.lexically_relative(fs::path(toFolder).lexically_normal());
    return relative.empty() ? file.string() : relative.string();
}

void RelocateMorphPictures(Morph& morph, const std::string& fromFolder,
                           const std::string& toFolder) {
    for (MorphPicture& picture : morph.Pictures)
        picture.PicturePath = RelocatePicturePath(picture.PicturePath, fromFolder, toFolder);
}

namespace {

// The smallest natural size on either axis: rounding down to a multiple of 4 must never give
// an empty frame for a tiny or thin picture.
constexpr int SmallestNaturalExtent = 4;

int DownToMultipleOf4(double value) {
    // The value is clamped before the cast, since converting a double above INT_MAX to int is
    // undefined. It is then rounded down to a multiple of 4 that is no smaller than 4: 203 gives
    // 200, and 1 gives 0 and then 4.
    const int truncated = static_cast<int>(std::min(std::trunc(value), 2147483647.0));
    return std::max(SmallestNaturalExtent, truncated - truncated % 4);
}

void SetWholeFrameBounds(Morph& morph, int width, int height) {
    for (int side = 0; side < 2; ++side) {
        morph.Options.X1[side] = 0;
        morph.Options.Y1[side] = 0;
        morph.Options.X2[side] = width - 1;
        morph.Options.Y2[side] = height - 1;
    }
}

}  // namespace

void Layout::GetNaturalSize(int* width, int* height) const {
    *width = 320;
    *height = 240;
    if (morphs.empty()) return;
    int maxWidth = 0;
    int maxHeight = 0;
    for (const auto& morph : morphs) {
        for (int side = 0; side < 2; ++side) {
            // A warp's target side holds its canvas, so neither its bounds nor its size count.
            if (morph->Type == MorphTypeWarp && side == morph->WarpTargetSide()) continue;
            const MorphOptions& o = morph->Options;
            // Any counted side bounded to less than the whole output frame makes the answer 0 x 0.
            if (o.X1[side] != 0 || o.Y1[side] != 0 || o.X2[side] != settings.width - 1 ||
                o.Y2[side] != settings.height - 1) {
                *width = 0;
                *height = 0;
                return;
            }
            // A picture kept without its pixels counts at the size its header gave.
            int w = 0;
            int h = 0;
            // A side without a known size is skipped; the width and height maxima may come from
            // different pictures.
            if (!morph->Pictures[side].GetSize(w, h)) continue;
            maxWidth = std::max(maxWidth, w);
            maxHeight = std::max(maxHeight, h);
        }
    }
    if (maxWidth == 0 && maxHeight == 0) return;
    const double w = maxWidth;
    const double h = maxHeight;
    // Over 320 wide, a shape taller than 4:3 (integer maxWidth * 3 / 4) is fitted to 240 high, and
    // any other shape to 320 wide: 1000 x 500 gives 320 x 160, and 640 wide with 600 high gives
    // 256 x 240. Otherwise only a height over 240 is scaled down (300 x 250 gives 288 x 240), and
    // a smaller shape keeps its size rounded down (203 x 150 gives 200 x 148).
    if (maxWidth > 320) {
        if (maxHeight > maxWidth * 3 / 4) {
            *width = DownToMultipleOf4(w * 240 / h);
            *height = DownToMultipleOf4(240);
        } else {
            *width = DownToMultipleOf4(320);
            *height = DownToMultipleOf4(h * 320 / w);
        }
    } else if (maxHeight > 240) {
        *width = DownToMultipleOf4(w * 240 / h);
        *height = DownToMultipleOf4(240);
    } else {
        *width = DownToMultipleOf4(w);
        *height = DownToMultipleOf4(h);
    }
}

int Layout::GetSizeState() const {
    int width = 0;
    int height = 0;
    GetNaturalSize(&width, &height);
    if (width == 0 && height == 0) return 0;
    return width == settings.width && height == settings.height ? 2 : 1;
}

int Layout::ResetPictureBounds(int mode) {
    if (mode <= 0) return mode;
    if (mode == 2) {
        int width = 0;
        int height = 0;
        GetNaturalSize(&width, &height);
        // A 0 x 0 natural size keeps the current output size.
        if (width > 0 && height > 0) {
            settings.width = width;
            settings.height = height;
        }
    }
    // Frame sizes are saved before the bounds change, so that each key frame's dots can be
    // rescaled from its old frame to the new one.
    const KeyFrameSizeSnapshot snapshot = SaveKeyFramePositions();
    for (const auto& morph : morphs) {
        SetWholeFrameBounds(*morph, settings.width, settings.height);
        for (auto& [location, keyFrame] : morph->KeyFrames)
            morph->ApplyPictureZoom(MorphSide, location, keyFrame.Zoom);
    }
    RestoreKeyFramePositions(snapshot);
    const int last = MorphCount() - 1;
    Engine().ChangedMorphRange = MorphRange{0, last};
    return last;
}

KeyFrameSizeSnapshot Layout::SaveKeyFramePositions() const {
    KeyFrameSizeSnapshot snapshot;
    for (const auto& morph : morphs) {
        // One entry per morph-level key frame, in the order the restore walks them, so both calls
        // must see the same key frames.
        for (const auto& [location, keyFrame] : morph->KeyFrames) {
            int width = 0, height = 0, border = 0;
            morph->GetPictureFrameSize(MorphSide, location, width, height, border);
            snapshot.emplace_back(width, height);
        }
    }
    return snapshot;
}

void Layout::RestoreKeyFramePositions(const KeyFrameSizeSnapshot& snapshot) {
    size_t next = 0;
    for (const auto& morph : morphs) {
        for (auto& [location, keyFrame] : morph->KeyFrames) {
            if (next >= snapshot.size()) return;
            const auto [width, height] = snapshot[next++];
            morph->ApplyPictureZoom(MorphSide, location, keyFrame.Zoom);
            morph->RescaleDots(MorphSide, location, width, height);
        }
    }
}

void Layout::RefreshChangedMorphs() {
    // The link group is looked up once per group, and its key-frame pictures flagged stale
    // once after its meshes are rebuilt: per morph, both walked the group, which made long
    // linked runs quadratic.
    int groupFirst = 0;
    int groupLast = -1;
    bool groupRebuilt = false;
    for (int index = 0; index < MorphCount(); ++index) {
        Morph& morph = *morphs[index];
        // The group span is looked up only when the index passes the current group's last member,
        // and every member reuses it until then.
        if (index > groupLast) {
            morph.GetLinkGroup(groupFirst, groupLast);
            groupRebuilt = false;
        }
        const Morph::LinkGroupSpan group{groupFirst, groupLast, morphs[groupFirst].get()};
        // Dots are clamped before any mesh is built, so the meshes use the clamped positions.
        if (morph.DotsNeedClamp) {
            morph.ClampAllDots();
            morph.DotsNeedClamp = 0;
        }
        for (int side = 0; side < 2; ++side) {
            if (morph.Pictures[side].MeshStale) {
                morph.BuildMeshInGroup(side, NoLocation, group);
                morph.Pictures[side].MeshStale = 0;
                groupRebuilt = true;
            }
        }
        int movieSide = -1;
        int movieLocation = -1;
        for (int side : {MorphSide, 0, 1}) {
            for (auto& [location, keyFrame] : morph.KeyFramesOf(side)) {
                if (!keyFrame.MeshStale) continue;
                morph.BuildMeshInGroup(side, location, group);
                keyFrame.MeshStale = 0;
                groupRebuilt = true;
                // Only the last rebuilt movie key frame is kept, so at most one notification goes
                // out per morph: with 2000 and 7000 stale on side 1, only 7000 is reported.
                if (side != MorphSide) {
                    movieSide = side;
                    movieLocation = location;
                }
            }
        }
        if (movieSide >= 0) NotifyClosePictureWindows(index, movieSide, movieLocation);
        // At the group's last member, if any member rebuilt a mesh, every morph-level key frame in
        // the group has its cached picture marked stale.
        if (index == groupLast && groupRebuilt) {
            for (int i = groupFirst; i <= groupLast; ++i)
                for (auto& [at, frame] : morphs[i]->KeyFrames) frame.CachedPictureStale = 1;
        }
    }
}

void Layout::InvalidateAll() {
    for (const auto& morph : morphs) {
        for (MorphPicture& picture : morph->Pictures) picture.MeshStale = 1;
        for (int side : {MorphSide, 0, 1})
            for (auto& [location, keyFrame] : morph->KeyFramesOf(side)) keyFrame.MeshStale = 1;
    }
    RefreshChangedMorphs();
}

int Layout::InsertMorph(int index, int type) {
    if (index < 0 || index > MorphCount()) return 2;
    std::unique_ptr<Morph> created;
    // Allocation and reserve come before the list changes, so running out of memory leaves the
    // layout as it was, and the insert below never needs to reallocate.
    try {
        created = std::make_unique<Morph>(this);
        morphs.reserve(morphs.size() + 1);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    // Type -1 copies the previous morph's type, and a plain morph becomes linked. At index 0 it
    // copies the first morph, or gives a plain morph in an empty layout.
    if (type == -1) {
        if (index > 0) {
            type = morphs[index - 1]->Type;
            if (type == MorphTypeMorph) type = MorphTypeLinked;
        } else {
            type = morphs.empty() ? MorphTypeMorph : morphs[0]->Type;
        }
    }
    created->Type = type;
    Morph& morph = *created;
    morphs.insert(morphs.begin() + index, std::move(created));
    if (type == MorphTypeComposite) {
        // A composite starts with a single frame and a morph-level key frame at its
        // CompositeAmount location.
        morph.GetOrCreateKeyFrame(morph.Options.CompositeAmount, MorphSide);
        morph.Options.Frames = 1;
    }
    // The previous morph extends its group's dots so that the new linked morph holds them too.
    if (type == MorphTypeLinked && index > 0) morphs[index - 1]->ExtendLinkGroupDots();
    morph.EnsureWarpCanvas();
    morph.RebuildLinkGroupMeshes();
    return 0;
}

void Layout::RefitWarpCanvases(const Morph* skip) {
    for (const auto& morph : morphs) {
        if (morph->Type != MorphTypeWarp || morph.get() == skip) continue;
        morph->ResizeWarpCanvas(morph->WarpTargetSide());
        Engine().ChangedMorphRange = MorphRange{0, MorphCount() - 1};
    }
}

void Layout::Validate() {
    const bool sizeMissing = settings.width == 0 || settings.height == 0;
    settings.Validate();
    if (sizeMissing) {
        // Bounds are first set to the whole repaired frame, because GetNaturalSize answers 0 x 0
        // for any other bounds; ResetPictureBounds(2) then adopts the natural size.
        for (const auto& morph : morphs)
            SetWholeFrameBounds(*morph, settings.width, settings.height);
        ResetPictureBounds(2);
        for (const auto& morph : morphs) {
            if (morph->Type != MorphTypeWarp) continue;
            MorphPicture& canvas = morph->Pictures[morph->WarpTargetSide()];
            // Every warp's canvas is allocated at the final output size and flagged for redrawing.
            canvas.Bitmap = AllocateBitmap32(settings.width, settings.height);
            canvas.CanvasStale = 1;
        }
    }
    // Each morph extends the dots of its link group to its own count. The smallest count in
    // the group is followed so that the group is walked only when a morph has more dots than
    // some other member, not once per morph (long linked runs made that quadratic).
    int groupLast = -1;
    size_t groupMinimum = 0;
    for (int i = 0; i < MorphCount(); ++i) {
        Morph& morph = *morphs[i];
        morph.Validate(false);
        // A warp saved before its picture was loaded still gets its canvas, the record of its
        // target frame that later refits rescale from.
        morph.EnsureWarpCanvas();
        if (morph.Type == MorphTypeWarp || morph.Type == MorphTypeComposite) continue;
        if (i > groupLast) {
            int first = 0;
            morph.GetLinkGroup(first, groupLast);
            groupMinimum = morph.Dots.size();
            for (int j = first; j <= groupLast; ++j)
                groupMinimum = std::min(groupMinimum, morphs[j]->Dots.size());
        }
        // Validation may have changed this morph's own count; others only ever grow.
        groupMinimum = std::min(groupMinimum, morph.Dots.size());
        // For example, with counts 3, 5, 3: morph 0 is at the minimum 3; morph 1 has 5, so the
        // group is extended to 5 and the minimum becomes 5, which leaves morph 2 with nothing to
        // do.
        if (morph.Dots.size() > groupMinimum) {
            morph.ExtendLinkGroupDots();
            groupMinimum = morph.Dots.size();
        }
    }
    // A file may store start positions of a linked morph that differ from its previous morph's
    // end positions (edits keep them matched); those are the ones drawn, so they are copied
    // over, and save, reopen and save give the same bytes.
    for (const auto& morph : morphs)
        if (morph->Type == MorphTypeLinked) morph->SyncLinkedStart();
    control.Validate();
}
