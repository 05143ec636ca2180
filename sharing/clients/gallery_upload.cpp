/*
 * Uploads a rendered file and its thumbnail to the gallery service, then builds the page and file
 * addresses from the id the service answers. UploadToGallery first posts the login alone when a
 * user name or password is given, then clears the request and posts the full form to the same
 * upload address. Both posts go through PostForReplyLines, which turns the HTTP status and the
 * reply's first line into an upload result. The one HttpRequest serves both posts, so Clear must
 * come before the second set of fields.
 */
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "engine/text/language_table.h"
#include "sharing/clients/upload_clients.h"
#include "sharing/clients/upload_types.h"
#include "sharing/requests/file_bytes.h"
#include "sharing/requests/http_request.h"
#include "sharing/requests/reply_readers.h"
#include "sharing/settings/sharing_settings.h"

namespace {

constexpr int GalleryReplyCapacity = 4096;

// Posts the request and reads the reply's lines. Answers the result that ends the upload
// (no connection, an error, a refused login or the limit), or UploadOk to read on.
int PostForReplyLines(HttpRequest& request, const std::string& url,
                      std::vector<std::string>* lines) {
    char reply[GalleryReplyCapacity];
    // length starts at the buffer's capacity and is passed by pointer to Post; ReplyLines then
    // reads the reply up to that length.
    int length = GalleryReplyCapacity;
    const int status = request.Post(url.c_str(), reply, &length, 0);
    // A status of 0 counts as no connection, and any status other than 200 is an error, both
    // before the reply is looked at.
    if (status == 0) return UploadNoConnection;
    if (status != 200) return UploadError;
    *lines = ReplyLines(reply, length);
    // An empty reply is an error, so a caller that gets UploadOk always has at least one line.
    // USER or LIMIT on the first line ends the upload whatever follows.
    if (lines->empty()) return UploadError;
    if (lines->front() == "USER") return UploadBadLogin;
    if (lines->front() == "LIMIT") return UploadOverLimit;
    return UploadOk;
}

}  // namespace

int UploadToGallery(const std::string& userName, const std::string& password, int* outputType,
                    const std::string& file, const std::string& uploadName,
                    const std::string& title, std::string* pageAddress, std::string* fileAddress) {
    const UploadTypeWords* words = FindUploadType(*outputType);
    // An output type with no gallery words cannot be uploaded; this is checked before any request
    // is built.
    if (words == nullptr) return UploadError;
    const std::string server = GetSharingSettings().galleryAddress;
    const std::string url = JoinServiceAddress(server, "/upload.php");
    HttpRequest request;

    // With both name and password empty the login check is skipped, and the upload still sends
    // both fields, empty.
    if (!userName.empty() || !password.empty()) {
        request.AddField("username", userName.c_str(), 0, nullptr);
        request.AddField("password", password.c_str(), 0, nullptr);
        request.AddField("check", "1", 0, nullptr);
        std::vector<std::string> lines;
        const int result = PostForReplyLines(request, url, &lines);
        if (result != UploadOk) return result;
    }

    request.Clear();
    const Layout* layout = CurrentLayout();
    request.AddField("username", userName.c_str(), 0, nullptr);
    request.AddField("password", password.c_str(), 0, nullptr);
    request.AddField("prog", GetLanguageText("URL_PATH").c_str(), 0, nullptr);
    request.AddField("type", words->galleryType, 0, nullptr);
    // Without an open layout, width and height go out as 0.
    request.AddIntField("width", layout != nullptr ? layout->settings.width : 0);
    request.AddIntField("height", layout != nullptr ? layout->settings.height : 0);
    request.AddField("text", title.c_str(), 0, nullptr);
    std::string bytes;
    if (!ReadFileBytes(file, &bytes)) return UploadFileError;
    request.AddField("file", bytes.data(), static_cast<int>(bytes.size()), uploadName.c_str());
    // The thumbnail is read from the same path with .thm appended, e.g. movie.gif.thm. If either
    // file cannot be read, the result is UploadFileError and nothing is posted.
    if (!ReadFileBytes(file + ".thm", &bytes)) return UploadFileError;
    request.AddField("thumb", bytes.data(), static_cast<int>(bytes.size()), uploadName.c_str());
    bytes.clear();

    std::vector<std::string> lines;
    const int result = PostForReplyLines(request, url, &lines);
    if (result != UploadOk) return result;
    // lines is never empty here, because PostForReplyLines answers UploadError on an empty reply.
    // OK with a missing or empty second line is still an error.
    if (lines.front() == "INVALID") return UploadInvalid;
    if (lines.front() != "OK" || lines.size() < 2 || lines[1].empty()) return UploadError;
    // The id goes into addresses, a page and forum code: only a plain one is taken.
    const std::string& id = lines[1];
    if (!IsPlainId(id)) return UploadUnknownResponse;
    *pageAddress = JoinServiceAddress(server, "/view.php?a=587&i=" + id);
    *fileAddress = JoinServiceAddress(server, "/anim/" + id + "." + words->galleryType);
    return UploadOk;
}
