/*
 * Sends HTTP GET and multipart POST requests through libcurl, one easy handle per request. The
 * results are offered both as HttpResult values and as C-style callbacks that copy into caller
 * buffers. Each request fills a HeaderList and an HttpRequestContext, and Perform wires curl's
 * socket, header, body and progress callbacks to that context. The context tracks the status,
 * Location, cookies, a bounded body and idle time. Redirects are never followed: a 302 or 303 can
 * hand back its Location as text. Cancellation comes from a per-thread flag set by
 * HttpCancelScope, and the user agent set by InitHttpClient is shared under a mutex.
 */
#include "sharing/http/http_client.h"

#include <curl/curl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "sharing/http/multipart_body.h"

namespace {

using Clock = std::chrono::steady_clock;

// These deleters free the handle and the header list on every early return from Perform.
struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// Header values kept from one answer are bounded like the body.
constexpr size_t MaxLocationBytes = 64 * 1024;
// The cookie cap counts only the kept cookie texts, not the separators added when they are joined
// later.
constexpr size_t MaxCookieBytes = 64 * 1024;

// A function-local static is created on first use. The user-agent text is read and written only
// while this mutex is held.
std::mutex& UserAgentMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& UserAgentText() {
    static std::string text;
    return text;
}

// Holds the cancel flag of this thread's innermost HttpCancelScope, or null. Each thread sees only
// its own.
thread_local const std::atomic<bool>* t_cancel = nullptr;

bool CancelledHere() {
    return t_cancel != nullptr && t_cancel->load();
}

std::string CurrentUserAgent() {
    std::lock_guard<std::mutex> lock(UserAgentMutex());
    return UserAgentText();
}

// Case folding is ASCII only. Bytes outside A–Z must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Strips only spaces and tabs. Line ends are removed by the callers.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The state of one request, touched only by curl's callbacks on the calling thread.
struct HttpRequestContext {
    // Most body bytes kept. This also caps the Location text returned for a redirect.
    size_t capacity = 0;
    // Used as the connect timeout and as the idle limit whenever no header is half-received.
    int waitMs = HttpDefaultWaitMs;
    // The idle limit used while an answer's header has begun but is not complete.
    int receiveTimeoutMs = HttpGetTimeoutMs;
    // Decides, from the final status, whether the body is kept. It is called once when that header
    // ends, and every public request sets it.
    bool (*readsBody)(long status) = nullptr;
    bool wantCookies = false;
    // The cap on the whole transfer, from connect to the last byte.
    int64_t limitMs = HttpBaseLimitMs;
    const std::atomic<bool>* cancel = nullptr;

