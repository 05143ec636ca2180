/*
 * Implements undo commands for morph-level edits: adding and deleting morphs, changing a morph's
 * type, linking a morph to the one before it, setting one morph option and setting one side's
 * picture bounds. It also implements MorphOptions::CopyPictureOptions, which records such commands
 * before changing one side's options. Commands keep copies of morphs, of options and lines, or old
 * and new values, and reapply them to the current layout by morph index, returning quietly when
 * the layout or morph is missing. After a change they notify the host's picture windows through
 * the engine callbacks. Option and bounds commands merge with later edits of the same morph and
 * option or side.
 */
#include <FreeImage.h>

#include <cmath>

#include "engine/core/engine_callbacks.h"
#include "engine/pictures/picture_set.h"
#include "engine/undo/undo_command_support.h"
#include "engine/undo/undo_commands.h"

namespace {

// A morph of the layout, copied from a kept one, owned by the layout.
std::unique_ptr<Morph> OwnedCopy(const Morph& kept, Layout& layout) {
    auto copy = std::make_unique<Morph>(kept);
    // The copy's back-pointers are set to this layout and to the copy itself, so the inserted
    // morph and its options refer to their new home rather than to the kept snapshot.
    copy->Owner = &layout;
    copy->Options.Owner = copy.get();
    return copy;
}

// Shows the frame of an input movie at the side's current movie time.
void ReadCurrentMovieFrame(MorphPicture& picture) {
    const ReadMovieFrameFn read = Callbacks().ReadMovieFrame;
    // Without a host reader or a bitmap there is nothing to fill; otherwise the host writes the
    // frame at MovieTime straight into the bitmap's pixel bits.
    if (read == nullptr || picture.Bitmap == nullptr) return;
    read(picture.Movie, picture.MovieTime,
         reinterpret_cast<unsigned int*>(FreeImage_GetBits(picture.Bitmap.Writable())));
}

int LocationKey(float percent) {
    // Adds 0.5 and truncates toward zero: 0.126 gives 12.6 + 0.5 = 13.1, so 13, and -0.126 gives
    // -12.1, so -12.
    return static_cast<int>(std::trunc(percent * 100.0f + 0.5f));
}

}  // namespace

// --- AddMorphCommand, DeleteMorphCommand -----------------------------------------------------

AddMorphCommand::AddMorphCommand(int index, const Morph& morph)
    : AddMorphCommand(UndoAddMorph, index, morph) {}

// The type parameter lets DeleteMorphCommand reuse this storage under its own type; the morph is
// copied, so later edits to the layout's morph do not reach the kept one.
AddMorphCommand::AddMorphCommand(int type, int index, const Morph& morph)
    : UndoCommand(type), m_index(index), m_morph(std::make_unique<Morph>(morph)) {}

DeleteMorphCommand::DeleteMorphCommand(int index, const Morph& morph)
    : AddMorphCommand(UndoDeleteMorph, index, morph) {}

void AddMorphCommand::RemoveMorph() const {
    Layout* layout = CurrentLayout();
    if (layout == nullptr || layout->MorphAt(m_index) == nullptr) return;
    const int count = layout->MorphCount();
    // The morph's windows are closed and later morphs' windows renumbered down by one while the
    // morph still sits at its index, before the erase.
    NotifyClosePictureWindows(m_index, -1, -1);
    NotifyRenumberPictureWindows(m_index + 1, count - 1, -1);
    // The host may have reached the engine while closing its windows.
    layout = CurrentLayout();
    if (layout == nullptr || layout->MorphAt(m_index) == nullptr) return;
    layout->morphs.erase(layout->morphs.begin() + m_index);
    NotifyUpdatePictureTitles(-1, 0, 0);
}

void AddMorphCommand::InsertMorph() const {
    Layout* layout = CurrentLayout();
    // An index equal to the count appends; any other index outside 0..count is ignored.
    if (layout == nullptr || m_index < 0 || m_index > layout->MorphCount()) return;
    // A fresh owned copy is inserted each time, so the kept morph stays available for another
    // insert after a later removal.
    layout->morphs.insert(layout->morphs.begin() + m_index, OwnedCopy(*m_morph, *layout));
    ReloadMorphPictures(m_index);
    if (Morph* morph = LayoutMorph(m_index)) morph->MarkLinkGroupChanged();
    if (Layout* current = CurrentLayout())
        NotifyRenumberPictureWindows(m_index, current->MorphCount() - 1, +1);
    NotifyUpdatePictureTitles(-1, 0, 0);
}

