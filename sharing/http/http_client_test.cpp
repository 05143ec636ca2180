/*
 * Exercises the client end to end against a local server from HttpStandIn, which replays scripted
 * replies (status, header lines, body, and pacing such as stalls, trickling and slow reads) and
 * records every request it receives. Each test drives one callback or request function, then
 * checks two things: what the caller got back, and what went over the wire. Those wire checks
 * cover headers, cookies, multipart framing parsed with ParseMultipartBody, and timing against the
 * wait, overall-limit and cancel rules. The user agent is set once for the suite, before any
 * request.
 */
#include "sharing/http/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/http_stand_in.h"

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    // InitHttpClient must run before any request, and calling it once per suite matches its
    // start-up rule; the User-Agent check below expects exactly this string.
    static void SetUpTestSuite() { InitHttpClient("Tavrolin Test Agent"); }
};

TEST_F(HttpClientTest, GetReadsTheBodyAndSendsNoCacheHeaders) {
    HttpStandIn server({{200, {}, "hello\nworld"}});
    char buffer[64];
    int length = sizeof buffer;
    // The query, with its %40 escape, must reach the server unchanged, so the target check shows
    // the client does not re-encode the URL.
    const std::string url = server.Url("/info.php?email=a%40b.org&ver=3.16");
    EXPECT_EQ(HttpGetCallback(url.c_str(), buffer, &length), 200);
    EXPECT_EQ(std::string(buffer, length), "hello\nworld");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/info.php?email=a%40b.org&ver=3.16");
    EXPECT_EQ(requests[0].Header("User-Agent"), "Tavrolin Test Agent");
    EXPECT_EQ(requests[0].Header("Pragma"), "no-cache");
    // A GET carries no Cookie header, as the client keeps no cookies between requests.
    EXPECT_EQ(requests[0].HeaderCount("Cookie"), 0);
}

TEST_F(HttpClientTest, StatusesWithoutTextGiveNoBytesAndRedirectsAreNotFollowed) {
    // The two scripted replies are used in order, one per request. For 302 and 404, *length drops
    // to 0 although the server sent a body. The request count of two shows the 302 was not
    // followed.
    HttpStandIn server({{302, {"Location: /elsewhere"}, "moved"}, {404, {}, "missing"}});
    for (int expected : {302, 404}) {
        char buffer[64];
        int length = sizeof buffer;
        EXPECT_EQ(HttpGetCallback(server.Url("/a").c_str(), buffer, &length), expected);
        EXPECT_EQ(length, 0);
    }
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(HttpClientTest, AnOversizedReplyIsCutAtTheCapacityAndDrained) {
    // 3u << 20 is 3 MiB of reply after "start", far beyond the 4096-byte buffer but below
    // HttpMaxDroppedBytes (64 MiB), so the client keeps reading and dropping rather than stopping;
    // the test expects the filler after "start" to be 'x'.
    HttpStandIn server({{200, {}, "start", 3u << 20}});
    std::vector<char> buffer(4096);
    int length = static_cast<int>(buffer.size());
    EXPECT_EQ(HttpGetCallback(server.Url("/big").c_str(), buffer.data(), &length), 200);
    // length comes back as exactly the capacity: 4096 bytes are kept, the rest is dropped and the
    // status stays 200.
    ASSERT_EQ(length, 4096);
    EXPECT_EQ(std::string(buffer.data(), 5), "start");
    EXPECT_EQ(buffer[4095], 'x');
}

TEST_F(HttpClientTest, FormPostSendsExactFieldsAndCollectsCookiesOfARedirect) {
    HttpStandIn server(
        {{303,
          {"Location: https://example.test/next?x=1", "Set-Cookie: a=1; path=/", "Set-Cookie: b=2"},
          "ignored"}});
    // The value holds NUL bytes, so it is passed with an explicit length of 7; the body check
    // later proves no byte is lost at the first NUL.
    const std::string binary("\0\1\2zero", 7);
    const char* names[] = {"file", "from", nullptr};
    // Only the first field has a file name, whose quotes must arrive as %22; the null entry makes
    // "from" a plain field with no filename attribute.
    const char* fileNames[] = {"pic \"1\".jpg", nullptr, nullptr};
    const char* values[] = {binary.data(), "me@example.org", nullptr};
    const int lengths[] = {7, 14, 0};
    char buffer[256];
    int length = sizeof buffer;
    char cookies[64];
    int cookieLength = sizeof cookies;
    // An empty but non-null cookie header still sends one empty Cookie line; the null one in the
    // next test sends none.
    EXPECT_EQ(HttpPostFormCallback(server.Url("/upload.php").c_str(), names, fileNames, values,
                                   lengths, buffer, &length, "", cookies, &cookieLength),
              303);
    EXPECT_EQ(std::string(buffer, length), "https://example.test/next?x=1");
    // Each Set-Cookie is cut before its first ';', so "a=1; path=/" and "b=2" join as "a=1; b=2".
    // For a 303 the Location value, not the body, becomes the text.
    EXPECT_STREQ(cookies, "a=1; b=2");
    EXPECT_EQ(cookieLength, 64);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const StandInRequest& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/upload.php");
    const std::string boundary = request.Boundary();
    // The boundary the server saw must be 41 characters. Content-Length matching the body shows it
    // was sent whole, and no Expect header means no 100-continue round trip was asked for.
    EXPECT_EQ(boundary.size(), 41u);
    EXPECT_EQ(request.Header("Content-Type"), "multipart/form-data; boundary=" + boundary);
    EXPECT_EQ(request.Header("Content-Length"), std::to_string(request.body.size()));
    EXPECT_EQ(request.HeaderCount("Expect"), 0);
    EXPECT_EQ(request.HeaderCount("Cookie"), 1);
    EXPECT_EQ(request.Header("Cookie"), "");
    bool wellFormed = false;
    const auto pieces = ParseMultipartBody(request.body, boundary, &wellFormed);
    EXPECT_TRUE(wellFormed);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].name, "file");
    EXPECT_EQ(pieces[0].fileName, "pic %221%22.jpg");
    EXPECT_EQ(pieces[0].body, binary);
    EXPECT_EQ(pieces[1].name, "from");
    EXPECT_FALSE(pieces[1].hasFileName);
    EXPECT_EQ(pieces[1].body, "me@example.org");
}

