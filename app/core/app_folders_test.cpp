#include "app/core/app_folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/core/app_folders_test_support.h"

namespace {

TEST(AppFolders, DocumentsFallBackToTheHomeFolderNeverTheProgramsFolder) {
    FreshAccount account;
    const AppFolders fresh = FindAppFolders(QStringLiteral("Co"), QStringLiteral("App"));
    EXPECT_EQ(fresh.documents, account.home());
    EXPECT_NE(fresh.documents, fresh.program);
    ASSERT_TRUE(QDir(account.home()).mkdir(QStringLiteral("Documents")));
    EXPECT_EQ(FindAppFolders(QStringLiteral("Co"), QStringLiteral("App")).documents,
              account.home() + QStringLiteral("Documents/"));
}

// Picture dialogs first start among the user's pictures; an account without a pictures folder
// starts them with the documents.
TEST(AppFolders, PicturesFallBackToTheDocuments) {
    FreshAccount account;
    EXPECT_EQ(FindAppFolders(QStringLiteral("Co"), QStringLiteral("App")).pictures, account.home());
    ASSERT_TRUE(QDir(account.home()).mkdir(QStringLiteral("Documents")));
    EXPECT_EQ(FindAppFolders(QStringLiteral("Co"), QStringLiteral("App")).pictures,
              account.home() + QStringLiteral("Documents/"));
    ASSERT_TRUE(QDir(account.home()).mkdir(QStringLiteral("Pictures")));
    EXPECT_EQ(FindAppFolders(QStringLiteral("Co"), QStringLiteral("App")).pictures,
              account.home() + QStringLiteral("Pictures/"));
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