    bool receiving = false;   // the answer has begun to arrive
    bool headerDone = false;  // the final answer's header is complete
    // Stays false until a final header ends, so body bytes arriving before that make OnBodyBytes
    // stop the transfer.
    bool bodyWanted = false;
    bool stoppedByUs = false;  // what was read stands although curl reports an error
    long status = 0;
    std::string location;
    std::vector<std::string> cookies;
    size_t cookieBytes = 0;
    std::string body;
    // Counts bytes that arrived beyond capacity. It is checked against HttpMaxDroppedBytes.
    size_t dropped = 0;
    Clock::time_point lastProgress = Clock::now();
    // The last counts OnProgress saw. Any change to these, or to the send-queue size, resets the
    // idle clock.
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
    int lastQueued = 0;
    curl_socket_t socket = CURL_SOCKET_BAD;
};

// Records the socket curl opens so OnProgress can query its send queue. Returning OK lets curl go
// on.
int OnSocketOpened(void* user, curl_socket_t socket, curlsocktype) {
    static_cast<HttpRequestContext*>(user)->socket = socket;
    return CURL_SOCKOPT_OK;
}

// Called once per header line, including the status lines and blank lines of interim 1xx answers.
// Returning the full byte count lets the transfer continue.
size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto& context = *static_cast<HttpRequestContext*>(user);
    const size_t bytes = size * count;
    context.receiving = true;
    context.lastProgress = Clock::now();
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);

    if (line.substr(0, 5) == "HTTP/") {
        // A new answer begins (an interim 1xx answer may come first).
        context.status = 0;
        context.headerDone = false;
        context.location.clear();
        context.cookies.clear();
        context.cookieBytes = 0;
        const size_t blank = line.find(' ');
        if (blank != std::string_view::npos) {
            // For "HTTP/1.1 201 Created" the three bytes after the first blank give 201. A code
            // that is not all digits leaves status 0, the header is then never marked done, and
            // Perform returns an empty result.
            const std::string_view code = line.substr(blank + 1, 3);
            long value = 0;
            const auto parsed = std::from_chars(code.data(), code.data() + code.size(), value);
            if (parsed.ec == std::errc() && parsed.ptr == code.data() + code.size()) {
                context.status = value;
            }
        }
        return bytes;
    }
    if (line.empty()) {
        // The blank line after a 1xx answer leaves headerDone false. Only the final answer's blank
        // line calls readsBody.
        if (context.status >= 200) {
            context.headerDone = true;
            context.bodyWanted = context.readsBody(context.status);
        }
        return bytes;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return bytes;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = TrimBlanks(line.substr(colon + 1));
    if (EqualsNoCase(name, "Location")) {
        // A later Location line replaces an earlier one, and at most 64 KiB of its value is kept.
        context.location.assign(value.substr(0, MaxLocationBytes));
    } else if (context.wantCookies && EqualsNoCase(name, "Set-Cookie")) {
        std::string_view cookie = value;
        // Cookie attributes are dropped: "id=7; Path=/" keeps "id=7". A value that starts with ';'
        // is kept whole.
        const size_t semicolon = cookie.find(';');
        if (semicolon != std::string_view::npos && semicolon > 0)
            cookie = cookie.substr(0, semicolon);
        // A cookie that would pass the cap is skipped, but a shorter one after it can still be
        // kept.
        if (context.cookieBytes + cookie.size() <= MaxCookieBytes) {
            context.cookieBytes += cookie.size();
            context.cookies.emplace_back(cookie);
        }
    }
    return bytes;
}

size_t OnBodyBytes(char* data, size_t size, size_t count, void* user) {
    auto& context = *static_cast<HttpRequestContext*>(user);
    const size_t bytes = size * count;
    context.lastProgress = Clock::now();
    if (!context.bodyWanted) {
        // An answer whose body nobody reads: stop here, its status stands.
        context.stoppedByUs = true;
        // curl treats any return that differs from the byte count as an abort, so a zero-byte call
        // must return 1.
        return bytes == 0 ? 1 : 0;
    }
    // Example: capacity 10, 4 bytes held, and a 25-byte chunk give room 6. Six bytes are appended
    // and 19 are added to dropped.
    const size_t room = context.capacity - std::min(context.capacity, context.body.size());
    const size_t kept = std::min(room, bytes);
    context.body.append(data, kept);
    context.dropped += bytes - kept;
    // This abort is ours, so Perform still returns the status and the bytes kept so far.
    if (context.dropped > HttpMaxDroppedBytes) {
        context.stoppedByUs = true;
        return 0;
    }
    return bytes;
}

// A nonzero return aborts the transfer, and Perform then returns an empty result because
// stoppedByUs stays false.
int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto& context = *static_cast<HttpRequestContext*>(user);
    // A set cancel flag stops the transfer at the next progress call.
    if (context.cancel != nullptr && context.cancel->load()) return 1;
    const Clock::time_point now = Clock::now();
    if (downloaded != context.lastDown || uploaded != context.lastUp) {
        context.lastDown = downloaded;
        context.lastUp = uploaded;
        context.lastProgress = now;
        return 0;
    }
    // curl counts bytes as sent once the kernel holds them; a large socket buffer then drains
    // long after. Bytes leaving the send queue are progress too.
    int queued = 0;
    // On Linux, SIOCOUTQ reports the bytes still in the socket's send queue. A failed ioctl counts
    // as no progress.
    if (context.socket != CURL_SOCKET_BAD && ioctl(context.socket, SIOCOUTQ, &queued) == 0 &&
        queued != context.lastQueued) {
        context.lastQueued = queued;
        context.lastProgress = now;
        return 0;
    }
    // While a header has started but not finished, the receive timeout applies. Otherwise waitMs
    // applies, measured from the last observed change.
    const int limitMs =
        context.receiving && !context.headerDone ? context.receiveTimeoutMs : context.waitMs;
    const auto idle =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - context.lastProgress);
    return idle.count() > limitMs ? 1 : 0;
}

