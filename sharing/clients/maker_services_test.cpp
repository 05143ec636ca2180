/*
 * Runs the three maker clients end to end against an HttpStandIn server, which answers requests
 * with its listed replies in order and records each request it gets. Each test points the sign-up
 * and send scripts at that server through UseServer, calls a client, and checks the mapped result
 * together with the request's target or its multipart pieces. The table tests build one reply per
 * case in the same order that their loops call the client, so the nth call meets the nth reply.
 */
#include "sharing/clients/maker_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/language_table.h"
#include "sharing/testing/sharing_test_support.h"
#include "tests/support/http_stand_in.h"

namespace {

// Tests that skip UseServer get their script addresses from the language texts instead, as the
// test at the end of this group shows.
class MakerServicesTest : public SharingEndToEnd {
protected:
    // Points the two scripts at the stand-in.
    void UseServer(const HttpStandIn& server) {
        // A new SharingSettings is built, so every field not set here keeps its default;
        // submissionAddress comes back as the "to" piece of a sent layout.
        SharingSettings settings;
        settings.signUpAddress = server.Url("/tavrolin/submitinfo.php");
        settings.sendMorphAddress = server.Url("/tavrolin/sharemorph.php");
        settings.submissionAddress = "layouts@tavrolin.example";
        SetSharingSettings(settings);
    }

