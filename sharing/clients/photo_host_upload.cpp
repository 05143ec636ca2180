/*
 * Uploads a rendered file to the photo host in three calls. A GET fetches a service token, a GET
 * login returns a session key and the address to upload to, and a multipart POST then sends the
 * file to that address. Each call carries an MD5 signature built from the method, the private key,
 * the consumer id and the token or session key of that step. Replies are read as XML: the "stat"
 * attribute and the error codes are mapped to UploadResult, and a success yields the browse and
 * direct addresses of the photo or video element.
 */
#include <string>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "engine/text/md5.h"
#include "engine/text/text_utils.h"
#include "engine/text/xml_reader.h"
#include "sharing/clients/upload_clients.h"
#include "sharing/clients/upload_types.h"
#include "sharing/requests/file_bytes.h"
#include "sharing/requests/http_request.h"
#include "sharing/requests/reply_readers.h"
#include "sharing/settings/sharing_settings.h"

namespace {

// One byte is kept free for the terminator written behind the reply.
constexpr int PhotoReplyCapacity = 4095;

// A status of 0 means nothing was received; root is filled only when the status is 200.
struct ApiReply {
    int status = 0;
    XmlElement root;
};

// length goes in as the buffer's capacity, and after the call it is the length handed to the XML
// parser. The spare byte in the buffer is for the terminator.
ApiReply GetApi(const std::string& url) {
    ApiReply answer;
    char reply[PhotoReplyCapacity + 1];
    int length = PhotoReplyCapacity;
    answer.status = Callbacks().HttpGet(url.c_str(), reply, &length);
    if (answer.status == 200) ParseXmlReply(reply, length, &answer.root);
    return answer;
}

// Both the element name and the "ok" value must match exactly; any other stat, or a different root
// element, counts as not ok.
bool IsOkResponse(const XmlElement& root) {
    return root.name == "response" && std::string(root.GetAttribute("stat")) == "ok";
}

// The "code" of a failed response's error, or "" when the response is not such a failure.
std::string FailureCode(const XmlElement& root) {
    // Returns empty for a successful response, for a root that is not "response", and for a
    // failure with no error child.
    if (root.name != "response" || std::string(root.GetAttribute("stat")) != "fail" ||
        !root.HasChild("error")) {
        return {};
    }
    return root.GetChild("error")->GetAttribute("code");
}

}  // namespace

