#include "engine/text/xml_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/core/file_handle.h"
#include "engine/core/regular_file.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool StartsWith(const char* p, const char* prefix) {
    return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
}

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

// Replaces every `entity` by `replacement`, left to right, resuming after each replacement.
void ReplaceEntity(std::string& s, std::string_view entity, char replacement) {
    if (s.find(entity) == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, entity.size(), entity) == 0) {
            out += replacement;
            i += entity.size();
        } else {
            out += s[i++];
        }
    }
    s.swap(out);
}

// "&amp;" goes last so that an escaped entity is decoded once only.
void UnescapeXml(std::string& s) {
    if (s.find('&') == std::string::npos) return;
    ReplaceEntity(s, "&lt;", '<');
    ReplaceEntity(s, "&gt;", '>');
    ReplaceEntity(s, "&apos;", '\'');
    ReplaceEntity(s, "&quot;", '"');
    ReplaceEntity(s, "&amp;", '&');
}

// The 1-based line of the byte at offset.
int LineAt(const char* text, size_t offset) {
    return 1 + static_cast<int>(std::count(text, text + offset, '\n'));
}

// The line a text of `size` bytes ends on: a last line break ends the line before it.
int LastLineOf(const char* text, size_t size) {
    return size == 0 ? 1 : LineAt(text, size - 1);
}

int SyntaxErrorAt(const char* document, const char* at, size_t* offset) {
    if (offset != nullptr) *offset = static_cast<size_t>(at - document);
    return XmlSyntaxError;
}

// Keeps where a syntax error was found: at the text's terminating NUL when the text ended
// before the document did.
class XmlParser {
public:
    const char* ParseElement(XmlElement& element, const char* p, int depth);
    const char* failedAt() const { return m_failedAt; }

private:
    [[noreturn]] void FailAt(const char* at);
    const char* After(const char* p, const char* terminator);
    const char* SkipDeclaration(const char* p);
    const char* SkipXmlMarkup(const char* p);
    const char* ParseAttribute(XmlElement& element, const char* p);
    const char* ParseContent(XmlElement& element, const char* p, int depth);
    const char* ParseEndTag(const XmlElement& element, const char* p);

    long long m_elementCount = 0;
    const char* m_failedAt = nullptr;
};

void XmlParser::FailAt(const char* at) {
    m_failedAt = at;
    ThrowEngineError(XmlSyntaxError);
}

// The position after the next `terminator`; a missing one is a syntax error at the text's end.
const char* XmlParser::After(const char* p, const char* terminator) {
    const char* hit = std::strstr(p, terminator);
    if (hit == nullptr) FailAt(p + std::strlen(p));
    return hit + std::strlen(terminator);
}

// A declaration such as a document type, from its "<!" to after its '>'; an internal subset in
// square brackets is skipped whole (no nesting).
const char* XmlParser::SkipDeclaration(const char* p) {
    for (p += 2;; ++p) {
        if (*p == '\0') FailAt(p);
        if (*p == '>') return p + 1;
        if (*p == '[') {
            const char* close = std::strchr(p + 1, ']');
            if (close == nullptr) FailAt(p + std::strlen(p));
            p = close;
        }
    }
}

// Blanks, comments, sections, declarations and processing instructions before an element.
const char* XmlParser::SkipXmlMarkup(const char* p) {
    for (;;) {
        if (IsBlank(*p)) {
            ++p;
        } else if (StartsWith(p, "<!--")) {
            p = After(p + 4, "-->");
        } else if (StartsWith(p, "<![CDATA[")) {
            FailAt(p);  // character data where an element belongs
        } else if (StartsWith(p, "<![")) {
            p = After(p + 3, "]]>");
        } else if (StartsWith(p, "<!")) {
            p = SkipDeclaration(p);
        } else if (StartsWith(p, "<?")) {
            p = After(p + 2, "?>");
        } else {
            return p;
        }
    }
}

