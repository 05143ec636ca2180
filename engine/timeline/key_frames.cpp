/*
 * Engine entry points for the key frames of a morph's two picture sides and of its morph side, for
 * converting between frame indices and locations on the 0..10000 scale, for input-movie time, and
 * for the focused picture. Lookups go through FindMorphSide, which returns NoLayout or BadIndex
 * before anything is changed. Creating or deleting a key frame pushes an undo step, rebuilds the
 * shared timeline table and notifies the host views. Movie times are read through the host's
 * ReadMovieFrame callback.
 */
#include "engine/timeline/key_frames.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/editing/dirty_rect.h"
#include "engine/editing/editing_state.h"
#include "engine/model/layout.h"
#include "engine/timeline/timeline_table.h"
#include "engine/undo/edit_undo.h"
#include "engine/undo/undo_manager.h"

namespace {

// Writes the morph, or null, to *item. It returns NoLayout when there is no current layout and
// BadIndex for an index that MorphAt does not resolve.
int FindMorph(int morph, Morph** item) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    *item = layout->MorphAt(morph);
    return *item != nullptr ? Ok : BadIndex;
}

int FindMorphSide(int morph, int side, bool allowMorphSide, Morph** item) {
    if (const int check = FindMorph(morph, item); check != Ok) return check;
    // Sides 0 and 1 are the pictures; MorphSide is accepted only when the caller allows it.
    if (side == 0 || side == 1 || (allowMorphSide && side == MorphSide)) return Ok;
    return BadIndex;
}

bool FrameInRange(const Morph& item, int frame) {
    return frame >= 0 && frame < item.Options.Frames;
}

double MovieFps() {
    const double fps = CurrentLayout()->settings.fps;
    // NaN, infinite, zero or negative settings fall back to 15 fps. Every caller has already found
    // a morph, so a layout exists.
    return std::isfinite(fps) && fps > 0 ? fps : 15.0;
}

int CreateAt(int morph, int side, float percent) {
    Morph& item = *CurrentLayout()->morphs[morph];
    // A key frame already at that percent makes the call a no-op, with no undo step and no
    // notification. This comes before the composite check, so asking again for a composite's
    // existing key frame succeeds.
    if (item.HasKeyFrame(percent, side)) return Ok;
    // A composite has exactly one key frame of its own, at its composite amount.
    if (side == MorphSide && item.Type == MorphTypeComposite) return InvalidParam;
    KeyFrame& keyFrame = item.GetOrCreateKeyFrame(percent, side);
    const int location = keyFrame.Location;
    item.BuildMesh(side, location);
    PushCreateKeyFrameUndoStep(morph, side, keyFrame);
    if (side != MorphSide) NotifyClosePictureWindows(morph, side, location);
    GetTimelineTable().Rebuild();
    NotifyRefreshViews(ViewRefreshKind::Preview, 0, 0, 0);
    return Ok;
}

}  // namespace

float FramePercent(int type, int side, int frames, int frame) {
    double percent = 0.0;
    // A linked morph's own side counts from frame 1, so with 4 frames, frame 0 is 25 and frame 3
    // is 100. Otherwise, with 5 frames, frame 2 is 50; one frame or fewer gives 0.
    if (side == MorphSide && type == MorphTypeLinked)
        percent = (frame + 1) * 100.0 / frames;
    else if (frames > 1)
        percent = frame * 100.0 / (frames - 1);
    return static_cast<float>(percent);
}

// NoLocation stands for the picture itself. Any other location becomes (frames - 1) x location /
// 10000, rounded. With 5 frames, 2500 gives frame 1; with 3 frames, 2500 gives 0, not 1.
int LocationFrame(int side, int frames, int location) {
    if (location == NoLocation) return side == 0 ? 0 : frames - 1;
    // The single-precision 0.0001 lies slightly below 0.0001: an exact half rounds down.
    return static_cast<int>(std::trunc(
        (frames - 1) * static_cast<double>(location) * static_cast<double>(0.0001f) + 0.5));
}

