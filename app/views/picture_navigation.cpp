/*
 * Turns picture-window commands into calls on the engine returned by TheEngine(). It finds the
 * other end of a morph and the neighbouring key-frame stop, following a linked chain in the
 * direction it was walked. It also drives an input movie's shown frame, key frame, slider, time
 * label and key-frame enable state. The functions keep no state: a PictureRef carries morph, side
 * and key location between calls, and an engine result of 0 means success throughout.
 */
#include "app/views/picture_navigation.h"

#include <algorithm>
#include <charconv>

#include "engine/model/morph_type.h"
#include "ui/bridge/engine_facade.h"
#include "ui/text/text_helpers.h"

namespace {

bool IsMovie(const PictureRef& ref) {
    // A negative side never reaches the engine, so a timeline key-frame reference is never a
    // movie.
    return ref.side >= 0 && TheEngine().IsInputMovie(ref.morph, ref.side) != 0;
}

int MorphFrames(int morph) {
    int frames = 0;
    // A failing engine call reads as 0 frames, and ShownFrame below likewise reads a failure as
    // frame 0.
    if (TheEngine().GetMorphFrames(morph, &frames) != 0) return 0;
    return frames;
}

int ShownFrame(const PictureRef& ref) {
    int frame = 0;
    if (TheEngine().GetInputMovieFrame(ref.morph, ref.side, &frame) != 0) return 0;
    return frame;
}

QString DecimalSeparator() {
    const QString separator = LookupText("UNITS_DECSEP");
    // A missing text, either empty or equal to its own key, falls back to a point.
    return separator.isEmpty() || separator == QLatin1String("UNITS_DECSEP") ? QStringLiteral(".")
                                                                             : separator;
}

}  // namespace

PictureRef LinkedChainStep(const PictureRef& ref, int previousMorph) {
    EngineApi& engine = TheEngine();
    int type = -1;
    // Four conditions must all hold: the end picture, a walk coming from a later morph, a morph
    // that is not the last, and a next morph whose type is linked. The result is the next morph's
    // start picture, with the location kept.
    if (ref.side == 1 && previousMorph > ref.morph && ref.morph < engine.GetMorphCount() - 1 &&
        engine.GetMorphType(ref.morph + 1, &type) == 0 && type == MorphTypeLinked)
        return PictureRef{ref.morph + 1, 0, ref.location};
    return ref;
}

PictureRef OtherEndPicture(const PictureRef& ref, int previousMorph) {
    const PictureRef from = LinkedChainStep(ref, previousMorph);
    // After the chain step the side flips: anything that is not the end, including a timeline
    // key's -1, goes to the end, and the location becomes -1.
    return PictureRef{from.morph, from.side == 1 ? 0 : 1, -1};
}

bool NeighbourStop(const PictureRef& ref, int previousMorph, bool next, PictureRef* stop) {
    PictureRef at = LinkedChainStep(ref, previousMorph);
    EngineApi& engine = TheEngine();
    // The engine moves at.side and at.location in place to the stop, starting from the
    // chain-stepped reference. On failure *stop is left untouched.
    const int result = next ? engine.FindNextKeyFrame(at.morph, &at.side, &at.location)
                            : engine.FindPreviousKeyFrame(at.morph, &at.side, &at.location);
    if (result != 0) return false;
    *stop = at;
    return true;
}

bool ShowMovieFrame(PictureRef* ref, int frame) {
    EngineApi& engine = TheEngine();
    int location = -1;
    // The key location is looked up before the frame changes, so a failed lookup leaves both the
    // movie and *ref as they were.
    if (engine.FindNearestMovieKeyFrame(ref->morph, ref->side, frame, &location) != 0) return false;
    ref->location = location;
    engine.SetInputMovieFrame(ref->morph, ref->side, frame);
    return true;
}

