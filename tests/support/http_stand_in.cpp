/*
 * Runs a scripted HTTP server on a loopback port. The constructor binds a port that the kernel
 * picks and starts a thread that serves one accepted connection per scripted reply, in order. Each
 * request is parsed and stored under the mutex for Requests() to copy. A reply can stall, trickle
 * its body, pad it with filler, or read slowly. A multipart parser splits a recorded body by its
 * boundary. Serving ends at the lifetime deadline, or when the destructor sets the stop flag and
 * joins the thread.
 */
#include "tests/support/http_stand_in.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

// A header that grows past 64 KiB stops the wait for its blank line, and Content-Length is cut to
// 64 MiB.
constexpr size_t MaxHeaderBytes = 64 * 1024;
constexpr size_t MaxBodyBytes = 64u << 20;

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

// Waits up to 100 ms for the socket to become readable.
bool WaitReadable(int socket) {
    pollfd entry{socket, POLLIN, 0};
    // The 100 ms timeout lets the callers' loops recheck the stop flag and their deadline between
    // waits.
    return poll(&entry, 1, 100) > 0;
}

void SendAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE.
        // On any error the rest is dropped.
        const ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
}

std::vector<std::pair<std::string, std::string>> ParseHeaderLines(std::string_view block) {
    std::vector<std::pair<std::string, std::string>> headers;
    while (!block.empty()) {
        size_t end = block.find("\r\n");
        if (end == std::string_view::npos) end = block.size();
        const std::string_view line = block.substr(0, end);
        // The last line may lack its CRLF, and min keeps the removal within the view. Lines
        // without a colon are skipped, and values are trimmed while names are not.
        block.remove_prefix(std::min(block.size(), end + 2));
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        headers.emplace_back(std::string(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    return headers;
}

// The value of a "key=" parameter in a header value; quotes are kept as they are.
std::string Parameter(std::string_view value, std::string_view key, bool* found) {
    *found = false;
    size_t at = 0;
    while ((at = value.find(key, at)) != std::string_view::npos) {
        // A match counts only at the start or after a space or semicolon. In form-data;
        // filename="b"; name="a", the first find of name= lands inside filename=, is rejected, and
        // the search moves on.
        if (at == 0 || value[at - 1] == ' ' || value[at - 1] == ';') {
            std::string_view rest = value.substr(at + key.size());
            *found = true;
            // A quoted value runs to the next quote and loses its quotes; an unquoted one runs to
            // the next semicolon.
            if (!rest.empty() && rest.front() == '"') {
                rest.remove_prefix(1);
                return std::string(rest.substr(0, rest.find('"')));
            }
            return std::string(rest.substr(0, rest.find(';')));
        }
        at += key.size();
    }
    return {};
}

}  // namespace

std::string StandInRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (EqualsNoCase(key, name)) return value;
    }
    return {};
}

int StandInRequest::HeaderCount(std::string_view name) const {
    return static_cast<int>(std::count_if(headers.begin(), headers.end(), [&](const auto& h) {
        return EqualsNoCase(h.first, name);
    }));
}

std::string StandInRequest::Boundary() const {
    bool found = false;
    return Parameter(Header("Content-Type"), "boundary=", &found);
}

std::vector<MultipartPiece> ParseMultipartBody(const std::string& body, const std::string& boundary,
                                               bool* wellFormed) {
    std::vector<MultipartPiece> pieces;
    *wellFormed = false;
    const std::string delimiter = "--" + boundary;
    // A body that does not open with --boundary followed by CRLF gives no pieces, and wellFormed
    // stays false.
    if (body.compare(0, delimiter.size() + 2, delimiter + "\r\n") != 0) return pieces;
    size_t at = delimiter.size() + 2;
    const std::string next = "\r\n" + delimiter;
    while (true) {
        const size_t headerEnd = body.find("\r\n\r\n", at);
        const size_t end = body.find(next, at);
        if (end == std::string::npos) return pieces;
        MultipartPiece piece;
        // A piece with headers needs its blank line before its closing delimiter, and a piece that
        // starts with a bare CRLF has none. Anything else stops the parse, leaving wellFormed
        // false.
        if (headerEnd != std::string::npos && headerEnd + 2 <= end) {
            piece.headers = ParseHeaderLines(std::string_view(body).substr(at, headerEnd - at));
            piece.body = body.substr(headerEnd + 4, end - headerEnd - 4);
        } else if (body.compare(at, 2, "\r\n") == 0) {
            piece.body = body.substr(at + 2, end - at - 2);
        } else {
            return pieces;
        }
        for (const auto& [key, value] : piece.headers) {
            if (EqualsNoCase(key, "Content-Disposition")) {
                bool found = false;
                piece.name = Parameter(value, "name=", &found);
                piece.fileName = Parameter(value, "filename=", &piece.hasFileName);
            }
        }
        pieces.push_back(std::move(piece));
        at = end + next.size();
        // After a delimiter, -- and CRLF closes the body, which is well formed only if nothing
        // follows. CRLF starts the next piece, and anything else returns the pieces so far.
        if (body.compare(at, 4, "--\r\n") == 0) {
            *wellFormed = at + 4 == body.size();
            return pieces;
        }
        if (body.compare(at, 2, "\r\n") != 0) return pieces;
        at += 2;
    }
}