int CreateKeyFrameAtFrame(int morph, int side, int frame) {
    Morph* item = nullptr;
    if (const int check = FindMorphSide(morph, side, true, &item); check != Ok) return check;
    if (!FrameInRange(*item, frame)) return BadIndex;
    return CreateAt(morph, side, FramePercent(item->Type, side, item->Options.Frames, frame));
}

int CreateKeyFrame(int morph, int side, float percent) {
    Morph* item = nullptr;
    if (const int check = FindMorphSide(morph, side, true, &item); check != Ok) return check;
    // Because the comparison is negated, NaN is rejected as well.
    if (!(percent >= 0.0f && percent <= 100.0f)) return BadIndex;
    return CreateAt(morph, side, percent);
}

int DeleteKeyFrame(int morph, int side, int location) {
    Morph* item = nullptr;
    if (const int check = FindMorphSide(morph, side, true, &item); check != Ok) return check;
    KeyFrameMap& map = item->KeyFramesOf(side);
    auto found = map.find(location);
    if (found == map.end()) return BadIndex;
    // This check runs only after the location is found, so an unknown location on a composite
    // still gives BadIndex.
    if (side == MorphSide && item->Type == MorphTypeComposite) return InvalidParam;
    // The undo step records the key frame before erase destroys it.
    PushDeleteKeyFrameUndo(true, morph, side, found->second);
    map.erase(found);
    GetTimelineTable().Rebuild();
    NotifyClosePictureWindows(morph, side, location);
    NotifyRefreshViews(ViewRefreshKind::Preview, 0, 0, 0);
    return Ok;
}

int KeyFrameExists(int morph, int side, int location) {
    Morph* item = nullptr;
    // NoLocation names the picture rather than a key frame, so it answers 0, as any failed lookup
    // does.
    if (FindMorphSide(morph, side, true, &item) != Ok || location == NoLocation) return 0;
    return item->FindKeyFrame(side, location) != nullptr ? 1 : 0;
}

int KeyFrameExistsAtFrame(int morph, int side, int frame) {
    Morph* item = nullptr;
    if (FindMorphSide(morph, side, true, &item) != Ok || !FrameInRange(*item, frame)) return 0;
    // This uses the same frame-to-percent mapping as CreateKeyFrameAtFrame, so a frame created
    // there is found here.
    return item->HasKeyFrame(FramePercent(item->Type, side, item->Options.Frames, frame), side) ? 1
                                                                                                : 0;
}

int GetKeyFrameLocations(int morph, int side, int* count, int* locations) {
    Morph* item = nullptr;
    if (const int check = FindMorphSide(morph, side, true, &item); check != Ok) return check;
    const KeyFrameMap& map = item->KeyFramesOf(side);
    if (count == nullptr) return InvalidParam;
    // With 3 key frames and *count 2, *count becomes 3 and nothing is written. With no key frames,
    // a null locations succeeds with a count of 0.
    const int needed = static_cast<int>(map.size());
    // Null locations only ask for the count, whatever capacity comes with them.
    if (*count < needed || (needed > 0 && locations == nullptr)) {
        *count = needed;
        return BufferTooSmall;
    }
    int i = 0;
    for (const auto& [location, keyFrame] : map) locations[i++] = location;
    *count = needed;
    return Ok;
}

int GetFrameOfKey(int morph, int side, int location, int* frame) {
    Morph* item = nullptr;
    if (const int check = FindMorphSide(morph, side, false, &item); check != Ok) return check;
    // The morph side is refused here. NoLocation maps to the picture's own frame.
    if (location != NoLocation && (location < 0 || location > 10000)) return BadIndex;
    *frame = LocationFrame(side, item->Options.Frames, location);
    return Ok;
}

int GetNextKeyFrame(int morph, int side, int* location) {
    Morph* item = nullptr;
    if (const int check = FindMorphSide(morph, side, false, &item); check != Ok) return check;
    const KeyFrameMap& map = item->PictureKeyFrames[side];
    // This is the first key frame strictly after *location, or NoLocation when there is none.
    auto next = map.upper_bound(*location);
    *location = next != map.end() ? next->first : NoLocation;
    return Ok;
}

