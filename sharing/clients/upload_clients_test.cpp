/*
 * Runs UploadAnimation end to end against HttpStandIn servers for the gallery, the video site and
 * the photo host, and also checks MakeUploadName, UploadFileName and BuildVideoEntry directly. The
 * fixture opens a 400 by 300 layout and writes an AVI and a GIF render, each with a ".thm"
 * thumbnail. Upload fills the four output buffers with '#' before every call, so text that was not
 * written can be detected. Photo-host tests use two servers because the login reply names the
 * address the file is posted to.
 */
#include "sharing/clients/upload_clients.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/md5.h"
#include "sharing/testing/sharing_test_support.h"
#include "tests/support/http_stand_in.h"

namespace {

// Gives one line per multipart piece, in the form "name|file name or -|body", so a whole form can
// be compared as a single string.
std::string Summary(const StandInRequest& request) {
    bool wellFormed = false;
    const auto pieces = ParseMultipartBody(request.body, request.Boundary(), &wellFormed);
    EXPECT_TRUE(wellFormed);
    std::string text;
    for (const MultipartPiece& piece : pieces) {
        text +=
            piece.name + "|" + (piece.hasFileName ? piece.fileName : "-") + "|" + piece.body + "\n";
    }
    return text;
}

std::string Xml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body;
}

class UploadTest : public SharingEndToEnd {
protected:
    // The thumbnails are the render's path with ".thm" appended, which is where the uploaders look
    // for them.
    void SetUp() override {
        SharingEndToEnd::SetUp();
        MakeLayout({0}, 400, 300);
        movie = folder.Write("render/show.avi", std::string("RIFF\0\0\0\0AVI ", 12));
        gif = folder.Write("render/show.gif", std::string("GIF89a\0\1", 8));
        folder.Write("render/show.gif.thm", "\xFF\xD8thumb");
        folder.Write("render/show.avi.thm", "\xFF\xD8thumb");
    }

    // The keys are fixed so that PhotoHostTest::Sig can recompute each expected signature.
    void UseServer(const HttpStandIn& server) {
        SharingSettings settings;
        settings.galleryAddress = server.Url("/");
        settings.videoAccountAddress = server.Url("");
        settings.videoUploadAddress = server.Url("");
        settings.videoWebAddress = "https://video.example";
        settings.videoDeveloperKey = "DEVKEY-123";
        settings.videoClientId = "CLIENT-456";
        settings.photoHostAddress = server.Url("");
        settings.photoHostPrivateKey = "0123456789abcdef0123456789abcdef";
        settings.photoHostConsumerId = "123456789";
        SetSharingSettings(settings);
    }

    // Runs UploadAnimation with all four buffers.
    int Upload(int site, int type, const std::string& file, const char* user = "",
               const char* password = "", const char* title = "My title") {
        record = UploadRecord();
        record.site = site;
        record.userName = user;
        record.password = password;
        record.outputType = type;
        record.file = file.c_str();
        record.title = title;
        page.assign(UploadTextCapacity, '#');
        direct.assign(UploadTextCapacity, '#');
        tag.assign(UploadTextCapacity, '#');
        forum.assign(UploadTextCapacity, '#');
        record.pageAddress = page.data();
        record.fileAddress = direct.data();
        record.htmlTag = tag.data();
        record.forumCode = forum.data();
        return UploadAnimation(&record);
    }
    std::string Page() const { return page.data(); }
    std::string Direct() const { return direct.data(); }
    std::string Tag() const { return tag.data(); }
    std::string Forum() const { return forum.data(); }

    TempFolder folder;
    std::string movie;
    std::string gif;
    UploadRecord record;
    std::vector<char> page, direct, tag, forum;
};

