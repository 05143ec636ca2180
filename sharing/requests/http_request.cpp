/*
 * Collects form fields or related parts as owned strings, then flattens them into null-terminated
 * parallel arrays for the engine's post slots. Form posts also build the cookie line from
 * m_cookiesToSend and parse any cookies the slot writes back into m_received. The arrays point
 * into the members, so the members must not change while a post is under way. An empty slot
 * answers status 0 and no reply bytes.
 */
#include "sharing/requests/http_request.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "engine/core/engine_callbacks.h"
#include "engine/text/text_utils.h"

namespace {

std::string TakeBytes(const char* value, int length) {
    // A null value gives an empty string. A length below 1 reads up to the first zero, so a
    // counted value may hold zeros but a text value cannot.
    if (value == nullptr) return {};
    if (length < 1) return std::string(value);
    return std::string(value, static_cast<size_t>(length));
}

std::string LastPathComponent(std::string name) {
    // Backslashes are cut first, then slashes: "d:/x\\y/e.avi" becomes "y/e.avi", then "e.avi".
    const size_t backslash = name.rfind('\\');
    if (backslash != std::string::npos) name.erase(0, backslash + 1);
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    return name;
}

}  // namespace

void HttpRequest::AddField(const char* name, const char* value, int length, const char* fileName) {
    if (name == nullptr) return;
    FormField field;
    if (fileName != nullptr && *fileName != '\0') field.fileName = LastPathComponent(fileName);
    field.value = TakeBytes(value, length);
    // Assigning through the map key replaces an earlier field of the same name and keeps the
    // fields in byte order of their names.
    m_fields[name] = std::move(field);
}

void HttpRequest::AddIntField(const char* name, int value) {
    // Sixteen bytes exceed the eleven an int can need, as in "-2147483648". to_chars writes no
    // terminating zero, so the text is built from the returned end pointer.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const std::string text(digits, end);
    // Length 0 makes AddField read the text up to its zero.
    AddField(name, text.c_str(), 0, nullptr);
}

void HttpRequest::Clear() {
    m_fields.clear();
    m_cookiesToSend.clear();
    m_received.clear();
}

int HttpRequest::Post(const char* url, char* reply, int* replyLength, int cookieBufferSize) {
    const HttpPostFormFn post = Callbacks().HttpPostForm;
    if (post == nullptr) {
        if (replyLength != nullptr) *replyLength = 0;
        return 0;
    }
    std::vector<const char*> names, fileNames, values;
    std::vector<int> lengths;
    for (const auto& [name, field] : m_fields) {
        names.push_back(name.c_str());
        // An empty file name goes out as null, which marks a plain field to the slot.
        fileNames.push_back(field.fileName.empty() ? nullptr : field.fileName.c_str());
        values.push_back(field.value.data());
        lengths.push_back(static_cast<int>(field.value.size()));
    }
    // The null name ends the arrays for the slot; the other arrays get matching end entries so
    // every index stays valid.
    names.push_back(nullptr);
    fileNames.push_back(nullptr);
    values.push_back(nullptr);
    lengths.push_back(0);

    std::string cookieLine;
    for (const auto& [name, value] : m_cookiesToSend) {
        if (!cookieLine.empty()) cookieLine += "; ";
        // With several cookies the line reads "a=1; b=2"; with none it is "" and is still passed
        // as a non-null pointer.
        cookieLine += name + "=" + value;
    }

    std::vector<char> cookieBuffer;
    int cookieLength = 0;
    if (cookieBufferSize >= 1) {
        // The zeroed buffer means a terminating zero is found when the slot writes a shorter text;
        // cookieLength tells the slot the capacity.
        cookieBuffer.assign(static_cast<size_t>(cookieBufferSize), '\0');
        cookieLength = cookieBufferSize;
    }
    const int status = post(url, names.data(), fileNames.data(), values.data(), lengths.data(),
                            reply, replyLength, cookieLine.c_str(),
                            cookieBuffer.empty() ? nullptr : cookieBuffer.data(), &cookieLength);

    if (!cookieBuffer.empty()) {
        const size_t end =
            std::find(cookieBuffer.begin(), cookieBuffer.end(), '\0') - cookieBuffer.begin();
        std::vector<std::string> pieces;
        SplitString(std::string(cookieBuffer.data(), end), ";", &pieces);
        for (const std::string& piece : pieces) {
            const std::string cookie = TrimWhitespace(piece);
            const size_t equals = cookie.find('=');
            // m_received is not emptied first, so cookies from earlier posts stay until the same
            // name comes again or Clear runs. A piece without '=', such as "b", becomes a cookie
            // with an empty value, and "c=x=y" splits at its first '=' only.
            if (equals == std::string::npos) {
                m_received[cookie] = std::string();
            } else {
                m_received[cookie.substr(0, equals)] = cookie.substr(equals + 1);
            }
        }
    }
    return status;
}

void HttpRelatedRequest::AddHeader(const char* line) {
    if (line != nullptr) m_headerLines.emplace_back(line);
}

void HttpRelatedRequest::AddPart(const char* contentType, const char* body, int length,
                                 const char* transferEncoding) {
    RelatedPart part;
    // A null content type becomes "" so that its pointer in Post is non-null and does not end the
    // part arrays early.
    part.contentType = contentType != nullptr ? contentType : "";
    part.transferEncoding = transferEncoding != nullptr ? transferEncoding : "";
    part.body = TakeBytes(body, length);
    m_parts.push_back(std::move(part));
}

void HttpRelatedRequest::Clear() {
    m_headerLines.clear();
    m_parts.clear();
}

int HttpRelatedRequest::Post(const char* url, char* reply, int* replyLength) {
    const HttpPostRelatedFn post = Callbacks().HttpPostRelated;
    if (post == nullptr) {
        if (replyLength != nullptr) *replyLength = 0;
        return 0;
    }
    std::vector<const char*> lines;
    for (const std::string& line : m_headerLines) lines.push_back(line.c_str());
    lines.push_back(nullptr);
    std::vector<const char*> types, encodings, data;
    std::vector<int> lengths;
    for (const RelatedPart& part : m_parts) {
        types.push_back(part.contentType.c_str());
        // An empty encoding is sent as null, meaning no encoding line for that part.
        encodings.push_back(part.transferEncoding.empty() ? nullptr
                                                          : part.transferEncoding.c_str());
        data.push_back(part.body.data());
        lengths.push_back(static_cast<int>(part.body.size()));
    }
    types.push_back(nullptr);
    encodings.push_back(nullptr);
    data.push_back(nullptr);
    lengths.push_back(0);
    return post(url, lines.data(), types.data(), encodings.data(), data.data(), lengths.data(),
                reply, replyLength);
}
