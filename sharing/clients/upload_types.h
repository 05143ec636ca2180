#pragma once

// The words each uploadable output type is sent with.
struct UploadTypeWords {
    int outputType;
    const char* extension;    // of the upload name
    const char* galleryType;  // the gallery's "type" field and file extension
    const char* photoMethod;  // the photo host's upload method
};

// The words of an output type the sites take, or null.
const UploadTypeWords* FindUploadType(int outputType);

// Output types 1 (compressed AVI) and 2 (QuickTime).
inline bool IsVideoOutputType(int outputType) {
    return outputType == 1 || outputType == 2;
}
