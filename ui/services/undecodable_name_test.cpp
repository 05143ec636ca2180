#include "ui/services/undecodable_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// What a window passes on for a name that is not UTF-8 is its text, encoded again: a path
// that names nothing, beside the name on the disk.
TEST(UndecodableName, IsFoundWhereAWindowPassedOnAChangedName) {
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray latin1 = root + "/caf\xe9";
    ASSERT_EQ(mkdir(latin1.constData(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/ok").constData(), 0700), 0);
    const QString shown = QFile::decodeName("caf\xe9");
    struct Case {
        const char* what;
        QByteArray path;
        QString name;
    };
    const Case cases[] = {
        {"the folder through a window", QFile::encodeName(QFile::decodeName(latin1)) + "/a.tvl",
         shown},
        {"the name itself through a window", QFile::encodeName(QFile::decodeName(latin1)), shown},
        {"the bytes on the disk", latin1 + "/a.tvl", QString()},
        {"a missing file in a text folder", root + "/ok/a.tvl", QString()},
        {"a missing folder", root + "/gone/a.tvl", QString()},
        {"a path that exists", root + "/ok", QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(UndecodableNameOnPath(c.path), c.name) << c.what;
    // The temporary folder's own removal goes by text and would miss it.
    EXPECT_EQ(rmdir(latin1.constData()), 0);
}

// A dragged file's address gives its name's bytes back, whatever they are.
TEST(LocalFilePath, IsTheNameTheAddressCarriesByteForByte) {
    const struct {
        const char* what;
        QUrl url;
        QByteArray path;
    } cases[] = {
        {"Latin-1", QUrl::fromEncoded("file:///tmp/caf%E9/a.tvl"), "/tmp/caf\xe9/a.tvl"},
        {"UTF-8 and signs", QUrl::fromLocalFile(QString::fromUtf8("/tmp/pl\xc3\xa9n a#1%.gif")),
         "/tmp/pl\xc3\xa9n a#1%.gif"},
        {"this host", QUrl::fromEncoded("file://localhost/tmp/a.tvl"), "/tmp/a.tvl"},
        {"another host", QUrl::fromEncoded("file://server/tmp/a.tvl"), ""},
        {"the web", QUrl(QStringLiteral("https://example.org/a.tvl")), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalFilePath(c.url), c.path) << c.what;
}

}  // namespace