// The extension is dropped only from the file name. A dot inside a folder ("my.shows") stays, only
// the last dot of "a.b.tvl" is removed, and type 3, which is not in the table, gets no extension
// at all.
TEST_F(UploadTest, UploadNamesFollowTheLayoutFile) {
    struct Case {
        const char* layoutPath;  // null: untitled
        int type;
        const char* name;
    };
    const Case cases[] = {
        {nullptr, 4, "untitled.swf"},
        {"/home/me/shows/beach.tvl", 5, "/home/me/shows/beach.gif"},
        {"/home/me/my.shows/beach", 1, "/home/me/my.shows/beach.avi"},
        {"C:\\my.shows\\beach", 7, "C:\\my.shows\\beach.jpg"},
        {"/x/a.b.tvl", 2, "/x/a.b.mov"},
        {"/x/a.tvl", 3, "/x/a"},
    };
    for (const Case& c : cases) {
        if (c.layoutPath != nullptr) {
            SetLayoutPath(c.layoutPath);
        } else {
            // Without a layout path the name comes from the untitled language text.
            Engine().CurrentLayoutPath.reset();
        }
        EXPECT_EQ(MakeUploadName(c.type), c.name);
    }
    EXPECT_EQ(UploadFileName("C:\\a/b\\c.gif"), "c.gif");
}

// With a user name given, a login check with check=1 goes first. The upload then sends the file
// and the thumbnail, both named with the last component of "beach party.gif". The id on the
// reply's second line, "ab12_x", builds both the view-page and the anim addresses.
TEST_F(UploadTest, GalleryLogsInThenUploadsFileAndThumbnail) {
    SetLayoutPath(folder.Path("shows/beach party.tvl"));
    HttpStandIn server({{200, {}, "HELLO\n"}, {200, {}, "OK\nab12_x\n"}});
    UseServer(server);
    EXPECT_EQ(Upload(UploadSiteGallery, 5, gif, "jo", "secret", "Sunny & warm"), UploadOk);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/upload.php");
    EXPECT_EQ(Summary(requests[0]), "check|-|1\npassword|-|secret\nusername|-|jo\n");
    // The explicit length covers the NUL in the GIF bytes: "file|beach party.gif|" is 21 bytes,
    // plus the 8 file bytes and the newline, which makes 30.
    EXPECT_EQ(Summary(requests[1]),
              std::string("file|beach party.gif|GIF89a\0\1\n", 30) +
                  "height|-|300\npassword|-|secret\nprog|-|tavrolin\ntext|-|Sunny & warm\n"
                  "thumb|beach party.gif|\xFF\xD8thumb\ntype|-|gif\nusername|-|jo\nwidth|-|400\n");
    const std::string base = server.Url("");
    EXPECT_EQ(Page(), base + "/view.php?a=587&i=ab12_x");
    EXPECT_EQ(Direct(), base + "/anim/ab12_x.gif");
    const std::string home = "https://www.tavrolin.example/tavrolin/";
    EXPECT_EQ(Tag(), "<a href=\"" + home + "\"><img src=\"" + Direct() +
                         "\" width=\"400\" height=\"300\" border=\"0\" alt=\"\"></a>");
    EXPECT_EQ(Forum(), "[URL=" + home + "][IMG]" + Direct() + "[/IMG][/URL]");
}

