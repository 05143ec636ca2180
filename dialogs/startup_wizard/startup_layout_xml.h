#pragma once

#include <string>
#include <vector>

// What the start-up wizard builds from the pictures the user picked.
enum class StartupLayoutKind { Morph, Series, Warp, Composite };

// The layout the wizard opens as an untitled layout: one XML line without spaces other than
// between attributes. Paths are byte strings (UTF-8 file names) and are escaped, so that a path
// holding & < > ' or " opens as itself. A series of n pictures is one morph of the first two and
// n - 2 linked morphs, each continuing from the previous morph's end picture.
std::string BuildStartupLayoutXml(StartupLayoutKind kind, const std::string& first,
                                  const std::string& second,
                                  const std::vector<std::string>& series);
