#pragma once

// Number of paths in the list of files written by the last successful render.
int GetOutputFileCount();
// EngineResult through the size-query protocol: 2 for an index outside the list (size left
// alone), else size = length + 1 and 3 when the buffer is too small, 0 when copied.
int GetOutputFileName(int index, char* buffer, int* size);

// The lowest program version the open layout asks for; 0 without a layout.
double GetRequiredVersion();
// Bit 0: close the program after a render; bit 1: render once opened. 0 without a layout.
int GetLayoutControlFlags();
// EngineResult 0, 3 (count set to the number needed, nothing copied) or 4. Ask with
// *count = 0 and null arrays, then again with four arrays of *count ints.
int GetControlMessages(int* count, int* triggers, int* hwnds, int* msgs, int* datas);