// The user's own proxy exceptions, with the loopback addresses added: local servers are
// never reached through a proxy.
const std::string& NoProxyList() {
    // The list is computed once per process, so later changes to the environment are not seen.
    static const std::string list = [] {
        std::string value;
        // The lowercase variable wins when both are set and non-empty.
        for (const char* name : {"no_proxy", "NO_PROXY"}) {
            const char* text = std::getenv(name);
            if (text != nullptr && *text != '\0') {
                value = text;
                break;
            }
        }
        // A lone "*" already matches every host in curl's no-proxy rules, so it is returned
        // unchanged.
        if (value == "*") return value;
        if (!value.empty()) value += ',';
        value += "localhost,127.0.0.1,::1";
        return value;
    }();
    return list;
}

// Keeps header lines in the order they are given. Through Set, it holds at most one line per name.
class HeaderList {
public:
    // Adds "Name: value", replacing an earlier line of the same name.
    void Set(std::string_view line) {
        // The name is the text before the first ':', trimmed.
        const std::string_view name = TrimBlanks(line.substr(0, line.find(':')));
        // Old lines are split at ':' or ';', so an earlier empty-valued or suppressed line of the
        // same name is replaced as well.
        std::erase_if(m_lines, [&](const std::string& old) {
            return EqualsNoCase(
                TrimBlanks(std::string_view(old).substr(0, old.find_first_of(":;"))), name);
        });
        std::string entry(line);
        const size_t colon = entry.find(':');
        // curl drops a header given as "Name:"; "Name;" sends it with an empty value.
        if (TrimBlanks(std::string_view(entry).substr(colon + 1)).empty()) {
            entry.resize(colon);
            entry += ';';
        }
        m_lines.push_back(std::move(entry));
    }
    // curl's own header of that name is sent without a value of ours ("Expect:" drops it).
    void Suppress(std::string_view name) { m_lines.push_back(std::string(name) + ":"); }

    // If an append fails, the partial list is freed and an empty pointer is returned, which
    // Perform treats as failure.
    CurlList Build() const {
        curl_slist* list = nullptr;
        for (const std::string& line : m_lines) {
            curl_slist* next = curl_slist_append(list, line.c_str());
            if (next == nullptr) {
                curl_slist_free_all(list);
                return nullptr;
            }
            list = next;
        }
        return CurlList(list);
    }

private:
    std::vector<std::string> m_lines;
};