TEST_F(HttpClientTest, CookiesAreCopiedWholeAsFarAsTheyFit) {
    HttpStandIn server({{200, {"Set-Cookie: a=1; path=/", "Set-Cookie: b=2"}, "OK"}});
    const char* names[] = {"x", nullptr};
    const char* values[] = {"1", nullptr};
    const int lengths[] = {1, 0};
    const char* fileNames[] = {nullptr, nullptr};
    char buffer[16];
    int length = sizeof buffer;
    char cookies[8];
    // Filling with '#' makes the terminator check meaningful. "a=1; b=2" plus a NUL needs 9 bytes
    // and the buffer has 8, so only the whole cookie "a=1" and its NUL (4 bytes) are written,
    // never a cut "a=1; b".
    std::memset(cookies, '#', sizeof cookies);
    int cookieLength = sizeof cookies;
    EXPECT_EQ(HttpPostFormCallback(server.Url("/").c_str(), names, fileNames, values, lengths,
                                   buffer, &length, nullptr, cookies, &cookieLength),
              200);
    EXPECT_EQ(std::string(buffer, length), "OK");
    EXPECT_STREQ(cookies, "a=1");
    EXPECT_EQ(server.Requests().at(0).HeaderCount("Cookie"), 0);
}

TEST_F(HttpClientTest, RelatedPostSendsHeaderLinesAndParts) {
    HttpStandIn server({{201, {}, "<entry/>"}});
    const char* headerLines[] = {"GData-Version: 2", "Slug: my.avi", nullptr};
    const char* types[] = {"application/atom+xml; charset=UTF-8", "application/octet-stream",
                           nullptr};
    // The first part has no transfer encoding, so its only header is Content-Type; the second part
    // gets Content-Transfer-Encoding as its second header.
    const char* encodings[] = {nullptr, "binary", nullptr};
    const std::string movie("RIFF\0\0AVI ", 10);
    const char* data[] = {"<entry/>", movie.data(), nullptr};
    const int lengths[] = {8, 10, 0};
    char buffer[64];
    int length = sizeof buffer;
    EXPECT_EQ(HttpPostRelatedCallback(server.Url("/feeds").c_str(), headerLines, types, encodings,
                                      data, lengths, buffer, &length),
              201);
    // A 201 reads the body just as a 200 does.
    EXPECT_EQ(std::string(buffer, length), "<entry/>");
    const StandInRequest request = server.Requests().at(0);
    EXPECT_EQ(request.Header("GData-Version"), "2");
    EXPECT_EQ(request.Header("Slug"), "my.avi");
    EXPECT_EQ(request.Header("Content-Type"), "multipart/related; boundary=" + request.Boundary());
    bool wellFormed = false;
    const auto pieces = ParseMultipartBody(request.body, request.Boundary(), &wellFormed);
    EXPECT_TRUE(wellFormed);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].headers.size(), 1u);
    EXPECT_EQ(pieces[1].headers.at(1).first, "Content-Transfer-Encoding");
    EXPECT_EQ(pieces[1].headers.at(1).second, "binary");
    EXPECT_EQ(pieces[1].body, movie);
}

