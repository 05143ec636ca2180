#include "ui/services/ui_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {

struct RecordingLauncher : UrlLauncher {
    QStringList opened;
    bool launch(const QString& url) override {
        opened << url;
        return true;
    }
};

TEST(UrlOpener, OpensOnlyWebAndMailAddresses) {
    RecordingLauncher launcher;
    ScopedUiServices scope(nullptr, nullptr, &launcher);
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {{"http://example.org/", true},
                          {"https://example.org/forum?a=1&b=2", true},
                          {"HTTPS://example.org", true},
                          {"mailto:someone@example.org", true},
                          {"file:///etc/passwd", false},
                          {"javascript:alert(1)", false},
                          {"ftp://example.org/", false},
                          {"/usr/bin/xterm", false},
                          {"example.org", false},
                          {"http://", false},
                          {"mailto:", false},
                          {"", false},
                          {"smb://server/share", false}};
    for (const Case& c : cases) {
        launcher.opened.clear();
        EXPECT_EQ(OpenUrl(c.url), c.opened) << c.url;
        EXPECT_EQ(launcher.opened.size(), c.opened ? 1 : 0) << c.url;
    }
}

TEST(UrlOpener, OpensOnlyExistingRegularLocalFiles) {
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.path());
    // A name that is not UTF-8 reaches the desktop byte for byte.
    const QByteArray latin1 = path + "/caf\xe9.gif";
    for (const QByteArray& file : {path + "/a b#1.gif", latin1}) {
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_EQ(::symlink("a b#1.gif", (path + "/link.gif").constData()), 0);
    RecordingLauncher launcher;
    ScopedUiServices services(nullptr, nullptr, &launcher);
    EXPECT_TRUE(OpenLocalFile(path + "/a b#1.gif"));
    EXPECT_TRUE(OpenLocalFile(latin1));
    EXPECT_FALSE(OpenLocalFile(path));
    EXPECT_FALSE(OpenLocalFile(path + "/link.gif"));
    EXPECT_FALSE(OpenLocalFile(path + "/missing.gif"));
    EXPECT_FALSE(OpenLocalFile(QByteArray()));
    ASSERT_EQ(launcher.opened.size(), 2);
    EXPECT_EQ(QUrl(launcher.opened[0]).toLocalFile(), folder.filePath(QStringLiteral("a b#1.gif")));
    EXPECT_EQ(QUrl(launcher.opened[1]).toEncoded(), "file://" + latin1.toPercentEncoding("/"));
    ::unlink(latin1.constData());
}

}  // namespace
