/*
 * Gets and sets per-morph options of the open layout, answering integer result codes. Each call
 * first resolves the morph index, and side 0 or 1 where given, returning NoLayout or BadIndex when
 * that fails; most setters then open an undo group and push an undo step before changing the
 * option. Drawing options are read and written on the link group's head, and a linked morph's side
 * 0 is redirected to side 1 of the previous morph. Setters clean out-of-range values to a default
 * instead of failing and keep at least one draw switch on. The HEAD_OPTION and HEAD_COLOR macros
 * generate the head's accessor pairs.
 */
#include "engine/pictures/morph_properties.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/model/layout.h"
#include "engine/timeline/key_frames.h"
#include "engine/timeline/timeline_table.h"
#include "engine/undo/edit_undo.h"
#include "engine/undo/exact_positions.h"
#include "engine/undo/undo_manager.h"

namespace {

// Undo group ids for option, picture-layout and input-movie changes.
constexpr int MorphOptionGroup = 300;
constexpr int PictureLayoutGroup = 301;
constexpr int InputMovieGroup = 302;

// Resolves a morph (and side) to the morph whose options are meant; 0, 2 or 4.
int FindMorph(int morph, Morph** item) {
    // *item is set only when a layout exists, so callers start it at nullptr.
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    *item = layout->MorphAt(morph);
    return *item != nullptr ? Ok : BadIndex;
}

int FindSide(int morph, int side, Morph** item) {
    if (const int check = FindMorph(morph, item); check != Ok) return check;
    // The morph is checked before the side, so a bad morph reports its own code even when the side
    // is bad too.
    return side == 0 || side == 1 ? Ok : BadIndex;
}

// Side 0 of a linked morph is side 1 of the previous morph.
void FollowLink(Morph** item, int* side) {
    // Only side 0 of a linked morph moves. A linked morph with no previous morph keeps its own
    // side 0.
    if (*side == 0 && (*item)->Type == MorphTypeLinked) {
        if (Morph* previous = (*item)->Previous()) {
            *item = previous;
            *side = 1;
        }
    }
}

// For example, Clean01(2, 1) gives 1 and Clean01(0, 1) gives 0.
int Clean01(int value, int otherwise) {
    return value == 0 || value == 1 ? value : otherwise;
}

int PackColor(int r, int g, int b) {
    // Packs the colour as red, green, blue bytes from high to low. Each channel is masked to 8
    // bits, so a red of 300 becomes 44.
    return ((r & 255) << 16) | ((g & 255) << 8) | (b & 255);
}

void UnpackColor(int color, int* r, int* g, int* b) {
    *r = (color >> 16) & 255;
    *g = (color >> 8) & 255;
    *b = color & 255;
}

// An option of the morph (or the previous one for a linked morph's start side), with undo.
int SetOwnOption(Morph& item, int id, int value) {
    BeginUndoGroup(MorphOptionGroup);
    // The old value is read before SetInt, so undo restores what the option held.
    PushMorphOptionUndo(item.GetIndex(), id, item.Options.GetInt(id), value);
    item.Options.SetInt(id, value);
    return Ok;
}

int GetHeadOption(int morph, int id, int* value) {
    Morph* item = nullptr;
    if (const int check = FindMorph(morph, &item); check != Ok) return check;
    *value = item->GetLinkHead().Options.GetInt(id);
    return Ok;
}

// Whether a morph would draw nothing at all with one of its five draw switches changed: a
// layout file cannot hold that (reading it draws both pictures), so the setters keep the
// switch on instead.
bool WouldDrawNothing(const Morph& morph, int id, int value) {
    // The two picture switches come from the morph itself and the dot, line and triangle switches
    // from its head. The switch being changed takes the new value in place of the stored one.
    const Morph& head = morph.GetLinkHead();
    auto get = [&](int option, const MorphOptions& options) {
        return option == id ? value : options.GetInt(option);
    };
    return get(ToInt(MorphOptionId::OptDrawPicture1), morph.Options) == 0 &&
           get(ToInt(MorphOptionId::OptDrawPicture2), morph.Options) == 0 &&
           get(ToInt(MorphOptionId::OptDrawDots), head.Options) == 0 &&
           get(ToInt(MorphOptionId::OptDrawLines), head.Options) == 0 &&
           get(ToInt(MorphOptionId::OptDrawTriangles), head.Options) == 0;
}

// A drawing option of the link group's head; the in-pictures view switches take no undo.
int SetHeadOption(int morph, int id, int value, bool undo, bool widen) {
    Morph* item = nullptr;
    if (const int check = FindMorph(morph, &item); check != Ok) return check;
    Morph& head = item->GetLinkHead();
    if (id == ToInt(MorphOptionId::OptDrawDots) || id == ToInt(MorphOptionId::OptDrawLines) ||
        id == ToInt(MorphOptionId::OptDrawTriangles)) {
        int first = 0;
        int last = 0;
        item->GetLinkGroup(first, last);
        // Every morph of the group shares the head's switches, so each is checked. If turning the
        // switch off would leave any one of them drawing nothing, the value is forced to 1.
        for (int i = first; i <= last && i >= 0; ++i)
            if (WouldDrawNothing(*CurrentLayout()->morphs[i], id, value)) value = 1;
    }
    if (undo) {
        BeginUndoGroup(MorphOptionGroup);
        PushMorphOptionUndo(head.GetIndex(), id, head.Options.GetInt(id), value);
    }
    head.Options.SetInt(id, value);
    // Hiding corner dots changes the meshes of the whole link group, so they are rebuilt.
    if (id == ToInt(MorphOptionId::OptHideCornerDots)) head.RebuildLinkGroupMeshes();
    if (widen) {
        int first = 0;
        int last = 0;
        item->GetLinkGroup(first, last);
        // The whole link group is marked changed, since all its morphs draw with the head's
        // options.
        WidenChangedMorphRange(first, last);
    }
    return Ok;
}

int GetHeadColor(int morph, int id, int* r, int* g, int* b) {
    int color = 0;
    const int result = GetHeadOption(morph, id, &color);
    if (result == Ok) UnpackColor(color, r, g, b);
    return result;
}

void WidenAll() {
    // Marks every morph changed, from index 0 to the last.
    WidenChangedMorphRange(0, CurrentLayout()->MorphCount() - 1);
}

// Moves a movie picture to another time and reads the frame there when the host can.
void ShowMovieTime(Morph& item, int side, double time) {
    MorphPicture& picture = item.Pictures[side];
    picture.MovieTime = time;
    const EngineCallbacks& host = Callbacks();
    // MovieTime is updated in every case; the frame is read into the picture's own bitmap only
    // when the host callback, the movie and the bitmap all exist.
    if (host.ReadMovieFrame != nullptr && picture.Movie != nullptr && picture.Bitmap)
        host.ReadMovieFrame(
            picture.Movie, time,
            reinterpret_cast<unsigned int*>(FreeImage_GetBits(picture.Bitmap.Writable())));
    // A warp's target picture depends on the movie frame, so its canvas is marked for rebuilding.
    if (item.Type == MorphTypeWarp) item.Pictures[item.WarpTargetSide()].CanvasStale = 1;
}

}  // namespace

