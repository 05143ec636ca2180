/*
 * Talks to the program's own web services: it signs an address up for update notices through the
 * HttpGet callback, and it sends either a layout with its pictures or a rendered animation as a
 * form through HttpRequest. Each reply's first line is matched against a table of words to turn it
 * into a result code, and a fallback error covers a line that matches none. The send and sign-up
 * addresses come from the sharing settings, or from the language table when the setting is empty.
 * Both send functions return SendNoConnection when the HttpPostForm callback is missing, before
 * building anything.
 */
#include "sharing/clients/maker_services.h"

#include <string>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "engine/model/output_settings.h"
#include "engine/text/language_table.h"
#include "engine/text/text_utils.h"
#include "sharing/requests/file_bytes.h"
#include "sharing/requests/http_request.h"
#include "sharing/requests/reply_readers.h"
#include "sharing/settings/sharing_settings.h"

namespace {

constexpr int ReplyCapacity = 4096;
// Addresses shorter than this many bytes are refused before any request, so a 7-byte address gives
// SignupInvalid.
constexpr size_t MinimumSignupAddressBytes = 8;

struct ReplyWord {
    const char* word;
    int result;
};

// The result of the reply's first line, or `otherwise` when it is none of the words.
int MatchFirstLine(const char* reply, int length, const std::vector<ReplyWord>& words,
                   int otherwise) {
    // Only the first line counts. Words are compared whole and in table order, and the first exact
    // match wins.
    const std::vector<std::string> lines = ReplyLines(reply, length);
    if (lines.empty()) return otherwise;
    for (const ReplyWord& entry : words) {
        if (lines.front() == entry.word) return entry.result;
    }
    return otherwise;
}

std::string SendMorphAddress() {
    const std::string address = GetSharingSettings().sendMorphAddress;
    return address.empty() ? GetLanguageText("URL_SENDMORPH") : address;
}

int PostSend(HttpRequest& request) {
    char reply[ReplyCapacity];
    int length = ReplyCapacity;
    // Every send posts to the same address, which is looked up again on each call.
    const int status = request.Post(SendMorphAddress().c_str(), reply, &length, 0);
    if (status == 0) return SendNoConnection;
    if (status != 200) return SendError;
    return MatchFirstLine(
        reply, length,
        {{"NO", SendInvalid}, {"WAIT", SendSubmitLimit}, {"LIMIT", SendTooMany}, {"OK", SendOk}},
        SendError);
}

}  // namespace

int SignUpForUpdateNotices(const char* email) {
    const HttpGetFn get = Callbacks().HttpGet;
    // Without the HttpGet callback no request is tried. A null email counts as empty and so is too
    // short.
    if (get == nullptr) return SignupNoConnection;
    const std::string address = email != nullptr ? email : "";
    if (address.size() < MinimumSignupAddressBytes) return SignupInvalid;

    std::string base = GetSharingSettings().signUpAddress;
    if (base.empty()) base = GetLanguageText("URL_INFO");
    // The email is URL-encoded so its characters cannot break the query; the version follows it as
    // it is.
    const std::string url = base + "?email=" + UrlEncode(address) + "&ver=" + NoticeProgramVersion;
    char reply[ReplyCapacity];
    int length = ReplyCapacity;
    const int status = get(url.c_str(), reply, &length);
    if (status == 0) return SignupNoConnection;
    if (status != 200) return SignupError;
    return MatchFirstLine(reply, length,
                          {{"NO", SignupInvalid},
                           {"WAIT", SignupSubmitLimit},
                           {"REMOVE", SignupRemoved},
                           {"BOUNCE", SignupBounced},
                           {"JUST", SignupJustAdded},
                           {"ALREADY", SignupAlreadyAdded},
                           {"OK", SignupOk}},
                          SignupError);
}

int SubmitLayout(const char* fromAddress) {
    if (Callbacks().HttpPostForm == nullptr) return SendNoConnection;
    const EngineGlobals& globals = Engine();
    const Layout* layout = globals.CurrentLayout.get();
    // Both a layout and its saved path are needed, because the layout file itself is what gets
    // sent.
    if (layout == nullptr || !globals.CurrentLayoutPath) return SendFileError;
    const std::string& layoutPath = *globals.CurrentLayoutPath;

    HttpRequest request;
    request.AddField("from", fromAddress, 0, nullptr);
    request.AddField("to", GetSharingSettings().submissionAddress.c_str(), 0, nullptr);
    request.AddField("type", "tvl", 0, nullptr);
    std::string bytes;
    if (!ReadFileBytes(layoutPath, &bytes)) return SendFileError;
    request.AddField("file", bytes.data(), static_cast<int>(bytes.size()), layoutPath.c_str());
    // numpic announces two pictures per morph even when some are skipped below. Field names follow
    // 2*i+side, so morph 1's second picture is pic3.
    request.AddIntField("numpic", 2 * layout->MorphCount());
    for (int i = 0; i < layout->MorphCount(); ++i) {
        for (int side = 0; side < 2; ++side) {
            const std::string& path = layout->morphs[i]->Pictures[side].PicturePath;
            // Unreadable pictures are left out; the numbering keeps their place.
            if (path.empty() || !ReadFileBytes(path, &bytes)) continue;
            const std::string name = "pic" + std::to_string(2 * i + side);
            request.AddField(name.c_str(), bytes.data(), static_cast<int>(bytes.size()),
                             path.c_str());
        }
    }
    return PostSend(request);
}

int EmailAnimation(const char* fromAddress, const char* toAddresses, int outputType,
                   const char* file) {
    if (Callbacks().HttpPostForm == nullptr) return SendNoConnection;
    // Only SWF and animated GIF can be mailed. Any other type returns SendError before any file is
    // read.
    const char* typeWord = outputType == ToInt(OutputType::OutputSwf)           ? "swf"
                           : outputType == ToInt(OutputType::OutputAnimatedGif) ? "gif"
                                                                                : nullptr;
    if (typeWord == nullptr) return SendError;
    const Layout* layout = CurrentLayout();
    const std::string path = file != nullptr ? file : "";

    HttpRequest request;
    request.AddField("from", fromAddress, 0, nullptr);
    request.AddField("to", toAddresses, 0, nullptr);
    request.AddField("type", typeWord, 0, nullptr);
    request.AddIntField("width", layout != nullptr ? layout->settings.width : 0);
    request.AddIntField("height", layout != nullptr ? layout->settings.height : 0);
    std::string bytes;
    // A missing path or an unreadable file gives SendFileError. The thumbnail is read from the
    // same path with .thm appended.
    if (path.empty() || !ReadFileBytes(path, &bytes)) return SendFileError;
    // The names sent are fixed, animation.gif or animation.swf and thumb.jpg, rather than the
    // local file's name.
    const std::string fileName = std::string("animation.") + typeWord;
    request.AddField("file", bytes.data(), static_cast<int>(bytes.size()), fileName.c_str());
    if (!ReadFileBytes(path + ".thm", &bytes)) return SendFileError;
    request.AddField("thumb", bytes.data(), static_cast<int>(bytes.size()), "thumb.jpg");
    return PostSend(request);
}
