#include "engine/timeline/morph_list.h"

#include <FreeImage.h>

#include <array>
#include <string>
#include <vector>

#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/editing/editing_state.h"
#include "engine/model/layout.h"
#include "engine/pictures/picture_set.h"
#include "engine/timeline/timeline_table.h"
#include "engine/undo/edit_undo.h"
#include "engine/undo/exact_positions.h"
#include "engine/undo/undo_manager.h"

namespace {

constexpr int UndoAddMorphGroup = 100;
constexpr int AddWarpUndo = 101;
constexpr int AddCompositeUndo = 102;
constexpr int MorphTypeUndo = 103;
constexpr int LinkUndo = 104;
constexpr int UnlinkUndo = 105;
constexpr int DeleteMorphUndo = 106;
constexpr int DeleteWarpUndo = 107;
constexpr int DeleteCompositeUndo = 108;

bool IsMorphOrLinked(const Morph* morph) {
    return morph != nullptr && (morph->Type == MorphTypeMorph || morph->Type == MorphTypeLinked);
}

// Loads a morph's new start picture; one that cannot be loaded now for a reason that may pass
// keeps its place there, as when a layout opens, so that the picture is not lost.
void LoadStartPicture(int index, const std::string& path) {
    const int result = SetPicture(index, 0, path.c_str(), nullptr, false, true);
    if (result != Ok && !path.empty()) KeepOrForgetFailedPicture(index, 0, path, result);
}

// The linked morph at `index` leaves its group and starts where `source` ends: it takes
// the end picture, its settings and the dot positions there, and the group's drawing options.
void MakePlainSuccessor(Layout& layout, int sourceIndex, int index, const Morph& head) {
    Morph& source = *layout.morphs[sourceIndex];
    Morph& next = *layout.morphs[index];
    const std::string endPath = source.Pictures[1].PicturePath;
    PushLoadPictureUndo(false, index, 0, next.Pictures[0].PicturePath, endPath, false);
    LoadStartPicture(index, endPath);
    next.Options.CopyPictureOptions(0, source.Options, 1);
    next.CopyDotPositionsFrom(0, source, 1);
    PushMorphTypeUndo(index, MorphTypeLinked, MorphTypeMorph, &next, &head);
    next.Type = MorphTypeMorph;
    next.CopyDrawingOptionsAndLines(head.Options, head.Lines);
    next.RebuildLinkGroupMeshes();
}

// The frames a linked morph's start positions and own key frames lie in, before the morph it
// continues changes.
struct StartFrames {
    int width = 0;
    int height = 0;
    std::vector<std::array<int, 3>> keyFrames;  // location, width, height
};

StartFrames TakeStartFrames(const Morph& morph) {
    StartFrames frames;
    int border = 0;
    morph.GetFrameToRescaleFrom(0, NoLocation, frames.width, frames.height);
    for (const auto& [location, keyFrame] : morph.KeyFrames) {
        int width = 0, height = 0;
        morph.GetPictureFrameSize(MorphSide, location, width, height, border);
        frames.keyFrames.push_back({location, width, height});
    }
    return frames;
}

// A linked morph now continues another morph: it starts at that morph's end positions and its
// key frames keep their dots in place in their new frames.
void FollowNewStart(Morph& morph, const StartFrames& frames) {
    morph.RescalePicture(0, frames.width, frames.height);
    morph.SyncLinkedStart();
    for (const auto& [location, width, height] : frames.keyFrames) {
        if (KeyFrame* keyFrame = morph.FindKeyFrame(MorphSide, location)) {
            morph.ApplyPictureZoom(MorphSide, location, keyFrame->Zoom);
            morph.RescaleDots(MorphSide, location, width, height);
        }
    }
}

// A morph whose five draw switches are all off cannot be kept in a file (reading it draws both
// pictures); the switches that moved between morphs must not leave one so.
void KeepMorphsDrawing(Layout& layout, int skip = -1) {
    for (int i = 0; i < layout.MorphCount(); ++i) {
        if (i == skip) continue;
        Morph& morph = *layout.morphs[i];
        const MorphOptions& head = morph.GetLinkHead().Options;
        MorphOptions& own = morph.Options;
        if (own.DrawPicture[0] != 0 || own.DrawPicture[1] != 0 || head.DrawDots != 0 ||
            head.DrawLines != 0 || head.DrawTriangles != 0)
            continue;
        for (int side = 0; side < 2; ++side) {
            PushMorphOptionUndo(i, ToInt(MorphOptionId::OptDrawPicture1) + side, 0, 1);
            own.DrawPicture[side] = 1;
        }
    }
}

void ShowMovieStart(Morph& morph, int side) {
    MorphPicture& picture = morph.Pictures[side];
    picture.MovieTime = morph.Options.MovieStartTime[side];
    const ReadMovieFrameFn read = Callbacks().ReadMovieFrame;
    if (read != nullptr && picture.Movie != nullptr && picture.Bitmap)
        read(picture.Movie, picture.MovieTime,
             reinterpret_cast<unsigned int*>(FreeImage_GetBits(picture.Bitmap.Writable())));
}

}  // namespace

