#pragma once

#include <string>

#include "engine/output_settings.h"

// The open layout: output settings, the ordered morphs, the control block and the folder
// of its file.
class Layout {
public:
    OutputSettings settings;
    LayoutControl control;
    std::string folder;
};
