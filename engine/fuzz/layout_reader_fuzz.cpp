#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/files/layout_reader.h"
#include "engine/files/layout_writer.h"
#include "engine/model/layout.h"

// Feeds the bytes to the layout readers as a file's content would reach them. The first byte
// picks the reader so that each sees inputs shaped for it: XML text, either legacy version,
// or the bytes as they are (recognised by their first two bytes). A layout read without
// failure is written again and read back, which exercises the writer on hostile values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string bytes;
    switch (data[0] & 3) {
        case 0:
            bytes = "<?xml version=\"1.0\"?><ilos_tavrolin_layout>";
            bytes.append(rest);
            break;
        case 1:
            bytes = std::string("\x06\x66", 2).append(rest);
            break;
        case 2:
            bytes = std::string("\x16\x66", 2).append(rest);
            break;
        default:
            bytes.assign(rest);
    }
    Layout layout;
    layout.folder = "/fuzz/";
    if (ReadLayoutData(bytes, layout) == 0) {
        const std::string text = LayoutToXml(layout);
        Layout again;
        ReadLayoutText(text, again);
    }
    return 0;
}