void AddMorphCommand::RelocatePictures(const std::string& fromFolder, const std::string& toFolder) {
    // Only the kept copy is updated, so a later insert looks for its pictures in the new folder.
    RelocateMorphPictures(*m_morph, fromFolder, toFolder);
}

// --- MorphTypeCommand ------------------------------------------------------------------------

MorphTypeCommand::MorphTypeCommand(int index, int oldType, int newType, const Morph* before,
                                   const Morph* after)
    : UndoCommand(UndoMorphType), m_index(index), m_oldType(oldType), m_newType(newType) {
    // Either snapshot may be missing; Apply in that direction then only sets the type and leaves
    // the options and lines as they are.
    if (before != nullptr) {
        m_beforeOptions = std::make_unique<MorphOptions>(before->Options);
        m_beforeLines = before->Lines;
    }
    if (after != nullptr) {
        m_afterOptions = std::make_unique<MorphOptions>(after->Options);
        m_afterLines = after->Lines;
    }
}

void MorphTypeCommand::Apply(int type, const std::unique_ptr<MorphOptions>& options,
                             const std::vector<Line>& lines) const {
    Morph* morph = LayoutMorph(m_index);
    if (morph == nullptr) return;
    if (options != nullptr) {
        morph->CopyDrawingOptionsAndLines(*options, lines);
        morph->MarkLinkGroupChanged();
    }
    morph->Type = type;
    // The side a warp draws into holds its canvas, not whatever picture that side had.
    if (type == MorphTypeWarp) morph->ResetWarpCanvas();
}

void MorphTypeCommand::Undo() {
    if (LayoutMorph(m_index) == nullptr) return;
    Apply(m_oldType, m_beforeOptions, m_beforeLines);
    // Returning from the linked type closes a picture window of this morph.
    if (m_oldType == MorphTypeLinked) NotifyClosePictureWindows(m_index, 0, -1);
    // Titles are refreshed for the previous morph when there is one, then for this morph.
    if (m_index > 0) NotifyUpdatePictureTitles(m_index - 1, 1, -1);
    NotifyUpdatePictureTitles(m_index, -1, -1);
}

void MorphTypeCommand::Redo() {
    if (LayoutMorph(m_index) == nullptr) return;
    Apply(m_newType, m_afterOptions, m_afterLines);
    if (m_index > 0) NotifyUpdatePictureTitles(m_index - 1, 1, -1);
    NotifyUpdatePictureTitles(m_index, -1, -1);
}

// --- LinkMorphCommand ------------------------------------------------------------------------

LinkMorphCommand::LinkMorphCommand(int index) : UndoCommand(UndoLinkMorph), m_index(index) {
    Morph* morph = LayoutMorph(index);
    Morph* previous = LayoutMorph(index - 1);
    // If either morph is missing, no snapshots are taken and Undo later returns at once on the
    // empty list.
    if (morph == nullptr || previous == nullptr) return;
    int last = 0;
    previous->GetLinkGroup(m_first, last);
    // Linking extends the dots of every morph already linked after this one, so they are
    // kept as well: undo puts the whole former groups back.
    int ownFirst = 0;
    morph->GetLinkGroup(ownFirst, m_last);
    // Example: with the previous morph's group spanning 2..3 and this morph's 4..6, m_first is 2,
    // m_last is 6 and five morphs are copied; m_last is raised to index when this morph's group
    // ends before it.
    if (m_last < index) m_last = index;
    for (int i = m_first; i <= m_last; ++i)
        m_morphs.push_back(std::make_unique<Morph>(*LayoutMorph(i)));
}

void LinkMorphCommand::Undo() {
    Layout* layout = CurrentLayout();
    // A layout that has lost morphs since the copies were taken is left alone.
    if (layout == nullptr || m_first < 0 || m_last >= layout->MorphCount() || m_morphs.empty())
        return;
    for (int i = m_first; i <= m_last; ++i) {
        // Each kept copy replaces its slot with a fresh owned copy, so the snapshots stay intact
        // for another undo after a redo.
        layout->morphs[i] = OwnedCopy(*m_morphs[i - m_first], *layout);
        ReloadMorphPictures(i);
    }
    // Both former groups, one starting at m_first and one containing m_index, are marked changed.
    if (Morph* first = LayoutMorph(m_first)) first->MarkLinkGroupChanged();
    if (Morph* morph = LayoutMorph(m_index)) morph->MarkLinkGroupChanged();
    NotifyUpdatePictureTitles(-1, 0, 0);
}

