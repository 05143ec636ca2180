/*
 * Gathers each linked library's version and licence and turns them into the About box credits.
 * LinkedLibraries pairs a language key with each library, calling into the library for its version
 * where it reports one and falling back to compile-time macros for libjpeg. LibraryCreditsText
 * looks up each key's text, fills in the version and licence, and places the results between an
 * opening paragraph and a closing licence-texts paragraph.
 */
#include "app/frame/library_credits.h"

#include <FreeImage.h>
#include <curl/curl.h>
#include <png.h>
#include <zlib.h>

#include <QStringList>
#include <QtGlobal>
#include <cstdio>

// Before jpeglib.h, which leaves FILE and size_t to its includer.
#include <jpeglib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
}

#include "ui/text/text_helpers.h"

namespace {

// The two-step stringizing lets the argument macro expand first, so the result is the defined
// version text rather than the macro's own name.
#define TAVROLIN_TEXT_OF(value) #value
#define TAVROLIN_VERSION_TEXT(value) TAVROLIN_TEXT_OF(value)

QString JpegVersion() {
#ifdef LIBJPEG_TURBO_VERSION
    return QStringLiteral(TAVROLIN_VERSION_TEXT(LIBJPEG_TURBO_VERSION));
#else
    // Plain libjpeg gives only an integer, so a value such as 80 is shown as "80".
    return QString::number(JPEG_LIB_VERSION);
#endif
}

QString CurlVersion() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    // An empty version results when libcurl returns no info or no version string.
    return info != nullptr && info->version != nullptr ? QString::fromLatin1(info->version)
                                                       : QString();
}

}  // namespace

std::vector<LibraryCredit> LinkedLibraries() {
    return {
        {"DLGABOUT_LIBRARY_QT", QString::fromLatin1(qVersion()), QString()},
        // Distributions build FFmpeg with or without its GPL parts; the library says which.
        {"DLGABOUT_LIBRARY_FFMPEG", QString::fromLatin1(av_version_info()),
         QString::fromLatin1(avcodec_license())},
        {"DLGABOUT_LIBRARY_CURL", CurlVersion(), QString()},
        {"DLGABOUT_LIBRARY_KEYCHAIN", QString(), QString()},
        {"DLGABOUT_LIBRARY_FREEIMAGE", QString::fromLatin1(FreeImage_GetVersion()), QString()},
        {"DLGABOUT_LIBRARY_JPEG", JpegVersion(), QString()},
        {"DLGABOUT_LIBRARY_PNG", QString::fromLatin1(png_get_libpng_ver(nullptr)), QString()},
        {"DLGABOUT_LIBRARY_ZLIB", QString::fromLatin1(zlibVersion()), QString()},
        // Asked which keys are down as a window shows; it tells no version of its own.
        {"DLGABOUT_LIBRARY_XCB", QString(), QString()},
    };
}

QString LibraryCreditsText() {
    QStringList paragraphs{LookupText("DLGABOUT_LIBRARIES")};
    for (const LibraryCredit& library : LinkedLibraries()) {
        QString text = LookupText(library.key);
        // QString::arg fills the lowest-numbered marker, so once %1 is filled, the next arg goes
        // to %2. A text with only %2 skips this step, which keeps the version out of the licence's
        // place.
        if (text.contains(QLatin1String("%1"))) text = text.arg(library.version);
        if (text.contains(QLatin1String("%2"))) text = text.arg(library.licence);
        paragraphs << text;
    }
    paragraphs << LookupText("DLGABOUT_LICENCE_TEXTS");
    // The paragraphs are separated by a blank line.
    return paragraphs.join(QStringLiteral("\n\n"));
}
