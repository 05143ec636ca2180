/*
 * Copies text into a caller's buffer, always reporting the size needed (capped at 0x7fffffff), and
 * copies no text unless the text and its terminator fit.
 */
#include "engine/core/text_out.h"

#include <cstring>

#include "engine/core/engine_result.h"

int CopyTextOut(std::string_view text, char* buffer, int* size) {
    if (size == nullptr) return InvalidParam;
    const long long needed = static_cast<long long>(text.size()) + 1;
    const long long capacity = (buffer == nullptr || *size < 0) ? 0 : *size;
    *size = needed > 0x7fffffff ? 0x7fffffff : static_cast<int>(needed);
    if (capacity < needed) return BufferTooSmall;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return Ok;
}
