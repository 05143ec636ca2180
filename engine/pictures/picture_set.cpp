#include "engine/pictures/picture_set.h"

#include <FreeImage.h>

#include <cerrno>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/model/layout.h"
#include "engine/pictures/decoded_pictures.h"
#include "engine/pictures/morph_properties.h"
#include "engine/pictures/picture_loader.h"
#include "engine/timeline/movie_frame_cache.h"
#include "engine/undo/edit_undo.h"
#include "engine/undo/exact_positions.h"

namespace {

void ForgetMovie(MorphPicture& picture, float startTime) {
    if (!picture.IsMovie) return;
    picture.IsMovie = 0;
    picture.CloseMovie();
    picture.MovieWidth = 0;
    picture.MovieHeight = 0;
    picture.MovieDuration = 0.0;
    picture.MovieTime = startTime;
}

// Failures of a file that may load another time: the system found no memory, no file handle
// or no permission for it, or could not read it, or it holds no bytes yet; the share or disk it
// is on dropped or is not there now (a disk not plugged in leaves the file missing).
bool MayLoadLater(int result) {
    if (result == NoMemory || result == FileReadFailed) return true;
    if (result != FileOpenFailed) return false;
    switch (LastFileFailure().error) {
        case ENOMEM:
        case EMFILE:
        case ENFILE:
        case EACCES:
        case EPERM:
        case EIO:
        case ENOTCONN:
        case ESTALE:
        case ETIMEDOUT:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENOLINK:
        case ENOENT:
        case ENOTDIR:
            return true;
        default:
            return false;
    }
}

void BoundsSize(const MorphOptions& options, int side, int* width, int* height) {
    *width = options.X2[side] - options.X1[side] + 1;
    *height = options.Y2[side] - options.Y1[side] + 1;
}

}  // namespace

