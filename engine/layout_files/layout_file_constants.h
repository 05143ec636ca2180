#pragma once

#include <cstddef>

// Fixed values of the layout file that the format leaves to us, kept in one place.

// The namespace of the root element: the address of the maker's web site. Never read back.
inline constexpr const char* LayoutNamespaceUrl = "https://www.ilos-tavrolin.example/";
inline constexpr const char* LayoutRootName = "ilos_tavrolin_layout";
inline constexpr const char* LayoutDeclarationLine = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
inline constexpr const char* LayoutStylesheetLine =
    "<?xml-stylesheet type=\"text/xsl\" href=\"tavrolin.xsl\"?>";

// First two bytes of each kind of layout file, read little-endian.
inline constexpr int LayoutXmlMagic = 0x3F3C;        // "<?"
inline constexpr int LegacyLayoutMagic10 = 0x6606;   // binary, version 1.0
inline constexpr int LegacyLayoutMagic145 = 0x6616;  // binary, version 1.45

// Key dots that one layout may need once its key frames are complete (one key dot per dot in
// every key frame, delays turned into key frames). A file asking for more is refused, naming
// the cap (dot_caps.h), rather than allocating gigabytes for a few bytes of counts.
inline constexpr long long MaxLayoutKeyDots = 4'000'000;

// Legacy files hold one morph; anything larger than this is refused as out of memory before
// it is read.
inline constexpr long long MaxLegacyLayoutFileBytes = 64LL << 20;
