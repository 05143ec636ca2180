#pragma once

#include "engine/model/output_settings.h"

// The upload wizard's rules that need no window.

// The key word of a site in language keys: "TAVROLIN", "YOUTUBE", "PHOTOBUCKET".
const char* UploadSiteWord(int site);

// The output types offered, in the circular order the type is picked in: compressed AVI, SWF,
// animated GIF, JPEG, PNG.
constexpr int UploadTypeCount = 5;
constexpr int UploadTypeOrder[UploadTypeCount] = {
    ToInt(OutputType::OutputAvi), ToInt(OutputType::OutputSwf),
    ToInt(OutputType::OutputAnimatedGif), ToInt(OutputType::OutputJpeg),
    ToInt(OutputType::OutputPng)};

// The type to set: the first enabled one in the circular order, starting at the stored type's
// place (at compressed AVI for a stored value outside the order); 0 when none is enabled.
// enabled[i] tells whether UploadTypeOrder[i] is.
int PickUploadType(int storedType, const bool enabled[UploadTypeCount]);

// Whether the site takes the type: the video site takes movies only.
bool SiteTakesType(int site, int outputType);

// The message key of an upload result.
const char* UploadResultKey(int result);