// Runs one request; `body` is null for a GET.
HttpResult Perform(const char* url, HeaderList headers, const std::string* body,
                   HttpRequestContext& context, bool redirectText) {
    // A default HttpResult is what every failure path returns.
    HttpResult result;
    // When the thread is already cancelled, no curl handle is created.
    if (url == nullptr || CancelledHere()) return result;
    // The thread-local flag is copied into the context because curl's callbacks reach only the
    // context.
    context.cancel = t_cancel;
    CurlEasy handle(curl_easy_init());
    if (!handle) return result;
    CURL* h = handle.get();

    headers.Set("Pragma: no-cache");
    // Stops curl from adding its own Expect line, so the body is sent without waiting for a 100
    // answer.
    if (body != nullptr) headers.Suppress("Expect");
    CurlList headerList = headers.Build();
    if (!headerList) return result;

    const std::string userAgent = CurrentUserAgent();
    // ok tracks only the URL and protocol options. The options after it are set without checking
    // their results.
    bool ok = curl_easy_setopt(h, CURLOPT_URL, url) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Redirects are returned to the caller as a status, with the Location as text when asked.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_NOPROXY, NoProxyList().c_str());
    if (!userAgent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    // waitMs bounds connecting, and limitMs bounds the whole transfer.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(context.waitMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(context.limitMs));
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &context);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBodyBytes);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &context);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &context);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, OnSocketOpened);
    curl_easy_setopt(h, CURLOPT_SOCKOPTDATA, &context);
    if (body != nullptr) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        // curl does not copy POSTFIELDS, so the body string must outlive curl_easy_perform. Each
        // caller keeps it in its own frame.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    if (!ok) return result;

    // The idle clock starts here, so setup time does not count as idleness.
    context.lastProgress = Clock::now();
    const CURLcode code = curl_easy_perform(h);
    // Our own stops, for an unwanted body or too many dropped bytes, keep the result. A cancel, an
    // idle stop or any curl error gives an empty one.
    if (code != CURLE_OK && !context.stoppedByUs) return result;
    // A transfer whose final header never completed yields no result.
    if (!context.headerDone) return result;

    result.status = static_cast<int>(context.status);
    if (context.bodyWanted) {
        result.text = std::move(context.body);
    } else if (redirectText && (result.status == 302 || result.status == 303)) {
        result.text = std::move(context.location);
        if (result.text.size() > context.capacity) result.text.resize(context.capacity);
    }
    // Cookies are handed back only for 200, 302 and 303, and only when they were asked for.
    if (context.wantCookies &&
        (result.status == 200 || result.status == 302 || result.status == 303)) {
        result.cookies = std::move(context.cookies);
    }
    return result;
}

// GET keeps a body only for 200.
bool ReadsGetBody(long status) {
    return status == 200;
}

bool ReadsFormBody(long status) {
    return status == 200;
}

// Related posts also keep the body of a 201.
bool ReadsRelatedBody(long status) {
    return status == 200 || status == 201;
}

// A null lengths array, or a length of zero or less, gives 0.
size_t ValueLength(const int* lengths, int index) {
    return lengths != nullptr && lengths[index] > 0 ? static_cast<size_t>(lengths[index]) : 0;
}

// A null value gives an empty view, and so does a value whose length is not positive.
std::string_view ValueBytes(const char* const* values, const int* lengths, int index) {
    if (values == nullptr || values[index] == nullptr) return {};
    return std::string_view(values[index], ValueLength(lengths, index));
}

// Copies the text into the caller's buffer as far as it fits; *length receives the count.
void CopyText(const std::string& text, char* buffer, int* length) {
    // Copies at most *length bytes and adds no NUL terminator. A null buffer leads to a count of
    // 0.
    const size_t capacity = buffer != nullptr && *length > 0 ? static_cast<size_t>(*length) : 0;
    const size_t count = std::min(capacity, text.size());
    if (count > 0) std::memcpy(buffer, text.data(), count);
    *length = static_cast<int>(count);
}

size_t CapacityOf(const char* buffer, const int* length) {
    return buffer != nullptr && length != nullptr && *length > 0 ? static_cast<size_t>(*length) : 0;
}

}  // namespace

// Adds one second per HttpSlowSendBytesPerSecond body bytes to the base, so bodyBytes 0 gives
// exactly baseLimitMs. The bytes are clamped to 2^40 before the multiplication by 1000, which
// keeps the product under 2^50, and the added time is capped at 2^40 ms.
int64_t HttpRequestLimitMs(size_t bodyBytes, int64_t baseLimitMs) {
    constexpr uint64_t MaxMs = uint64_t{1} << 40;
    const uint64_t sendMs =
        std::min<uint64_t>(bodyBytes, MaxMs) * 1000 / HttpSlowSendBytesPerSecond;
    return baseLimitMs + static_cast<int64_t>(std::min(sendMs, MaxMs));
}

// The previous flag is saved so nested scopes restore it on exit. The flag must outlive the scope.
HttpCancelScope::HttpCancelScope(const std::atomic<bool>& cancel) : m_outer(t_cancel) {
    t_cancel = &cancel;
}

HttpCancelScope::~HttpCancelScope() {
    t_cancel = m_outer;
}

