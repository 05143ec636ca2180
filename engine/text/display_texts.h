#pragma once

#include <string>

// Texts the user interface shows about the layout and its output, all worded by the language
// table; every decimal point is the text of UNITS_DECSEP.

// Output type names: -1 the choice list, 0 the file-dialog filter, 1..11 one type's entry.
// 0, 2 for a type outside -1..11, 3 buffer too small.
int GetOutputTypeText(int type, char* buffer, int* size);
// The offered output types (-1 from prompt on, 0 from type 1 on, else just the type);
// *count is the capacity in and the length out; 3 when it does not fit.
int GetOutputTypes(int type, int* count, int* types);
int GetMorphName(int morph, char* buffer, int* size);
int GetTimelineColumnLabel(int column, char* buffer, int* size);
int GetPictureTitleLong(int morph, int side, int location, char* buffer, int* size);
int GetPictureTitleShort(int morph, int side, int location, char* buffer, int* size);
int GetPictureZoomText(int morph, int side, int location, char* buffer, int* size);
// The file name of the picture a side shows when the side names a file whose pixels are not
// loaded (the load failed for a reason that may pass, such as memory), so that its empty place
// can show it; 5 when the side shows loaded pixels or names no file. Side 0 of a linked morph is
// the previous morph's end picture; either side of a warp is its picture.
int GetUnloadedPictureName(int morph, int side, char* buffer, int* size);
int SetPictureZoomText(int morph, int side, int location, const char* text);
// The zoom at which the picture and its dot border fit a window area, as text.
int GetFitZoomText(int morph, int side, int location, int width, int height, char* buffer,
                   int* size);

// Inside the engine.
void GetOutputTypeLabel(int type, std::string& out, bool withPattern);
std::string FormatElapsedTime(int seconds);
std::string GetSuffixedLanguageText(const std::string& key, const std::string& suffix);
int GetPictureTitle(int morph, int side, int location, char* buffer, int* size,
                    const std::string& suffix);
int ComputeFitZoomText(int morph, int side, int location, int width, int height, char* buffer,
                       int* size, bool retry);
// 0 when the layout is open and (morph, side, location) names a picture or an existing key
// frame; else 4 or 2.
int CheckPictureAddress(int morph, int side, int location);
// A typed zoom: the leading number's absolute value clamped to 0.1 .. 9999.99, or 100 when the
// text holds no finite number. The decimal separator is already a '.'.
float ParseZoomText(const std::string& text);
