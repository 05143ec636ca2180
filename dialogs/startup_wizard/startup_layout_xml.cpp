/*
 * Builds the text of a layout with one or more morph elements from picture paths, placed between a
 * fixed head and tail. Every path goes through EscapeXmlText before it is placed inside an
 * attribute's quotes.
 */
#include "dialogs/startup_wizard/startup_layout_xml.h"

#include "engine/text/text_utils.h"

namespace {

const char* const kHead = "<?xml version=\"1.0\"?><ilos_tavrolin_layout><morphs>";
const char* const kTail = "</morphs></ilos_tavrolin_layout>";

}  // namespace

std::string BuildStartupLayoutXml(StartupLayoutKind kind, const std::string& first,
                                  const std::string& second,
                                  const std::vector<std::string>& series) {
    std::string xml = kHead;
    // Morph and Composite use both first and second, and Warp uses only first; Series ignores both
    // and reads only the vector.
    switch (kind) {
        case StartupLayoutKind::Morph:
            xml += "<morph pic1=\"" + EscapeXmlText(first) + "\" pic2=\"" + EscapeXmlText(second) +
                   "\"/>";
            break;
        case StartupLayoutKind::Warp:
            xml += "<morph pic1=\"" + EscapeXmlText(first) + "\" type=\"warp\"/>";
            break;
        case StartupLayoutKind::Composite:
            xml += "<morph pic1=\"" + EscapeXmlText(first) + "\" pic2=\"" + EscapeXmlText(second) +
                   "\" type=\"composite\"/>";
            break;
        case StartupLayoutKind::Series:
            // An empty series gives only the head and tail. One picture gives a morph with pic1
            // alone: {a} gives <morph pic1="a"/>. The quote that closes pic1 comes from pic2's
            // text or from the closing "/>.
            if (!series.empty()) {
                xml += "<morph pic1=\"" + EscapeXmlText(series[0]);
                if (series.size() >= 2) xml += "\" pic2=\"" + EscapeXmlText(series[1]);
                xml += "\"/>";
            }
            // From the third picture on, each element has only pic2 and the morphlink type, so
            // four pictures give one pair morph and two links.
            for (size_t i = 2; i < series.size(); ++i)
                xml += "<morph pic2=\"" + EscapeXmlText(series[i]) + "\" type=\"morphlink\"/>";
            break;
    }
    return xml + kTail;
}
