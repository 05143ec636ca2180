#pragma once

// Placing, picking, selecting, moving, changing and deleting the dots of a morph in a picture
// window. A picture is addressed by (morph, side, location) as a PictureRef; x and y are view
// coordinates of that picture. Results are EngineResult codes unless stated.

// The colours that NextDotColor and PrevDotColor (and the line colours) step through.
extern const int ItemColorCycle[8];
// The next (step 1) or previous (step -1) colour of the cycle; -1 and colours outside it give
// red going forward and white going back.
int StepItemColor(int color, int step);
// ((r & 255) << 16) | ((g & 255) << 8) | (b & 255), or -1 when any component is -1.
int PackItemColor(int r, int g, int b);

// --- queries -----------------------------------------------------------------------------------
int GetDotCount(int morph);  // -1 without a layout or for a bad index
void GetDotHover(int* morph, int* side, int* location, int* dot);
void GetDotFocus(int* morph, int* side, int* location, int* dot);
int GetDotSelectionCount(int* morph, int* side, int* location);
int GetSelectedDots(int* dots);
int IsDotSelected(int morph, int side, int location, int dot);
int AreAllDotsSelected(int morph, int side, int location);
int GetDotColor(int morph, int dot, int* r, int* g, int* b);
int GetDotOpacity(int morph, int dot, int* opacity);
int GetDotStyle(int morph, int dot, int* style);
int GetDotSize(int morph, int dot, int* size);
int GetDotViewPosition(int morph, int side, int location, int dot, float* x, float* y);

// --- hit tests (a dot index or -1) -------------------------------------------------------------
int HitTestDot(int morph, int side, int location, float x, float y);
int FindNearestDot(int morph, int side, int location, float x, float y);

// --- hover, focus and selection ----------------------------------------------------------------
int SetDotHover(int morph, int side, int location, int dot);
int SetDotFocus(int morph, int side, int location, int dot);
int MoveDotFocus(int morph, int side, int location, int dx, int dy);
int SelectDot(int morph, int side, int location, int dot);
int DeselectDot(int morph, int side, int location, int dot);
int ToggleDotSelection(int morph, int side, int location, int dot);
void ClearDotSelection();
int SelectDotsInRect(int morph, int side, int location, float x, float y, float width,
                     float height);
int AddDotsInRect(int morph, int side, int location, float x, float y, float width, float height);
int DeselectDotsInRect(int morph, int side, int location, float x, float y, float width,
                       float height);
int ToggleDotsInRect(int morph, int side, int location, float x, float y, float width,
                     float height);
int SelectAllDots(int morph, int side, int location);

// --- attributes (undo group 505) ---------------------------------------------------------------
int SetDotColor(int morph, int dot, int r, int g, int b);
int NextDotColor(int morph, int dot);
int PrevDotColor(int morph, int dot);
int SetDotOpacity(int morph, int dot, int opacity);
int SetDotStyle(int morph, int dot, int style);
int NextDotStyle(int morph, int dot);
int PrevDotStyle(int morph, int dot);
int SetDotSize(int morph, int dot, int size);

// --- positions, additions and deletions --------------------------------------------------------
int MoveDot(int morph, int side, int location, int dot, float x, float y);
int MoveDots(int morph, int side, int location, int count, const int* dots, const float* xs,
             const float* ys);
// The group move: the dots keep their relative places and the block is shifted back inside the
// picture's placement bounds. Opens no undo group. 2 (nothing moved) when an index names no dot
// of the picture.
int SetDotPositions(int morph, int side, int location, int count, const int* dots, const float* xs,
                    const float* ys, bool redraw);
int InterpolateKeyFrameDot(int morph, int side, int location, int startLocation, int endLocation,
                           int dot);
int InterpolateKeyFrameDots(int morph, int side, int location, int startLocation, int endLocation,
                            int count, const int* dots);
// undoType 500: its own step with the new dot focused; 0: only the command; any other type
// opens or joins that group and leaves it open for the caller.
int AddDotInGroup(int morph, int side, int location, float x, float y, int undoType);
int AddDot(int morph, int side, int location, float x, float y);
int DeleteDot(int morph, int side, int location, int dot);
int DeleteDots(int morph, int side, int location, int count, const int* dots);
