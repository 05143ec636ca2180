#pragma once

#include <map>
#include <string>
#include <vector>

// One field of a multipart/form-data request.
struct FormField {
    std::string fileName;  // empty: a plain field
    std::string value;     // any bytes, zeros included
};

// One multipart/form-data request, sent through the engine's HttpPostForm slot. Fields go out
// in ascending byte order of their names; a name added again replaces its field. Every text
// and block given is copied.
class HttpRequest {
public:
    HttpRequest() = default;

    // A length below 1 takes the value as zero-terminated text. A file name is cut to its last
    // path component (after the last '\\', then the last '/'); null or empty: a plain field.
    void AddField(const char* name, const char* value, int length, const char* fileName);
    void AddIntField(const char* name, int value);
    // Removes every field and empties both cookie maps.
    void Clear();
    // Posts the fields; with a cookie buffer size of 1 or more the answer's cookies land in
    // ReceivedCookies. *replyLength holds the reply buffer's capacity on entry and the bytes
    // stored on return. The HTTP status, 0 when no answer came or the slot is empty.
    int Post(const char* url, char* reply, int* replyLength, int cookieBufferSize);

    const std::map<std::string, FormField>& Fields() const { return m_fields; }
    const std::map<std::string, std::string>& ReceivedCookies() const { return m_received; }

private:
    std::map<std::string, FormField> m_fields;
    // Sent as the cookie line of every post; nothing in the program adds to it yet, so the
    // line is empty.
    std::map<std::string, std::string> m_cookiesToSend;
    std::map<std::string, std::string> m_received;
};

// One part of a multipart/related request.
struct RelatedPart {
    std::string contentType;
    std::string transferEncoding;  // empty: none is sent
    std::string body;
};

// One multipart/related request, sent through the engine's HttpPostRelated slot.
class HttpRelatedRequest {
public:
    // One complete header line without its line end.
    void AddHeader(const char* line);
    // A length below 1 takes the body as zero-terminated text; null encoding: none.
    void AddPart(const char* contentType, const char* body, int length,
                 const char* transferEncoding);
    void Clear();
    int Post(const char* url, char* reply, int* replyLength);

    const std::vector<std::string>& HeaderLines() const { return m_headerLines; }
    const std::vector<RelatedPart>& Parts() const { return m_parts; }

private:
    std::vector<std::string> m_headerLines;
    std::vector<RelatedPart> m_parts;
};