HttpStandIn::HttpStandIn(std::vector<StandInReply> replies, int lifetimeMs)
    : m_replies(std::move(replies)), m_lifetimeMs(lifetimeMs) {
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (m_listener < 0) std::abort();
    const int small = 16 * 1024;
    // The small receive buffer is set on the listener before listen, so accepted connections start
    // with it.
    const bool slowReader = std::any_of(m_replies.begin(), m_replies.end(),
                                        [](const StandInReply& r) { return r.readPauseMs > 0; });
    // A slow reader only holds the sender back when the socket buffers are small.
    if (slowReader) setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 8) != 0) {
        std::abort();
    }
    socklen_t size = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

HttpStandIn::~HttpStandIn() {
    // Serve and ServeConnection notice the flag at their next wait or sleep. The listener is
    // closed only after the join.
    m_stop = true;
    m_thread.join();
    close(m_listener);
}

std::string HttpStandIn::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

std::vector<StandInRequest> HttpStandIn::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void HttpStandIn::Serve() {
    // One deadline covers the whole script, so replies not reached by then are never served.
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_lifetimeMs);
    for (const StandInReply& reply : m_replies) {
        int connection = -1;
        while (connection < 0) {
            if (m_stop || Clock::now() > deadline) return;
            if (WaitReadable(m_listener)) connection = accept(m_listener, nullptr, nullptr);
        }
        ServeConnection(connection, reply);
        close(connection);
    }
}

void HttpStandIn::ServeConnection(int connection, const StandInReply& reply) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_lifetimeMs);
    const auto alive = [&] { return !m_stop && Clock::now() < deadline; };
    std::string received;
    size_t headerEnd = std::string::npos;
    char chunk[16384];
    while (headerEnd == std::string::npos && received.size() < MaxHeaderBytes && alive()) {
        // A quiet 100 ms only loops back to alive(). A closed or failing recv ends the connection
        // with nothing recorded.
        if (!WaitReadable(connection)) continue;
        const ssize_t got = recv(connection, chunk, sizeof chunk, 0);
        if (got <= 0) return;
        received.append(chunk, static_cast<size_t>(got));
        // A first byte of 0x16 is recorded as a TLS handshake from a client speaking HTTPS to this
        // plain server. It gets a 400 and nothing more is parsed.
        if (static_cast<unsigned char>(received[0]) == 0x16) {
            StandInRequest request;
            request.tlsHandshake = true;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(std::move(request));
            }
            SendAll(connection, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        headerEnd = received.find("\r\n\r\n");
    }
    if (headerEnd == std::string::npos) return;

    StandInRequest request;
    const std::string_view head = std::string_view(received).substr(0, headerEnd);
    const size_t lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    const size_t blank = requestLine.find(' ');
    request.method = std::string(requestLine.substr(0, blank));
    const std::string_view rest = requestLine.substr(blank + 1);
    request.target = std::string(rest.substr(0, rest.find(' ')));
    if (lineEnd != std::string_view::npos)
        request.headers = ParseHeaderLines(head.substr(lineEnd + 2));
    // Bytes read past the blank line already belong to the body.
    request.body = received.substr(headerEnd + 4);
    // A missing or non-numeric Content-Length reads as 0, which leaves only the bytes that came
    // with the headers.
    const size_t length = std::min<size_t>(
        std::strtoull(request.Header("Content-Length").c_str(), nullptr, 10), MaxBodyBytes);
    // readChunk is clamped to between 1 and 16384, so 0 reads one byte at a time. Pausing after
    // each read lets the client's sends back up.
    const size_t readChunk = std::clamp<size_t>(reply.readChunk, 1, sizeof chunk);
    while (request.body.size() < length && alive()) {
        if (!WaitReadable(connection)) continue;
        const ssize_t got =
            recv(connection, chunk, std::min(readChunk, length - request.body.size()), 0);
        if (got <= 0) break;
        request.body.append(chunk, static_cast<size_t>(got));
        if (reply.readPauseMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.readPauseMs));
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(std::move(request));
    }
    // The request is stored before the stall, so a test can see it while the client waits. A stall
    // cut short by stop or the deadline sends nothing.
    const auto answerAt = Clock::now() + std::chrono::milliseconds(reply.stallMs);
    while (Clock::now() < answerAt) {
        if (!alive()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\n";
    for (const std::string& line : reply.headers) answer += line + "\r\n";
    // extraBodyBytes are counted in Content-Length: a 5-byte body with 100000 extra bytes declares
    // 100005.
    answer += "Content-Length: " + std::to_string(reply.body.size() + reply.extraBodyBytes) +
              "\r\nConnection: close\r\n\r\n";
    // Trickling sends the head at once, then the body one byte per pause, and sends no filler.
    if (reply.trickleMs > 0) {
        SendAll(connection, answer);
        for (const char byte : reply.body) {
            if (!alive() || send(connection, &byte, 1, MSG_NOSIGNAL) != 1) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.trickleMs));
        }
        return;
    }
    answer += reply.body;
    SendAll(connection, answer);
    const std::string filler(64 * 1024, 'x');
    // Filler goes out in sends of up to 64 KiB until the extra count is used up, a send fails, or
    // time runs out.
    for (size_t left = reply.extraBodyBytes; left > 0 && alive();) {
        const size_t count = std::min(left, filler.size());
        const ssize_t sent = send(connection, filler.data(), count, MSG_NOSIGNAL);
        if (sent <= 0) break;
        left -= static_cast<size_t>(sent);
    }
}
