#pragma once

#include <string>
#include <vector>

#include "app/render/render_target.h"
#include "engine/core/enum_int.h"
#include "engine/model/output_settings.h"

// A layout's output settings for the window tests: an animated GIF into the file the test names,
// which the render then asks nothing more about.
struct GifTargetSource : RenderTargetSource {
    std::string file;
    int outputType() override { return ToInt(OutputType::OutputAnimatedGif); }
    std::string outputTypeFilter(int) override { return "GIF|*.gif|"; }
    std::vector<int> outputTypes(int type) override { return {type}; }
    std::string outputFile() override { return file; }
    std::string outputCodec() override { return ""; }
};