// With no user name there is no login check, so the two uploads use exactly two replies. The
// QuickTime id "77" produces an address ending in ".qt".
TEST_F(UploadTest, AnonymousGalleryUploadSkipsTheLoginTest) {
    HttpStandIn server({{200, {}, "OK\n77"}, {200, {}, "OK\n78"}});
    UseServer(server);
    EXPECT_EQ(Upload(UploadSiteGallery, 2, movie), UploadOk);
    // A QuickTime movie's controller adds 16 pixels.
    EXPECT_NE(Tag().find("<embed type=\"video/quicktime\" src=\"" + Direct() +
                         "\" width=\"400\" height=\"316\"></embed><br>"),
              std::string::npos);
    EXPECT_EQ(Direct(), server.Url("/anim/77.qt"));
    // The AVI upload takes its name from the untitled text because no layout path has been set.
    EXPECT_EQ(Upload(UploadSiteGallery, 1, movie), UploadOk);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string summary = Summary(requests[1]);
    EXPECT_NE(summary.find("password|-|\n"), std::string::npos);
    EXPECT_NE(summary.find("username|-|\n"), std::string::npos);
    EXPECT_NE(summary.find("file|untitled.avi|RIFF"), std::string::npos);
    // An AVI plays in an embedded player whose controls add 69 pixels.
    const std::string home = "https://www.tavrolin.example/tavrolin/";
    EXPECT_EQ(Tag(), "<embed type=\"application/x-mplayer2\" src=\"" + Direct() +
                         "\" width=\"400\" height=\"369\" showcontrols=\"1\" "
                         "showpositioncontrols=\"0\" showstatusbar=\"1\" autostart=\"1\" "
                         "autorewind=\"0\" playcount=\"1\"></embed><br>Made with <a href=\"" +
                         home + "\">Tavrolin Photo Morpher</a><br>");
    EXPECT_EQ(Forum(),
              "[URL]" + Page() + "[/URL] Made with [URL=" + home + "]Tavrolin Photo Morpher[/URL]");
}

// The first reply answers the login check, where USER and LIMIT stop at once, and an empty reply
// or a 403 is an error. The second reply answers the upload. An "OK" without a non-empty id on its
// second line is an error, as is "OK\r", and an id holding a quote or markup gives
// UploadUnknownResponse. Every failure leaves both addresses empty.
TEST_F(UploadTest, GalleryRepliesMapToResults) {
    struct Case {
        std::vector<StandInReply> replies;  // login test, then upload
        int result;
    };
    const std::vector<Case> cases = {
        {{{200, {}, "USER"}}, UploadBadLogin},
        {{{200, {}, "LIMIT\n"}}, UploadOverLimit},
        {{{200, {}, ""}}, UploadError},
        {{{403, {}, "OK"}}, UploadError},
        {{{200, {}, "X"}, {200, {}, "INVALID"}}, UploadInvalid},
        {{{200, {}, "X"}, {200, {}, "USER"}}, UploadBadLogin},
        {{{200, {}, "X"}, {200, {}, "LIMIT"}}, UploadOverLimit},
        {{{200, {}, "X"}, {200, {}, "OK"}}, UploadError},
        {{{200, {}, "X"}, {200, {}, "OK\n"}}, UploadError},
        {{{200, {}, "X"}, {200, {}, "OK\n\nid"}}, UploadError},
        {{{200, {}, "X"}, {200, {}, "OK\r\n12"}}, UploadError},
        {{{200, {}, "X"}, {200, {}, "OK\n12\"><script>"}}, UploadUnknownResponse},
        {{{200, {}, "X"}, {500, {}, "OK\n12"}}, UploadError},
    };
    for (const Case& c : cases) {
        HttpStandIn server(c.replies);
        UseServer(server);
        EXPECT_EQ(Upload(UploadSiteGallery, 5, gif, "jo", "pw"), c.result) << c.replies.back().body;
        EXPECT_EQ(Page(), "");
        EXPECT_EQ(Direct(), "");
    }
}

// An unsupported type, a missing file, a missing ".thm" thumbnail for lonely.png, and the unknown
// site 7 are all refused before any request is sent.
TEST_F(UploadTest, GalleryRefusesBadTypesAndMissingFilesBeforeSending) {
    HttpStandIn server({{200, {}, "OK\n1"}}, 2000);
    UseServer(server);
    EXPECT_EQ(Upload(UploadSiteGallery, 3, gif), UploadError);
    EXPECT_EQ(Upload(UploadSiteGallery, 5, folder.Path("missing.gif")), UploadFileError);
    const std::string noThumb = folder.Write("lonely.png", "PNG");
    EXPECT_EQ(Upload(UploadSiteGallery, 6, noThumb), UploadFileError);
    EXPECT_EQ(Upload(7, 5, gif), UploadError);
    EXPECT_TRUE(server.Requests().empty());
    // The fixed parts of the texts are written whatever the result.
    EXPECT_EQ(Forum(), "[URL=https://www.tavrolin.example/tavrolin/][IMG][/IMG][/URL]");
}