int InsertMorph(int index, int type) {
    const ExactPositionsGuard exact;
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    if (type < -1 || type > MorphTypeComposite) return InvalidParam;
    if (type == MorphTypeLinked) {
        if (index == 0) return InvalidParam;
        if (index < 0 || index > layout->MorphCount()) return BadIndex;
        if (!IsMorphOrLinked(layout->MorphAt(index - 1))) return InvalidParam;
    }
    Morph* displaced = layout->MorphAt(index);
    // A morph put in front of a linked morph would break its group (another dot count, or a
    // warp or composite that nothing can continue): that morph becomes a plain morph that
    // starts where it started before, in the same undo step.
    const bool unlink = displaced != nullptr && displaced->Type == MorphTypeLinked &&
                        type != MorphTypeLinked &&
                        !(type == -1 && IsMorphOrLinked(layout->MorphAt(index - 1)));
    const bool followsNew = displaced != nullptr && displaced->Type == MorphTypeLinked && !unlink;
    const StartFrames displacedFrames = followsNew ? TakeStartFrames(*displaced) : StartFrames();
    if (unlink) {
        // Unlinked while it still follows the morph it continues, so that it starts from that
        // morph's end picture and end positions; then the new morph goes in front of it.
        BeginUndoGroup(UndoAddMorphGroup);
        Morph& previous = *layout->morphs[index - 1];
        MakePlainSuccessor(*layout, index - 1, index, previous.GetLinkHead());
        if (const int result = layout->InsertMorph(index, type); result != Ok) {
            CloseUndoGroup();
            PerformUndo(0);
            UndoManager().ClearRedoList();
            return result;
        }
        PushAddMorphUndo(index, *layout->morphs[index]);
        CloseUndoGroup();
    } else {
        if (const int result = layout->InsertMorph(index, type); result != Ok) return result;
        PushAddMorphUndoStep(index, *layout->morphs[index]);
    }
    const Morph& created = *layout->morphs[index];
    if (followsNew) FollowNewStart(*layout->morphs[index + 1], displacedFrames);
    if (created.Type == MorphTypeWarp) RetagLastUndo(AddWarpUndo);
    if (created.Type == MorphTypeComposite) RetagLastUndo(AddCompositeUndo);
    ShiftEditingStateMorphs(index, 1);
    GetTimelineTable().Rebuild();
    NotifyRenumberPictureWindows(index, layout->MorphCount() - 1, 1);
    NotifyUpdatePictureTitles(-1, 0, 0);
    NotifyRefreshViews(ViewRefreshKind::Preview, 0, 0, 0);
    return Ok;
}

