/*
 * Sets defaults, repairs out-of-range values, compares and copies the per-morph options. Integer
 * and float options are reached by numeric id through two switch-based lookup templates, so
 * Equals, CopyDrawingOptions and the Get/Set accessors work over ids rather than named fields.
 * SetDefaults sizes both picture rectangles from the owning layout's settings when both owners are
 * set, and otherwise uses 320 x 240. Validate puts each field it checks back into its allowed
 * range and reads Owner only to see whether the morph is a composite.
 */
#include "engine/model/morph_options.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/model/layout.h"
#include "engine/model/morph.h"

namespace {

// The 24-bit RGB range, 0 through 0xFFFFFF; negative values fail too.
bool IsColor(int value) {
    return value >= 0 && value <= 0xFFFFFF;
}
bool IsFlag(int value) {
    return value == 0 || value == 1;
}
// Accepts only 1, 3, 5, 7 and 9.
bool IsOddSize(int value) {
    return value >= 1 && value <= 9 && value % 2 == 1;
}

// Keeps a valid value and otherwise overwrites it with the field's default, so each Validate line
// states both the rule and the fallback.
void Repair(int& value, bool valid, int replacement) {
    if (!valid) value = replacement;
}

// The int field of an id, or nullptr for a float id or an id out of range.
template <typename Options>
auto IntField(Options& o, int id) -> decltype(&o.Frames) {
    // The return type is decltype(&o.Frames), so a const Options yields const int* and a non-const
    // one yields int*; one switch therefore serves both GetInt and SetInt.
    switch (id) {
        case ToInt(MorphOptionId::OptFrames):
            return &o.Frames;
        case ToInt(MorphOptionId::OptHoldFrames1):
            return &o.HoldFrames[0];
        case ToInt(MorphOptionId::OptHoldFrames2):
            return &o.HoldFrames[1];
        case ToInt(MorphOptionId::OptDrawPicture1):
            return &o.DrawPicture[0];
        case ToInt(MorphOptionId::OptDrawPicture2):
            return &o.DrawPicture[1];
        case ToInt(MorphOptionId::OptDrawDots):
            return &o.DrawDots;
        case ToInt(MorphOptionId::OptDrawLines):
            return &o.DrawLines;
        case ToInt(MorphOptionId::OptDrawTriangles):
            return &o.DrawTriangles;
        case ToInt(MorphOptionId::OptSmooth):
            return &o.Smooth;
        case ToInt(MorphOptionId::OptBackgroundColor):
            return &o.BackgroundColor;
        case ToInt(MorphOptionId::OptDotScheme):
            return &o.DotScheme;
        case ToInt(MorphOptionId::OptDotColor):
            return &o.DotColor;
        case ToInt(MorphOptionId::OptDotOpacity):
            return &o.DotOpacity;
        case ToInt(MorphOptionId::OptDotStyle):
            return &o.DotStyle;
        case ToInt(MorphOptionId::OptDotSize):
            return &o.DotSize;
        case ToInt(MorphOptionId::OptDotsInPictures):
            return &o.DotsInPictures;
        case ToInt(MorphOptionId::OptLineScheme):
            return &o.LineScheme;
        case ToInt(MorphOptionId::OptLineColor):
            return &o.LineColor;
        case ToInt(MorphOptionId::OptLineOpacity):
            return &o.LineOpacity;
        case ToInt(MorphOptionId::OptLineSize):
            return &o.LineSize;
        case ToInt(MorphOptionId::OptLinesInPictures):
            return &o.LinesInPictures;
        case ToInt(MorphOptionId::OptTriangleScheme):
            return &o.TriangleScheme;
        case ToInt(MorphOptionId::OptTriangleColor):
            return &o.TriangleColor;
        case ToInt(MorphOptionId::OptTriangleOpacity):
            return &o.TriangleOpacity;
        case ToInt(MorphOptionId::OptTriangleSize):
            return &o.TriangleSize;
        case ToInt(MorphOptionId::OptTrianglesInPictures):
            return &o.TrianglesInPictures;
        case ToInt(MorphOptionId::OptHideCornerDots):
            return &o.HideCornerDots;
        case ToInt(MorphOptionId::OptDotBorder1):
            return &o.DotBorder[0];
        case ToInt(MorphOptionId::OptDotBorder2):
            return &o.DotBorder[1];
        default:
            return nullptr;
    }
}

// The float counterpart of IntField, with the same const-following return type: only the two movie
// start times and the composite amount are float options, and any other id gives nullptr.
template <typename Options>
auto FloatField(Options& o, int id) -> decltype(&o.CompositeAmount) {
    switch (id) {
        case ToInt(MorphOptionId::OptMovieStartTime1):
            return &o.MovieStartTime[0];
        case ToInt(MorphOptionId::OptMovieStartTime2):
            return &o.MovieStartTime[1];
        case ToInt(MorphOptionId::OptCompositeAmount):
            return &o.CompositeAmount;
        default:
            return nullptr;
    }
}

}  // namespace

