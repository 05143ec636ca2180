#pragma once

#include <cstdio>

#include "engine/pictures/picture_file_check.h"

// Walks the header, the lengths of the sections, and the rows of the merged picture of a PSD or
// PSB file against the file's size; the file position is left anywhere.
PictureFileCheck CheckPsdFile(std::FILE* file);