// The login form returns "Auth=TOKEN.42", which becomes the Authorization header of the upload.
// The upload is a two-part related body: the Atom entry, then the movie bytes. The Slug is
// "trip.avi", taken from the upload name. The 201 reply's videoid builds the watch and /v/
// addresses, and output type 1 becomes 4.
TEST_F(UploadTest, VideoSiteLogsInAndPostsTheEntryAndTheMovie) {
    SetLayoutPath(folder.Path("shows/trip.tvl"));
    const std::string entry = Xml(
        "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:media='http://search.yahoo.com/mrss/' "
        "xmlns:yt='http://gdata.youtube.com/schemas/2007'><media:group><media:title>t"
        "</media:title><yt:videoid>Ab_9-xY</yt:videoid></media:group></entry>");
    HttpStandIn server(
        {{200, {"Set-Cookie: s=1"}, "SID=abc\nLSID=def\nAuth=TOKEN.42\n"}, {201, {}, entry}});
    UseServer(server);
    EXPECT_EQ(Upload(UploadSiteVideo, 1, movie, "jo@mail.example", "pw", "Trip <2024>"), UploadOk);
    EXPECT_EQ(record.outputType, 4);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/youtube/accounts/ClientLogin");
    EXPECT_EQ(Summary(requests[0]),
              "Email|-|jo@mail.example\nPasswd|-|pw\nservice|-|youtube\nsource|-|Tavrolin "
              "Software\n");
    const StandInRequest& upload = requests[1];
    EXPECT_EQ(upload.target, "/feeds/api/users/default/uploads");
    EXPECT_EQ(upload.Header("Authorization"), "GoogleLogin auth=TOKEN.42");
    EXPECT_EQ(upload.Header("GData-Version"), "2");
    EXPECT_EQ(upload.Header("X-GData-Client"), "ytapi-CLIENT-456");
    EXPECT_EQ(upload.Header("X-GData-Key"), "key=DEVKEY-123");
    EXPECT_EQ(upload.Header("Slug"), "trip.avi");
    bool wellFormed = false;
    const auto parts = ParseMultipartBody(upload.body, upload.Boundary(), &wellFormed);
    EXPECT_TRUE(wellFormed);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].headers.at(0).second, "application/atom+xml; charset=UTF-8");
    EXPECT_EQ(parts[0].body, BuildVideoEntry("Trip <2024>", "www.tavrolin.example"));
    EXPECT_EQ(parts[1].headers.at(1).second, "binary");
    EXPECT_EQ(parts[1].body, std::string("RIFF\0\0\0\0AVI ", 12));

    EXPECT_EQ(Page(), "https://video.example/watch?v=Ab_9-xY");
    EXPECT_EQ(Direct(), "https://video.example/v/Ab_9-xY");
    // The site's own player: a Flash object without a height addition.
    EXPECT_EQ(
        Tag().rfind("<embed type=\"application/x-shockwave-flash\" src=\"https://video.example/v/",
                    0),
        0u);
    EXPECT_NE(Tag().find("width=\"400\" height=\"300\" wmode=\"transparent\"></embed><br>"),
              std::string::npos);
    EXPECT_EQ(Forum().substr(0, 48), "[URL]https://video.example/watch?v=Ab_9-xY[/URL]");
}