// curl's global setup runs once per process. A user agent that fails IsSafeHeaderText is stored as
// empty, and then no user-agent option is set.
void InitHttpClient(const std::string& userAgent) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::lock_guard<std::mutex> lock(UserAgentMutex());
    UserAgentText() = IsSafeHeaderText(userAgent) ? userAgent : std::string();
}

// A GET gathers no cookies and returns no redirect text.
HttpResult HttpGetRequest(const char* url, int waitMs, size_t capacity, int64_t baseLimitMs) {
    HttpRequestContext context;
    context.limitMs = HttpRequestLimitMs(0, baseLimitMs);
    context.capacity = capacity;
    context.waitMs = waitMs;
    context.receiveTimeoutMs = HttpGetTimeoutMs;
    context.readsBody = ReadsGetBody;
    return Perform(url, HeaderList(), nullptr, context, false);
}

HttpResult HttpPostFormRequest(const char* url, const char* const* names,
                               const char* const* fileNames, const char* const* values,
                               const int* lengths, const char* cookieHeader, bool wantCookies,
                               int waitMs, size_t capacity, int64_t baseLimitMs) {
    // A cookie header that fails IsSafeHeaderText refuses the request before anything is sent.
    HeaderList headers;
    if (cookieHeader != nullptr) {
        if (!IsSafeHeaderText(cookieHeader)) return {};
        headers.Set(std::string("Cookie: ") + cookieHeader);
    }
    std::vector<FormBodyField> fields;
    std::vector<std::string_view> blocks;
    // names is null-terminated. fileNames, values and lengths are read at the same index, so each
    // must have at least as many entries.
    for (int i = 0; names != nullptr && names[i] != nullptr; ++i) {
        FormBodyField field;
        field.name = names[i];
        if (fileNames != nullptr && fileNames[i] != nullptr) field.fileName = fileNames[i];
        field.value = ValueBytes(values, lengths, i);
        fields.push_back(field);
        blocks.push_back(field.value);
    }
    // The boundary is chosen from all value blocks.
    const std::string boundary = ChooseMultipartBoundary(blocks);
    const std::string body = BuildFormDataBody(fields, boundary);
    headers.Set("Content-Type: multipart/form-data; boundary=" + boundary);

    HttpRequestContext context;
    context.capacity = capacity;
    context.waitMs = waitMs;
    context.receiveTimeoutMs = HttpPostTimeoutMs;
    context.limitMs = HttpRequestLimitMs(body.size(), baseLimitMs);
    context.readsBody = ReadsFormBody;
    context.wantCookies = wantCookies;
    return Perform(url, std::move(headers), &body, context, true);
}

HttpResult HttpPostRelatedRequest(const char* url, const char* const* headerLines,
                                  const char* const* contentTypes,
                                  const char* const* transferEncodings, const char* const* data,
                                  const int* lengths, int waitMs, size_t capacity,
                                  int64_t baseLimitMs) {
    HeaderList headers;
    for (int i = 0; headerLines != nullptr && headerLines[i] != nullptr; ++i) {
        const std::string_view line = headerLines[i];
        const size_t colon = line.find(':');
        // Every caller line must be safe header text with a non-empty name before a ':'. One bad
        // line refuses the whole request.
        if (!IsSafeHeaderText(line) || colon == std::string_view::npos ||
            TrimBlanks(line.substr(0, colon)).empty()) {
            return {};
        }
        const std::string_view name = TrimBlanks(line.substr(0, colon));
        // The body's own type and length are ours to give.
        if (EqualsNoCase(name, "Content-Type") || EqualsNoCase(name, "Content-Length")) continue;
        headers.Set(line);
    }
    std::vector<RelatedBodyPart> parts;
    std::vector<std::string_view> blocks;
    // The null-terminated contentTypes decides the part count, and the other arrays are read at
    // the same index.
    for (int i = 0; contentTypes != nullptr && contentTypes[i] != nullptr; ++i) {
        RelatedBodyPart part;
        part.contentType = contentTypes[i];
        if (transferEncodings != nullptr && transferEncodings[i] != nullptr) {
            part.transferEncoding = transferEncodings[i];
        }
        part.data = ValueBytes(data, lengths, i);
        parts.push_back(part);
        blocks.push_back(part.data);
    }
    const std::string boundary = ChooseMultipartBoundary(blocks);
    const std::optional<std::string> body = BuildRelatedBody(parts, boundary);
    // If BuildRelatedBody fails, no request is sent.
    if (!body) return {};
    headers.Set("Content-Type: multipart/related; boundary=" + boundary);

    HttpRequestContext context;
    context.capacity = capacity;
    context.waitMs = waitMs;
    context.receiveTimeoutMs = HttpPostTimeoutMs;
    context.limitMs = HttpRequestLimitMs(body->size(), baseLimitMs);
    context.readsBody = ReadsRelatedBody;
    return Perform(url, std::move(headers), &*body, context, true);
}