int DeleteMorph(int index) {
    const ExactPositionsGuard exact;
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    Morph* morph = layout->MorphAt(index);
    if (morph == nullptr) return BadIndex;
    BeginUndoGroup(morph->Type == MorphTypeWarp        ? DeleteWarpUndo
                   : morph->Type == MorphTypeComposite ? DeleteCompositeUndo
                                                       : DeleteMorphUndo);
    Morph* next = layout->MorphAt(index + 1);
    // A plain morph heads the linked morphs after it; without it they cannot join the group
    // before, whose dots need not match theirs, so the first of them becomes a plain morph.
    if (next != nullptr && next->Type == MorphTypeLinked && morph->Type != MorphTypeLinked) {
        MakePlainSuccessor(*layout, index, index + 1, *morph);
        int first = 0;
        int last = 0;
        next->GetLinkGroup(first, last);
        for (int j = first; j <= last; ++j)
            NotifyRefreshViews(ViewRefreshKind::PictureViews, j, -1, -1);
    }
    // A linked morph after it that stays linked continues the morph before it from now on.
    const bool followsPrevious = next != nullptr && next->Type == MorphTypeLinked;
    const StartFrames nextFrames = followsPrevious ? TakeStartFrames(*next) : StartFrames();
    KeepMorphsDrawing(*layout, index);
    PushDeleteMorphUndo(index, *morph);
    CloseUndoGroup();
    NotifyClosePictureWindows(index, -1, -1);
    NotifyRenumberPictureWindows(index + 1, layout->MorphCount() - 1, -1);
    layout->morphs.erase(layout->morphs.begin() + index);
    if (followsPrevious) FollowNewStart(*layout->morphs[index], nextFrames);
    ShiftEditingStateMorphs(index, -1);
    GetTimelineTable().Rebuild();
    NotifyUpdatePictureTitles(-1, 0, 0);
    NotifyRefreshViews(ViewRefreshKind::Preview, 0, 0, 0);
    return Ok;
}

