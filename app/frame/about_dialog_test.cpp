/*
 * Checks the About box's library notices. Each linked library must be named with the version the
 * running program reports and with its licence, and the text must point to the system's
 * documentation folder. The notices must also scroll inside a read-only box rather than make the
 * dialog tall. Versions are read from each library's own call, so the expected text follows
 * whichever build is linked.
 */
#include "app/frame/about_dialog.h"

#include <FreeImage.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
}

#include "dialogs/wizard/wizard_test_support.h"

namespace {

// The paragraph of the About box's library list that begins with the name and version.
QString ParagraphOf(const QString& text, const QString& start) {
    // Paragraphs are split on blank lines and the first that begins with start is returned. If
    // none matches, the empty string is returned, and it then fails the licence check below.
    for (const QString& paragraph : text.split(QStringLiteral("\n\n")))
        if (paragraph.startsWith(start)) return paragraph;
    return QString();
}

TEST(AboutDialog, NamesEveryLinkedLibraryWithTheVersionInUseAndItsLicence) {
    EnglishEngineSession engine;
    AboutDialog dialog;
    ASSERT_NE(dialog.libraries(), nullptr);
    const QString text = dialog.libraries()->toPlainText();
    const struct {
        QString start;
        QString licence;
    } libraries[] = {
        {QStringLiteral("Qt ") + qVersion(), "GNU Lesser General Public License, version 3"},
        // Debian's build has FFmpeg's GPL parts; the library's own word is shown.
        {QStringLiteral("FFmpeg ") + av_version_info(), avcodec_license()},
        {QStringLiteral("libcurl ") + curl_version_info(CURLVERSION_NOW)->version, "curl licence"},
        {QStringLiteral("QtKeychain"), "BSD licence"},
        {QStringLiteral("FreeImage ") + FreeImage_GetVersion(),
         "FreeImage Public License, version 1.0, or the GNU General Public License"},
        {QStringLiteral("libjpeg-turbo "),
         "This software is based in part on the work of the Independent JPEG Group."},
        {QStringLiteral("libpng ") + png_get_libpng_ver(nullptr), "PNG Reference Library License"},
        {QStringLiteral("zlib ") + zlibVersion(), "zlib licence"},
    };
    for (const auto& library : libraries) {
        const QString paragraph = ParagraphOf(text, library.start);
        EXPECT_TRUE(paragraph.contains(library.licence))
            << library.start.toStdString() << ": " << paragraph.toStdString();
    }
    // Only that some path under /usr/share/doc/ appears is checked, not which one.
    EXPECT_TRUE(text.contains(QStringLiteral("/usr/share/doc/")));
    // The list scrolls in its box instead of stretching the dialog past the screen.
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.libraries()->isReadOnly());
    // A maximum above 0 means the text is longer than its box. The height under 600 shows the box
    // did not stretch to fit the text.
    EXPECT_GT(dialog.libraries()->verticalScrollBar()->maximum(), 0);
    EXPECT_LT(dialog.height(), 600);
}

}  // namespace