int GetMorphFrames(int morph, int* frames) {
    Morph* item = nullptr;
    if (const int check = FindMorph(morph, &item); check != Ok) return check;
    *frames = item->Options.Frames;
    return Ok;
}

int SetMorphFrames(int morph, int frames) {
    Morph* item = nullptr;
    if (const int check = FindMorph(morph, &item); check != Ok) return check;
    // A composite always has one frame. For any other type, a count below 1 becomes 15.
    if (item->Type == MorphTypeComposite)
        frames = 1;
    else if (frames < 1)
        frames = 15;
    const int old = item->Options.Frames;
    SetOwnOption(*item, ToInt(MorphOptionId::OptFrames), frames);
    // Scales the movie time's distance from its start. For example, going from 10 to 20 frames
    // with start 2.0 s and time 3.0 s gives 2.0 + 1.0 × 2 = 4.0 s. With an old count of 0 or less
    // the time is kept.
    const double ratio = old > 0 ? static_cast<double>(frames) / old : 1.0;
    // Frame f shows start + f / fps, so the movie keeps its place around its start time.
    for (int side = 0; side < 2; ++side) {
        MorphPicture& picture = item->Pictures[side];
        if (!picture.IsMovie) continue;
        const double start = item->Options.MovieStartTime[side];
        ShowMovieTime(*item, side, start + (picture.MovieTime - start) * ratio);
    }
    // The timeline table is rebuilt because the morph's frame count changed.
    GetTimelineTable().Rebuild();
    WidenChangedMorphRange(morph, morph);
    return Ok;
}