void LinkMorphCommand::Redo() {
    Morph* morph = LayoutMorph(m_index);
    Morph* previous = LayoutMorph(m_index - 1);
    if (morph == nullptr || previous == nullptr) return;
    int first = 0;
    int last = 0;
    previous->GetLinkGroup(first, last);
    // a and b are the spans, last minus first, of the previous morph's group and this morph's own
    // group, read before the type change joins them.
    int a = last - first;
    morph->GetLinkGroup(first, last);
    int b = last - first;
    // Equal spans fall back to the two morphs' dot counts; for spans 1 and 0 the previous group is
    // larger and keeps its own options.
    if (a == b) {
        a = static_cast<int>(previous->Dots.size());
        b = static_cast<int>(morph->Dots.size());
    }
    morph->Type = MorphTypeLinked;
    // The larger group's drawing options and lines win; on a full tie the previous group
    // keeps its own.
    if (b > a) previous->GetLinkHead().CopyDrawingOptionsAndLines(morph->Options, morph->Lines);
    // Only a group's head keeps lines.
    morph->Lines.clear();
    // Now that the type is linked, the group lookup spans both former groups, and each of its
    // members extends its dots.
    morph->GetLinkGroup(first, last);
    for (int i = first; i <= last; ++i) LayoutMorph(i)->ExtendLinkGroupDots();
    morph->MarkLinkGroupChanged();
    NotifyClosePictureWindows(m_index, 0, -1);
    NotifyUpdatePictureTitles(-1, 0, 0);
}

void LinkMorphCommand::RelocatePictures(const std::string& fromFolder,
                                        const std::string& toFolder) {
    // Every kept snapshot is updated, so Undo reloads pictures from the new folder.
    for (auto& morph : m_morphs) RelocateMorphPictures(*morph, fromFolder, toFolder);
}

// --- MorphOptionCommand ----------------------------------------------------------------------

MorphOptionCommand::MorphOptionCommand(int morph, int optionId, int oldValue, int newValue)
    : UndoCommand(UndoMorphOption),
      m_morph(morph),
      m_option(optionId),
      m_old(oldValue),
      m_new(newValue) {}

std::unique_ptr<MorphOptionCommand> MorphOptionCommand::ForFloat(int morph, int optionId,
                                                                 float oldValue, float newValue) {
    // Float values travel as their bit patterns in the int fields and are read back with BitsFloat
    // in Apply.
    return std::make_unique<MorphOptionCommand>(morph, optionId, FloatBits(oldValue),
                                                FloatBits(newValue));
}

bool MorphOptionCommand::GetMergeKey(UndoMergeKey& key) const {
    // The key names the morph and option, so only edits of the same option on the same morph are
    // candidates for merging.
    key = {&typeid(*this), type, {m_morph, m_option, 0, 0}};
    return true;
}

bool MorphOptionCommand::CanMerge(const UndoCommand& newer) const {
    const auto* other = SameCommand(*this, newer);
    return other != nullptr && other->m_morph == m_morph && other->m_option == m_option;
}

void MorphOptionCommand::Merge(const UndoCommand& newer) {
    // The own old value stays and the newest new value replaces m_new, so one undo of a run of
    // edits returns to the value before the first.
    if (const auto* other = SameCommand(*this, newer)) m_new = other->m_new;
}

