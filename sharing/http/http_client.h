#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The program's HTTP client over libcurl: one blocking GET, one multipart/form-data POST with
// cookie handling and one multipart/related POST. Nothing is cached, no redirect is followed
// and no cookie is kept between requests: callers carry cookies themselves. Every request has
// its own handle, so several threads may each run one at a time.
//
// Wait rule: before the answer begins, a request that makes no progress (nothing sent or
// received) for waitMs is abandoned; once the answer has begun, its header may take up to the
// request's receive time-out, and every stall while reading the body is again limited to waitMs.
//
// Overall limit: however steadily a server answers, a request ends (status 0) once its limit has
// passed, so that a server trickling its reply cannot hold the caller for long.

// Initialises libcurl once for the process and sets the user agent of every request (the
// application's title). Call at start-up before any other thread may send; later calls only
// change the user agent.
void InitHttpClient(const std::string& userAgent);

struct HttpResult {
    int status = 0;    // 0 when no status was obtained
    std::string text;  // the body (at most the capacity), or a redirect target
    std::vector<std::string> cookies;
};

// The first-answer wait every caller uses.
constexpr int HttpDefaultWaitMs = 5000;
// Send and receive time-outs: GET, then both POSTs.
constexpr int HttpGetTimeoutMs = 60000;
constexpr int HttpPostTimeoutMs = 3600000;
// Bytes read and dropped beyond a caller's capacity before the reading stops.
constexpr size_t HttpMaxDroppedBytes = 64u << 20;
// The overall limit of a request: a minute, and for a body as long again as it takes to send at
// a slow but usable upstream (128 kbit/s).
constexpr int64_t HttpBaseLimitMs = 60000;
constexpr int64_t HttpSlowSendBytesPerSecond = 16 * 1024;
int64_t HttpRequestLimitMs(size_t bodyBytes, int64_t baseLimitMs = HttpBaseLimitMs);

// Lets the user stop the requests of one thread: while a scope lives, every request made on its
// thread ends soon after `cancel` turns true (within about a second), with status 0 as though no
// connection could be had; a request begun after that sends nothing. Scopes nest.
class HttpCancelScope {
public:
    explicit HttpCancelScope(const std::atomic<bool>& cancel);
    ~HttpCancelScope();
    HttpCancelScope(const HttpCancelScope&) = delete;
    HttpCancelScope& operator=(const HttpCancelScope&) = delete;

private:
    const std::atomic<bool>* m_outer;
};

// Status 200 reads the body; up to capacity bytes are kept and the rest is dropped. Each request
// below ends at HttpRequestLimitMs of what it sends and baseLimitMs.
HttpResult HttpGetRequest(const char* url, int waitMs, size_t capacity,
                          int64_t baseLimitMs = HttpBaseLimitMs);

// names ends at its first null entry; fileNames[i] null marks a plain field; lengths[i] bytes
// of values[i] are sent. A cookie header (also an empty one) is sent when not null. With
// wantCookies, the cookies of a 200, 302 or 303 answer are collected, each cut before its
// first ';'. 302 and 303 give the Location value as text.
HttpResult HttpPostFormRequest(const char* url, const char* const* names,
                               const char* const* fileNames, const char* const* values,
                               const int* lengths, const char* cookieHeader, bool wantCookies,
                               int waitMs, size_t capacity, int64_t baseLimitMs = HttpBaseLimitMs);

// headerLines (null, or ending at a null entry) are added as request headers, a later line
// replacing an earlier one of the same name; contentTypes ends at its first null entry and
// transferEncodings[i] null writes no encoding line. 200 and 201 read the body, 302 and 303
// give the Location value. A header line that holds CR or LF or lacks a name refuses the
// request (status 0, nothing sent).
HttpResult HttpPostRelatedRequest(const char* url, const char* const* headerLines,
                                  const char* const* contentTypes,
                                  const char* const* transferEncodings, const char* const* data,
                                  const int* lengths, int waitMs, size_t capacity,
                                  int64_t baseLimitMs = HttpBaseLimitMs);

// The engine's three HTTP callback slots. *length holds the buffer's capacity on entry and the
// bytes stored (no terminator) on return, 0 for a status that carries no text.
int HttpGetCallback(const char* url, char* buffer, int* length);
// The answer's cookies are joined with "; " and copied, with a terminator, into the cookie
// buffer as far as whole cookies fit its size; *cookieLength is not changed.
int HttpPostFormCallback(const char* url, const char** names, const char** fileNames,
                         const char** values, const int* lengths, char* buffer, int* length,
                         const char* cookies, char* cookieBuffer, int* cookieLength);
int HttpPostRelatedCallback(const char* url, const char** headerLines, const char** contentTypes,
                            const char** transferEncodings, const char** data, const int* lengths,
                            char* buffer, int* length);
