/*
 * Uploads an AVI or QuickTime file to a video-sharing site in two HTTP exchanges. A login form
 * post returns reply lines that hold an auth token, then a multipart/related post carries an XML
 * entry describing the video followed by the raw file bytes. BuildVideoEntry writes that entry
 * from the title, with a keyword taken from the host of the home address. On success the video id
 * in the reply's entry becomes the page and file addresses. Each failure maps to one Upload* code,
 * and one reply buffer serves both exchanges.
 */
#include <string>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "engine/text/language_table.h"
#include "engine/text/text_utils.h"
#include "engine/text/xml_reader.h"
#include "sharing/clients/upload_clients.h"
#include "sharing/clients/upload_types.h"
#include "sharing/http/multipart_body.h"
#include "sharing/requests/file_bytes.h"
#include "sharing/requests/http_request.h"
#include "sharing/requests/reply_readers.h"
#include "sharing/settings/sharing_settings.h"

namespace {

// VideoReplyCapacity bounds every reply read. VideoCookieCapacity is passed only with the login
// post.
constexpr int VideoReplyCapacity = 32768;
constexpr int VideoCookieCapacity = 4096;
// The limit is in bytes, not characters, so a title with multibyte characters keeps fewer than 60
// characters.
constexpr size_t EntryTitleBytes = 60;

// Published identifiers of the formats the entry is written in.
constexpr const char* AtomNamespace = "http://www.w3.org/2005/Atom";
constexpr const char* MediaRssNamespace = "http://search.yahoo.com/mrss/";
constexpr const char* VideoSiteNamespace = "http://gdata.youtube.com/schemas/2007";
constexpr const char* VideoCategoryScheme = "http://gdata.youtube.com/schemas/2007/categories.cat";

// The first `limit` bytes of a UTF-8 text, backed off so no character is cut in two.
std::string CutUtf8(const std::string& text, size_t limit) {
    // A text already within the limit is returned whole, and no check for a cut character is
    // needed.
    if (text.size() <= limit) return text;
    // Steps back over continuation bytes (10xxxxxx) so the cut lands at the start of a character.
    // For example, with limit 60 and a two-byte character at bytes 59–60, end becomes 59 and 59
    // bytes are kept.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// The host of an address such as "https://host/path", or the address itself.
std::string HostOf(const std::string& address) {
    size_t start = address.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    const size_t end = address.find_first_of(":/?#", start);
    return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

// Strips '<' and '>' from the title and then XML-escapes it. The media:title gets the title cut to
// 60 bytes, while the description gets the whole stripped title. Lines are joined with CRLF, and
// the category is fixed.
std::string BuildVideoEntry(const std::string& title, const std::string& keyword) {
    std::string text;
    for (char c : title) {
        if (c != '<' && c != '>') text += c;
    }
    // A title made only of angle brackets, or an empty one, becomes "?", so neither title element
    // is ever empty.
    if (text.empty()) text = "?";
    const std::string crlf = "\r\n";
    return std::string("<?xml version=\"1.0\"?>") + crlf + "<entry xmlns=\"" + AtomNamespace +
           "\" xmlns:media=\"" + MediaRssNamespace + "\" xmlns:yt=\"" + VideoSiteNamespace + "\">" +
           crlf + "  <media:group>" + crlf + "    <media:title type=\"plain\">" +
           EscapeXmlText(CutUtf8(text, EntryTitleBytes)) + "</media:title>" + crlf +
           "    <media:description type=\"plain\">" + crlf + "      " + EscapeXmlText(text) + crlf +
           "    </media:description>" + crlf + "    <media:category" + crlf + "      scheme=\"" +
           VideoCategoryScheme + "\">Entertainment" + crlf + "    </media:category>" + crlf +
           "    <media:keywords>" + EscapeXmlText(keyword) + "</media:keywords>" + crlf +
           "  </media:group>" + crlf + "</entry>" + crlf;
}

// outputType is read and also written. It changes only on the success path, and pageAddress and
// fileAddress are likewise set only there.
int UploadToVideoSite(const std::string& userName, const std::string& password, int* outputType,
                      const std::string& file, const std::string& uploadName,
                      const std::string& title, std::string* pageAddress,
                      std::string* fileAddress) {
    if (!IsVideoOutputType(*outputType)) return UploadError;
    // The related-post callback is checked before any network work. Its absence is reported as no
    // connection.
    if (Callbacks().HttpPostRelated == nullptr) return UploadNoConnection;
    const SharingSettings settings = GetSharingSettings();
    std::vector<char> reply(VideoReplyCapacity);

    HttpRequest login;
    login.AddField("Email", userName.c_str(), 0, nullptr);
    login.AddField("Passwd", password.c_str(), 0, nullptr);
    login.AddField("service", "youtube", 0, nullptr);
    login.AddField("source", "Tavrolin Software", 0, nullptr);
    // length goes in as the buffer capacity and comes back as the reply's byte count.
    int length = VideoReplyCapacity;
    const std::string loginUrl =
        JoinServiceAddress(settings.videoAccountAddress, "/youtube/accounts/ClientLogin");
    int status = login.Post(loginUrl.c_str(), reply.data(), &length, VideoCookieCapacity);
    // Status 0 means no HTTP answer was obtained at all, which is kept apart from a server
    // refusal.
    if (status == 0) return UploadNoConnection;
    if (status != 200 && status != 302 && status != 303) return UploadError;
    std::string token;
    bool found = false;
    // The token is the rest of the first reply line that starts with "Auth=", taken verbatim.
    for (const std::string& line : ReplyLines(reply.data(), length)) {
        if (line.compare(0, 5, "Auth=") == 0) {
            token = line.substr(5);
            found = true;
            break;
        }
    }
    if (!found) return UploadBadLogin;
    // The token goes into a header line as it is.
    if (!IsSafeHeaderText(token)) return UploadUnknownResponse;

    HttpRelatedRequest upload;
    upload.AddHeader(("Authorization: GoogleLogin auth=" + token).c_str());
    upload.AddHeader("GData-Version: 2");
    upload.AddHeader(("X-GData-Client: ytapi-" + settings.videoClientId).c_str());
    upload.AddHeader(("X-GData-Key: key=" + settings.videoDeveloperKey).c_str());
    // The Slug header carries the name the file is uploaded under.
    upload.AddHeader(("Slug: " + UploadFileName(uploadName)).c_str());
    // The entry's keyword is the host part of the language text URL_HOME.
    const std::string entry = BuildVideoEntry(title, HostOf(GetLanguageText("URL_HOME")));
    upload.AddPart("application/atom+xml; charset=UTF-8", entry.data(),
                   static_cast<int>(entry.size()), nullptr);
    std::string bytes;
    // A file that cannot be read ends the upload before any upload traffic is sent.
    if (!ReadFileBytes(file, &bytes)) return UploadFileError;
    upload.AddPart("application/octet-stream", bytes.data(), static_cast<int>(bytes.size()),
                   "binary");
    bytes.clear();

    // Reset because the login post left length holding the login reply's size.
    length = VideoReplyCapacity;
    const std::string uploadUrl =
        JoinServiceAddress(settings.videoUploadAddress, "/feeds/api/users/default/uploads");
    status = upload.Post(uploadUrl.c_str(), reply.data(), &length);
    if (status == 0) return UploadNoConnection;
    if (status != 200 && status != 201 && status != 302 && status != 303) return UploadError;
    XmlElement root;
    ParseXmlReply(reply.data(), length, &root);
    // The reply must parse to a root entry element with a media:group that holds yt:videoid. Any
    // other shape is an unknown response.
    if (root.name != "entry" || !root.HasChild("media:group")) return UploadUnknownResponse;
    const XmlElement& group = *root.GetChild("media:group");
    if (!group.HasChild("yt:videoid")) return UploadUnknownResponse;
    const std::string id = group.GetChild("yt:videoid")->text;
    // Only an id that passes IsPlainId is placed into the "/watch?v=" page address and the "/v/"
    // file address, both built on videoWebAddress.
    if (!IsPlainId(id)) return UploadUnknownResponse;
    *outputType = 4;
    *pageAddress = JoinServiceAddress(settings.videoWebAddress, "/watch?v=" + id);
    *fileAddress = JoinServiceAddress(settings.videoWebAddress, "/v/" + id);
    return UploadOk;
}