void MorphOptionCommand::Apply(int value) const {
    Morph* morph = LayoutMorph(m_morph);
    // Missing morphs and out-of-range option ids are ignored.
    if (morph == nullptr || m_option < 0 || m_option >= MorphOptionIdCount) return;
    MorphOptions& options = morph->Options;
    const bool warp = morph->Type == MorphTypeWarp;
    switch (m_option) {
        case ToInt(MorphOptionId::OptFrames): {
            // Example: frames going from 50 to 100 give ratio 2, so a movie time of 3.0 with start
            // 1.0 becomes 1.0 + 2.0 * 2 = 5.0; with zero frames before, the ratio is 1 and times
            // stay.
            const double ratio =
                options.Frames != 0 ? static_cast<double>(value) / options.Frames : 1.0;
            options.Frames = value;
            for (int side = 0; side < 2; ++side) {
                MorphPicture& picture = morph->Pictures[side];
                if (!picture.IsMovie) continue;
                // Frame f shows start + f / fps: the time scales around the movie's start.
                const double start = options.MovieStartTime[side];
                picture.MovieTime = start + (picture.MovieTime - start) * ratio;
                ReadCurrentMovieFrame(picture);
                // On a warp the target side's canvas is flagged stale after the input frame
                // changes.
                if (warp) morph->Pictures[morph->WarpTargetSide()].CanvasStale = 1;
            }
            break;
        }
        case ToInt(MorphOptionId::OptDrawPicture1):
        case ToInt(MorphOptionId::OptDrawPicture2): {
            if (!warp) {
                options.SetInt(m_option, value);
                break;
            }
            // On a warp the draw flags decide which side is the target; when the change moves it,
            // the two sides' pictures are swapped to follow.
            const int before = morph->WarpTargetSide();
            options.SetInt(m_option, value);
            const int after = morph->WarpTargetSide();
            if (before != after) morph->SwapWarpPictures(before, after);
            break;
        }
        case ToInt(MorphOptionId::OptHideCornerDots):
            options.SetInt(m_option, value);
            // The whole link group is marked changed, not only this morph.
            morph->MarkLinkGroupChanged();
            break;
        case ToInt(MorphOptionId::OptMovieStartTime1):
        case ToInt(MorphOptionId::OptMovieStartTime2): {
            // The side is the offset from the first side's id, matching how CopyPictureOptions
            // builds the id by adding the side.
            const int side = m_option - ToInt(MorphOptionId::OptMovieStartTime1);
            const float start = BitsFloat(value);
            MorphPicture& picture = morph->Pictures[side];
            // Only an input movie has a time to move; a still picture keeps its 0.
            const bool movie = picture.IsMovie != 0;
            // Example: moving the start from 1.0 to 2.5 shifts a movie time of 3.0 to 4.5, keeping
            // the same distance from the start.
            if (movie) picture.MovieTime += start - options.MovieStartTime[side];
            options.MovieStartTime[side] = start;
            if (movie) {
                ReadCurrentMovieFrame(picture);
                if (warp) morph->Pictures[morph->WarpTargetSide()].CanvasStale = 1;
            }
            break;
        }
        case ToInt(MorphOptionId::OptCompositeAmount): {
            const float amount = BitsFloat(value);
            // Example: an amount going from 0.25 to 0.4 gives keys 25 and 40; a key frame at 25
            // moves to 40 only if 40 is free.
            const int oldKey = LocationKey(options.CompositeAmount);
            const int newKey = LocationKey(amount);
            // A composite has exactly one morph-level key frame, at the key of its amount.
            // When that is broken nothing is moved, and nothing at the new key is replaced.
            // A plain morph's key frames are its own and stay where they are.
            if (morph->Type == MorphTypeComposite && oldKey != newKey &&
                morph->KeyFrames.count(oldKey) != 0 && morph->KeyFrames.count(newKey) == 0) {
                // Extracting the node and re-keying it moves the key frame without copying it; its
                // Location is set to match the new key.
                auto node = morph->KeyFrames.extract(oldKey);
                node.key() = newKey;
                node.mapped().Location = newKey;
                morph->KeyFrames.insert(std::move(node));
            }
            options.CompositeAmount = amount;
            break;
        }
        case ToInt(MorphOptionId::OptDotBorder1):
        case ToInt(MorphOptionId::OptDotBorder2): {
            const int side = m_option - ToInt(MorphOptionId::OptDotBorder1);
            Layout* layout = CurrentLayout();
            // Key frame positions are saved before the border and zoom change and restored
            // afterwards.
            const KeyFrameSizeSnapshot snapshot = layout->SaveKeyFramePositions();
            options.DotBorder[side] = value;
            // The flag asks for the dots to be clamped to the new border before the side's current
            // zoom is reapplied.
            morph->DotsNeedClamp = 1;
            morph->ApplyPictureZoom(side, NoLocation, morph->Pictures[side].Zoom);
            layout->RestoreKeyFramePositions(snapshot);
            morph->MarkLinkGroupChanged();
            break;
        }
        default:
            // Other options are plain values, set as floats from their bits or as ints depending
            // on the id.
            if (IsFloatMorphOption(m_option))
                options.SetFloat(m_option, BitsFloat(value));
            else
                options.SetInt(m_option, value);
            break;
    }
}

// --- PictureLayoutCommand --------------------------------------------------------------------

PictureBounds GetPictureBounds(const MorphOptions& options, int side) {
    return PictureBounds{options.X1[side], options.Y1[side], options.X2[side], options.Y2[side]};
}

PictureLayoutCommand::PictureLayoutCommand(int morph, int side, PictureBounds oldBounds,
                                           PictureBounds newBounds)
    : UndoCommand(UndoPictureLayout),
      m_morph(morph),
      m_side(side),
      m_old(oldBounds),
      m_new(newBounds) {}