// *length goes in as the buffer capacity and comes out as the bytes copied. A null buffer means
// the body is not kept.
int HttpGetCallback(const char* url, char* buffer, int* length) {
    if (length == nullptr) return 0;
    try {
        const HttpResult result =
            HttpGetRequest(url, HttpDefaultWaitMs, CapacityOf(buffer, length));
        // Body text is copied only for a 200. Any other status, or 0 for no answer, leaves *length
        // at 0.
        if (result.status == 200) {
            CopyText(result.text, buffer, length);
        } else {
            *length = 0;
        }
        return result.status;
    } catch (...) {
        *length = 0;
        return 0;
    }
}

int HttpPostFormCallback(const char* url, const char** names, const char** fileNames,
                         const char** values, const int* lengths, char* buffer, int* length,
                         const char* cookies, char* cookieBuffer, int* cookieLength) {
    if (length == nullptr) return 0;
    try {
        const HttpResult result =
            HttpPostFormRequest(url, names, fileNames, values, lengths, cookies, true,
                                HttpDefaultWaitMs, CapacityOf(buffer, length));
        // Only 200, 302 and 303 copy text and cookies. For a redirect the text is its Location.
        if (result.status != 200 && result.status != 302 && result.status != 303) {
            *length = 0;
            return result.status;
        }
        CopyText(result.text, buffer, length);
        const size_t cookieCapacity =
            cookieLength != nullptr && *cookieLength > 0 ? static_cast<size_t>(*cookieLength) : 0;
        // Whole cookies only: the longest run of leading cookies that fits with a terminator.
        std::string joined;
        for (const std::string& cookie : result.cookies) {
            // Example: capacity 10 with cookies "a=1" and "bb=22". The first needs 3+1 bytes and
            // fits. The second needs 3+2+5+1 = 11, so "a=1" is copied with its NUL.
            const size_t grown = joined.size() + (joined.empty() ? 0 : 2) + cookie.size();
            if (grown + 1 > cookieCapacity) break;
            if (!joined.empty()) joined += "; ";
            joined += cookie;
        }
        // The terminator is copied even when no cookie fits. Each kept cookie passed the fit
        // check, so the copy stays within the capacity.
        if (cookieBuffer != nullptr && cookieCapacity > 0) {
            std::memcpy(cookieBuffer, joined.c_str(), joined.size() + 1);
        }
        return result.status;
    } catch (...) {
        *length = 0;
        return 0;
    }
}

int HttpPostRelatedCallback(const char* url, const char** headerLines, const char** contentTypes,
                            const char** transferEncodings, const char** data, const int* lengths,
                            char* buffer, int* length) {
    if (length == nullptr) return 0;
    try {
        const HttpResult result =
            HttpPostRelatedRequest(url, headerLines, contentTypes, transferEncodings, data, lengths,
                                   HttpDefaultWaitMs, CapacityOf(buffer, length));
        // 201 counts as success here, matching ReadsRelatedBody.
        if (result.status == 200 || result.status == 201 || result.status == 302 ||
            result.status == 303) {
            CopyText(result.text, buffer, length);
        } else {
            *length = 0;
        }
        return result.status;
    } catch (...) {
        *length = 0;
        // Any exception reports status 0 with no bytes, the same as no answer.
        return 0;
    }
}