const char* XmlParser::ParseElement(XmlElement& element, const char* p, int depth) {
    if (depth > MaxXmlDepth) FailAt(p);
    if (++m_elementCount > MaxXmlElements) throw std::bad_alloc();
    p = SkipXmlMarkup(p);
    // Whatever byte stands here is taken as the start tag's '<'.
    if (*p == '\0') FailAt(p);
    ++p;
    const char* nameEnd = p;
    while (*nameEnd != '\0' && !IsBlank(*nameEnd) && *nameEnd != '/' && *nameEnd != '>') ++nameEnd;
    element.name.assign(p, nameEnd);
    p = nameEnd;
    for (;;) {
        p = SkipBlanks(p);
        if (*p == '/' || *p == '>') break;
        if (*p == '\0') FailAt(p);
        p = ParseAttribute(element, p);
    }
    return ParseContent(element, p, depth);
}

const char* XmlParser::ParseAttribute(XmlElement& element, const char* p) {
    const char* nameEnd = p;
    while (*nameEnd != '\0' && *nameEnd != '=' && !IsBlank(*nameEnd) && *nameEnd != '/' &&
           *nameEnd != '>') {
        ++nameEnd;
    }
    std::string attributeName(p, nameEnd);
    p = SkipBlanks(nameEnd);
    if (*p != '=') FailAt(p);
    p = SkipBlanks(p + 1);
    if (*p != '"' && *p != '\'') FailAt(p);
    const char* valueEnd = std::strchr(p + 1, *p);
    if (valueEnd == nullptr) FailAt(p + std::strlen(p));
    std::string value(p + 1, valueEnd);
    UnescapeXml(value);
    element.attributes.Add(std::move(value), attributeName);
    element.attributeNames.push_back(std::move(attributeName));
    return valueEnd + 1;
}

const char* XmlParser::ParseContent(XmlElement& element, const char* p, int depth) {
    if (*p == '/') {
        p = SkipBlanks(p + 1);
        if (*p != '>') FailAt(p);
        return p + 1;
    }
    if (*p != '>') FailAt(p);
    ++p;
    for (;;) {
        if (StartsWith(p, "</")) return ParseEndTag(element, p);
        if (*p == '\0') FailAt(p);
        if (*p != '<') {
            const char* end = std::strchr(p, '<');
            if (end == nullptr) FailAt(p + std::strlen(p));
            std::string run(p, end);
            UnescapeXml(run);
            element.text += run;
            p = end;
        } else if (StartsWith(p, "<!--")) {
            p = After(p + 4, "-->");
        } else if (StartsWith(p, "<![CDATA[")) {
            const char* end = std::strstr(p + 9, "]]>");
            if (end == nullptr) FailAt(p + std::strlen(p));
            element.text.append(p + 9, end);
            p = end + 3;
        } else if (StartsWith(p, "<![")) {
            p = After(p + 3, "]]>");
        } else if (StartsWith(p, "<!")) {
            p = SkipDeclaration(p);
        } else {
            auto child = std::make_unique<XmlElement>();
            // A failed child is dropped with its partial tree; the failure passes on.
            p = ParseElement(*child, p, depth + 1);
            const std::string childName = child->name;
            element.children.Add(std::move(child), childName);
        }
    }
}

const char* XmlParser::ParseEndTag(const XmlElement& element, const char* p) {
    const char* tag = p;
    p += 2;
    const char* nameEnd = p;
    while (*nameEnd != '\0' && *nameEnd != '>' && !IsBlank(*nameEnd)) ++nameEnd;
    // A name cut short by the text's end is no other element's.
    if (*nameEnd == '\0') FailAt(nameEnd);
    if (std::string_view(p, nameEnd - p) != element.name) FailAt(tag);
    p = SkipBlanks(nameEnd);
    if (*p != '>') FailAt(p);
    return p + 1;
}

}  // namespace