int GetPrevKeyFrame(int morph, int side, int* location) {
    Morph* item = nullptr;
    if (const int check = FindMorphSide(morph, side, false, &item); check != Ok) return check;
    const KeyFrameMap& map = item->PictureKeyFrames[side];
    // NoLocation becomes 999999, which is above every location, so the last key frame is found.
    // Otherwise the result is the last key frame strictly before *location.
    auto next = map.lower_bound(*location == NoLocation ? 999999 : *location);
    *location = next != map.begin() ? std::prev(next)->first : NoLocation;
    return Ok;
}

int FindNearestMovieKeyFrame(int morph, int side, int frame, int* location) {
    Morph* item = nullptr;
    if (const int check = FindMorphSide(morph, side, false, &item); check != Ok) return check;
    if (!FrameInRange(*item, frame)) return BadIndex;
    // Locations and whether the entry is the picture itself.
    std::map<int, bool> entries;
    for (const auto& [key, keyFrame] : item->PictureKeyFrames[side]) entries[key] = false;
    // The picture's own entry sits at 0 for side 0 and at 10000 for side 1, and it overrides a key
    // frame at the same location. It also keeps the map non-empty, so an h at end always has an
    // entry before it.
    entries[side == 0 ? 0 : 10000] = true;
    const int last = item->Options.Frames - 1;
    // A one-frame morph has only frame 0, at location 0.
    const int target =
        last > 0 ? static_cast<int>(std::trunc(frame * 100.0 / last * 100.0 + 0.5)) : 0;
    auto h = entries.lower_bound(target);
    if (h != entries.begin()) {
        auto p = std::prev(h);
        // The earlier entry wins only when it is strictly closer. With entries at 0 and 5000 and a
        // target of 2500, the result is 5000.
        if (h == entries.end() || target - p->first < h->first - target) h = p;
    }
    *location = h->second ? NoLocation : h->first;
    return Ok;
}

// The first argument is ignored. Out-of-range locations go to 10000 when atEnd is non-zero, and to
// 0 otherwise.
int ClampKeyLocation(int, int atEnd, int location) {
    if (location >= 0 && location <= 10000) return location;
    return atEnd != 0 ? 10000 : 0;
}

int IsInputMovie(int morph, int side) {
    Morph* item = nullptr;
    if (FindMorphSide(morph, side, false, &item) != Ok) return 0;
    // A warp morph's target side never counts as an input movie, whatever its picture says.
    if (item->Type == MorphTypeWarp && side == item->WarpTargetSide()) return 0;
    return item->Pictures[side].IsMovie ? 1 : 0;
}

double GetInputMovieLength(int morph, int side) {
    Morph* item = nullptr;
    if (FindMorphSide(morph, side, false, &item) != Ok) return 0.0;
    return item->Pictures[side].MovieDuration;
}

int SetInputMovieTime(int morph, int side, double seconds) {
    Morph* item = nullptr;
    if (const int check = FindMorphSide(morph, side, false, &item); check != Ok) return check;
    const EngineCallbacks& host = Callbacks();
    // Without a frame reader, this fails and leaves the stored time unchanged; ShowMovieTime then
    // sets the time itself.
    if (host.ReadMovieFrame == nullptr) return BufferTooSmall;
    MorphPicture& picture = item->Pictures[side];
    // An unchanged time returns at once, with no read and no refresh.
    if (seconds == picture.MovieTime) return Ok;
    picture.MovieTime = seconds;
    // The time is kept even when no movie is open or the side has no bitmap. Otherwise the frame
    // is written into the side's bitmap pixels.
    if (picture.IsMovie && picture.Movie != nullptr && picture.Bitmap)
        host.ReadMovieFrame(
            picture.Movie, seconds,
            reinterpret_cast<unsigned int*>(FreeImage_GetBits(picture.Bitmap.Writable())));
    // A warp morph marks its target side's canvas stale whichever side's time changed.
    if (item->Type == MorphTypeWarp) item->Pictures[item->WarpTargetSide()].CanvasStale = 1;
    NotifyRefreshViews(ViewRefreshKind::PictureViews, morph, side, -1);
    NotifyRefreshViews(ViewRefreshKind::Timeline, 0, 0, 0);
    NotifyRefreshViews(ViewRefreshKind::Preview, 0, 0, 0);
    return Ok;
}

