#pragma once

// One getter and one setter per morph property. Getters: 4 without a layout, 2 for a bad
// morph or side, else 0. Setters clean the value instead of refusing it, record it for undo
// and leave their undo group open for the end of the edit.

// Properties of the morph itself.
int GetMorphFrames(int morph, int* frames);
int SetMorphFrames(int morph, int frames);
int GetMorphHoldFrames(int morph, int side, int* frames);
int SetMorphHoldFrames(int morph, int side, int frames);
int GetMorphDrawPicture(int morph, int side, int* on);
int SetMorphDrawPicture(int morph, int side, int on);
int GetMorphCompositeAmount(int morph, float* percent);
int SetMorphCompositeAmount(int morph, float percent);
int GetPictureBounds(int morph, int side, int* x1, int* y1, int* x2, int* y2);
int SetPictureBounds(int morph, int side, int x1, int y1, int x2, int y2);
int GetPictureDotBorder(int morph, int side, int* border);
int SetPictureDotBorder(int morph, int side, int border);
int GetInputMovieStartTime(int morph, int side, float* seconds);
int SetInputMovieStartTime(int morph, int side, float seconds);

// Drawing options, kept by the head of the morph's link group.
int GetMorphDrawDots(int morph, int* on);
int SetMorphDrawDots(int morph, int on);
int GetMorphDrawLines(int morph, int* on);
int SetMorphDrawLines(int morph, int on);
int GetMorphDrawTriangles(int morph, int* on);
int SetMorphDrawTriangles(int morph, int on);
int GetMorphSmooth(int morph, int* on);
int SetMorphSmooth(int morph, int on);
int GetMorphBackgroundColor(int morph, int* r, int* g, int* b);
int SetMorphBackgroundColor(int morph, int r, int g, int b);
int GetMorphDotScheme(int morph, int* scheme);
int SetMorphDotScheme(int morph, int scheme);
int GetMorphDotColor(int morph, int* r, int* g, int* b);
int SetMorphDotColor(int morph, int r, int g, int b);
int GetMorphDotOpacity(int morph, int* opacity);
int SetMorphDotOpacity(int morph, int opacity);
int GetMorphDotStyle(int morph, int* style);
int SetMorphDotStyle(int morph, int style);
int GetMorphDotSize(int morph, int* size);
int SetMorphDotSize(int morph, int size);
int GetMorphDotsInPictures(int morph, int* on);
int SetMorphDotsInPictures(int morph, int on);
int GetMorphLineScheme(int morph, int* scheme);
int SetMorphLineScheme(int morph, int scheme);
int GetMorphLineColor(int morph, int* r, int* g, int* b);
int SetMorphLineColor(int morph, int r, int g, int b);
int GetMorphLineOpacity(int morph, int* opacity);
int SetMorphLineOpacity(int morph, int opacity);
int GetMorphLineSize(int morph, int* size);
int SetMorphLineSize(int morph, int size);
int GetMorphLinesInPictures(int morph, int* on);
int SetMorphLinesInPictures(int morph, int on);
int GetMorphTriangleScheme(int morph, int* scheme);
int SetMorphTriangleScheme(int morph, int scheme);
int GetMorphTriangleColor(int morph, int* r, int* g, int* b);
int SetMorphTriangleColor(int morph, int r, int g, int b);
int GetMorphTriangleOpacity(int morph, int* opacity);
int SetMorphTriangleOpacity(int morph, int opacity);
int GetMorphTriangleSize(int morph, int* size);
int SetMorphTriangleSize(int morph, int size);
int GetMorphTrianglesInPictures(int morph, int* on);
int SetMorphTrianglesInPictures(int morph, int on);
int GetMorphHideCornerDots(int morph, int* on);
int SetMorphHideCornerDots(int morph, int on);

// Picture queries.
int HasPictureFile(int morph, int side);
int GetPictureFitRect(int morph, int side, int fit, int hAlign, int vAlign, int* x1, int* y1,
                      int* x2, int* y2);
int ComparePictureAspect(int morph, int side);

// The zoom of a picture window (side 0, 1) or key-frame window (side -1) and its scroll size.
int SetPictureZoom(int morph, int side, int location, float percent);
int GetPictureViewSize(int morph, int side, int location, int* width, int* height);