bool PictureLayoutCommand::GetMergeKey(UndoMergeKey& key) const {
    // The key names the morph and side, so only bounds edits of the same side of the same morph
    // are candidates for merging.
    key = {&typeid(*this), type, {m_morph, m_side, 0, 0}};
    return true;
}

bool PictureLayoutCommand::CanMerge(const UndoCommand& newer) const {
    const auto* other = SameCommand(*this, newer);
    return other != nullptr && other->m_morph == m_morph && other->m_side == m_side;
}

void PictureLayoutCommand::Merge(const UndoCommand& newer) {
    // Keeps its own old bounds and takes the newest ones, so one undo returns to the bounds before
    // the whole run.
    if (const auto* other = SameCommand(*this, newer)) m_new = other->m_new;
}

void PictureLayoutCommand::Apply(const PictureBounds& bounds) const {
    Morph* morph = LayoutMorph(m_morph);
    if (morph == nullptr || !IsPictureSide(m_side)) return;
    Layout* layout = CurrentLayout();
    // Key frame positions are saved before the bounds change and restored right after it.
    const KeyFrameSizeSnapshot snapshot = layout->SaveKeyFramePositions();
    MorphOptions& options = morph->Options;
    options.X1[m_side] = bounds.x1;
    options.Y1[m_side] = bounds.y1;
    options.X2[m_side] = bounds.x2;
    options.Y2[m_side] = bounds.y2;
    layout->RestoreKeyFramePositions(snapshot);
    // On a warp, the canvas is resized only when the changed side is its target side.
    if (morph->Type == MorphTypeWarp && m_side == morph->WarpTargetSide())
        morph->ResizeWarpCanvas(m_side);
}

// --- MorphOptions::CopyPictureOptions --------------------------------------------------------

void MorphOptions::CopyPictureOptions(int side, const MorphOptions& source, int sourceSide) {
    // Invalid sides on either end change nothing and record nothing.
    if (!IsPictureSide(side) || !IsPictureSide(sourceSide)) return;
    // Without an owning morph the commands record index -1.
    const int index = Owner != nullptr ? Owner->GetIndex() : -1;
    const int s = side;
    const int t = sourceSide;
    // Each command is pushed with this side's current value as old and the source side's as new
    // before any field changes, so undo returns all five settings to their former values.
    PushUndo(std::make_unique<MorphOptionCommand>(index, ToInt(MorphOptionId::OptHoldFrames1) + s,
                                                  HoldFrames[s], source.HoldFrames[t]));
    PushUndo(std::make_unique<MorphOptionCommand>(index, ToInt(MorphOptionId::OptDrawPicture1) + s,
                                                  DrawPicture[s], source.DrawPicture[t]));
    PushUndo(MorphOptionCommand::ForFloat(index, ToInt(MorphOptionId::OptMovieStartTime1) + s,
                                          MovieStartTime[s], source.MovieStartTime[t]));
    PushUndo(std::make_unique<PictureLayoutCommand>(index, s, GetPictureBounds(*this, s),
                                                    GetPictureBounds(source, t)));
    PushUndo(std::make_unique<MorphOptionCommand>(index, ToInt(MorphOptionId::OptDotBorder1) + s,
                                                  DotBorder[s], source.DotBorder[t]));
    // The fields are then set directly rather than by running the commands; only the border and
    // zoom effects follow below.
    HoldFrames[s] = source.HoldFrames[t];
    DrawPicture[s] = source.DrawPicture[t];
    MovieStartTime[s] = source.MovieStartTime[t];
    X1[s] = source.X1[t];
    Y1[s] = source.Y1[t];
    X2[s] = source.X2[t];
    Y2[s] = source.Y2[t];
    Layout* layout = Owner != nullptr ? Owner->Owner : nullptr;
    KeyFrameSizeSnapshot snapshot;
    // Key frame positions are saved here, after the bounds are copied, and restored once the
    // border and zoom are applied.
    if (layout != nullptr) snapshot = layout->SaveKeyFramePositions();
    // Dots are clamped and the mesh rebuilt only when the border actually changes.
    if (source.DotBorder[t] != DotBorder[s]) {
        DotBorder[s] = source.DotBorder[t];
        if (Owner != nullptr) {
            Owner->ClampAllDots();
            Owner->BuildMesh(s, NoLocation);
        }
    }
    // The side's current zoom is reapplied whether or not the border changed.
    if (Owner != nullptr) Owner->ApplyPictureZoom(s, NoLocation, Owner->Pictures[s].Zoom);
    if (layout != nullptr) layout->RestoreKeyFramePositions(snapshot);
}