void ShowMovieTime(int morph, int side, double seconds) {
    // Any failure falls through here, including an unknown morph. The fallback then sets the time
    // only for an existing morph on side 0 or 1, without reading a frame or refreshing views.
    if (SetInputMovieTime(morph, side, seconds) == Ok) return;
    // Without a host that reads frames the time still moves.
    if (Layout* layout = CurrentLayout())
        if (Morph* item = layout->MorphAt(morph); item != nullptr && (side == 0 || side == 1))
            item->Pictures[side].MovieTime = seconds;
}

int GetInputMovieTime(int morph, int side, double* seconds) {
    Morph* item = nullptr;
    if (const int check = FindMorphSide(morph, side, false, &item); check != Ok) return check;
    *seconds = item->Pictures[side].MovieTime;
    return Ok;
}

int SetInputMovieFrame(int morph, int side, int frame) {
    Morph* item = nullptr;
    if (const int check = FindMorphSide(morph, side, false, &item); check != Ok) return check;
    if (!FrameInRange(*item, frame)) return BadIndex;
    // At 25 fps with a start time of 2 s, frame 50 becomes 50 / 25 + 2 = 4 s.
    return SetInputMovieTime(morph, side, frame / MovieFps() + item->Options.MovieStartTime[side]);
}

int GetInputMovieFrame(int morph, int side, int* frame) {
    Morph* item = nullptr;
    if (const int check = FindMorphSide(morph, side, false, &item); check != Ok) return check;
    const double offset =
        (item->Pictures[side].MovieTime - item->Options.MovieStartTime[side]) * MovieFps();
    const double rounded = std::trunc(offset + 0.5);
    const int last = item->Options.Frames - 1;
    // A time before the start, or a NaN offset, gives frame 0. Offsets past the end give the last
    // frame, or 0 for a morph without frames.
    if (!(rounded >= 0))
        *frame = 0;
    else if (rounded >= last)
        *frame = std::max(last, 0);
    else
        *frame = static_cast<int>(rounded);
    return Ok;
}

int SetFocusPicture(int morph, int side, int location) {
    // The undo group is closed even when validation later fails; a failed validation leaves the
    // focus and selections untouched.
    CloseUndoGroup();
    EditingState& state = Editing();
    // The old focus and selection are copied before any change, so their highlights can still be
    // redrawn after the selection is cleared.
    const PictureRef old = state.FocusPicture;
    const int oldActiveDot = state.ActiveDot;
    const std::set<int> oldDots = state.DotSelection;
    const int oldActiveLine = state.ActiveLine;
    const std::set<int> oldLines = state.LineSelection;
    DirtyRect dirty;
    if (morph < 0) {
        state.FocusPicture = PictureRef{};
    } else {
        const Layout* layout = CurrentLayout();
        if (layout == nullptr) return NoLayout;
        const Morph* item = layout->MorphAt(morph);
        if (item == nullptr || side < -1 || side > 1) return BadIndex;
        // The morph side, or a picture side with a location, must name an existing key frame; a
        // picture side with NoLocation is the picture itself.
        if ((side == MorphSide || location != NoLocation) &&
            item->FindKeyFrame(side, location) == nullptr)
            return BadIndex;
        // Focusing a morph outside the old focus's link group, or focusing from no focus, starts
        // with empty dot and line selections.
        if (old.IsNone() || !InLinkGroup(morph, old.morph)) {
            state.ActiveDot = -1;
            state.DotSelection.clear();
            state.ActiveLine = -1;
            state.LineSelection.clear();
        }
        state.FocusPicture = PictureRef{morph, side, location};
        dirty.AddHighlightsInLinkGroup(morph, state.ActiveDot, state.DotSelection, state.ActiveLine,
                                       state.LineSelection);
    }
    const Layout* layout = CurrentLayout();
    // The old morph may be gone, so it is checked again before its highlights are added. Old and
    // new areas go out in a single Flush.
    if (!old.IsNone() && layout != nullptr && layout->MorphAt(old.morph) != nullptr)
        dirty.AddHighlightsInLinkGroup(old.morph, oldActiveDot, oldDots, oldActiveLine, oldLines);
    dirty.Flush();
    return Ok;
}
