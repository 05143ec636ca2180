/*
 * Compares, repairs and copies key frames and their key dots; a key frame's Validate repairs its
 * location and then each dot in turn.
 */
#include "engine/model/key_frame.h"

#include <cmath>

bool KeyDot::Equals(const KeyDot& o) const {
    // Exact float comparison of all seven fields, so a dot holding NaN never equals anything, not
    // even itself.
    return X == o.X && Y == o.Y && X2 == o.X2 && Y2 == o.Y2 && Path == o.Path && Fade == o.Fade &&
           FadeType == o.FadeType;
}

void KeyDot::Validate() {
    // Both NaN and infinite coordinates become 0.
    if (!std::isfinite(X)) X = 0.0f;
    if (!std::isfinite(Y)) Y = 0.0f;
    if (!std::isfinite(X2)) X2 = 0.0f;
    if (!std::isfinite(Y2)) Y2 = 0.0f;
    if (Path < 0 || Path > 2) Path = ToInt(KeyDotPath::KeyDotPathLine);
    // A NaN fade is no fade value at all; the middle of the graph is the neutral choice.
    if (std::isnan(Fade)) Fade = 50.0f;
    // Infinite fades end up at -100 or 200 through these two checks.
    if (Fade < -100.0f) Fade = -100.0f;
    if (Fade > 200.0f) Fade = 200.0f;
    if (FadeType < 0 || FadeType > 2) FadeType = ToInt(::FadeType::FadeTypeNone);
}

void KeyFrame::Reset() {
    Location = 5000;
    KeyDots.clear();
    CachedPicture.reset();
    CachedPictureStale = 0;
    ZoomedWidth = 320;
    ZoomedHeight = 240;
    ZoomedBorder = 0;
    Zoom = 100.0f;
    MeshStale = 0;
}

void KeyFrame::CopyFrom(const KeyFrame& source) {
    Location = source.Location;
    KeyDots = source.KeyDots;
    // A copy starts with no cached picture and cleared stale flags, and MeshPoints is not
    // assigned.
    CachedPicture.reset();
    CachedPictureStale = 0;
    ZoomedWidth = source.ZoomedWidth;
    ZoomedHeight = source.ZoomedHeight;
    ZoomedBorder = source.ZoomedBorder;
    Zoom = source.Zoom;
    MeshStale = 0;
}

bool KeyFrame::Equals(const KeyFrame& o) const {
    // Zoom and the zoomed sizes take no part in equality.
    if (Location != o.Location || KeyDots.size() != o.KeyDots.size()) return false;
    for (size_t i = 0; i < KeyDots.size(); ++i)
        if (KeyDots[i].Differs(o.KeyDots[i])) return false;
    return true;
}

void KeyFrame::Validate() {
    if (Location < 0 || Location > 10000) Location = 5000;
    for (KeyDot& keyDot : KeyDots) keyDot.Validate();
}
