/*
 * Tests HttpRequest and HttpRelatedRequest against fake engine slots that record what each post
 * hands over. The fixture installs both fakes before every test. The fakes copy the
 * null-terminated arrays into the globals g_seen and g_relatedSeen, which the tests then compare.
 * g_cookiesToGive is what the form fake writes back into the cookie buffer, so cookie parsing can
 * be checked without a network.
 */
#include "sharing/requests/http_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "tests/support/engine_fixture.h"

namespace {

// What the form-post slot was given, copied out of the arrays.
struct SeenPost {
    std::vector<std::string> names;
    // Kept as raw pointers so a test can tell a null file name from an empty one.
    std::vector<const char*> fileNamePointers;
    std::vector<std::string> fileNames;
    std::vector<std::string> values;
    std::string cookieLine;
    bool cookieLineNull = false;
    bool cookieBufferNull = false;
    // -1 until a post has run; afterwards it holds the capacity the slot was told.
    int cookieLength = -1;
};

SeenPost g_seen;
std::string g_cookiesToGive;

int FakePostForm(const char*, const char** names, const char** fileNames, const char** values,
                 const int* lengths, char* buffer, int* length, const char* cookies,
                 char* cookieBuffer, int* cookieLength) {
    // Reset on every call so each post's record stands alone.
    g_seen = SeenPost();
    // Entries are read up to the null name that ends the arrays. The given lengths are used, so
    // zeros inside values survive.
    for (int i = 0; names[i] != nullptr; ++i) {
        g_seen.names.push_back(names[i]);
        g_seen.fileNamePointers.push_back(fileNames[i]);
        g_seen.fileNames.push_back(fileNames[i] != nullptr ? fileNames[i] : "");
        g_seen.values.emplace_back(values[i], static_cast<size_t>(lengths[i]));
    }
    g_seen.cookieLineNull = cookies == nullptr;
    g_seen.cookieLine = cookies != nullptr ? cookies : "";
    g_seen.cookieBufferNull = cookieBuffer == nullptr;
    g_seen.cookieLength = *cookieLength;
    // strcpy relies on the buffer being larger than g_cookiesToGive; the cookie test passes 64
    // bytes.
    if (cookieBuffer != nullptr) std::strcpy(cookieBuffer, g_cookiesToGive.c_str());
    // Answers two reply bytes and status 200, so the tests can check that Post returns the slot's
    // status.
    std::memcpy(buffer, "OK", 2);
    *length = 2;
    return 200;
}

std::vector<std::string> g_relatedSeen;

int FakePostRelated(const char*, const char** headerLines, const char** types,
                    const char** encodings, const char** data, const int* lengths, char*,
                    int* length) {
    g_relatedSeen.clear();
    for (int i = 0; headerLines[i] != nullptr; ++i) g_relatedSeen.push_back(headerLines[i]);
    for (int i = 0; types[i] != nullptr; ++i) {
        // Each part is recorded as "type|encoding|data", with "(null)" standing for an absent
        // encoding.
        g_relatedSeen.push_back(std::string(types[i]) + "|" +
                                (encodings[i] != nullptr ? encodings[i] : "(null)") + "|" +
                                std::string(data[i], static_cast<size_t>(lengths[i])));
    }
    *length = 0;
    return 201;
}

class HttpRequestTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SetHttpPostFormCallback(FakePostForm);
        SetHttpPostRelatedCallback(FakePostRelated);
        // Clearing keeps the cookies of one test out of the next.
        g_cookiesToGive.clear();
    }
    int Post(HttpRequest& request, int cookieBufferSize = 0) {
        char reply[16];
        // The reply capacity goes in through length, as Post expects on entry.
        int length = sizeof reply;
        return request.Post("http://127.0.0.1/", reply, &length, cookieBufferSize);
    }
};

TEST_F(HttpRequestTest, FieldsGoOutInByteOrderOfTheirNamesAndReplaceByName) {
    HttpRequest request;
    request.AddField("type", "swf", 0, nullptr);
    request.AddField("from", "first", 0, nullptr);
    request.AddField("file", "data", 4, nullptr);
    request.AddField("pic2", "2", 0, nullptr);
    request.AddField("pic10", "10", 0, nullptr);
    request.AddField("from", "second", 0, nullptr);
    EXPECT_EQ(Post(request), 200);
    // "pic10" comes before "pic2" because '1' sorts below '2' byte by byte, not by number.
    EXPECT_EQ(g_seen.names, (std::vector<std::string>{"file", "from", "pic10", "pic2", "type"}));
    // Index 1 is "from", whose second value replaced the first.
    EXPECT_EQ(g_seen.values[1], "second");
}

