#pragma once

#include "engine/core/enum_int.h"

class Morph;

// Number of each option field, as the option setters and the option undo command address them.
// The picture bounds have no number: they change as a whole.
enum class MorphOptionId : int {
    OptFrames = 0,
    OptHoldFrames1 = 1,
    OptHoldFrames2 = 2,
    OptDrawPicture1 = 3,
    OptDrawPicture2 = 4,
    OptDrawDots = 5,
    OptDrawLines = 6,
    OptDrawTriangles = 7,
    OptSmooth = 8,
    OptBackgroundColor = 9,
    OptDotScheme = 10,
    OptDotColor = 11,
    OptDotOpacity = 12,
    OptDotStyle = 13,
    OptDotSize = 14,
    OptDotsInPictures = 15,
    OptLineScheme = 16,
    OptLineColor = 17,
    OptLineOpacity = 18,
    OptLineSize = 19,
    OptLinesInPictures = 20,
    OptTriangleScheme = 21,
    OptTriangleColor = 22,
    OptTriangleOpacity = 23,
    OptTriangleSize = 24,
    OptTrianglesInPictures = 25,
    OptHideCornerDots = 26,
    OptMovieStartTime1 = 27,
    OptMovieStartTime2 = 28,
    OptCompositeAmount = 29,
    OptDotBorder1 = 30,
    OptDotBorder2 = 31,
};

constexpr int MorphOptionIdCount = 32;
// Ids 5 to 26 are the drawing options; the link group's head holds them for the whole group.
constexpr int FirstDrawingOptionId = 5;
constexpr int LastDrawingOptionId = 26;

enum class DotColorScheme : int {
    DotSchemeSolid = 0,
    DotSchemeInverse = 1,
    DotScheme8Colors = 2,
    DotScheme64Colors = 3,
    DotScheme256Colors = 4,
    DotSchemeBright = 5,
    DotSchemeDark = 6,
};

enum class LineColorScheme : int { LineSchemeSolid = 0, LineSchemeInverse = 1 };

// Whether the option holds a float (movie start times, composite amount); all others are ints.
inline bool IsFloatMorphOption(int id) {
    return id >= 27 && id <= 29;
}

// Picture bounds and dot borders are kept within this many pixels of the origin, so that
// the sizes and rectangles computed from them never overflow an int.
constexpr int MaxPictureCoordinate = 1 << 26;
inline int ClampPictureCoordinate(int value) {
    return value < -MaxPictureCoordinate  ? -MaxPictureCoordinate
           : value > MaxPictureCoordinate ? MaxPictureCoordinate
                                          : value;
}

// The settings of one morph. Index 0 of a per-picture field is picture 1, index 1 picture 2.
struct MorphOptions {
    explicit MorphOptions(Morph* owner = nullptr) : Owner(owner) { SetDefaults(); }
    MorphOptions(const MorphOptions&) = default;
    MorphOptions& operator=(const MorphOptions&) = default;

    int Frames = 15;
    int HoldFrames[2] = {0, 0};
    int DrawPicture[2] = {1, 1};
    int DrawDots = 0;
    int DrawLines = 0;
    int DrawTriangles = 0;
    int Smooth = 1;
    int BackgroundColor = 0xFFFFFF;
    int DotScheme = ToInt(DotColorScheme::DotScheme8Colors);
    int DotColor = 0x000000;
    int DotOpacity = 255;
    int DotStyle = 0;
    int DotSize = 5;
    int DotsInPictures = 1;
    int LineScheme = ToInt(LineColorScheme::LineSchemeSolid);
    int LineColor = 0x00FF00;
    int LineOpacity = 255;
    int LineSize = 1;
    int LinesInPictures = 1;
    int TriangleScheme = ToInt(LineColorScheme::LineSchemeSolid);
    int TriangleColor = 0x0000FF;
    int TriangleOpacity = 255;
    int TriangleSize = 1;
    int TrianglesInPictures = 0;
    int HideCornerDots = 0;
    float MovieStartTime[2] = {0.0f, 0.0f};  // seconds
    float CompositeAmount = 50.0f;           // percent
    // Each picture's rectangle in the output frame, both corners inclusive.
    int X1[2] = {0, 0};
    int Y1[2] = {0, 0};
    int X2[2] = {319, 319};
    int Y2[2] = {239, 239};
    int DotBorder[2] = {0, 0};  // pixels
    Morph* Owner = nullptr;     // not owned

    // Every field to its default; the bounds to the whole output frame of the owner's layout
    // (320 x 240 without one).
    void SetDefaults();
    // Every field but the three in-pictures view flags (ids 15, 20, 25) and the owner.
    bool Equals(const MorphOptions& other) const;
    bool Differs(const MorphOptions& other) const { return !Equals(other); }
    // Copies ids 5 to 26.
    void CopyDrawingOptions(const MorphOptions& source);
    // Repairs values read from a file.
    void Validate();

    // Undoable copy of picture `side`'s settings from picture `sourceSide` of `source`; pushes
    // into the undo group the caller opened. Defined with the undo commands.
    void CopyPictureOptions(int side, const MorphOptions& source, int sourceSide);

    // Value of an int option by id (0 for a float id or an id outside 0..31).
    int GetInt(int id) const;
    // Value of a float option by id (0 for an int id).
    float GetFloat(int id) const;
    // Stores the value unchecked; ids of the wrong kind or outside 0..31 are ignored.
    void SetInt(int id, int value);
    void SetFloat(int id, float value);
};