bool StepMovieFrame(PictureRef* ref, int delta) {
    const int frame = ShownFrame(*ref) + delta;
    // Valid frames run from 0 to frames - 1, which is 0 to 100 for 101 frames; stepping past
    // either end changes nothing.
    if (frame < 0 || frame > MorphFrames(ref->morph) - 1) return false;
    return ShowMovieFrame(ref, frame);
}

bool StepMovieKeyFrame(PictureRef* ref, bool next) {
    EngineApi& engine = TheEngine();
    int location = ref->location;
    const int result = next ? engine.GetNextKeyFrame(ref->morph, ref->side, &location)
                            : engine.GetPrevKeyFrame(ref->morph, ref->side, &location);
    if (result != 0) return false;
    int frame = 0;
    // *ref changes only after both the key and its frame are found; after that, the movie frame
    // and the focus follow the key.
    if (engine.GetFrameOfKey(ref->morph, ref->side, location, &frame) != 0) return false;
    ref->location = location;
    engine.SetInputMovieFrame(ref->morph, ref->side, frame);
    engine.SetFocusPicture(ref->morph, ref->side, ref->location);
    return true;
}

SliderState MovieSliderState(const PictureRef& ref) {
    SliderState state;
    if (!IsMovie(ref)) return state;
    const int frames = MorphFrames(ref.morph);
    // The maximum stays 0 when there are no frames. Ticks are frames / 25 + 1, so 101 frames give
    // a tick every 5.
    state.maximum = std::max(0, frames - 1);
    state.tickFrequency = frames / 25 + 1;
    state.position = ShownFrame(ref);
    return state;
}

QString FormatKeyPercent(int location, const QString& separator) {
    char buffer[32];
    // `location` counts hundredths of a percent: 3333 * 0.01 prints as 33.33 with two fixed
    // decimals, independent of the locale.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, location * 0.01, std::chars_format::fixed, 2);
    QString text = QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
    text.replace(QLatin1Char('.'), separator);
    return text + QLatin1Char('%');
}

QString MovieTimeLabel(const PictureRef& ref) {
    EngineApi& engine = TheEngine();
    double seconds = 0;
    QString key = FormatKeyPercent(0, DecimalSeparator());
    if (IsMovie(ref)) {
        double time = 0;
        float start = 0;
        // The time stays 0 unless both reads succeed, and it is measured from the movie's start:
        // 3.5 - 2.0 = 1.5.
        if (engine.GetInputMovieTime(ref.morph, ref.side, &time) == 0 &&
            engine.GetInputMovieStartTime(ref.morph, ref.side, &start) == 0)
            seconds = time - static_cast<double>(start);
        key = FormatKeyPercent(engine.ClampKeyLocation(ref.morph, ref.side, ref.location),
                               DecimalSeparator());
    }
    return LookupText("PICTURE_INPUTMOVIE_TIMELABEL_TIME") + FormatTimeText(seconds, false, false) +
           LookupText("PICTURE_INPUTMOVIE_TIMELABEL_KEYFRAME") + key;
}

bool CanCreateMovieKeyFrame(const PictureRef& ref) {
    if (!IsMovie(ref)) return false;
    const int frame = ShownFrame(ref);
    // The first frame of the start picture and the last of the end picture are the pictures.
    if (ref.side == 0 && frame == 0) return false;
    if (ref.side == 1 && frame == MorphFrames(ref.morph) - 1) return false;
    // A 0 from the engine means there is no key frame at this frame, so creating one is allowed.
    return TheEngine().KeyFrameExistsAtFrame(ref.morph, ref.side, frame) == 0;
}

bool CanDeleteMovieKeyFrame(const PictureRef& ref) {
    return IsMovie(ref) && TheEngine().KeyFrameExists(ref.morph, ref.side, ref.location) != 0;
}

bool CreateMovieKeyFrame(const PictureRef& ref) {
    return TheEngine().CreateKeyFrameAtFrame(ref.morph, ref.side, ShownFrame(ref)) == 0;
}
