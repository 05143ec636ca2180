#pragma once

#include <string>

// Uploads of a rendered animation or still to the maker's gallery, the video site and the
// photo host, and the four texts built from the addresses a site gives back.

enum UploadSite : int { UploadSiteGallery = 0, UploadSiteVideo = 1, UploadSitePhotoHost = 2 };

enum UploadResult : int {
    UploadNoConnection = 0,
    UploadFileError = 1,
    UploadError = 2,
    UploadUnknownResponse = 3,
    UploadBadLogin = 4,
    UploadInvalid = 5,
    UploadOverLimit = 6,
    UploadDuplicate = 7,
    UploadOk = 8,
};

// Size of each output buffer of an upload.
constexpr int UploadTextCapacity = 4096;
// Addresses longer than this are cut before they are used.
constexpr size_t MaxUploadAddressBytes = 3584;

// One upload: what to send and where the four texts go (any buffer may be null).
struct UploadRecord {
    int site = UploadSiteGallery;
    const char* userName = nullptr;
    const char* password = nullptr;
    int outputType = 0;
    const char* file = nullptr;
    const char* title = nullptr;
    char* pageAddress = nullptr;  // each of UploadTextCapacity bytes
    char* fileAddress = nullptr;
    char* htmlTag = nullptr;
    char* forumCode = nullptr;
};

// Names the upload after the layout, runs the site's uploader and fills the buffers with the
// page address, the file address, an HTML tag and a forum code (zero-terminated, at most
// UploadTextCapacity - 1 bytes each); an empty HTTP slot answers 0 and leaves them untouched.
int UploadAnimation(UploadRecord* record);

// The upload name: the layout's path (or the text of "_FILENAME_UNTITLED") without the
// extension of its file name, followed by the extension of the output type.
std::string MakeUploadName(int outputType);

// Each uploader sets the two addresses only on UploadOk; the video site and the photo host
// turn a video output type (1 or 2) into 4 on success, since the page then shows the site's
// Flash player.
int UploadToGallery(const std::string& userName, const std::string& password, int* outputType,
                    const std::string& file, const std::string& uploadName,
                    const std::string& title, std::string* pageAddress, std::string* fileAddress);
int UploadToVideoSite(const std::string& userName, const std::string& password, int* outputType,
                      const std::string& file, const std::string& uploadName,
                      const std::string& title, std::string* pageAddress, std::string* fileAddress);
int UploadToPhotoHost(const std::string& userName, const std::string& password, int* outputType,
                      const std::string& file, const std::string& uploadName,
                      const std::string& title, std::string* pageAddress, std::string* fileAddress);

// The video site's Atom entry for the title (lines joined by CR LF, a final CR LF).
std::string BuildVideoEntry(const std::string& title, const std::string& keyword);

// The last path component of a name ("\\" and "/" both count).
std::string UploadFileName(const std::string& name);
