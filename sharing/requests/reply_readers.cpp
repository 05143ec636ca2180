/*
 * Turns raw reply bytes into lines or an XML tree. It also checks that addresses and ids taken
 * from replies have a form the sharing code can reuse as they are.
 */
#include "sharing/requests/reply_readers.h"

#include "engine/text/text_utils.h"
#include "engine/text/xml_reader.h"

std::vector<std::string> ReplyLines(const char* reply, int length) {
    std::vector<std::string> lines;
    if (reply == nullptr || length < 1) return lines;
    // Copying exactly `length` bytes means the reply need not be zero-terminated.
    SplitString(std::string(reply, static_cast<size_t>(length)), "\n", &lines);
    return lines;
}

int ParseXmlReply(const char* reply, int length, XmlElement* root) {
    *root = XmlElement();
    const std::string text =
        reply != nullptr && length > 0 ? std::string(reply, static_cast<size_t>(length)) : "";
    const int result = root->Parse(text.c_str());
    // A failed parse leaves an empty element, not a partly filled one.
    if (result != 0) *root = XmlElement();
    return result;
}

std::string ChildText(const XmlElement& element, std::string_view name) {
    return element.HasChild(name) ? element.GetChild(name)->text : std::string();
}

bool IsShareableAddress(std::string_view address) {
    const auto startsWith = [&](std::string_view prefix) {
        if (address.size() <= prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            const char c = address[i];
            if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != prefix[i]) return false;
        }
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    for (char c : address) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes up to the space and from DEL up are refused, which also rules out every non-ASCII
        // byte.
        if (u <= 0x20 || u >= 0x7F) return false;
        if (std::string_view("\"<>[]\\`").find(c) != std::string_view::npos) return false;
    }
    return true;
}

bool IsPlainId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain) return false;
    }
    return true;
}