XmlElement::XmlElement(const XmlElement& other)
    : name(other.name),
      text(other.text),
      attributeNames(other.attributeNames),
      attributes(other.attributes) {
    children.indexByName = other.children.indexByName;
    children.nameByIndex = other.children.nameByIndex;
    children.values.reserve(other.children.values.size());
    for (const auto& child : other.children.values) {
        children.values.push_back(std::make_unique<XmlElement>(*child));
    }
}

XmlElement& XmlElement::operator=(const XmlElement& other) {
    if (this != &other) {
        XmlElement copy(other);
        *this = std::move(copy);
    }
    return *this;
}

XmlElement::~XmlElement() = default;

int XmlElement::Parse(const char* document, size_t* syntaxErrorAt) {
    if (document == nullptr) return NotXml;
    const char* p = document;
    if (StartsWith(p, "\xEF\xBB\xBF")) p += 3;
    if (!StartsWith(p, "<?xml")) return NotXml;
    // A declaration that never closes is a document cut short, not some other format.
    const char* declarationEnd = std::strstr(p + 5, "?>");
    if (declarationEnd == nullptr)
        return SyntaxErrorAt(document, p + std::strlen(p), syntaxErrorAt);
    XmlParser parser;
    try {
        parser.ParseElement(*this, declarationEnd + 2, 0);
    } catch (const std::bad_alloc&) {
        return NoMemory;
    } catch (const EngineError& error) {
        if (error.code == XmlSyntaxError && parser.failedAt() != nullptr)
            return SyntaxErrorAt(document, parser.failedAt(), syntaxErrorAt);
        return error.code;
    } catch (...) {
        return XmlSyntaxError;
    }
    return Ok;
}

int XmlElement::ParseFile(const char* path) {
    if (path == nullptr) return FileOpenFailed;
    int error = 0;
    FilePtr file = OpenRegularFileForReading(path, &error);
    if (!file) return FileFailed(FileOpenFailed, path, error);
    if (fseeko(file.get(), 0, SEEK_END) != 0) return FileFailed(FileReadFailed, path, errno);
    const long long size = ftello(file.get());
    if (size < 0) return FileFailed(FileOpenFailed, path, errno);
    if (size > MaxXmlFileBytes) return NoMemory;
    if (fseeko(file.get(), 0, SEEK_SET) != 0) return FileFailed(FileReadFailed, path, errno);
    std::vector<char> data;
    try {
        data.resize(static_cast<size_t>(size) + 1);
    } catch (const std::bad_alloc&) {
        return NoMemory;
    }
    const size_t got = std::fread(data.data(), 1, static_cast<size_t>(size), file.get());
    // A file that shrank while it was read has no system error to tell.
    if (got != static_cast<size_t>(size) || std::ferror(file.get()))
        return FileFailed(FileReadFailed, path, std::ferror(file.get()) ? errno : 0);
    data[got] = '\0';
    size_t failedAt = 0;
    const int result = Parse(data.data(), &failedAt);
    if (result != XmlSyntaxError) return result;
    // The parse stops at the first NUL: one before the file's end is damage, not the end.
    if (failedAt >= got)
        return FileFailed(XmlSyntaxError, path, XmlEndsEarlyError, LastLineOf(data.data(), got));
    return FileFailed(XmlSyntaxError, path, XmlDamagedError, LineAt(data.data(), failedAt));
}

XmlElement* XmlElement::GetChildAt(int index) const {
    if (index < 0 || index >= GetChildCount()) throw "invalid index";
    return children.values[static_cast<size_t>(index)].get();
}

XmlElement* XmlElement::GetChild(std::string_view childName) const {
    return children.Get(childName).get();
}

const char* XmlElement::GetAttribute(std::string_view attributeName) const {
    const auto it = attributes.indexByName.find(attributeName);
    if (it == attributes.indexByName.end()) return "";
    return attributes.values[static_cast<size_t>(it->second)].c_str();
}