int UploadToPhotoHost(const std::string& userName, const std::string& password, int* outputType,
                      const std::string& file, const std::string& uploadName,
                      const std::string& title, std::string* pageAddress,
                      std::string* fileAddress) {
    // Output types missing from the upload table, such as 3, stop here with UploadError before any
    // request is made.
    const UploadTypeWords* words = FindUploadType(*outputType);
    if (words == nullptr) return UploadError;
    const SharingSettings settings = GetSharingSettings();
    // settings is a local copy, so both the reference and the lambda below stay valid for the
    // whole call.
    const std::string& scid = settings.photoHostConsumerId;
    // Every call is signed with the method, the private key, the consumer id and, where the
    // call has one, the service token or the session key.
    const auto sign = [&](const std::string& method, const std::string& extra) {
        return Md5HexDigest(method + settings.photoHostPrivateKey + scid + extra);
    };
    const std::string api = JoinServiceAddress(settings.photoHostAddress, "/svc/api.php");

    // The consumer id is URL-encoded in the query but signed raw. The first call has no token, so
    // its extra part is empty.
    ApiReply reply = GetApi(api + "?method=getservicetoken&version=1.0&scid=" + UrlEncode(scid) +
                            "&sig=" + sign("getservicetoken", ""));
    // Each API step maps the same way: status 0 is no connection, any other non-200 status is an
    // error, and a 200 without the expected content is an unknown response.
    if (reply.status == 0) return UploadNoConnection;
    if (reply.status != 200) return UploadError;
    if (!IsOkResponse(reply.root) || !reply.root.HasChild("service_token")) {
        return UploadUnknownResponse;
    }
    const std::string token = ChildText(reply.root, "service_token");

    // The password is sent as its MD5 hex digest. The token is URL-encoded in the query but signed
    // as it is, so "tok en&1" appears as tok+en%261 while the signature uses the raw text.
    reply = GetApi(api + "?method=login&version=1.0&scid=" + UrlEncode(scid) +
                   "&service_token=" + UrlEncode(token) + "&username=" + UrlEncode(userName) +
                   "&password=" + Md5HexDigest(password) + "&sig=" + sign("login", token));
    if (reply.status == 0) return UploadNoConnection;
    if (reply.status != 200) return UploadError;
    const std::string loginFailure = FailureCode(reply.root);
    // Only these two failure codes mean a bad login. Any other failure fails IsOkResponse below
    // and becomes UploadUnknownResponse.
    if (loginFailure == "102" || loginFailure == "013") return UploadBadLogin;
    if (!IsOkResponse(reply.root) || !reply.root.HasChild("session_key") ||
        !reply.root.HasChild("url")) {
        return UploadUnknownResponse;
    }
    const std::string sessionKey = ChildText(reply.root, "session_key");
    const std::string uploadUrl = ChildText(reply.root, "url");
    // The reply names where to send the file; nothing but a web address is followed.
    if (!IsShareableAddress(uploadUrl)) return UploadUnknownResponse;

    HttpRequest upload;
    // The method word comes from the type table ("upload" or "uploadvideo"), and the same word is
    // signed together with the session key.
    upload.AddField("method", words->photoMethod, 0, nullptr);
    upload.AddField("version", "1.0", 0, nullptr);
    upload.AddField("scid", scid.c_str(), 0, nullptr);
    upload.AddField("session_key", sessionKey.c_str(), 0, nullptr);
    upload.AddField("sig", sign(words->photoMethod, sessionKey).c_str(), 0, nullptr);
    upload.AddField("description", title.c_str(), 0, nullptr);
    std::string bytes;
    // The file is read only after both API calls, so a missing file is reported after the token
    // and login requests have already been made.
    if (!ReadFileBytes(file, &bytes)) return UploadFileError;
    upload.AddField("uploadfile", bytes.data(), static_cast<int>(bytes.size()), uploadName.c_str());
    bytes.clear();

    char text[PhotoReplyCapacity + 1];
    int length = PhotoReplyCapacity;
    const int status = upload.Post(uploadUrl.c_str(), text, &length, 0);
    if (status == 0) return UploadNoConnection;
    if (status != 200) return UploadError;
    XmlElement root;
    // The parse result is not checked. A reply that is not XML, such as "garbage", is caught by
    // the root-name test that follows.
    ParseXmlReply(text, length, &root);
    if (root.name != "response") return UploadUnknownResponse;
    const std::string code = FailureCode(root);
    // The failure codes are split into four outcomes; an unlisted code such as "999" falls through
    // to UploadUnknownResponse.
    if (code == "105" || code == "121") return UploadInvalid;
    if (code == "109" || code == "111") return UploadOverLimit;
    if (code == "113") return UploadDuplicate;
    if (code == "106" || code == "110" || code == "112") return UploadError;
    if (!IsOkResponse(root)) return UploadUnknownResponse;

    // A video is looked for under <video> and a still under <photo>. If that element is missing,
    // or lacks a child, the address stays empty and the result is still UploadOk.
    const bool video = IsVideoOutputType(*outputType);
    std::string page;
    std::string direct;
    const char* itemName = video ? "video" : "photo";
    if (root.HasChild(itemName)) {
        const XmlElement& item = *root.GetChild(itemName);
        page = ChildText(item, "browseurl");
        direct = ChildText(item, "url");
    }
    // Both go into a page, an HTML tag and forum code.
    if ((!page.empty() && !IsShareableAddress(page)) ||
        (!direct.empty() && !IsShareableAddress(direct))) {
        return UploadUnknownResponse;
    }
    *pageAddress = page;
    *fileAddress = direct;
    // The output type is rewritten only on success; every failure above leaves the caller's value
    // as it was.
    if (video) *outputType = 4;
    return UploadOk;
}
