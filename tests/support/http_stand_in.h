#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// A small HTTP server for the sharing tests: one thread on 127.0.0.1 at an ephemeral port that
// serves one scripted reply per connection, records every raw request and stops after its
// replies are used up or after a few seconds, whichever comes first.

struct StandInRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // in the order received
    std::string body;
    bool tlsHandshake = false;  // the client opened with a TLS ClientHello

    // The first header of that name (any case), or "".
    std::string Header(std::string_view name) const;
    int HeaderCount(std::string_view name) const;
    // The boundary= value of the Content-Type header, or "".
    std::string Boundary() const;
};

struct StandInReply {
    int status = 200;
    std::vector<std::string> headers;  // "Name: value" lines
    std::string body;
    size_t extraBodyBytes = 0;  // that many 'x' bytes follow the body
    int readPauseMs = 0;        // pause after each chunk of the request body (a slow reader)
    size_t readChunk = 16384;
    int stallMs = 0;    // silence after the request before answering
    int trickleMs = 0;  // the body goes out one byte at a time, this far apart
};

struct MultipartPiece {
    std::vector<std::pair<std::string, std::string>> headers;
    std::string name;      // of the Content-Disposition header
    std::string fileName;  // of the Content-Disposition header; hasFileName tells
    bool hasFileName = false;
    std::string body;
};

// Splits a multipart body at "--" + boundary lines; *wellFormed is false when the body does not
// follow the delimiter, header, blank line, data, CRLF layout or lacks the closing delimiter.
std::vector<MultipartPiece> ParseMultipartBody(const std::string& body, const std::string& boundary,
                                               bool* wellFormed);

class HttpStandIn {
public:
    explicit HttpStandIn(std::vector<StandInReply> replies, int lifetimeMs = 20000);
    ~HttpStandIn();
    HttpStandIn(const HttpStandIn&) = delete;
    HttpStandIn& operator=(const HttpStandIn&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string Url(std::string_view path = "/") const;
    // The requests received so far.
    std::vector<StandInRequest> Requests() const;

private:
    void Serve();
    void ServeConnection(int connection, const StandInReply& reply);

    std::vector<StandInReply> m_replies;
    int m_lifetimeMs;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<StandInRequest> m_requests;
    std::thread m_thread;
};
