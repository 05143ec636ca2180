/*
 * Decides which picture windows a (morph, side, location) request reaches. Matching compares morph
 * and side, and compares location only for side -1 windows. SelectPictureWindows sends a request
 * to every window, to one morph's windows or to one window, and FindPictureWindow returns the
 * first match after optional linked mapping. RenumberPictureRefs shifts the morph indices of
 * stored window references.
 */
#include "ui/bridge/picture_window_rules.h"

namespace {
constexpr int LinkedMorphType = 1;
}

PictureRef MapLinkedPicture(const PictureRef& request, const std::function<int(int)>& morphTypeOf) {
    // Only side 0 of a morph after the first is remapped: {3, 0, loc} with morph 3 linked becomes
    // {2, 1, loc}, while morph 0 has no predecessor and stays as it is.
    if (request.side == 0 && request.morph > 0 && morphTypeOf &&
        morphTypeOf(request.morph) == LinkedMorphType) {
        return PictureRef{request.morph - 1, 1, request.location};
    }
    return request;
}

bool PictureWindowMatches(const PictureRef& window, const PictureRef& request) {
    if (window.morph != request.morph || window.side != request.side) return false;
    // Location decides only for side -1: {2, -1, 5} matches {2, -1, 5} but not {2, -1, 4}.
    return window.side >= 0 || window.location == request.location;
}

std::vector<size_t> SelectPictureWindows(const std::vector<PictureRef>& windows,
                                         const PictureRef& request) {
    std::vector<size_t> selected;
    for (size_t i = 0; i < windows.size(); ++i) {
        if (request.morph < 0) {
            selected.push_back(i);
        } else if (request.side < 0 && request.location < 0) {
            if (windows[i].morph == request.morph) selected.push_back(i);
        } else if (PictureWindowMatches(windows[i], request)) {
            selected.push_back(i);
            // The third case wants a single window, so the scan stops at the first match.
            break;
        }
    }
    return selected;
}

int FindPictureWindow(const std::vector<PictureRef>& windows, const PictureRef& request,
                      bool linkedMapping, const std::function<int(int)>& morphTypeOf) {
    const PictureRef wanted = linkedMapping ? MapLinkedPicture(request, morphTypeOf) : request;
    for (size_t i = 0; i < windows.size(); ++i) {
        if (PictureWindowMatches(windows[i], wanted)) return static_cast<int>(i);
    }
    return -1;
}

void RenumberPictureRefs(std::vector<PictureRef>& windows, int first, int last, int delta) {
    for (PictureRef& window : windows) {
        if (window.morph >= first && window.morph <= last) window.morph += delta;
    }
}
