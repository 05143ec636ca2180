#pragma once

#include <optional>
#include <string>

#include "engine/model/layout.h"
#include "engine/placing/file_identity.h"
#include "engine/placing/write_plan.h"

// Writing a layout as a ".tvl" XML file: UTF-8 bytes without a byte-order mark, LF line ends,
// one TAB per nesting level.

// The whole document: the declaration, the stylesheet line and the root element. Picture
// paths in the layout's folder are written as file names. A composite's first own key frame
// is written with its positions at 0.
std::string LayoutToXml(const Layout& layout);

// The root element and everything inside it, at `indent`.
void WriteLayoutXml(std::string& out, const Layout& layout, int indent);
void WriteOutputSettingsXml(std::string& out, const OutputSettings& settings, int indent);

// Saves the layout to `path`: the layout's folder becomes the path's folder and every
// composite's first own key frame is zeroed in the layout (as the file has it). The text goes
// to a new file beside the target, which then replaces the target, so a failed save leaves
// the previous file as it was; it does so only over what the user agreed to replace (`agreed`,
// ReplacementFile::CommitOver), and fails where another file is there instead
// (TargetChangedError). 0; 101 when the file cannot be created; 104 when writing, closing or
// replacing it fails (either with the file and the system's reason recorded, file_failure.h); 1
// when out of memory. `written` receives the saved file's identity and the digest of the bytes
// written.
int WriteLayoutFile(const std::string& path, Layout& layout, const AgreedTarget& agreed,
                    std::optional<FileState>* written = nullptr);
