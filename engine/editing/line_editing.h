#pragma once

// Drawing, picking, selecting, moving, changing and deleting the lines of a morph's link head
// in a picture window. Lines have no positions of their own: they are drawn, hit and moved
// through their end dots in the addressed picture. Results are EngineResult codes unless stated.

// --- queries -----------------------------------------------------------------------------------
void GetLineHover(int* morph, int* side, int* location, int* line);
void GetLineFocus(int* morph, int* side, int* location, int* line);
int GetLineSelectionCount(int* morph, int* side, int* location);
int GetSelectedLines(int* lines);
int IsLineSelected(int morph, int side, int location, int line);
int AreAllLinesSelected(int morph, int side, int location);
int GetLineDots(int morph, int line, int* dot1, int* dot2);
int GetLineColor(int morph, int line, int* r, int* g, int* b);
int GetLineOpacity(int morph, int line, int* opacity);
int GetLineSize(int morph, int line, int* size);
// The distinct end dots of the lines, ascending; 3 with *size set to their number when *size is
// smaller (a size of 0 asks for the count).
int GetDotsOfLines(int morph, int count, const int* lines, int* size, int* dots);

// --- geometry ----------------------------------------------------------------------------------
int HitTestLine(int morph, int side, int location, float x, float y);
bool SegmentsIntersect(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                       float y4);
bool SegmentMeetsRect(float x1, float y1, float x2, float y2, float width, float left, float top,
                      float right, float bottom);

// --- hover, focus and selection ----------------------------------------------------------------
int SetLineHover(int morph, int side, int location, int line);
int SetLineFocus(int morph, int side, int location, int line);
int MoveLineFocus(int morph, int side, int location, int dx, int dy);
int SelectLine(int morph, int side, int location, int line);
int DeselectLine(int morph, int side, int location, int line);
int ToggleLineSelection(int morph, int side, int location, int line);
void ClearLineSelection();
int SelectLinesInRect(int morph, int side, int location, float x, float y, float width,
                      float height);
int AddLinesInRect(int morph, int side, int location, float x, float y, float width, float height);
int DeselectLinesInRect(int morph, int side, int location, float x, float y, float width,
                        float height);
int ToggleLinesInRect(int morph, int side, int location, float x, float y, float width,
                      float height);
int SelectAllLines(int morph, int side, int location);

// --- attributes (undo group 605) ---------------------------------------------------------------
int SetLineColor(int morph, int line, int r, int g, int b);
int NextLineColor(int morph, int line);
int PrevLineColor(int morph, int line);
int SetLineOpacity(int morph, int line, int opacity);
int SetLineSize(int morph, int line, int size);

// --- moves, additions and deletions ------------------------------------------------------------
int MoveLine(int morph, int side, int location, int line, const int* dots, const float* xs,
             const float* ys);
int MoveLines(int morph, int side, int location, int lineCount, const int* lines, int dotCount,
              const int* dots, const float* xs, const float* ys);
// undoType 600: its own step (joining an open 600 group of new end dots) with the new line
// focused; 0: only the command; any other type opens or joins that group and leaves it open.
// 7 for a line from a dot to itself or a pair that already has a line.
int AddLineInGroup(int morph, int side, int location, int dot1, int dot2, int undoType);
int AddLine(int morph, int side, int location, int dot1, int dot2);
int AddDotForLine(int morph, int side, int location, float x, float y);
int DeleteLine(int morph, int side, int location, int line);
int DeleteLines(int morph, int side, int location, int count, const int* lines);