TEST_F(HttpRequestTest, FileNamesAreCutToTheirLastComponent) {
    struct Case {
        const char* given;
        const char* sent;  // null: a plain field
    };
    // Mixed separators check that backslashes are cut before slashes. Empty and null names must
    // come out as null pointers.
    const Case cases[] = {{"C:\\Users\\me\\a.gif", "a.gif"},
                          {"/home/me/pics/b.jpg", "b.jpg"},
                          {"C:\\mixed/dir\\c.png", "c.png"},
                          {"d:/x\\y/e.avi", "e.avi"},
                          {"plain.swf", "plain.swf"},
                          {"", nullptr},
                          {nullptr, nullptr}};
    for (const Case& c : cases) {
        HttpRequest request;
        request.AddField("file", "x", 0, c.given);
        Post(request);
        ASSERT_EQ(g_seen.names.size(), 1u);
        if (c.sent == nullptr) {
            EXPECT_EQ(g_seen.fileNamePointers[0], nullptr);
        } else {
            EXPECT_EQ(g_seen.fileNames[0], c.sent);
        }
    }
}

TEST_F(HttpRequestTest, ValuesAreTextUpToTheirZeroUnlessALengthIsGiven) {
    HttpRequest request;
    const char bytes[] = {'a', '\0', 'b', '\0'};
    request.AddField("counted", bytes, 3, nullptr);
    request.AddField("text", bytes, 0, nullptr);
    request.AddField("negative", "abc", -5, nullptr);
    request.AddIntField("number", -42);
    Post(request);
    // In name order: "counted" keeps its three bytes, "negative" with -5 and "text" with 0 are
    // read up to their zero, and "number" holds the decimal text of -42.
    EXPECT_EQ(g_seen.values, (std::vector<std::string>{std::string("a\0b", 3), "abc", "-42", "a"}));
}

TEST_F(HttpRequestTest, CookieLineIsEmptyAndTheBufferOnlyGivenWhenAsked) {
    HttpRequest request;
    request.AddField("x", "1", 0, nullptr);
    // Without a buffer size, the slot gets a null cookie buffer but still an empty, non-null
    // cookie line.
    Post(request, 0);
    EXPECT_FALSE(g_seen.cookieLineNull);
    EXPECT_EQ(g_seen.cookieLine, "");
    EXPECT_TRUE(g_seen.cookieBufferNull);

    // The pieces test trimming of spaces, an empty value when '=' is absent, and a split at the
    // first '=' only.
    g_cookiesToGive = "a=1; b;c=x=y ";
    Post(request, 64);
    EXPECT_FALSE(g_seen.cookieBufferNull);
    EXPECT_EQ(g_seen.cookieLength, 64);
    const std::map<std::string, std::string> expected = {{"a", "1"}, {"b", ""}, {"c", "x=y"}};
    EXPECT_EQ(request.ReceivedCookies(), expected);
    request.Clear();
    EXPECT_TRUE(request.Fields().empty());
    EXPECT_TRUE(request.ReceivedCookies().empty());
}

TEST_F(HttpRequestTest, RelatedRequestPassesHeadersAndPartsInOrder) {
    HttpRelatedRequest request;
    request.AddHeader("GData-Version: 2");
    request.AddHeader("Slug: a.avi");
    request.AddPart("application/atom+xml", "<entry/>", 0, nullptr);
    request.AddPart("application/octet-stream", "\x01\x00\x02", 3, "binary");
    char reply[8];
    int length = sizeof reply;
    EXPECT_EQ(request.Post("http://127.0.0.1/", reply, &length), 201);
    EXPECT_EQ(g_relatedSeen,
              (std::vector<std::string>{
                  "GData-Version: 2", "Slug: a.avi", "application/atom+xml|(null)|<entry/>",
                  std::string("application/octet-stream|binary|\x01\x00\x02", 35)}));
}

TEST_F(HttpRequestTest, AnEmptySlotAnswersNoConnection) {
    SetHttpPostFormCallback(nullptr);
    SetHttpPostRelatedCallback(nullptr);
    HttpRequest form;
    form.AddField("x", "1", 0, nullptr);
    EXPECT_EQ(Post(form), 0);
    HttpRelatedRequest related;
    char reply[8];
    int length = sizeof reply;
    EXPECT_EQ(related.Post("http://127.0.0.1/", reply, &length), 0);
    // An empty slot also sets the reply length to 0.
    EXPECT_EQ(length, 0);
}

}  // namespace