int GetMorphHoldFrames(int morph, int side, int* frames) {
    Morph* item = nullptr;
    if (const int check = FindSide(morph, side, &item); check != Ok) return check;
    FollowLink(&item, &side);
    *frames = item->Options.HoldFrames[side];
    return Ok;
}

int SetMorphHoldFrames(int morph, int side, int frames) {
    Morph* item = nullptr;
    if (const int check = FindSide(morph, side, &item); check != Ok) return check;
    FollowLink(&item, &side);
    // A negative hold becomes 0. The side is added to OptHoldFrames1, so the two sides' ids are
    // consecutive.
    return SetOwnOption(*item, ToInt(MorphOptionId::OptHoldFrames1) + side,
                        frames < 0 ? 0 : frames);
}

int GetMorphDrawPicture(int morph, int side, int* on) {
    Morph* item = nullptr;
    if (const int check = FindSide(morph, side, &item); check != Ok) return check;
    FollowLink(&item, &side);
    *on = item->Options.DrawPicture[side];
    return Ok;
}

int SetMorphDrawPicture(int morph, int side, int on) {
    const ExactPositionsGuard exact;
    Morph* item = nullptr;
    if (const int check = FindSide(morph, side, &item); check != Ok) return check;
    FollowLink(&item, &side);
    // The warp target is read before the change so that a switch of target can be detected
    // afterwards.
    const int oldTarget = item->WarpTargetSide();
    int value = Clean01(on, 1);
    // Turning off a picture that would leave the morph drawing nothing keeps it on instead.
    if (WouldDrawNothing(*item, ToInt(MorphOptionId::OptDrawPicture1) + side, value)) value = 1;
    SetOwnOption(*item, ToInt(MorphOptionId::OptDrawPicture1) + side, value);
    if (item->Type == MorphTypeWarp) {
        const int newTarget = item->WarpTargetSide();
        if (newTarget != oldTarget) {
            // When the change moves the warp target to the other side, the pictures are swapped
            // and the morph is redrawn.
            item->SwapWarpPictures(oldTarget, newTarget);
            WidenChangedMorphRange(item->GetIndex(), item->GetIndex());
        }
    }
    return Ok;
}

int GetMorphCompositeAmount(int morph, float* percent) {
    Morph* item = nullptr;
    if (const int check = FindMorph(morph, &item); check != Ok) return check;
    *percent = item->Options.CompositeAmount;
    return Ok;
}

int SetMorphCompositeAmount(int morph, float percent) {
    const ExactPositionsGuard exact;
    Morph* item = nullptr;
    if (const int check = FindMorph(morph, &item); check != Ok) return check;
    // The negated test also catches NaN, which fails both comparisons and so becomes 50 as well.
    if (!(percent >= 0.0f && percent <= 100.0f)) percent = 50.0f;
    const float old = item->Options.CompositeAmount;
    BeginUndoGroup(MorphOptionGroup);
    PushMorphFloatOptionUndo(morph, ToInt(MorphOptionId::OptCompositeAmount), old, percent);
    // Key frame locations are hundredths of a percent, rounded. For example, 37.456 becomes
    // trunc(3745.6 + 0.5) = 3746.
    const int oldLocation = static_cast<int>(std::trunc(old * 100.0 + 0.5));
    const int newLocation = static_cast<int>(std::trunc(percent * 100.0 + 0.5));
    // Only a composite's key frame follows its amount (a plain morph's key frames are its own),
    // and never onto another one; its dots keep their places in the frame there.
    auto found = item->KeyFrames.find(oldLocation);
    if (item->Type == MorphTypeComposite && oldLocation != newLocation &&
        found != item->KeyFrames.end() && !item->KeyFrames.contains(newLocation)) {
        int width = 0, height = 0, border = 0;
        // The frame size is taken at the old location before the move, so the dots are rescaled
        // from it.
        item->GetPictureFrameSize(MorphSide, oldLocation, width, height, border);
        // Extracting and reinserting the node changes its key without copying the key frame;
        // Location is updated to match the key.
        auto node = item->KeyFrames.extract(found);
        node.key() = newLocation;
        node.mapped().Location = newLocation;
        item->KeyFrames.insert(std::move(node));
        item->ApplyPictureZoom(MorphSide, newLocation, item->KeyFrames.at(newLocation).Zoom);
        item->RescaleDots(MorphSide, newLocation, width, height);
    }
    item->Options.CompositeAmount = percent;
    return Ok;
}

