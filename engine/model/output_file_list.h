#pragma once

#include <string>
#include <vector>

// The paths written by the last successful render to a file; emptied when a render starts.
std::vector<std::string>& OutputFileList();
