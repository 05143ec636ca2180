#pragma once

#include <vector>

#include "engine/core/bitmap_handle.h"
#include "engine/core/enum_int.h"
#include "engine/mesh/mesh.h"
#include "engine/model/fade_type.h"

// The path a dot follows through a key frame. Stored and kept, but positions are always
// interpolated on straight lines.
enum class KeyDotPath : int { KeyDotPathLine = 0, KeyDotPathCircle = 1, KeyDotPathSpline = 2 };

// One dot's entry in a key frame: its position there and its fade-graph point.
struct KeyDot {
    float X = 0.0f;
    float Y = 0.0f;
    float X2 = 0.0f;  // second point of a spline path
    float Y2 = 0.0f;
    int Path = ToInt(KeyDotPath::KeyDotPathLine);
    float Fade = 50.0f;  // percent, -100..200
    int FadeType = ToInt(::FadeType::FadeTypeNone);

    bool Equals(const KeyDot& other) const;
    bool Differs(const KeyDot& other) const { return !Equals(other); }
    void Validate();
};

// Dot positions at one location (hundredths of a percent, 0..10000) of a morph's timeline or
// of an input movie's time. Copies carry neither the cached picture nor the mesh points.
class KeyFrame {
public:
    KeyFrame() { Reset(); }
    KeyFrame(const KeyFrame& source) { CopyFrom(source); }
    KeyFrame& operator=(const KeyFrame& source) {
        if (this != &source) CopyFrom(source);
        return *this;
    }
    KeyFrame(KeyFrame&&) = default;
    KeyFrame& operator=(KeyFrame&&) = default;
    ~KeyFrame() = default;

    // Location 5000, no key dots, no cached picture, zoom 100 % of 320 x 240; keeps MeshPoints.
    void Reset();
    void CopyFrom(const KeyFrame& source);
    bool Equals(const KeyFrame& other) const;
    bool Differs(const KeyFrame& other) const { return !Equals(other); }
    // Repairs a key frame read from a file. A location outside 0..10000 becomes 5000; the
    // caller re-files the key frame under its new location.
    void Validate();

    int Location = 5000;
    std::vector<KeyDot> KeyDots;
    BitmapHandle CachedPicture;  // the picture as the key frame's view last drew it
    unsigned char CachedPictureStale = 0;
    int ZoomedWidth = 320;
    int ZoomedHeight = 240;
    int ZoomedBorder = 0;
    float Zoom = 100.0f;
    MeshPointList MeshPoints;
    unsigned char MeshStale = 0;
};