int SetPicture(int morph, int side, const char* path, const char** message, bool pushUndo,
               bool refit) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    Morph* item = layout->MorphAt(morph);
    if (item == nullptr || (side != 0 && side != 1)) return BadIndex;
    const bool warp = item->Type == MorphTypeWarp;
    const int target = item->WarpTargetSide();
    const int u = warp ? 1 - target : side;
    const int o = warp ? target : -1;
    MorphPicture& picture = item->Pictures[u];
    MorphOptions& options = item->Options;
    const float start = options.MovieStartTime[u];

    int state = 0;
    int oldWidth[2] = {0, 0};
    int oldHeight[2] = {0, 0};
    if (refit) {
        state = layout->GetSizeState();
        item->GetFrameToRescaleFrom(u, NoLocation, oldWidth[u], oldHeight[u]);
        if (warp) item->GetFrameToRescaleFrom(o, NoLocation, oldWidth[o], oldHeight[o]);
    }

    const std::string oldPath = picture.PicturePath;
    if (path != nullptr && path[0] != '\0') {
        FIBITMAP* loaded = nullptr;
        int width = 0;
        int height = 0;
        MovieHandle movie = nullptr;
        double duration = 0.0;
        // A relative path names a file in the layout's folder, wherever the process is.
        const std::string file = ResolvePicturePath(layout->folder, path);
        // Pixels of a file another morph already shows are shared, not decoded again; a file
        // that decoded only in part says so again.
        std::string damage;
        std::shared_ptr<FIBITMAP> shared = FindDecodedPicture(file, &damage);
        if (shared != nullptr) {
            width = static_cast<int>(FreeImage_GetWidth(shared.get()));
            height = static_cast<int>(FreeImage_GetHeight(shared.get()));
            SetLastEngineMessage(damage.empty() ? std::string("<success>") : damage);
            if (!damage.empty() && message != nullptr) *message = LastEngineMessage();
        } else {
            const char* reason = nullptr;
            const int result = LoadPictureFile(file.c_str(), &reason, &loaded, &width, &height,
                                               start, &movie, &duration);
            if (message != nullptr && reason != nullptr) *message = reason;
            if (result != Ok) return result;
            if (reason != nullptr) damage = reason;
        }
        PictureBitmap bitmap;
        if (shared != nullptr) {
            bitmap = PictureBitmap(shared);
        } else if (movie != nullptr) {
            bitmap = BitmapHandle(loaded);
        } else {
            bitmap = PictureBitmap(PictureBitmap(BitmapHandle(loaded)).Shared());
            RememberDecodedPicture(file, bitmap.Shared(), damage);
        }
        if (movie != nullptr) {
            picture.CloseMovie();
            picture.MovieDuration = duration;
            picture.Movie = movie;
            picture.MovieWidth = width;
            picture.MovieHeight = height;
            picture.MovieTime = start;
        } else {
            ForgetMovie(picture, start);
        }
        if (pushUndo) PushLoadPictureUndo(true, morph, u, oldPath, path, true);
        picture.PicturePath = path;
        picture.Bitmap = std::move(bitmap);
        picture.KeptWidth = 0;
        picture.KeptHeight = 0;
        picture.Zoom = 100.0f;
        picture.ZoomedWidth = width;
        picture.ZoomedHeight = height;
        picture.ZoomedBorder = options.DotBorder[u];
        picture.IsMovie = movie != nullptr ? 1 : 0;
        if (warp) {
            MorphPicture& canvas = item->Pictures[o];
            canvas.PicturePath = path;
            canvas.Bitmap.reset();
            canvas.IsMovie = 0;
        }
    } else {
        if (pushUndo) PushClearPictureUndo(true, morph, u, oldPath, true);
        const int sides[2] = {u, o};
        for (int s : sides) {
            if (s < 0) continue;
            MorphPicture& cleared = item->Pictures[s];
            cleared.PicturePath.clear();
            cleared.Bitmap.reset();
            cleared.KeptWidth = 0;
            cleared.KeptHeight = 0;
            cleared.Zoom = 100.0f;
            if (s == o) {
                BoundsSize(options, o, &cleared.ZoomedWidth, &cleared.ZoomedHeight);
            } else {
                cleared.ZoomedWidth = 320;
                cleared.ZoomedHeight = 240;
            }
            cleared.ZoomedBorder = options.DotBorder[s];
            ForgetMovie(cleared, options.MovieStartTime[s]);
        }
    }

    if (refit) {
        if (state != 0) {
            layout->ResetPictureBounds(state);
            // The other warps' canvases follow the new frame, as after a size change.
            layout->RefitWarpCanvases(item);
        }
        // Input-movie key frames share their picture's frame, so they follow it too.
        for (const int s : {u, o})
            if (s >= 0) item->RescalePicture(s, oldWidth[s], oldHeight[s]);
        // A linked morph after this one starts on the new end picture.
        Morph* next = layout->MorphAt(morph + 1);
        if (!warp && u == 1 && next != nullptr && next->Type == MorphTypeLinked) {
            next->RescalePicture(0, oldWidth[1], oldHeight[1]);
            next->SyncLinkedStart();
        }
    }
    ClearMovieFrameCache();
    if (warp) {
        MorphPicture& canvas = item->Pictures[o];
        canvas.Zoom = 100.0f;
        BoundsSize(options, o, &canvas.ZoomedWidth, &canvas.ZoomedHeight);
        canvas.ZoomedBorder = options.DotBorder[o];
        canvas.Bitmap = AllocateBitmap32(canvas.ZoomedWidth, canvas.ZoomedHeight);
        canvas.CanvasStale = 1;
    }
    picture.CanvasStale = 0;
    if (pushUndo) {
        if (refit) {
            if (state != 0) {
                NotifyRefreshViews(ViewRefreshKind::PictureViews, -1, -1, -1);
            } else {
                NotifyRefreshViews(ViewRefreshKind::PictureViews, morph, u, -1);
                if (warp) NotifyRefreshViews(ViewRefreshKind::PictureViews, morph, o, -1);
            }
        }
        NotifyRefreshViews(ViewRefreshKind::Timeline, 0, 0, 0);
        NotifyRefreshViews(ViewRefreshKind::Preview, 0, 0, 0);
    }
    NotifyUpdatePictureTitles(morph, u, -1);
    if (warp) NotifyUpdatePictureTitles(morph, o, -1);
    return Ok;
}

int LoadPicture(int morph, int side, const char* path, const char** message) {
    const ExactPositionsGuard exact;
    // A linked morph's start picture is the previous morph's end picture, not a side of its
    // own: a picture loaded there would be dropped.
    if (const Layout* layout = CurrentLayout())
        if (const Morph* item = layout->MorphAt(morph);
            item != nullptr && item->Type == MorphTypeLinked && side == 0)
            return InvalidParam;
    return SetPicture(morph, side, path, message, !InPictureLoadFailurePrompt(),
                      !ReloadingAllPictures());
}