int GetPictureBounds(int morph, int side, int* x1, int* y1, int* x2, int* y2) {
    Morph* item = nullptr;
    if (const int check = FindSide(morph, side, &item); check != Ok) return check;
    *x1 = item->Options.X1[side];
    *y1 = item->Options.Y1[side];
    *x2 = item->Options.X2[side];
    *y2 = item->Options.Y2[side];
    return Ok;
}

int SetPictureBounds(int morph, int side, int x1, int y1, int x2, int y2) {
    const ExactPositionsGuard exact;
    Morph* item = nullptr;
    if (const int check = FindSide(morph, side, &item); check != Ok) return check;
    Layout& layout = *CurrentLayout();
    const KeyFrameSizeSnapshot snapshot = layout.SaveKeyFramePositions();
    // Each coordinate is clamped, then the corners are ordered. For example, x1 = 50 and x2 = 10
    // swap to 10 and 50.
    x1 = ClampPictureCoordinate(x1);
    y1 = ClampPictureCoordinate(y1);
    x2 = ClampPictureCoordinate(x2);
    y2 = ClampPictureCoordinate(y2);
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    MorphOptions& options = item->Options;
    const int oldBounds[4] = {options.X1[side], options.Y1[side], options.X2[side],
                              options.Y2[side]};
    const int newBounds[4] = {x1, y1, x2, y2};
    BeginUndoGroup(PictureLayoutGroup);
    PushPictureLayoutUndo(morph, side, oldBounds, newBounds);
    options.X1[side] = x1;
    options.Y1[side] = y1;
    options.X2[side] = x2;
    options.Y2[side] = y2;
    // Key frame positions saved before the new bounds are restored after them.
    layout.RestoreKeyFramePositions(snapshot);
    // Only the side a warp draws into has a canvas to resize.
    if (item->Type == MorphTypeWarp && item->WarpTargetSide() == side) item->ResizeWarpCanvas(side);
    WidenAll();
    return Ok;
}

int GetPictureDotBorder(int morph, int side, int* border) {
    Morph* item = nullptr;
    if (const int check = FindSide(morph, side, &item); check != Ok) return check;
    *border = item->Options.DotBorder[side];
    return Ok;
}

int SetPictureDotBorder(int morph, int side, int border) {
    const ExactPositionsGuard exact;
    Morph* item = nullptr;
    if (const int check = FindSide(morph, side, &item); check != Ok) return check;
    Layout& layout = *CurrentLayout();
    const KeyFrameSizeSnapshot snapshot = layout.SaveKeyFramePositions();
    // The border is clamped to 0 through MaxPictureCoordinate rather than rejected.
    border = std::clamp(border, 0, MaxPictureCoordinate);
    BeginUndoGroup(PictureLayoutGroup);
    PushMorphOptionUndo(morph, ToInt(MorphOptionId::OptDotBorder1) + side,
                        item->Options.DotBorder[side], border);
    item->Options.DotBorder[side] = border;
    // Dots are clamped to the new border first, then the picture's current zoom is applied again
    // with NoLocation.
    item->ClampAllDots();
    SetPictureZoom(morph, side, NoLocation, item->Pictures[side].Zoom);
    layout.RestoreKeyFramePositions(snapshot);
    item->RebuildLinkGroupMeshes();
    WidenAll();
    return Ok;
}

int GetInputMovieStartTime(int morph, int side, float* seconds) {
    Morph* item = nullptr;
    if (const int check = FindSide(morph, side, &item); check != Ok) return check;
    *seconds = item->Options.MovieStartTime[side];
    return Ok;
}

int SetInputMovieStartTime(int morph, int side, float seconds) {
    Morph* item = nullptr;
    if (const int check = FindSide(morph, side, &item); check != Ok) return check;
    const float old = item->Options.MovieStartTime[side];
    BeginUndoGroup(InputMovieGroup);
    PushMorphFloatOptionUndo(morph, ToInt(MorphOptionId::OptMovieStartTime1) + side, old, seconds);
    // Shifts the current time by the change in start. For example, going from start 1.0 to 3.0
    // with time 5.0 gives 7.0. The new start is stored only after this call.
    SetInputMovieTime(morph, side,
                      item->Pictures[side].MovieTime - static_cast<double>(old) + seconds);
    item->Options.MovieStartTime[side] = seconds;
    return Ok;
}

// Defines GetMorphName and SetMorphName for a head option. The setter passes the value through
// clean, then applies the undo and widen flags.
#define HEAD_OPTION(Name, id, clean, undo, widen)                   \
    int GetMorph##Name(int morph, int* value) {                     \
        return GetHeadOption(morph, id, value);                     \
    }                                                               \
    int SetMorph##Name(int morph, int value) {                      \
        return SetHeadOption(morph, id, clean(value), undo, widen); \
    }

