/*
 * Pure helpers for the upload wizard. They map a site code to its language-key word and an upload
 * result to its message key, pick the output type in the header's circular order, and say whether
 * a site takes a type.
 */
#include "dialogs/upload_wizard/upload_choices.h"

#include "sharing/clients/upload_clients.h"

const char* UploadSiteWord(int site) {
    switch (site) {
        case UploadSiteVideo:
            return "YOUTUBE";
        case UploadSitePhotoHost:
            return "PHOTOBUCKET";
        // Any site code other than the two named ones gets the third word.
        default:
            return "TAVROLIN";
    }
}

int PickUploadType(int storedType, const bool enabled[UploadTypeCount]) {
    int start = 0;
    // Order values are distinct, so at most one index matches. With no match, start stays 0.
    for (int i = 0; i < UploadTypeCount; ++i) {
        if (UploadTypeOrder[i] == storedType) start = i;
    }
    // For example, a stored SWF gives start 1. If only AVI is enabled, indexes 1 to 4 are skipped
    // and n = 4 wraps to index 0, returning AVI.
    for (int n = 0; n < UploadTypeCount; ++n) {
        const int i = (start + n) % UploadTypeCount;
        if (enabled[i]) return UploadTypeOrder[i];
    }
    return 0;
}

bool SiteTakesType(int site, int outputType) {
    // Only the video site restricts types; every other site takes any type.
    if (site == UploadSiteVideo) return outputType == ToInt(OutputType::OutputAvi);
    return true;
}

const char* UploadResultKey(int result) {
    switch (result) {
        case UploadNoConnection:
            return "DLGUPLOADWIZARD_MSG_INETFAIL";
        case UploadFileError:
            return "DLGUPLOADWIZARD_MSG_FILE";
        case UploadUnknownResponse:
            return "DLGUPLOADWIZARD_MSG_UNKNOWNRESPONSE";
        case UploadBadLogin:
            return "DLGUPLOADWIZARD_MSG_USERPASS";
        case UploadInvalid:
            return "DLGUPLOADWIZARD_MSG_INVALID";
        case UploadOverLimit:
            return "DLGUPLOADWIZARD_MSG_OVERLIMIT";
        case UploadDuplicate:
            return "DLGUPLOADWIZARD_MSG_DUPLICATE";
        case UploadOk:
            return "DLGUPLOADWIZARD_MSG_OK";
        // Any unlisted result, including UploadError, gets the generic error key.
        default:
            return "DLGUPLOADWIZARD_MSG_ERROR";
    }
}
