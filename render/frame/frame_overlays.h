#pragma once

#include <cstdint>

#include "engine/model/morph_options.h"

// Overlay passes that draw a morph's triangle edges, lines and dots over a rendered frame
// or a picture view. They work on plain records so they do not depend on the model; the
// morph-level entry points resolve the morph's options and items into these.

// Mark flags of dots and lines in a picture view.
enum MarkFlag : unsigned {
    MarkHoveredHere = 0x01,
    MarkHoveredElsewhere = 0x02,
    MarkFocused = 0x04,
    MarkSelected = 0x08,
    MarkOtherPicture = 0x10,
};

// The drawing options of a morph's link head that the passes read.
struct OverlayOptions {
    int dotScheme = ToInt(DotColorScheme::DotSchemeSolid);
    uint32_t dotColour = 0xFF0000;
    int dotOpacity = 255;
    int dotStyle = 1;
    int dotSize = 5;
    int lineScheme = ToInt(LineColorScheme::LineSchemeSolid);
    uint32_t lineColour = 0xFFFF00;
    int lineOpacity = 255;
    int lineSize = 1;
    int triangleScheme = ToInt(LineColorScheme::LineSchemeSolid);
    uint32_t triangleColour = 0x00FF00;
    int triangleOpacity = 255;
    int triangleSize = 1;
};

// A dot's own attributes; -1 means the morph's value (colour -1: the scheme's colour).
struct DotAttributes {
    int32_t colour = -1;
    int opacity = -1;
    int style = -1;
    int size = -1;
};

// A line's own attributes; -1 means the morph's value.
struct LineAttributes {
    int32_t colour = -1;
    int opacity = -1;
    int size = -1;
};

struct FramePoint {
    int x;
    int y;
};

// A mesh point of a picture view: picture pixels, y downward, with the mark flags of dots.
struct PicturePoint {
    float x;
    float y;
    unsigned flags;
};

struct OverlayEdge {
    int first;
    int second;
    unsigned flags;  // mark flags of a line in a picture view
};

struct HighlightPhases {
    int highlight = 0;  // 0..23
    int blink = 0;      // 0..19
};

// The drawing options of a link head as the passes read them.
OverlayOptions OverlayOptionsOf(const MorphOptions& options);

// Colour of dot `index` without a colour of its own; *inverse is set for the inverse scheme.
uint32_t SchemeDotColour(int scheme, int index, uint32_t morphColour, bool* inverse);

// Frame passes: edges first..last-1 and dots first..last-1 on integer drawing points;
// pointCount points are given, and an edge or dot outside them is skipped.
void DrawFrameTriangles(int slot, const OverlayOptions& options, const FramePoint* points,
                        int pointCount, const OverlayEdge* edges, int first, int last);
void DrawFrameLines(int slot, const OverlayOptions& options, const LineAttributes* lines,
                    const FramePoint* points, int pointCount, const OverlayEdge* edges, int first,
                    int last);
void DrawFrameDots(int slot, const OverlayOptions& options, const DotAttributes* dots,
                   const FramePoint* points, int pointCount, int first, int last);

// Picture-view passes: points are mapped through the slot's scale, offset and height; lines
// and dots with mark flags are drawn after the unmarked ones, with their highlighting.
void DrawPictureTriangles(int slot, const OverlayOptions& options, const PicturePoint* points,
                          int pointCount, const OverlayEdge* edges, int first, int last);
void DrawPictureLines(int slot, const OverlayOptions& options, const LineAttributes* lines,
                      const PicturePoint* points, int pointCount, const OverlayEdge* edges,
                      int first, int last, HighlightPhases phases);
void DrawPictureDots(int slot, const OverlayOptions& options, const DotAttributes* dots,
                     const PicturePoint* points, int pointCount, int first, int last,
                     HighlightPhases phases);