void KeepOrForgetFailedPicture(int morph, int side, const std::string& path, int result) {
    Layout* layout = CurrentLayout();
    Morph* item = layout != nullptr ? layout->MorphAt(morph) : nullptr;
    if (item == nullptr || (side != 0 && side != 1)) return;
    if (!MayLoadLater(result)) {
        item->Pictures[side].PicturePath.clear();
        return;
    }
    const bool warp = item->Type == MorphTypeWarp;
    const int u = warp ? 1 - item->WarpTargetSide() : side;
    MorphPicture& picture = item->Pictures[u];
    picture.PicturePath = path;
    picture.Bitmap.reset();
    ForgetMovie(picture, item->Options.MovieStartTime[u]);
    // Its size, where the header can still be read, is the frame its dots lie in; without it
    // they stay where they are.
    ReadPictureFileSize(ResolvePicturePath(layout->folder, path).c_str(), &picture.KeptWidth,
                        &picture.KeptHeight);
    item->ApplyPictureZoom(u, NoLocation, picture.Zoom);
    if (warp) item->Pictures[1 - u].PicturePath = path;
}

std::vector<std::string> UnloadedPicturePaths() {
    std::vector<std::string> paths;
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return paths;
    std::set<std::string> seen;
    for (const auto& morph : layout->morphs) {
        // A warp's two sides name its one picture.
        const int sides = morph->Type == MorphTypeWarp ? 1 : 2;
        for (int side = 0; side < sides; ++side) {
            const int shown = morph->Type == MorphTypeWarp ? 1 - morph->WarpTargetSide() : side;
            const MorphPicture& picture = morph->Pictures[shown];
            if (picture.PicturePath.empty() || picture.Bitmap != nullptr) continue;
            // Named as the file the layout's folder leads to, as a message names it.
            std::string file = ResolvePicturePath(layout->folder, picture.PicturePath);
            if (seen.insert(file).second) paths.push_back(std::move(file));
        }
    }
    return paths;
}

void ReloadMorphPictures(int morph) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return;
    Morph* item = layout->MorphAt(morph);
    if (item == nullptr) return;
    const int sides = item->Type == MorphTypeWarp ? 1 : 2;
    for (int side = 0; side < sides; ++side) {
        // The path is copied: a failed load may forget it.
        const std::string path = item->Pictures[side].PicturePath;
        if (path.empty()) continue;
        const char* message = nullptr;
        const int result = SetPicture(morph, side, path.c_str(), &message, false, false);
        // A picture that loaded only in part stays; the host tells the user which and why.
        // Reported by the file the layout's folder leads to: a name relative to it (one with a
        // folder of its own, "pics/../x.jpg") is no file by itself.
        const Layout* now = CurrentLayout();
        const std::string file = now != nullptr ? ResolvePicturePath(now->folder, path) : path;
        if (result == Ok) {
            if (message != nullptr && Callbacks().ReportPictureLoadFailure != nullptr)
                Callbacks().ReportPictureLoadFailure(morph, side, Ok, file.c_str(), message);
            continue;
        }
        KeepOrForgetFailedPicture(morph, side, path, result);
        if (Callbacks().ReportPictureLoadFailure != nullptr) {
            SetInPictureLoadFailurePrompt(true);
            Callbacks().ReportPictureLoadFailure(morph, side, result, file.c_str(), message);
            SetInPictureLoadFailurePrompt(false);
        }
    }
    // The host may have replaced the layout's morphs while it prompted.
    item = CurrentLayout() != nullptr ? CurrentLayout()->MorphAt(morph) : nullptr;
    if (item == nullptr) return;
    item->EnsureWarpCanvas();
    std::vector<std::pair<int, float>> zooms;
    for (const auto& [location, keyFrame] : item->KeyFrames)
        zooms.emplace_back(location, keyFrame.Zoom);
    for (const auto& [location, zoom] : zooms) SetPictureZoom(morph, MorphSide, location, zoom);
}

void ReloadAllPictures() {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return;
    // Every still picture is decoded first, on all cores; the loads below then share the
    // pixels, and report failures and run movies one after another as before.
    std::vector<std::string> paths;
    for (const auto& morph : layout->morphs) {
        const int sides = morph->Type == MorphTypeWarp ? 1 : 2;
        for (int side = 0; side < sides; ++side)
            if (!morph->Pictures[side].PicturePath.empty())
                paths.push_back(
                    ResolvePicturePath(layout->folder, morph->Pictures[side].PicturePath));
    }
    const std::vector<std::shared_ptr<FIBITMAP>> decoded = DecodePicturesInParallel(paths);
    SetReloadingAllPictures(true);
    for (int morph = 0; CurrentLayout() != nullptr && morph < CurrentLayout()->MorphCount();
         ++morph)
        ReloadMorphPictures(morph);
    SetReloadingAllPictures(false);
}