// Colour setters pack the three channels into one option and always take undo and widen the group.
#define HEAD_COLOR(Name, id)                                             \
    int GetMorph##Name(int morph, int* r, int* g, int* b) {              \
        return GetHeadColor(morph, id, r, g, b);                         \
    }                                                                    \
    int SetMorph##Name(int morph, int r, int g, int b) {                 \
        return SetHeadOption(morph, id, PackColor(r, g, b), true, true); \
    }

namespace {
int CleanOff(int v) {
    return Clean01(v, 0);
}
int CleanOn(int v) {
    return Clean01(v, 1);
}
// Dot schemes 0 to 6 are kept; anything else becomes 0.
int CleanDotScheme(int v) {
    return v >= 0 && v <= 6 ? v : 0;
}
int CleanLineScheme(int v) {
    return v == 0 || v == 1 ? v : 0;
}
int CleanByte(int v) {
    return v & 255;
}
int CleanDotStyle(int v) {
    return v >= 0 && v <= 10 ? v : 0;
}
// Only the odd sizes 1 to 9 are kept; anything else becomes 5.
int CleanDotSize(int v) {
    return v == 1 || v == 3 || v == 5 || v == 7 || v == 9 ? v : 5;
}
// Sizes 1 to 5 are kept; anything else becomes 1.
int CleanLineSize(int v) {
    return v >= 1 && v <= 5 ? v : 1;
}
}  // namespace

// The three InPictures view switches pass false for undo but still widen. DrawDots, DrawLines,
// DrawTriangles and Smooth take undo without widening.
HEAD_OPTION(DrawDots, ToInt(MorphOptionId::OptDrawDots), CleanOff, true, false)
HEAD_OPTION(DrawLines, ToInt(MorphOptionId::OptDrawLines), CleanOff, true, false)
HEAD_OPTION(DrawTriangles, ToInt(MorphOptionId::OptDrawTriangles), CleanOff, true, false)
HEAD_OPTION(Smooth, ToInt(MorphOptionId::OptSmooth), CleanOn, true, false)
HEAD_COLOR(BackgroundColor, ToInt(MorphOptionId::OptBackgroundColor))
HEAD_OPTION(DotScheme, ToInt(MorphOptionId::OptDotScheme), CleanDotScheme, true, true)
HEAD_COLOR(DotColor, ToInt(MorphOptionId::OptDotColor))
HEAD_OPTION(DotOpacity, ToInt(MorphOptionId::OptDotOpacity), CleanByte, true, true)
HEAD_OPTION(DotStyle, ToInt(MorphOptionId::OptDotStyle), CleanDotStyle, true, true)
HEAD_OPTION(DotSize, ToInt(MorphOptionId::OptDotSize), CleanDotSize, true, true)
HEAD_OPTION(DotsInPictures, ToInt(MorphOptionId::OptDotsInPictures), CleanOn, false, true)
HEAD_OPTION(LineScheme, ToInt(MorphOptionId::OptLineScheme), CleanLineScheme, true, true)
HEAD_COLOR(LineColor, ToInt(MorphOptionId::OptLineColor))
HEAD_OPTION(LineOpacity, ToInt(MorphOptionId::OptLineOpacity), CleanByte, true, true)
HEAD_OPTION(LineSize, ToInt(MorphOptionId::OptLineSize), CleanLineSize, true, true)
HEAD_OPTION(LinesInPictures, ToInt(MorphOptionId::OptLinesInPictures), CleanOn, false, true)
HEAD_OPTION(TriangleScheme, ToInt(MorphOptionId::OptTriangleScheme), CleanLineScheme, true, true)
HEAD_COLOR(TriangleColor, ToInt(MorphOptionId::OptTriangleColor))
HEAD_OPTION(TriangleOpacity, ToInt(MorphOptionId::OptTriangleOpacity), CleanByte, true, true)
HEAD_OPTION(TriangleSize, ToInt(MorphOptionId::OptTriangleSize), CleanLineSize, true, true)
HEAD_OPTION(TrianglesInPictures, ToInt(MorphOptionId::OptTrianglesInPictures), CleanOn, false, true)
HEAD_OPTION(HideCornerDots, ToInt(MorphOptionId::OptHideCornerDots), CleanOn, true, true)