TEST_F(HttpClientTest, UnsafeRequestsAreRefusedBeforeAnythingIsSent) {
    HttpStandIn server({{200, {}, "OK"}}, 1500);
    // The CR LF inside a header line would splice in a second header, so the call must end with
    // status 0 and length 0 before connecting.
    const char* badLines[] = {"Slug: a\r\nX-Injected: 1", nullptr};
    const char* types[] = {"text/plain", nullptr};
    const char* data[] = {"x", nullptr};
    const int lengths[] = {1, 0};
    char buffer[16];
    int length = sizeof buffer;
    EXPECT_EQ(HttpPostRelatedCallback(server.Url("/").c_str(), badLines, types, nullptr, data,
                                      lengths, buffer, &length),
              0);
    EXPECT_EQ(length, 0);
    const char* names[] = {"x", nullptr};
    length = sizeof buffer;
    // A CR LF in the form's cookie header refuses the post in the same way.
    EXPECT_EQ(HttpPostFormCallback(server.Url("/").c_str(), names, nullptr, data, lengths, buffer,
                                   &length, "a=1\r\nX-Injected: 1", nullptr, nullptr),
              0);
    // Only http and https are accepted: an ftp URL aimed at the same port and a file URL both give
    // 0. The empty request list at the end proves none of the refused calls reached the server.
    for (const std::string& url : std::vector<std::string>{
             "ftp://127.0.0.1:" + std::to_string(server.port()) + "/", "file:///etc/hostname"}) {
        length = sizeof buffer;
        EXPECT_EQ(HttpGetCallback(url.c_str(), buffer, &length), 0) << url;
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpClientTest, HttpsIsReallyAttemptedAndFailsAgainstAPlainServer) {
    HttpStandIn server({{200, {}, "OK"}});
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
    // An https URL to the plain server must start a real TLS handshake, not fall back to plain
    // HTTP. The handshake fails, giving status 0 and empty text, while the server records one
    // request marked tlsHandshake.
    const HttpResult result = HttpGetRequest(url.c_str(), 2000, 64);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.text.empty());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].tlsHandshake);
}

TEST_F(HttpClientTest, AnUploadLongerThanTheFirstWaitIsNotAbandonedWhileItProgresses) {
    StandInReply slow{200, {}, "OK"};
    // The server reads 8192 bytes every 8 ms, so the 1.5 MiB body (3u << 19) takes about 192
    // reads, roughly 1.5 s, well past the 800 ms wait. Each read counts as progress, so the wait
    // rule never fires.
    slow.readChunk = 8192;
    slow.readPauseMs = 8;
    HttpStandIn server({slow});
    const std::string big(3u << 19, 'm');
    const char* names[] = {"file", nullptr};
    const char* fileNames[] = {"big.avi", nullptr};
    const char* values[] = {big.data(), nullptr};
    const int lengths[] = {static_cast<int>(big.size()), 0};
    const auto start = std::chrono::steady_clock::now();
    const HttpResult result = HttpPostFormRequest(server.Url("/").c_str(), names, fileNames, values,
                                                  lengths, nullptr, false, 800, 64);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.text, "OK");
    // The server read slowly enough that a plain first-answer wait would have given up.
    EXPECT_GT(took, std::chrono::milliseconds(800));
    // The recorded body is at least the value's size because multipart framing surrounds it.
    EXPECT_GE(server.Requests().at(0).body.size(), big.size());
}