// Resets each option the method lists. The picture rectangles cover the whole layout canvas; for
// example, a 640 x 480 layout gives X2 = 639 and Y2 = 479 on both sides.
void MorphOptions::SetDefaults() {
    Frames = 15;
    for (int side = 0; side < 2; ++side) {
        HoldFrames[side] = 0;
        DrawPicture[side] = 1;
        MovieStartTime[side] = 0.0f;
        DotBorder[side] = 0;
    }
    DrawDots = 0;
    DrawLines = 0;
    DrawTriangles = 0;
    Smooth = 1;
    BackgroundColor = 0xFFFFFF;
    DotScheme = ToInt(DotColorScheme::DotScheme8Colors);
    DotColor = 0x000000;
    DotOpacity = 255;
    DotStyle = 0;
    DotSize = 5;
    DotsInPictures = 1;
    LineScheme = ToInt(LineColorScheme::LineSchemeSolid);
    LineColor = 0x00FF00;
    LineOpacity = 255;
    LineSize = 1;
    LinesInPictures = 1;
    TriangleScheme = ToInt(LineColorScheme::LineSchemeSolid);
    TriangleColor = 0x0000FF;
    TriangleOpacity = 255;
    TriangleSize = 1;
    TrianglesInPictures = 0;
    HideCornerDots = 0;
    CompositeAmount = 50.0f;
    // 320 x 240 is used when the options have no owning morph or that morph has no owning layout.
    int width = 320;
    int height = 240;
    if (Owner != nullptr && Owner->Owner != nullptr) {
        width = Owner->Owner->settings.width;
        height = Owner->Owner->settings.height;
    }
    for (int side = 0; side < 2; ++side) {
        X1[side] = 0;
        Y1[side] = 0;
        X2[side] = width - 1;
        Y2[side] = height - 1;
    }
}

// Compares option by option through the id lookups, choosing GetFloat or GetInt per id, then
// compares the two picture rectangles.
bool MorphOptions::Equals(const MorphOptions& o) const {
    for (int id = 0; id < MorphOptionIdCount; ++id) {
        // The three InPictures flags are skipped, so options that differ only in them compare
        // equal.
        if (id == ToInt(MorphOptionId::OptDotsInPictures) ||
            id == ToInt(MorphOptionId::OptLinesInPictures) ||
            id == ToInt(MorphOptionId::OptTrianglesInPictures))
            continue;
        if (IsFloatMorphOption(id)) {
            if (GetFloat(id) != o.GetFloat(id)) return false;
        } else if (GetInt(id) != o.GetInt(id)) {
            return false;
        }
    }
    for (int side = 0; side < 2; ++side) {
        if (X1[side] != o.X1[side] || Y1[side] != o.Y1[side] || X2[side] != o.X2[side] ||
            Y2[side] != o.Y2[side])
            return false;
    }
    return true;
}

// Copies ids FirstDrawingOptionId through LastDrawingOptionId inclusive; an id in that range with
// no int field is skipped because SetInt finds nothing to write.
void MorphOptions::CopyDrawingOptions(const MorphOptions& source) {
    for (int id = FirstDrawingOptionId; id <= LastDrawingOptionId; ++id)
        SetInt(id, source.GetInt(id));
}

