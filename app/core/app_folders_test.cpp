#include "app/core/app_folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Points HOME and the XDG folders at a fresh account for the test's lifetime.
class FreshAccount {
public:
    FreshAccount() {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"})
            m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
        qunsetenv("XDG_DOCUMENTS_DIR");
    }
    ~FreshAccount() {
        for (const Saved& saved : m_saved) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }
    QString home() const { return QDir(m_home.path()).absolutePath() + QLatin1Char('/'); }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    QTemporaryDir m_home;
    std::vector<Saved> m_saved;
};

TEST(AppFolders, DocumentsFallBackToTheHomeFolderNeverTheProgramsFolder) {
    FreshAccount account;
    const AppFolders fresh = FindAppFolders(QStringLiteral("Co"), QStringLiteral("App"));
    EXPECT_EQ(fresh.documents, account.home());
    EXPECT_NE(fresh.documents, fresh.program);
    ASSERT_TRUE(QDir(account.home()).mkdir(QStringLiteral("Documents")));
    EXPECT_EQ(FindAppFolders(QStringLiteral("Co"), QStringLiteral("App")).documents,
              account.home() + QStringLiteral("Documents/"));
}

TEST(AppFolders, InsideFolderFollowsLinksAndStopsAtTheFolder) {
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("data/Samples"));
    QDir(root.path()).mkpath(QStringLiteral("database"));
    for (const char* name : {"data/Samples/a.tvl", "database/b.tvl", "c.tvl"}) {
        QFile file(root.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("data/Samples/a.tvl")),
                            root.filePath(QStringLiteral("link.tvl"))));
    const QString data = root.filePath(QStringLiteral("data"));
    struct Case {
        const char* file;
        bool inside;
    };
    const Case cases[] = {{"data/Samples/a.tvl", true},
                          {"data/Samples/../Samples/a.tvl", true},
                          {"link.tvl", true},
                          {"database/b.tvl", false},
                          {"c.tvl", false},
                          {"data/missing.tvl", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsInsideFolder(data, root.filePath(QString::fromLatin1(c.file))), c.inside)
            << c.file;
    EXPECT_FALSE(IsInsideFolder(QString(), root.filePath(QStringLiteral("c.tvl"))));
}

}  // namespace
