#include "ui/services/ui_services.h"

#include <gtest/gtest.h>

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
    const QString file = folder.filePath(QStringLiteral("a b#1.gif"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.close();
    RecordingLauncher launcher;
    ScopedUiServices services(nullptr, nullptr, &launcher);
    EXPECT_TRUE(OpenLocalFile(file));
    EXPECT_FALSE(OpenLocalFile(folder.path()));
    EXPECT_FALSE(OpenLocalFile(folder.filePath(QStringLiteral("missing.gif"))));
    EXPECT_FALSE(OpenLocalFile(QString()));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(QUrl(launcher.opened[0]).toLocalFile(), file);
}

}  // namespace
