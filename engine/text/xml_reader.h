#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Values reachable by position and by name. A name added again keeps pointing at its first
// value; position-based access sees every value.
template <typename T>
struct XmlNamedList {
    std::vector<T> values;
    std::map<std::string, int, std::less<>> indexByName;
    std::map<int, std::string> nameByIndex;

    void Add(T value, const std::string& name) {
        const int index = static_cast<int>(values.size());
        values.push_back(std::move(value));
        if (indexByName.find(name) == indexByName.end()) {
            indexByName.emplace(name, index);
            nameByIndex.emplace(index, name);
        }
    }

    // Throws the C string "invalid key" for an unknown name.
    T& Get(std::string_view name) {
        const auto it = indexByName.find(name);
        if (it == indexByName.end()) throw "invalid key";
        return values[it->second];
    }
    const T& Get(std::string_view name) const { return const_cast<XmlNamedList*>(this)->Get(name); }
    bool Has(std::string_view name) const { return indexByName.find(name) != indexByName.end(); }
};

// One node of a parsed XML document. The reader is lenient: it checks only what it needs to
// find elements, attributes and text and leaves the meaning of names and values to callers.
class XmlElement {
public:
    std::string name;
    // Every text run (entity-decoded) and CDATA section (raw) of the element, in order,
    // white space between children included.
    std::string text;
    std::vector<std::string> attributeNames;
    XmlNamedList<std::string> attributes;
    XmlNamedList<std::unique_ptr<XmlElement>> children;

    XmlElement() = default;
    XmlElement(const XmlElement& other);
    XmlElement& operator=(const XmlElement& other);
    XmlElement(XmlElement&&) noexcept = default;
    XmlElement& operator=(XmlElement&&) noexcept = default;
    ~XmlElement();

    // Parses a whole NUL-terminated document into this element, adding to what it holds.
    // 0, 1 out of memory, 202 not XML, 203 syntax error (also for nesting deeper than
    // MaxXmlDepth); after 203, syntaxErrorAt (when given) receives the offset where the error
    // was found, the text's length when the text ended before the document did. After a
    // failure the element holds a partial tree.
    int Parse(const char* text, size_t* syntaxErrorAt = nullptr);

    // Reads a whole file and parses it: 0, 1, 101 cannot open, 102 read error, 202 or 203. A
    // syntax error is recorded as the file's failure (file_failure.h) with its line: the file
    // ends before the document does (XmlEndsEarlyError) or is damaged there (XmlDamagedError).
    int ParseFile(const char* path);

    int GetChildCount() const { return static_cast<int>(children.values.size()); }
    // Throws the C string "invalid index" outside 0..count-1.
    XmlElement* GetChildAt(int index) const;
    bool HasChild(std::string_view childName) const { return children.Has(childName); }
    // The first child of that name; throws the C string "invalid key" when there is none.
    XmlElement* GetChild(std::string_view childName) const;
    bool HasAttribute(std::string_view attributeName) const {
        return attributes.Has(attributeName);
    }
    // The value of the first attribute of that name, or "" when there is none.
    const char* GetAttribute(std::string_view attributeName) const;
};

// Elements nested deeper than this make the parse fail with 203 instead of exhausting the stack.
constexpr int MaxXmlDepth = 256;
// More elements than this in one document count as running out of memory (1).
constexpr long long MaxXmlElements = 1'000'000;
// Files larger than this are refused as out of memory (1) before anything is allocated.
constexpr long long MaxXmlFileBytes = 64LL << 20;