// In the title, "&" is escaped and angle brackets are removed, so "<chips>" becomes "chips", and
// the result is cut to 60 bytes; the description is not cut. A title that ends up empty, as with
// "<<>>", becomes "?".
TEST_F(UploadTest, VideoEntryIsTheAtomDocumentWithAShortTitle) {
    EXPECT_EQ(BuildVideoEntry("Fish & <chips>", "www.host.example"),
              "<?xml version=\"1.0\"?>\r\n"
              "<entry xmlns=\"http://www.w3.org/2005/Atom\" "
              "xmlns:media=\"http://search.yahoo.com/mrss/\" "
              "xmlns:yt=\"http://gdata.youtube.com/schemas/2007\">\r\n"
              "  <media:group>\r\n"
              "    <media:title type=\"plain\">Fish &amp; chips</media:title>\r\n"
              "    <media:description type=\"plain\">\r\n"
              "      Fish &amp; chips\r\n"
              "    </media:description>\r\n"
              "    <media:category\r\n"
              "      scheme=\"http://gdata.youtube.com/schemas/2007/categories.cat\">"
              "Entertainment\r\n"
              "    </media:category>\r\n"
              "    <media:keywords>www.host.example</media:keywords>\r\n"
              "  </media:group>\r\n"
              "</entry>\r\n");
    const std::string long80(80, 'a');
    const std::string entry = BuildVideoEntry(long80, "k");
    EXPECT_NE(entry.find(">" + std::string(60, 'a') + "</media:title>"), std::string::npos);
    EXPECT_NE(entry.find("      " + long80 + "\r\n"), std::string::npos);
    EXPECT_NE(BuildVideoEntry("<<>>", "k").find(">?</media:title>"), std::string::npos);
    // 59 letters and a two-byte letter: the cut falls before the letter, not inside it.
    const std::string accented = std::string(59, 'a') + "\xC3\xA9" + "b";
    EXPECT_NE(BuildVideoEntry(accented, "k").find(">" + std::string(59, 'a') + "</media:title>"),
              std::string::npos);
}

// A 200 login reply holding an Error line means a bad login, while the same line under 403 is only
// an error. A missing or quoted videoid, or a reply that is not XML, gives UploadUnknownResponse.
// "Auth=T\r" ends after one request. On every failure the output type stays 1, and the number of
// requests equals the number of replies.
TEST_F(UploadTest, VideoSiteRepliesMapToResults) {
    const std::string noId =
        Xml("<entry><media:group><media:title>t</media:title>"
            "</media:group></entry>");
    const std::string badId =
        Xml("<entry><media:group><yt:videoid>a\"b</yt:videoid>"
            "</media:group></entry>");
    struct Case {
        std::vector<StandInReply> replies;
        int result;
    };
    const std::vector<Case> cases = {
        {{{200, {}, "SID=1\nError=BadAuthentication\n"}}, UploadBadLogin},
        {{{403, {}, "Error=BadAuthentication\n"}}, UploadError},
        {{{200, {}, "Auth=T\n"}, {200, {}, noId}}, UploadUnknownResponse},
        {{{200, {}, "Auth=T\n"}, {200, {}, badId}}, UploadUnknownResponse},
        {{{200, {}, "Auth=T\n"}, {200, {}, "not xml"}}, UploadUnknownResponse},
        {{{200, {}, "Auth=T\n"}, {400, {}, "bad"}}, UploadError},
        {{{200, {}, "Auth=T\r\n"}}, UploadUnknownResponse},
    };
    for (const Case& c : cases) {
        HttpStandIn server(c.replies);
        UseServer(server);
        EXPECT_EQ(Upload(UploadSiteVideo, 1, movie), c.result) << c.replies.back().body;
        EXPECT_EQ(record.outputType, 1);
        EXPECT_EQ(server.Requests().size(), c.replies.size());
    }
    // A GIF cannot go to the video site, a missing movie is a file error, and clearing the
    // post-related slot gives UploadNoConnection.
    HttpStandIn idle({{200, {}, "Auth=T\n"}}, 2000);
    UseServer(idle);
    EXPECT_EQ(Upload(UploadSiteVideo, 5, gif), UploadError);
    EXPECT_EQ(Upload(UploadSiteVideo, 1, folder.Path("missing.avi")), UploadFileError);
    SetHttpPostRelatedCallback(nullptr);
    EXPECT_EQ(Upload(UploadSiteVideo, 1, movie), UploadNoConnection);
}

