#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/text/xml_reader.h"

namespace {

// Walks the whole tree so that every node and accessor is touched.
size_t Visit(const XmlElement& element) {
    size_t total = element.name.size() + element.text.size();
    for (const std::string& name : element.attributeNames)
        total += std::string(element.GetAttribute(name)).size();
    for (int i = 0; i < element.GetChildCount(); ++i) total += Visit(*element.GetChildAt(i));
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Half the inputs get a declaration in front, so the fuzzer reaches the element parser.
    std::string text;
    if (size > 0 && (data[0] & 1)) text = "<?xml version=\"1.0\"?>";
    text.append(reinterpret_cast<const char*>(data), size);
    XmlElement root;
    if (root.Parse(text.c_str()) == 0) {
        XmlElement copy(root);
        Visit(copy);
        root = XmlElement();
    }
    return 0;
}
