#pragma once

#include "engine/model/output_settings.h"

// The words each uploadable output type is sent with.
struct UploadTypeWords {
    int outputType;
    const char* extension;    // of the upload name
    const char* galleryType;  // the gallery's "type" field and file extension
    const char* photoMethod;  // the photo host's upload method
};

// The words of an output type the sites take, or null.
const UploadTypeWords* FindUploadType(int outputType);

// Compressed AVI and QuickTime.
inline bool IsVideoOutputType(int outputType) {
    return outputType == ToInt(OutputType::OutputAvi) ||
           outputType == ToInt(OutputType::OutputQuickTime);
}
