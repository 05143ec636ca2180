#pragma once

#include <string>
#include <string_view>

#include "engine/model/layout.h"

class XmlElement;

// Reading layout files into a layout. Every entry point returns an EngineResult code and never
// throws; after a failure the layout may hold a partial read and the caller closes it. Paths
// and values are filled in as read: pictures are not loaded and nothing is validated.

// Opens a layout file of any kind, told apart by its first two bytes: "<?" XML, 0x6606 and
// 0x6616 the binary versions 1.0 and 1.45. The layout's folder becomes the file's folder and,
// when not empty, the process's current directory, so relative picture paths resolve against
// it; a relative path is made absolute against the current directory first. 0, 101 cannot open, 102
// cannot read, 103 unknown format, 201 not a layout, 202 not XML, 203 XML syntax error (also
// for a file that ends before its first two bytes do, which is recorded as ending early, on
// line 1), 9 past the dot caps (dot_caps.h), 1 out of memory (also for other counts that would
// need more than the limits allow).
int OpenLayoutFile(const std::string& path, Layout& layout);

// A layout from XML text in memory (the text must begin with "<?xml", else 202); the layout's
// folder is emptied. The same codes as OpenLayoutFile.
int OpenLayoutText(std::string_view text, Layout& layout);

// Reads an XML layout file or text; the layout's folder stays as it is.
int ReadLayoutFile(const std::string& path, Layout& layout);
int ReadLayoutText(std::string_view text, Layout& layout);

// Any layout bytes in memory, recognised by their first two bytes as OpenLayoutFile does;
// the folder stays as it is.
int ReadLayoutData(std::string_view bytes, Layout& layout);

// Reads a parsed document; false when the root is not a layout. Throws EngineError{TooManyDots}
// when the layout goes past the dot caps and std::bad_alloc when memory runs out.
bool ReadLayoutXml(const XmlElement& root, Layout& layout);
void ReadOutputSettingsXml(const XmlElement& element, OutputSettings& settings);
void ReadLayoutControlXml(const XmlElement& element, LayoutControl& control);