// The token reply contains a space and an escaped ampersand, so the token "tok en&1" tests both
// its URL encoding and its raw use in the signature.
class PhotoHostTest : public UploadTest {
protected:
    static std::string Sig(const std::string& method, const std::string& extra) {
        return Md5HexDigest(method + "0123456789abcdef0123456789abcdef" + "123456789" + extra);
    }
    static std::string TokenReply() {
        return Xml("<response stat=\"ok\"><service_token>tok en&amp;1</service_token></response>");
    }
    std::string LoginReply(const HttpStandIn& server) const {
        return Xml("<response stat=\"ok\"><session_key>SESS</session_key><url>" +
                   server.Url("/up/load") + "</url></response>");
    }
};

// The two API calls are GETs to /svc/api.php, and the file is posted to the address named by the
// login reply. The password appears only as the MD5 of "pass word". A still upload keeps output
// type 5.
TEST_F(PhotoHostTest, SignsEveryCallAndUploadsThePicture) {
    SetLayoutPath(folder.Path("shows/pic.tvl"));
    // The login reply names the upload address: a second stand-in.
    HttpStandIn uploads({{200,
                          {},
                          Xml("<response stat=\"ok\"><photo><browseurl>http://photos.example/"
                              "album/pic.gif</browseurl><url>http://i.photos.example/pic.gif"
                              "</url></photo></response>")}});
    HttpStandIn api({{200, {}, TokenReply()}, {200, {}, LoginReply(uploads)}});
    UseServer(api);
    EXPECT_EQ(Upload(UploadSitePhotoHost, 5, gif, "my user", "pass word", "A caption"), UploadOk);
    const auto calls = api.Requests();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "GET");
    EXPECT_EQ(calls[0].target,
              "/svc/api.php?method=getservicetoken&version=1.0&scid=123456789"
              "&sig=" +
                  Sig("getservicetoken", ""));
    EXPECT_EQ(calls[1].target,
              "/svc/api.php?method=login&version=1.0&scid=123456789"
              "&service_token=tok+en%261&username=my+user&password=" +
                  Md5HexDigest("pass word") + "&sig=" + Sig("login", "tok en&1"));
    const auto sent = uploads.Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "/up/load");
    EXPECT_EQ(Summary(sent[0]),
              "description|-|A caption\nmethod|-|upload\nscid|-|123456789\n"
              "session_key|-|SESS\nsig|-|" +
                  Sig("upload", "SESS") + std::string("\nuploadfile|pic.gif|GIF89a\0\1\n", 29) +
                  "version|-|1.0\n");
    EXPECT_EQ(Page(), "http://photos.example/album/pic.gif");
    EXPECT_EQ(Direct(), "http://i.photos.example/pic.gif");
    EXPECT_EQ(record.outputType, 5);
}

// A video without a <url> child still succeeds: the direct address stays empty and the output type
// becomes 4.
TEST_F(PhotoHostTest, VideoUploadsUseTheVideoMethodAndBecomeFlash) {
    HttpStandIn uploads({{200,
                          {},
                          Xml("<response stat=\"ok\"><video><browseurl>http://v.example/p"
                              "</browseurl></video></response>")}});
    HttpStandIn api({{200, {}, TokenReply()}, {200, {}, LoginReply(uploads)}});
    UseServer(api);
    EXPECT_EQ(Upload(UploadSitePhotoHost, 1, movie, "u", "p"), UploadOk);
    EXPECT_EQ(record.outputType, 4);
    EXPECT_NE(Summary(uploads.Requests().at(0)).find("method|-|uploadvideo\n"), std::string::npos);
    EXPECT_EQ(Page(), "http://v.example/p");
    EXPECT_EQ(Direct(), "");
}