    // Splits the body at the boundary named in the request's headers; a malformed body fails the
    // expectation, but whatever pieces were parsed are still returned.
    static std::vector<MultipartPiece> Pieces(const StandInRequest& request) {
        bool wellFormed = false;
        auto pieces = ParseMultipartBody(request.body, request.Boundary(), &wellFormed);
        EXPECT_TRUE(wellFormed);
        return pieces;
    }
};

TEST_F(MakerServicesTest, SignUpSendsTheEncodedAddressAndVersion) {
    HttpStandIn server({{200, {}, "OK\nthanks"}});
    UseServer(server);
    // Only the reply's first line is matched, so the "thanks" after "OK\n" makes no difference.
    EXPECT_EQ(SignUpForUpdateNotices("Jo Doe@mail.org"), SignupOk);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/tavrolin/submitinfo.php?email=Jo+Doe%40mail%2eorg&ver=3.16");
}

// The match is exact and case-sensitive on the text before the first '\n'. "ok" fails, and so does
// "OK\r\n", because "OK\r" is not "OK"; an empty reply or a 404 that carries "OK" both give
// SignupError.
TEST_F(MakerServicesTest, SignUpRepliesMapToResults) {
    struct Case {
        int status;
        const char* reply;
        int result;
    };
    const std::vector<Case> cases = {
        {200, "NO", SignupInvalid},         {200, "WAIT\n", SignupSubmitLimit},
        {200, "REMOVE", SignupRemoved},     {200, "BOUNCE", SignupBounced},
        {200, "JUST", SignupJustAdded},     {200, "ALREADY", SignupAlreadyAdded},
        {200, "OK\nmore\nlines", SignupOk}, {200, "ok", SignupError},
        {200, "OK\r\n", SignupError},       {200, "", SignupError},
        {404, "OK", SignupError},
    };
    // The replies are built in case order, since the server hands out one reply per request.
    std::vector<StandInReply> replies;
    for (const Case& c : cases) replies.push_back({c.status, {}, c.reply});
    HttpStandIn server(replies);
    UseServer(server);
    for (const Case& c : cases) {
        EXPECT_EQ(SignUpForUpdateNotices("someone@example.org"), c.result) << c.reply;
    }
}

// An address of 7 bytes is refused without any request, while one of 8 bytes is sent. After that a
// missing server and an empty GET slot both map to SignupNoConnection.
TEST_F(MakerServicesTest, SignUpChecksLengthAndConnection) {
    HttpStandIn server({{200, {}, "OK"}});
    UseServer(server);
    EXPECT_EQ(SignUpForUpdateNotices("a@b.cde"), SignupInvalid);  // 7 bytes: nothing sent
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(SignUpForUpdateNotices("a@bc.def"), SignupOk);
    EXPECT_EQ(server.Requests().size(), 1u);

    // The address points at port 1 on the local machine, where the test expects no connection to
    // be made.
    SharingSettings closed;
    closed.signUpAddress = "http://127.0.0.1:1/submitinfo.php";
    SetSharingSettings(closed);
    EXPECT_EQ(SignUpForUpdateNotices("a@bc.def"), SignupNoConnection);
    // With the GET slot cleared, the client has no way to send and reports SignupNoConnection.
    SetHttpGetCallback(nullptr);
    EXPECT_EQ(SignUpForUpdateNotices("a@bc.def"), SignupNoConnection);
}

// Nothing here calls UseServer, so URL_INFO and URL_SENDMORPH supply both script addresses. The
// "LIMIT" reply to the animation maps to SendTooMany.
TEST_F(MakerServicesTest, WithoutSettingsTheScriptsAreTheLanguageTexts) {
    HttpStandIn server({{200, {}, "JUST"}, {200, {}, "LIMIT"}});
    SetAppInfoText("URL_INFO", server.Url("/from-language/submitinfo.php"));
    SetAppInfoText("URL_SENDMORPH", server.Url("/from-language/sharemorph.php"));
    TempFolder folder;
    const std::string movie = folder.Write("a.gif", "GIF89a");
    folder.Write("a.gif.thm", "jpeg");
    // A layout exists for this call; the thumbnail a.gif.thm is written beside the movie because
    // EmailAnimation needs it.
    MakeLayout({0});
    EXPECT_EQ(SignUpForUpdateNotices("someone@example.org"), SignupJustAdded);
    EXPECT_EQ(EmailAnimation("me@example.org", "you@example.org", 5, movie.c_str()), SendTooMany);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Only the first 29 bytes, which are the script path, are compared, because the query string
    // follows them.
    EXPECT_EQ(requests[0].target.substr(0, 29), "/from-language/submitinfo.php");
    EXPECT_EQ(requests[1].target, "/from-language/sharemorph.php");
}

// The layout has three morphs. Morph 1 has a single picture; morph 2 has one missing file and one
// empty file. Only the three readable pictures are sent, as pic0 to pic2, and each file name keeps
// just its last component, so "sub/b.png" becomes "b.png". The layout file keeps its name with the
// space, and "numpic" is expected to read 6.
TEST_F(MakerServicesTest, SubmitLayoutSendsTheLayoutAndItsPictures) {
    TempFolder folder;
    const std::string layoutPath = folder.Write("my show.tvl", "<?xml layout?>");
    Layout& layout = MakeLayout({0, 2, 0});
    layout.morphs[0]->Pictures[0].PicturePath = folder.Write("a.jpg", "AAA");
    layout.morphs[0]->Pictures[1].PicturePath = folder.Write("sub/b.png", "BB");
    layout.morphs[1]->Pictures[0].PicturePath = folder.Write("w.gif", "W");  // warp: one side
    layout.morphs[2]->Pictures[0].PicturePath = folder.Path("deleted.jpg");
    layout.morphs[2]->Pictures[1].PicturePath = folder.Write("empty.jpg", "");
    SetLayoutPath(layoutPath);

    HttpStandIn server({{200, {}, "OK\n"}});
    UseServer(server);
    EXPECT_EQ(SubmitLayout("me@example.org"), SendOk);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/tavrolin/sharemorph.php");
    const auto pieces = Pieces(requests[0]);
    std::vector<std::string> summary;
    for (const MultipartPiece& piece : pieces) {
        summary.push_back(piece.name + "|" + (piece.hasFileName ? piece.fileName : "-") + "|" +
                          piece.body);
    }
    EXPECT_EQ(summary, (std::vector<std::string>{
                           "file|my show.tvl|<?xml layout?>",
                           "from|-|me@example.org",
                           "numpic|-|6",
                           "pic0|a.jpg|AAA",
                           "pic1|b.png|BB",
                           "pic2|w.gif|W",
                           "to|-|layouts@tavrolin.example",
                           "type|-|tvl",
                       }));
}

// An untitled layout and a layout path to a missing file both give SendFileError, and no request
// is sent. Once the post-form slot is cleared, the result is SendNoConnection even though the
// layout file is still missing, so the slot is checked first.
TEST_F(MakerServicesTest, SubmitLayoutNeedsASavedReadableLayout) {
    HttpStandIn server({{200, {}, "OK"}}, 2000);
    UseServer(server);
    MakeLayout({0});
    EXPECT_EQ(SubmitLayout("me@example.org"), SendFileError);  // untitled
    TempFolder folder;
    SetLayoutPath(folder.Path("gone.tvl"));
    EXPECT_EQ(SubmitLayout("me@example.org"), SendFileError);
    EXPECT_TRUE(server.Requests().empty());
    SetHttpPostFormCallback(nullptr);
    EXPECT_EQ(SubmitLayout("me@example.org"), SendNoConnection);
}

// A type 4 movie is sent under the fixed name animation.swf, and its ".thm" file is sent as
// thumb.jpg. Width and height come from the 400 by 300 layout, and the recipient list passes
// through unchanged.
TEST_F(MakerServicesTest, EmailAnimationSendsTheMovieAndItsThumbnail) {
    TempFolder folder;
    const std::string movie = folder.Write("out/anim.swf", std::string("FWS\0\x09", 5));
    folder.Write("out/anim.swf.thm", "\xFF\xD8jpeg");
    MakeLayout({0}, 400, 300);

    struct Case {
        int status;
        const char* reply;
        int result;
    };
    const std::vector<Case> cases = {
        {200, "OK", SendOk},         {200, "NO", SendInvalid}, {200, "WAIT", SendSubmitLimit},
        {200, "LIMIT", SendTooMany}, {200, "ok", SendError},   {200, "OK\r\n", SendError},
        {404, "OK", SendError}};
    std::vector<StandInReply> replies;
    for (const Case& c : cases) replies.push_back({c.status, {}, c.reply});
    HttpStandIn server(replies);
    UseServer(server);
    for (const Case& c : cases) {
        EXPECT_EQ(
            EmailAnimation("me@example.org", "you@example.org; him@example.org", 4, movie.c_str()),
            c.result)
            << c.reply;
    }
    // Only the first request is inspected; all seven calls send the same form.
    const auto pieces = Pieces(server.Requests().at(0));
    std::vector<std::string> summary;
    for (const MultipartPiece& piece : pieces) {
        summary.push_back(piece.name + "|" + (piece.hasFileName ? piece.fileName : "-") + "|" +
                          piece.body);
    }
    // An explicit length is needed because the body holds a NUL. "file|animation.swf|" is 19
    // bytes, and with the 5 file bytes that makes 24.
    EXPECT_EQ(summary, (std::vector<std::string>{
                           std::string("file|animation.swf|FWS\0\x09", 24),
                           "from|-|me@example.org",
                           "height|-|300",
                           "thumb|thumb.jpg|\xFF\xD8jpeg",
                           "to|-|you@example.org; him@example.org",
                           "type|-|swf",
                           "width|-|400",
                       }));
}

// Output type 1 is neither 4 nor 5 and gives SendError. A GIF without its ".thm" file, and a movie
// that does not exist, both give SendFileError before anything is sent.
TEST_F(MakerServicesTest, EmailAnimationRefusesOtherTypesAndMissingFiles) {
    TempFolder folder;
    const std::string gif = folder.Write("a.gif", "GIF89a");
    MakeLayout({0});
    HttpStandIn server({{200, {}, "OK"}}, 2000);
    UseServer(server);
    EXPECT_EQ(EmailAnimation("me@example.org", "you@example.org", 1, gif.c_str()), SendError);
    EXPECT_EQ(EmailAnimation("me@example.org", "you@example.org", 5, gif.c_str()),
              SendFileError);  // no thumbnail
    EXPECT_EQ(
        EmailAnimation("me@example.org", "you@example.org", 5, folder.Path("none.gif").c_str()),
        SendFileError);
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