void MorphOptions::Validate() {
    // A composite is forced to a single frame; for other types, a frame count below 1 falls back
    // to 15.
    const bool composite = Owner != nullptr && Owner->Type == MorphTypeComposite;
    if (composite)
        Frames = 1;
    else if (Frames < 1)
        Frames = 15;
    for (int side = 0; side < 2; ++side)
        if (HoldFrames[side] < 0) HoldFrames[side] = 0;

    // Flags accept only 0 or 1; anything else, such as 2, takes the field's default.
    for (int side = 0; side < 2; ++side) Repair(DrawPicture[side], IsFlag(DrawPicture[side]), 1);
    Repair(DrawDots, IsFlag(DrawDots), 0);
    Repair(DrawLines, IsFlag(DrawLines), 0);
    Repair(DrawTriangles, IsFlag(DrawTriangles), 0);
    // With every layer off nothing would be drawn, so both pictures are turned back on.
    if (DrawPicture[0] == 0 && DrawPicture[1] == 0 && DrawDots == 0 && DrawLines == 0 &&
        DrawTriangles == 0) {
        DrawPicture[0] = 1;
        DrawPicture[1] = 1;
    }

    Repair(Smooth, IsFlag(Smooth), 1);
    Repair(BackgroundColor, IsColor(BackgroundColor), 0xFFFFFF);
    // Dot schemes range from 0 to 6 and dot styles from 0 to 10, while line and triangle schemes
    // accept only 0 or 1.
    Repair(DotScheme, DotScheme >= 0 && DotScheme <= 6, ToInt(DotColorScheme::DotScheme8Colors));
    Repair(DotColor, IsColor(DotColor), 0x000000);
    Repair(DotOpacity, DotOpacity >= 0 && DotOpacity <= 255, 255);
    Repair(DotStyle, DotStyle >= 0 && DotStyle <= 10, 0);
    // Even or out-of-range dot sizes reset to 5; for example, 4 becomes 5 rather than 3.
    Repair(DotSize, IsOddSize(DotSize), 5);
    Repair(DotsInPictures, IsFlag(DotsInPictures), 1);
    Repair(LineScheme, IsFlag(LineScheme), ToInt(LineColorScheme::LineSchemeSolid));
    Repair(LineColor, IsColor(LineColor), 0x00FF00);
    Repair(LineOpacity, LineOpacity >= 0 && LineOpacity <= 255, 255);
    Repair(LineSize, LineSize >= 1 && LineSize <= 5, 1);
    Repair(LinesInPictures, IsFlag(LinesInPictures), 1);
    Repair(TriangleScheme, IsFlag(TriangleScheme), ToInt(LineColorScheme::LineSchemeSolid));
    Repair(TriangleColor, IsColor(TriangleColor), 0x0000FF);
    Repair(TriangleOpacity, TriangleOpacity >= 0 && TriangleOpacity <= 255, 255);
    Repair(TriangleSize, TriangleSize >= 1 && TriangleSize <= 5, 1);
    Repair(TrianglesInPictures, IsFlag(TrianglesInPictures), 0);
    Repair(HideCornerDots, IsFlag(HideCornerDots), 0);

    // NaN fails both comparisons, so it is caught by the negated range test.
    if (!(CompositeAmount >= 0.0f && CompositeAmount <= 100.0f)) CompositeAmount = 50.0f;

    // Each rectangle coordinate is clamped into the picture range first and then ordered, so X1 =
    // 500, X2 = 100 becomes X1 = 100, X2 = 500.
    for (int side = 0; side < 2; ++side) {
        for (int* value : {&X1[side], &Y1[side], &X2[side], &Y2[side]})
            *value = ClampPictureCoordinate(*value);
        if (X2[side] < X1[side]) std::swap(X1[side], X2[side]);
        if (Y2[side] < Y1[side]) std::swap(Y1[side], Y2[side]);
    }
    // Borders below zero become 0, and borders above MaxPictureCoordinate are capped at it.
    for (int side = 0; side < 2; ++side)
        DotBorder[side] = std::clamp(DotBorder[side], 0, MaxPictureCoordinate);
}

// Ids with no int field, float ids included, read as 0.
int MorphOptions::GetInt(int id) const {
    const int* field = IntField(*this, id);
    return field != nullptr ? *field : 0;
}

float MorphOptions::GetFloat(int id) const {
    const float* field = FloatField(*this, id);
    return field != nullptr ? *field : 0.0f;
}

// Writing to an id with no int field does nothing.
void MorphOptions::SetInt(int id, int value) {
    if (int* field = IntField(*this, id)) *field = value;
}

void MorphOptions::SetFloat(int id, float value) {
    if (float* field = FloatField(*this, id)) *field = value;
}