// Each failure code maps to a result. An unlisted code, a root that is not "response", text that
// is not XML, and a "javascript:" address all give UploadUnknownResponse with an empty page
// address.
TEST_F(PhotoHostTest, RepliesMapToResults) {
    const auto fail = [](const char* code) {
        return Xml(std::string("<response stat=\"fail\"><error code=\"") + code +
                   "\">x</error></response>");
    };
    struct Case {
        std::string upload;
        int result;
    };
    const std::vector<Case> cases = {
        {fail("113"), UploadDuplicate},
        {fail("111"), UploadOverLimit},
        {fail("109"), UploadOverLimit},
        {fail("121"), UploadInvalid},
        {fail("105"), UploadInvalid},
        {fail("110"), UploadError},
        {fail("999"), UploadUnknownResponse},
        {Xml("<other stat=\"ok\"/>"), UploadUnknownResponse},
        {"garbage", UploadUnknownResponse},
        {Xml("<response stat=\"ok\"><photo><url>javascript:alert(1)</url></photo></response>"),
         UploadUnknownResponse},
    };
    for (const Case& c : cases) {
        HttpStandIn uploads({{200, {}, c.upload}});
        HttpStandIn api({{200, {}, TokenReply()}, {200, {}, LoginReply(uploads)}});
        UseServer(api);
        EXPECT_EQ(Upload(UploadSitePhotoHost, 5, gif, "u", "p"), c.result) << c.upload;
        EXPECT_EQ(Page(), "");
    }
}

// The request counts show where each case stops: a bad login or an ftp upload address ends after
// two API calls, with nothing posted, while a failed or 503 token reply ends after one.
TEST_F(PhotoHostTest, LoginFailuresAndForeignUploadAddresses) {
    const std::string badLogin = Xml("<response stat=\"fail\"><error code=\"013\"/></response>");
    const std::string ftpLogin =
        Xml("<response stat=\"ok\"><session_key>S</session_key><url>ftp://127.0.0.1/x</url>"
            "</response>");
    struct Case {
        std::vector<StandInReply> replies;
        int result;
    };
    const std::vector<Case> cases = {
        {{{200, {}, TokenReply()}, {200, {}, badLogin}}, UploadBadLogin},
        {{{200, {}, TokenReply()}, {200, {}, ftpLogin}}, UploadUnknownResponse},
        {{{200, {}, Xml("<response stat=\"fail\"/>")}}, UploadUnknownResponse},
        {{{503, {}, TokenReply()}}, UploadError},
    };
    for (const Case& c : cases) {
        HttpStandIn api(c.replies);
        UseServer(api);
        EXPECT_EQ(Upload(UploadSitePhotoHost, 6, gif, "u", "p"), c.result);
        EXPECT_EQ(api.Requests().size(), c.replies.size());
    }
}

// The 3722-byte page address is cut to 3584 bytes, so the forum code starts with "[URL]", the cut
// address and "[/URL]", which is 5 + 3584 + 6 bytes.
TEST_F(PhotoHostTest, LongAddressesAreCutBeforeTheyAreUsed) {
    const std::string longPage = "http://photos.example/" + std::string(3700, 'p');
    HttpStandIn uploads({{200,
                          {},
                          Xml("<response stat=\"ok\"><video><browseurl>" + longPage +
                              "</browseurl><url>http://i.example/a</url></video></response>")}});
    HttpStandIn api({{200, {}, TokenReply()}, {200, {}, LoginReply(uploads)}});
    UseServer(api);
    EXPECT_EQ(Upload(UploadSitePhotoHost, 1, movie, "u", "p"), UploadOk);
    EXPECT_EQ(Page(), longPage.substr(0, 3584));
    EXPECT_EQ(Forum().substr(0, 5 + 3584 + 6), "[URL]" + longPage.substr(0, 3584) + "[/URL]");
}

// With no GET slot, UploadAnimation returns before writing anything, so the first bytes are still
// '#'.
TEST_F(UploadTest, EmptySlotsLeaveTheBuffersUntouched) {
    SetHttpGetCallback(nullptr);
    EXPECT_EQ(Upload(UploadSiteGallery, 5, gif), UploadNoConnection);
    EXPECT_EQ(page[0], '#');
    EXPECT_EQ(forum[0], '#');
}

}  // namespace
