#pragma once

#include <QString>
#include <vector>

// A library the program links, as the About box credits it.
struct LibraryCredit {
    // The language text naming the library with its copyright holders and licence; %1 is the
    // version, %2 the licence where the build decides it.
    const char* key;
    QString version;
    QString licence;
};

// Every library the program links (Qt, FFmpeg, libcurl, QtKeychain, FreeImage, libjpeg-turbo,
// libpng, zlib), each with the version in use: read from the library at run time where it
// tells, else the one it was built against; QtKeychain tells neither reliably.
std::vector<LibraryCredit> LinkedLibraries();

// The credits the About box shows: the libraries, one paragraph each, and where their licence
// texts are.
QString LibraryCreditsText();