TEST_F(HttpClientTest, ASilentServerIsAbandonedAfterTheWait) {
    StandInReply silent{200, {}, "late"};
    // The server stays silent for 10 s. With a 200 ms wait the request must end with status 0 long
    // before that; the 4 s bound leaves room for a slow machine.
    silent.stallMs = 10000;
    HttpStandIn server({silent});
    const auto start = std::chrono::steady_clock::now();
    const HttpResult result = HttpGetRequest(server.Url("/").c_str(), 200, 64);
    EXPECT_EQ(result.status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST_F(HttpClientTest, ATricklingReplyEndsAtTheOverallLimitOrWhenTheUserCancels) {
    // One byte every 200 ms: each byte counts as progress, so no stall rule ends the request.
    StandInReply trickle{200, {}, std::string(100, 't')};
    // 100 bytes at 200 ms each would take 20 s, so in every case the end is set by the limit or
    // the cancel, never by the reply.
    trickle.trickleMs = 200;
    const struct {
        const char* name;
        int64_t baseLimitMs;
        int cancelAfterMs;  // -1: never; 0: before the request starts
        int endsAfterMs;
    } cases[] = {
        {"overall limit", 1500, -1, 1500},
        {"cancelled while it trickles", HttpBaseLimitMs, 800, 800},
        {"cancelled before it starts", HttpBaseLimitMs, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpStandIn server({trickle});
        // A cancel time of 0 starts the flag true, so nothing is sent and the server records no
        // request; a positive time sets the flag from a second thread while the request runs.
        std::atomic<bool> cancel{c.cancelAfterMs == 0};
        std::thread user;
        if (c.cancelAfterMs > 0) {
            user = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.cancelAfterMs));
                cancel = true;
            });
        }
        const auto start = std::chrono::steady_clock::now();
        HttpResult result;
        {
            // The scope lives only around the request, since cancelling reaches only requests made
            // on this thread inside a scope.
            const HttpCancelScope scope(cancel);
            result = HttpGetRequest(server.Url("/").c_str(), HttpDefaultWaitMs, 256, c.baseLimitMs);
        }
        const auto took = std::chrono::steady_clock::now() - start;
        if (user.joinable()) user.join();
        EXPECT_EQ(result.status, 0);
        // curl counts its limit in whole milliseconds from its own start, and the user's clock
        // starts before ours: either may end a hair before our count says.
        constexpr int ClockSlackMs = 20;
        EXPECT_GE(took, std::chrono::milliseconds(c.endsAfterMs - ClockSlackMs));
        // The extra 2000 ms covers the roughly one-second cancel check plus scheduling slack.
        EXPECT_LT(took, std::chrono::milliseconds(c.endsAfterMs + 2000));
        EXPECT_EQ(server.Requests().size(), c.cancelAfterMs == 0 ? 0u : 1u);
    }
}

TEST(HttpRequestLimit, GrowsWithTheBodyAtASlowUpstream) {
    const struct {
        size_t bodyBytes;
        int64_t baseLimitMs;
        int64_t limitMs;
    } cases[] = {
        {0, HttpBaseLimitMs, 60000},
        {2000, HttpBaseLimitMs, 60122},
        {16u << 20, HttpBaseLimitMs, 60000 + 1024000},
        {0, 1500, 1500},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpRequestLimitMs(c.bodyBytes, c.baseLimitMs), c.limitMs) << c.bodyBytes;
    // However large the claim, the limit stays a finite time.
    EXPECT_GT(HttpRequestLimitMs(SIZE_MAX), HttpBaseLimitMs);
}

}  // namespace
