/*
 * Lists the pictures and backgrounds a GIF palette is built from, taken from the open layout.
 * SideOf fetches one side's picture through the movie-frame cache at time 0 and pairs it with the
 * background colour of the morph's chain head. LayoutGifPaletteSides walks the morphs in layout
 * order and picks the sides by each morph's type.
 */
#include "render/writers/gif_palette_sides.h"

#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "engine/model/morph.h"
#include "engine/timeline/movie_frame_cache.h"

namespace {

// The picture is null when the side has no bitmap, as in the test's composite morph. The
// background is always filled, from the link head rather than from the morph itself.
GifPaletteSide SideOf(const Morph& morph, int side) {
    GifPaletteSide entry;
    entry.picture = GlobalMovieFrameCache().GetPicture(morph, side, 0.0);
    entry.background = static_cast<uint32_t>(morph.GetLinkHead().Options.BackgroundColor);
    return entry;
}

}  // namespace

std::vector<GifPaletteSide> LayoutGifPaletteSides() {
    std::vector<GifPaletteSide> sides;
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return sides;
    for (const auto& morph : layout->morphs) {
        switch (morph->Type) {
            case MorphTypeLinked:
                sides.push_back(SideOf(*morph, 1));
                break;
            case MorphTypeWarp:
                // This is the side that is not WarpTargetSide(). In the test's warp it is side 1.
                sides.push_back(SideOf(*morph, 1 - morph->WarpTargetSide()));
                break;
            default:
                sides.push_back(SideOf(*morph, 0));
                sides.push_back(SideOf(*morph, 1));
        }
    }
    return sides;
}
