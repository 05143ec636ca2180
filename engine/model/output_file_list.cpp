#include "engine/model/output_file_list.h"

// One function-local static list, built on first use, shared by every caller.
std::vector<std::string>& OutputFileList() {
    static std::vector<std::string> files;
    return files;
}