int SetMorphType(int index, int type) {
    const ExactPositionsGuard exact;
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    Morph* item = layout->MorphAt(index);
    if (item == nullptr) return BadIndex;
    if (type < MorphTypeMorph || type > MorphTypeComposite) return InvalidParam;
    Morph& m = *item;
    Morph* previous = layout->MorphAt(index - 1);
    if (type == MorphTypeLinked && !IsMorphOrLinked(previous)) return InvalidParam;
    const int oldType = m.Type;
    if (type == oldType) return Ok;
    Morph& head = m.GetLinkHead();
    const std::string p0 = m.Pictures[0].PicturePath;
    const std::string p1 = m.Pictures[1].PicturePath;
    const bool toLinked = type == MorphTypeLinked;
    // A linked morph's own key frames start from the previous morph's end picture.
    const KeyFrameSizeSnapshot keyFrameSizes =
        toLinked ? layout->SaveKeyFramePositions() : KeyFrameSizeSnapshot();
    int startWidth = 0, startHeight = 0;
    m.GetFrameToRescaleFrom(0, NoLocation, startWidth, startHeight);

    BeginUndoGroup(toLinked                                               ? LinkUndo
                   : oldType == MorphTypeLinked && type == MorphTypeMorph ? UnlinkUndo
                                                                          : MorphTypeUndo);
    if (oldType == MorphTypeLinked && previous != nullptr) {
        // Leaving the group: the start picture is the previous morph's end picture.
        const std::string start = previous->Pictures[1].PicturePath;
        PushLoadPictureUndo(false, index, 0, p0, start, false);
        LoadStartPicture(index, start);
        m.Options.CopyPictureOptions(0, previous->Options, 1);
        m.CopyDotPositionsFrom(0, *previous, 1);
    }
    // A warp draws the picture of the side other than its target; a morph with picture 1
    // hidden becomes a warp of its picture 2, which keeps its side (and its dots theirs).
    const int oldTarget = m.WarpTargetSide();
    const std::string warpPath = oldTarget == 0 ? p1 : m.Pictures[0].PicturePath;
    if (type == MorphTypeWarp) {
        PushLoadPictureUndo(false, index, 1, p1, warpPath, false);
        if (oldTarget == 0) PushLoadPictureUndo(false, index, 0, p0, warpPath, false);
    }
    // A former warp's own picture settings are those of the side it drew.
    if (oldType == MorphTypeWarp) {
        if (oldTarget == 0)
            m.Options.CopyPictureOptions(0, m.Options, 1);
        else
            m.Options.CopyPictureOptions(1, m.Options, 0);
    }
    if (toLinked) {
        int first = 0;
        int last = 0;
        previous->GetLinkGroup(first, last);
        int a = last - first;
        m.GetLinkGroup(first, last);
        int b = last - first;
        if (a == b) {
            a = static_cast<int>(previous->Dots.size());
            b = static_cast<int>(m.Dots.size());
        }
        PushLinkMorphUndo(index);
        if (b > a) previous->GetLinkHead().CopyDrawingOptionsAndLines(m.Options, m.Lines);
        // Only a group's head keeps lines; the group's own went to the head above or give way.
        m.Lines.clear();
    } else {
        const bool wasLinked = oldType == MorphTypeLinked;
        PushMorphTypeUndo(index, oldType, type, wasLinked ? &m : nullptr,
                          wasLinked ? &head : nullptr);
    }
    // A linked morph after it that cannot follow a warp or a composite leaves the group
    // first, while the picture it continues from is still this morph's end picture.
    Morph* next = layout->MorphAt(index + 1);
    if ((type == MorphTypeWarp || type == MorphTypeComposite) && next != nullptr &&
        next->Type == MorphTypeLinked)
        MakePlainSuccessor(*layout, index, index + 1, head);
    m.Type = type;

    if (toLinked) {
        int first = 0;
        int last = 0;
        m.GetLinkGroup(first, last);
        for (int j = first; j <= last; ++j) layout->morphs[j]->ExtendLinkGroupDots();
        m.RescalePicture(0, startWidth, startHeight);
        m.SyncLinkedStart();
        layout->RestoreKeyFramePositions(keyFrameSizes);
        m.RebuildLinkGroupMeshes();
        PushClearPictureUndo(false, index, 0, p0, false);
        SetPicture(index, 0, "", nullptr, false, true);
    } else {
        if (type == MorphTypeWarp) {
            const int s = m.WarpTargetSide();
            // The frame of the picture the canvas replaces; 0 x 0 when its size is unknown.
            int w = 0;
            int h = 0;
            m.Pictures[s].GetSize(w, h);
            if (m.Pictures[s].IsKeptWithoutSize()) w = h = 0;
            SetPicture(index, 1, warpPath.c_str(), nullptr, false, true);
            m.RescalePicture(s, w, h);
            // Copying picture 1's settings over picture 2 would hand the target to the
            // other side when picture 1 is the hidden one.
            if (s == 1) m.Options.CopyPictureOptions(1, m.Options, 0);
        }
    }

    if (oldType == MorphTypeWarp) {
        // The warp's one picture becomes the end picture, also when the morph becomes linked
        // and has just given up its start picture; a start picture that was the warp's canvas
        // shows the picture from its file.
        PushLoadPictureUndo(false, index, 1, p1, p0, false);
        SetPicture(index, 1, p0.c_str(), nullptr, false, true);
        if (oldTarget == 0 && !toLinked) {
            PushLoadPictureUndo(false, index, 0, p0, p0, false);
            SetPicture(index, 0, p0.c_str(), nullptr, false, true);
        }
    } else if (oldType == MorphTypeLinked) {
        m.CopyDrawingOptionsAndLines(head.Options, head.Lines);
        if (previous != nullptr) previous->RebuildLinkGroupMeshes();
        m.RebuildLinkGroupMeshes();
    } else if (oldType == MorphTypeComposite && !m.KeyFrames.empty()) {
        auto first = m.KeyFrames.begin();
        PushDeleteKeyFrameUndo(false, index, MorphSide, first->second);
        m.KeyFrames.erase(first);
    }

    std::vector<int> closedKeyFrames;
    if (type == MorphTypeComposite) {
        for (const auto& [location, keyFrame] : m.KeyFrames) {
            PushDeleteKeyFrameUndo(false, index, MorphSide, keyFrame);
            closedKeyFrames.push_back(location);
        }
        m.KeyFrames.clear();
        KeyFrame& keyFrame = m.GetOrCreateKeyFrame(m.Options.CompositeAmount, MorphSide);
        m.BuildMesh(MorphSide, keyFrame.Location);
        PushCreateKeyFrameUndo(index, MorphSide, keyFrame);
        PushMorphOptionUndo(index, ToInt(MorphOptionId::OptFrames), m.Options.Frames, 1);
        m.Options.Frames = 1;
        for (int side = 0; side < 2; ++side)
            if (m.Pictures[side].IsMovie) ShowMovieStart(m, side);
    }

    KeepMorphsDrawing(*layout);
    CloseUndoGroup();
    if (toLinked) NotifyClosePictureWindows(index, 0, -1);
    for (int location : closedKeyFrames) NotifyClosePictureWindows(index, -1, location);
    GetTimelineTable().Rebuild();
    if (index > 0) NotifyUpdatePictureTitles(index - 1, 1, -1);
    NotifyUpdatePictureTitles(index, -1, -1);
    NotifyRefreshViews(ViewRefreshKind::PictureViews, -1, -1, -1);
    NotifyRefreshViews(ViewRefreshKind::Preview, 0, 0, 0);
    return Ok;
}
