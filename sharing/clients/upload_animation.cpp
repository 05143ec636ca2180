/*
 * Handles the upload wizard's output. It maps each output type to a file extension, a type word
 * and a photo-host method, names the upload after the layout, and dispatches the upload record to
 * the gallery, video-site or photo-host uploader. The returned addresses are cut to
 * MaxUploadAddressBytes and copied into the record's buffers, together with an HTML tag and a
 * forum code built from them. These texts are written for every result once the HTTP slots are
 * present, and they use the output type as the uploader left it, so a video that became type 4
 * gets the SWF embed.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "engine/model/output_settings.h"
#include "engine/text/language_table.h"
#include "sharing/clients/upload_clients.h"
#include "sharing/clients/upload_types.h"

namespace {

using enum OutputType;

// Each row holds an output type, the extension appended to the upload name, the type word, and the
// photo host's upload method. Types absent from this table make FindUploadType return null.
const UploadTypeWords UploadTypes[] = {
    {ToInt(OutputAvi), ".avi", "avi", "uploadvideo"},
    {ToInt(OutputQuickTime), ".mov", "qt", "uploadvideo"},
    {ToInt(OutputSwf), ".swf", "swf", "upload"},
    {ToInt(OutputAnimatedGif), ".gif", "gif", "upload"},
    {ToInt(OutputPng), ".png", "png", "upload"},
    {ToInt(OutputJpeg), ".jpg", "jpg", "upload"},
};

// A null buffer is skipped. Otherwise at most UploadTextCapacity - 1 bytes are copied and a
// terminator follows them; for example, a 5000-byte text keeps its first 4095 bytes.
void CopyOut(char* buffer, const std::string& text) {
    if (buffer == nullptr) return;
    const size_t count = std::min(text.size(), static_cast<size_t>(UploadTextCapacity - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
}

// Video outputs and SWF are embedded as players, while other outputs become a linked image.
bool IsMovieForm(int outputType) {
    return IsVideoOutputType(outputType) || outputType == ToInt(OutputSwf);
}

// The size comes from the current layout and is 0 when no layout is open. A still becomes an image
// linked to the wizard's home page; a movie becomes an embed, followed by a "made with" line.
std::string BuildHtmlTag(int outputType, const std::string& fileAddress) {
    const Layout* layout = CurrentLayout();
    const int width = layout != nullptr ? layout->settings.width : 0;
    const int height = layout != nullptr ? layout->settings.height : 0;
    const std::string home = GetLanguageText("URL_HOME_UPLOADWIZARD");
    if (!IsMovieForm(outputType)) {
        return "<a href=\"" + home + "\"><img src=\"" + fileAddress + "\" width=\"" +
               std::to_string(width) + "\" height=\"" + std::to_string(height) +
               "\" border=\"0\" alt=\"\"></a>";
    }
    std::string opening;
    std::string closing;
    int extraHeight = 0;
    switch (outputType) {
        case ToInt(OutputAvi):
            opening = "<embed type=\"application/x-mplayer2\" src=\"";
            closing =
                "\" showcontrols=\"1\" showpositioncontrols=\"0\" showstatusbar=\"1\" "
                "autostart=\"1\" autorewind=\"0\" playcount=\"1\"></embed>";
            // For a 300-pixel layout the AVI embed is 369 high, and a QuickTime embed is 316.
            extraHeight = 69;  // the player's control bar
            break;
        case ToInt(OutputQuickTime):
            opening = "<embed type=\"video/quicktime\" src=\"";
            closing = "\"></embed>";
            extraHeight = 16;
            break;
        // The only movie form that reaches this branch is SWF, which gets no extra height.
        default:
            opening = "<embed type=\"application/x-shockwave-flash\" src=\"";
            closing = "\" wmode=\"transparent\"></embed>";
            break;
    }
    return opening + fileAddress + "\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height + extraHeight) + closing + "<br>" +
           GetLanguageText("_RENDER_HTML_MADEWITH") + " <a href=\"" + home + "\">" +
           GetLanguageText("APP_TITLE") + "</a><br>";
}

// A movie's forum code links to the page address, because a forum cannot play the file. A still
// shows the file itself inside a link to the home page.
std::string BuildForumCode(int outputType, const std::string& pageAddress,
                           const std::string& fileAddress) {
    const std::string home = GetLanguageText("URL_HOME_UPLOADWIZARD");
    if (IsMovieForm(outputType)) {
        return "[URL]" + pageAddress + "[/URL] " + GetLanguageText("_RENDER_HTML_MADEWITH") +
               " [URL=" + home + "]" + GetLanguageText("APP_TITLE") + "[/URL]";
    }
    return "[URL=" + home + "][IMG]" + fileAddress + "[/IMG][/URL]";
}

}  // namespace

const UploadTypeWords* FindUploadType(int outputType) {
    for (const UploadTypeWords& words : UploadTypes) {
        if (words.outputType == outputType) return &words;
    }
    return nullptr;
}

// For example, "C:\\a/b\\c.gif" gives "c.gif"; a name without any separator comes back whole.
std::string UploadFileName(const std::string& name) {
    const size_t separator = name.find_last_of("\\/");
    return separator == std::string::npos ? name : name.substr(separator + 1);
}

// The untitled text is used when there is no current layout or no saved path. For example,
// "/home/me/my.shows/beach" keeps its folder's dot and becomes ".../beach.avi", "/x/a.b.tvl" loses
// only ".tvl", and an output type missing from the table adds no extension.
std::string MakeUploadName(int outputType) {
    const EngineGlobals& globals = Engine();
    std::string name = globals.CurrentLayout != nullptr && globals.CurrentLayoutPath
                           ? *globals.CurrentLayoutPath
                           : GetLanguageText("_FILENAME_UNTITLED");
    // Only a '.' of the file name starts its extension, not one of a folder.
    const size_t dot = name.rfind('.');
    const size_t separator = name.find_last_of("\\/");
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) {
        name.erase(dot);
    }
    if (const UploadTypeWords* words = FindUploadType(outputType)) name += words->extension;
    return name;
}

// A null record and an empty GET or post-form slot both return before any buffer is written.
int UploadAnimation(UploadRecord* record) {
    if (record == nullptr) return UploadError;
    if (Callbacks().HttpGet == nullptr || Callbacks().HttpPostForm == nullptr) {
        return UploadNoConnection;
    }
    // Null strings become empty, so an anonymous gallery upload sends empty user and password
    // fields.
    const std::string userName = record->userName != nullptr ? record->userName : "";
    const std::string password = record->password != nullptr ? record->password : "";
    const std::string file = record->file != nullptr ? record->file : "";
    const std::string title = record->title != nullptr ? record->title : "";
    const std::string uploadName = MakeUploadName(record->outputType);

    std::string pageAddress;
    std::string fileAddress;
    int result = UploadError;
    // An unknown site, such as 7, keeps UploadError but still writes the four texts using empty
    // addresses.
    switch (record->site) {
        case UploadSiteGallery:
            // The output type is passed by address so the uploader can change it; the texts below
            // read the changed value.
            result = UploadToGallery(userName, password, &record->outputType, file, uploadName,
                                     title, &pageAddress, &fileAddress);
            break;
        case UploadSiteVideo:
            result = UploadToVideoSite(userName, password, &record->outputType, file, uploadName,
                                       title, &pageAddress, &fileAddress);
            break;
        case UploadSitePhotoHost:
            result = UploadToPhotoHost(userName, password, &record->outputType, file, uploadName,
                                       title, &pageAddress, &fileAddress);
            break;
        default:
            break;
    }
    // The addresses are cut before any text is built, so all four texts share the cut address. A
    // 3722-byte page address, for example, keeps 3584 bytes.
    if (pageAddress.size() > MaxUploadAddressBytes) pageAddress.resize(MaxUploadAddressBytes);
    if (fileAddress.size() > MaxUploadAddressBytes) fileAddress.resize(MaxUploadAddressBytes);

    CopyOut(record->pageAddress, pageAddress);
    CopyOut(record->fileAddress, fileAddress);
    CopyOut(record->htmlTag, BuildHtmlTag(record->outputType, fileAddress));
    CopyOut(record->forumCode, BuildForumCode(record->outputType, pageAddress, fileAddress));
    return result;
}
