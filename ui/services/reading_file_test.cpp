#include "ui/services/reading_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

namespace {

QByteArray BytesOf(const QString& path) {
    QFile file;
    return OpenFileToRead(file, path) ? file.readAll() : QByteArray("unread");
}

// Another object holds the file only as a device: it closes it and opens it again to write,
// which reaches no name, however the helper was given the path. The file on the disk stays.
TEST(ReadingFile, HandsOutAFileNoOneCanOpenAgainToWrite) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    {
        QFile made(path);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("kept bytes");
    }
    QFile file;
    ASSERT_TRUE(OpenFileToRead(file, path));
    EXPECT_TRUE(file.fileName().isEmpty());
    EXPECT_EQ(file.size(), 10);
    EXPECT_EQ(file.readAll(), "kept bytes");
    QIODevice& device = file;
    EXPECT_EQ(device.write("x"), -1);
    device.close();
    EXPECT_FALSE(device.open(QIODevice::WriteOnly));
    EXPECT_FALSE(device.open(QIODevice::ReadWrite | QIODevice::Truncate));
    EXPECT_EQ(BytesOf(path), "kept bytes");
}

// What it opens: a file of the system whose size says nothing (/proc), and not a folder or a
// name that is missing, as Qt itself would not; the program's resources come from within it.
TEST(ReadingFile, ReadsWhatAFileHoldsAndRefusesWhatIsNoFile) {
    QTemporaryDir dir;
    EXPECT_TRUE(BytesOf(QStringLiteral("/proc/self/stat"))
                    .startsWith(QByteArray::number(qint64(getpid())) + " ("));
    QFile file;
    EXPECT_FALSE(OpenFileToRead(file, dir.path()));
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(OpenFileToRead(file, dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(ReadResource(QStringLiteral(":/commands/command_layout.json")).isEmpty());
    // A resource is never looked for on the disk.
    EXPECT_TRUE(ReadResource(QStringLiteral("/proc/self/stat")).isEmpty());
    EXPECT_TRUE(ReadResource(QStringLiteral(":/no/such/resource")).isEmpty());
}

}  // namespace
