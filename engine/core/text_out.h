#pragma once

#include <string_view>

// The size-query-then-fill protocol of every engine function that hands out text:
// *size carries the capacity in and the bytes needed (length + terminator) out;
// 3 when the buffer is too small (nothing written), else the text is copied and 0 returned.
// A null buffer or a negative capacity counts as capacity 0.
int CopyTextOut(std::string_view text, char* buffer, int* size);
