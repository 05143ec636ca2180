/*
 * Checks the exact bytes the multipart builders produce and how boundaries are drawn and chosen.
 * Each test compares whole bodies or fixed substrings, so any change to delimiters, header
 * spelling or line ends in the builders shows up here. The boundaries passed in are short ones
 * such as "--123", so each delimiter line is "--" plus the boundary, here "----123".
 */
#include "sharing/http/multipart_body.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MultipartBoundary, IsFortyOneCharactersOfDashesAndDigits) {
    // Fifty draws give the random boundary room to show a wrong length or a stray non-digit; a
    // failing boundary is printed with the digit check.
    for (int i = 0; i < 50; ++i) {
        const std::string boundary = MakeMultipartBoundary();
        ASSERT_EQ(boundary.size(), 41u);
        EXPECT_EQ(boundary.substr(0, 2), "--");
        EXPECT_EQ(boundary.find_first_not_of("0123456789", 2), std::string::npos) << boundary;
    }
}

TEST(MultipartBoundary, ACollisionWithTheDataIsDrawnAgain) {
    const std::string first = "--" + std::string(39, '1');
    const std::string second = "--" + std::string(39, '2');
    int draws = 0;
    // The first call returns `first`, every later call returns `second`, and `draws` counts the
    // calls.
    const auto draw = [&] { return ++draws == 1 ? first : second; };
    // `first` lies inside the second block, so it is refused and the next draw is taken; a count
    // of 2 shows exactly one redraw.
    EXPECT_EQ(ChooseMultipartBoundary({"x", "data " + first + " data"}, draw), second);
    EXPECT_EQ(draws, 2);
    draws = 0;
    // With `draws` reset, plain data accepts the very first draw.
    EXPECT_EQ(ChooseMultipartBoundary({"plain data"}, draw), first);
}

TEST(FormDataBody, HasTheExactLayoutOfPlainAndFileFields) {
    // The embedded zero checks that a file value goes out as raw bytes, not as text ending at its
    // zero.
    const std::string value("a\0b", 3);
    const std::string body = BuildFormDataBody(
        {{"file", std::string_view("pic.jpg"), value}, {"from", std::nullopt, "me@x.org"}},
        "--123");
    EXPECT_EQ(body,
              std::string("----123\r\n"
                          "Content-Disposition: form-data; name=\"file\"; filename=\"pic.jpg\"\r\n"
                          "Content-Type: application/octet-stream\r\n"
                          "Content-Transfer-encoding: Binary\r\n"
                          "\r\n") +
                  value +
                  "\r\n"
                  "----123\r\n"
                  "Content-Disposition: form-data; name=\"from\"\r\n"
                  "\r\n"
                  "me@x.org\r\n"
                  "----123--\r\n");
}

TEST(FormDataBody, QuotesAndLineBreaksInNamesArePercentEncoded) {
    EXPECT_EQ(EncodeDispositionName("my \"best\"\r\nshot.gif"), "my %22best%22%0D%0Ashot.gif");
    EXPECT_EQ(EncodeDispositionName("Ordinary name (1).jpg"), "Ordinary name (1).jpg");
    const std::string body =
        BuildFormDataBody({{"x\"y", std::string_view("a\nb.gif"), "v"}}, "--1");
    // Both the field name and the file name pass through the percent encoding inside the built
    // body.
    EXPECT_NE(body.find("name=\"x%22y\"; filename=\"a%0Ab.gif\""), std::string::npos);
}

TEST(RelatedBody, WritesEncodingLinesOnlyWhereGiven) {
    const auto body = BuildRelatedBody(
        {{"application/atom+xml; charset=UTF-8", std::nullopt, "<entry/>"},
         {"application/octet-stream", std::string_view("binary"), std::string_view("\0\1", 2)}},
        "--9");
    ASSERT_TRUE(body);
    // Only the second part gets an encoding line, spelled "Content-Transfer-Encoding:" with no
    // space after the colon, unlike the form-data body's "Content-Transfer-encoding: Binary".
    EXPECT_EQ(*body, std::string("----9\r\n"
                                 "Content-Type: application/atom+xml; charset=UTF-8\r\n"
                                 "\r\n"
                                 "<entry/>\r\n"
                                 "----9\r\n"
                                 "Content-Type: application/octet-stream\r\n"
                                 "Content-Transfer-Encoding:binary\r\n"
                                 "\r\n") +
                         std::string("\0\1", 2) + "\r\n----9--\r\n");
}

TEST(RelatedBody, RefusesPartHeadersWithLineBreaks) {
    // A CR LF in a content type or encoding would start a new header line, so the whole body is
    // refused instead of built.
    EXPECT_FALSE(BuildRelatedBody({{"text/plain\r\nX-Evil: 1", std::nullopt, ""}}, "--1"));
    EXPECT_FALSE(BuildRelatedBody({{"text/plain", std::string_view("bin\nary"), ""}}, "--1"));
    EXPECT_TRUE(IsSafeHeaderText("Slug: my file.avi"));
    EXPECT_FALSE(IsSafeHeaderText(std::string_view("a\0b", 3)));
}

}  // namespace
