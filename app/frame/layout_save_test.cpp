#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/core/main_app.h"
#include "app/frame/frame_test_support.h"
#include "app/frame/main_frame.h"
#include "engine/placing/placed_read_back.h"
#include "engine/placing/replacement_file.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/every_fat_volume.h"
#include "tests/support/fault_folders.h"
#include "tests/support/file_acls.h"
#include "tests/support/fuse_view.h"
#include "tests/support/made_names.h"
#include "tests/support/sample_morph.h"
#include "tests/support/shared_project.h"
#include "tests/support/whole_file.h"
#include "ui/bridge/engine_facade.h"
#include "ui/settings/password_store.h"
#include "ui/text/text_helpers.h"

namespace {

// Keeps the layout's folder full until the Save As dialog opens.
class FullUntilSaveAs : public ScriptedFileDialogs {
public:
    explicit FullUntilSaveAs(const FaultFolder& folder) {
        m_full.emplace(folder);
        m_error = m_full->error();
    }
    int error() const { return m_error; }
    FileDialogChoice saveFile(QWidget* parent, const QString& caption, const QString& path,
                              const QString& filter) override {
        initialPath = path;
        m_full.reset();
        return ScriptedFileDialogs::saveFile(parent, caption, path, filter);
    }
    QString initialPath;

private:
    std::optional<FullDisk> m_full;
    int m_error = 0;
};

// Message boxes that also remember which buttons each one offered.
struct ButtonRecordingBoxes : ScriptedMessageBoxes {
    std::vector<MessageButtons> buttons;
    MessageAnswer show(QWidget* parent, const QString& text, MessageKind kind,
                       MessageButtons offered) override {
        buttons.push_back(offered);
        return ScriptedMessageBoxes::show(parent, text, kind, offered);
    }
};

TEST(LayoutSaveRealEngine, AFailedSaveSaysWhichFileAndWhyThenMovesOnToSaveAs) {
    EngineSession session;
    MainApp::loadLanguage(QString());
    FaultFolder folder;
    const QString original = CopySampleMorph(QString::fromStdString(folder.path()));
    ASSERT_FALSE(original.isEmpty());
    const QByteArray before = ReadAll(original);
    ASSERT_FALSE(before.isEmpty());
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());

    ScriptedMessageBoxes boxes;
    MainFrame frame(nullptr, nullptr);
    ASSERT_TRUE(frame.acquireLayout());
    frame.openLayoutFile(original);
    ASSERT_TRUE(TheEngine().IsLayoutOpen());
    ASSERT_TRUE(boxes.shown.isEmpty());

    const QString copy = scratch.filePath("copy");
    int error = 0;
    {
        FullUntilSaveAs dialogs(folder);
        error = dialogs.error();
        dialogs.answers = {copy};
        ScopedUiServices services(&boxes, &dialogs, nullptr);
        EXPECT_TRUE(frame.saveLayout());
        EXPECT_EQ(dialogs.opened, 1);  // on to Save As once the user knows why
        EXPECT_EQ(dialogs.initialPath, original);
    }
    ASSERT_NE(error, 0);
    EXPECT_EQ(
        boxes.shown,
        QStringList{QStringLiteral("Unable to write to the file.\n\n") + original +
                    QStringLiteral("\n\nReason: ") + QString::fromLocal8Bit(std::strerror(error)) +
                    QStringLiteral("\n\nNothing was replaced. Choose another name or "
                                   "folder for the layout.")});
    EXPECT_EQ(ReadAll(original), before);
    // Nothing half-written is left beside the old file.
    EXPECT_EQ(QDir(QString::fromStdString(folder.path())).entryList(QDir::Files | QDir::Hidden),
              QStringList({"astronaut-to-cat.tvl", "astronaut.jpg", "cat.jpg"}));
    EXPECT_EQ(QFile::decodeName(TheEngine().GetLayoutPath().c_str()), copy + ".tvl");
    EXPECT_FALSE(ReadAll(copy + ".tvl").isEmpty());
    frame.closeLayout(false);
}

// Save As over the user's own writable layout, in a folder that takes no new file, says that the
// folder refused, naming it: "Permission denied" after the file alone sends the user to a file
// they find writable. The older layout is kept.
TEST(LayoutSaveRealEngine, AFolderThatTakesNoNewFileIsToldAsTheFolders) {
    EngineSession session;
    MainApp::loadLanguage(QString());
    QTemporaryDir scratch;
    const QString original = CopySampleMorph(scratch.path());
    ASSERT_FALSE(original.isEmpty());
    FaultFolder folder;
    const QString older = QFile::decodeName(folder.file("shared.tvl").c_str());
    ASSERT_TRUE(WriteAll(older, "older"));
    ASSERT_TRUE(QFile::setPermissions(
        older, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    ScriptedMessageBoxes boxes;
    MainFrame frame(nullptr, nullptr);
    ASSERT_TRUE(frame.acquireLayout());
    frame.openLayoutFile(original);
    ASSERT_TRUE(TheEngine().IsLayoutOpen());
    NoNewFilesFolder noNewFiles(folder);
    if (!noNewFiles.active()) GTEST_SKIP() << "no way to keep new files out of a folder here";
    {
        ScriptedFileDialogs dialogs;
        dialogs.answers = {older};
        boxes.answers = {MessageAnswer::Yes};  // replace it
        ScopedUiServices services(&boxes, &dialogs, nullptr);
        EXPECT_FALSE(frame.saveLayoutAs());
    }
    const QString shownFolder = QFile::decodeName(folder.path().c_str());
    ASSERT_EQ(boxes.shown.size(), 2) << boxes.shown.join("|").toStdString();
    EXPECT_EQ(boxes.shown[1],
              QStringLiteral("Unable to open the file.\n\n") + older +
                  QStringLiteral("\n\nReason: ") +
                  LookupText("ERR_FILE_FOLDERREFUSED")
                      .arg(shownFolder, QString::fromLocal8Bit(std::strerror(noNewFiles.error()))) +
                  QStringLiteral("\n\nNothing was replaced; the layout is not saved."));
    EXPECT_EQ(ReadAll(older), QByteArray("older"));
    EXPECT_EQ(QFile::decodeName(TheEngine().GetLayoutPath().c_str()), original);
    frame.closeLayout(false);
}

// Save As that meets a full disk says that nothing was replaced only where an older file had the
// name and was kept; a new name had nothing to replace.
TEST(LayoutSaveRealEngine, AFailedSaveAsSaysNothingWasReplacedOnlyWhereAFileWasThere) {
    EngineSession session;
    MainApp::loadLanguage(QString());
    QTemporaryDir scratch;
    const QString original = CopySampleMorph(scratch.path());
    ASSERT_FALSE(original.isEmpty());
    FaultFolder folder;
    const QString older = QFile::decodeName(folder.file("older.tvl").c_str());
    ASSERT_TRUE(WriteAll(older, "older"));
    MainFrame frame(nullptr, nullptr);
    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(frame.acquireLayout());
    frame.openLayoutFile(original);
    ASSERT_TRUE(TheEngine().IsLayoutOpen());
    const struct {
        QString path;
        const char* kept;
    } cases[] = {
        {QFile::decodeName(folder.file("new.tvl").c_str()), "The layout is not saved."},
        {older, "Nothing was replaced; the layout is not saved."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        boxes.shown.clear();
        boxes.answers = {MessageAnswer::Yes};  // replace the older one
        int error = 0;
        {
            ScriptedFileDialogs dialogs;
            dialogs.answers = {c.path};
            ScopedUiServices services(&boxes, &dialogs, nullptr);
            FullDisk full(folder);
            error = full.error();
            EXPECT_FALSE(frame.saveLayoutAs());
        }
        ASSERT_FALSE(boxes.shown.isEmpty());
        EXPECT_EQ(boxes.shown.back(), QStringLiteral("Unable to write to the file.\n\n") + c.path +
                                          QStringLiteral("\n\nReason: ") +
                                          QString::fromLocal8Bit(std::strerror(error)) +
                                          QStringLiteral("\n\n") + QString::fromUtf8(c.kept));
    }
    EXPECT_EQ(ReadAll(older), QByteArray("older"));
    EXPECT_FALSE(QFileInfo::exists(cases[0].path));
    frame.closeLayout(false);
}

// A failed Save (Ctrl+S) says that nothing was replaced only where the layout's file was still
// there: one removed meanwhile had nothing to replace it.
TEST(LayoutSaveRealEngine, AFailedSaveSaysNothingWasReplacedOnlyWhereTheFileWasThere) {
    EngineSession session;
    MainApp::loadLanguage(QString());
    QTemporaryDir scratch;
    const QString original = CopySampleMorph(scratch.path());
    ASSERT_FALSE(original.isEmpty());
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "removed" : "there");
        FaultFolder folder;
        const QString path = QFile::decodeName(folder.file("saved.tvl").c_str());
        MainFrame frame(nullptr, nullptr);
        ScriptedMessageBoxes boxes;
        ASSERT_TRUE(frame.acquireLayout());
        frame.openLayoutFile(original);
        ASSERT_TRUE(TheEngine().IsLayoutOpen());
        {
            ScriptedFileDialogs dialogs;
            dialogs.answers = {path};
            ScopedUiServices services(&boxes, &dialogs, nullptr);
            ASSERT_TRUE(frame.saveLayoutAs());
        }
        if (removed) {
            ASSERT_TRUE(QFile::remove(path));
        }
        boxes.shown.clear();
        int error = 0;
        {
            ScriptedFileDialogs dialogs;
            ScopedUiServices services(&boxes, &dialogs, nullptr);
            FullDisk full(folder);
            error = full.error();
            EXPECT_FALSE(frame.saveLayout());
        }
        ASSERT_FALSE(boxes.shown.isEmpty());
        EXPECT_EQ(boxes.shown.back(),
                  QStringLiteral("Unable to write to the file.\n\n") + path +
                      QStringLiteral("\n\nReason: ") +
                      QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral("\n\n") +
                      (removed ? QStringLiteral("The layout is not saved. Choose another name or "
                                                "folder for it.")
                               : QStringLiteral("Nothing was replaced. Choose another name or "
                                                "folder for the layout.")));
        frame.closeLayout(false);
    }
}

// A name typed in Save As with a closing slash names a folder: the save says so in the system's
// words ("Is a directory") and makes nothing, rather than saving under another name or failing
// for a folder that is not there.
TEST(LayoutSaveRealEngine, ANameEndingInASlashIsRefusedAsAFolder) {
    EngineSession session;
    MainApp::loadLanguage(QString());
    QTemporaryDir scratch;
    const QString original = CopySampleMorph(scratch.path());
    ASSERT_FALSE(original.isEmpty());
    ScriptedMessageBoxes boxes;
    MainFrame frame(nullptr, nullptr);
    ASSERT_TRUE(frame.acquireLayout());
    frame.openLayoutFile(original);
    ASSERT_TRUE(TheEngine().IsLayoutOpen());
    const QString typed = scratch.filePath("copy.tvl/");
    {
        ScriptedFileDialogs dialogs;
        dialogs.answers = {typed};
        ScopedUiServices services(&boxes, &dialogs, nullptr);
        EXPECT_FALSE(frame.saveLayoutAs());
    }
    EXPECT_EQ(boxes.shown, QStringList{QStringLiteral("Unable to open the file.\n\n") + typed +
                                       QStringLiteral("\n\nReason: ") +
                                       QString::fromLocal8Bit(std::strerror(EISDIR)) +
                                       QStringLiteral("\n\nThe layout is not saved.")});
    EXPECT_EQ(
        QDir(scratch.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({"astronaut-to-cat.tvl", "astronaut.jpg", "cat.jpg"}));
    EXPECT_EQ(QFile::decodeName(TheEngine().GetLayoutPath().c_str()), original);
    frame.closeLayout(false);
}

// A save onto a share that refuses chmod keeps the layout's permissions (0644 here); where even a
// new file cannot have them (the share makes every new file private), Save and Save As say so
// once the layout is saved, naming the file and who can read it.
TEST(LayoutSaveRealEngine, ASaveOnAShareThatRefusesChmodKeepsThePermissionsOrSaysSo) {
    EngineSession session;
    MainApp::loadLanguage(QString());
    const struct {
        std::vector<std::string> share;
        mode_t saved;
    } cases[] = {
        {{"--chmod-deny"}, 0644},
        {{"--chmod-deny", "--create-with-perms=go-rwx"}, 0600},
    };
    const QString home = QDir::currentPath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.share.back());
        QTemporaryDir scratch;
        ASSERT_FALSE(CopySampleMorph(scratch.path()).isEmpty());
        ASSERT_EQ(
            ::chmod(QFile::encodeName(scratch.filePath("astronaut-to-cat.tvl")).constData(), 0644),
            0);
        FuseView share(QFile::encodeName(scratch.path()).toStdString(), c.share);
        if (!share.mounted()) GTEST_SKIP() << share.reason();
        const QString view = QFile::decodeName(share.path().c_str());
        const QString path = view + "/astronaut-to-cat.tvl";
        const QString copy = view + "/copy.tvl";
        ScriptedMessageBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answers = {copy};
        ScopedUiServices services(&boxes, &dialogs, nullptr);
        MainFrame frame(nullptr, nullptr);
        ASSERT_TRUE(frame.acquireLayout());
        frame.openLayoutFile(path);
        ASSERT_TRUE(TheEngine().IsLayoutOpen());
        const mode_t previous = ::umask(022);
        EXPECT_TRUE(frame.saveLayout());
        EXPECT_TRUE(frame.saveLayoutAs());
        ::umask(previous);
        QStringList warnings;
        for (const QString& file : {path, copy}) {
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, c.saved) << file.toStdString();
            warnings << LookupText("WARN_PERMISSIONS1_ONE") + file +
                            LookupText("WARN_PERMISSIONS_WHY_BITS") +
                            LookupText("WARN_PERMISSIONS_READERS")
                                .arg(LookupText("WARN_PERMISSIONS_YOU")) +
                            LookupText("WARN_PERMISSIONS2_ONE");
        }
        EXPECT_EQ(boxes.shown, c.saved == 0644 ? QStringList() : warnings);
        frame.closeLayout(false);
        // Opening went into the share's folder, which goes with the share.
        QDir::setCurrent(home);
    }
}

namespace behind {
// The folder the layout is saved in, behind the view.
std::string folder;
// The saved file behind the view, as the program reaches it by `saved` through the view.
std::string FileOf(const std::string& saved) {
    return folder + saved.substr(saved.rfind('/'));
}
// Once the layout has its name there, as it is read back, another member of the group moves its
// folder away on the disk behind the view, removes the file, or changes its bytes in place.
void MoveFolder(const std::string& /*saved*/) {
    std::rename(folder.c_str(), (folder + ".moved").c_str());
}
void Remove(const std::string& saved) {
    EXPECT_EQ(std::remove(FileOf(saved).c_str()), 0);
}
void ChangeInPlace(const std::string& saved) {
    std::FILE* file = std::fopen(FileOf(saved).c_str(), "r+");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fputc('#', file), '#');
    std::fclose(file);
}
// Just before the layout takes its name, the member puts a file of their own under the new
// file's hidden name (that of the copy it is put in place as, where it replaces a file), which
// the rename then takes in its place.
void SwapInTheirs(const std::string& saved) {
    const QString name = QFileInfo(QFile::decodeName(saved.c_str())).fileName();
    const QDir back(QFile::decodeName(folder.c_str()));
    const QStringList hidden = back.entryList(
        {QStringLiteral("*.") + name + QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(hidden.size(), 1);
    const QString made = back.filePath(hidden[0]);
    ASSERT_TRUE(QFile::rename(made, made + QStringLiteral(".away")));
    QFile theirs(made);
    ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
    theirs.write("theirs");
}
}  // namespace behind

// Ctrl+S and Save As through a view (bindfs) where another member of the group, once the layout
// has taken its name there, moves its folder away behind the view, removes it or changes its
// bytes, or puts their own file in its place as it takes its name: the message is headed as a
// file that could not be read back, not one that could not be written, names the file and why
// (for the folder, that the file was written there), never "No such file or directory" for a
// folder moved, and says that the layout is not taken as saved there, never that nothing was
// replaced; the layout keeps its earlier name.
TEST(LayoutSaveRealEngine, ASaveThatFailsOnceItHasItsNameSaysItIsNotTakenAsSavedThere) {
    EngineSession session;
    MainApp::loadLanguage(QString());
    QTemporaryDir scratch;
    ASSERT_TRUE(QDir(scratch.path()).mkpath(QStringLiteral("back")));
    FuseView view(QFile::encodeName(scratch.filePath(QStringLiteral("back"))).toStdString());
    if (!view.mounted()) GTEST_SKIP() << view.reason();
    const QString home = QDir::currentPath();
    const QString project = QFile::decodeName(view.path().c_str()) + QStringLiteral("/project");
    behind::folder =
        QFile::encodeName(scratch.filePath(QStringLiteral("back/project"))).toStdString();
    const QString back = QFile::decodeName(behind::folder.c_str());
    const struct {
        const char* name;
        void (*set)(CompletionCall);
        CompletionCall meanwhile;
        QString reason;
        // Where the saved name is then, behind the view, and how it begins.
        const char* folder;
        const char* begins;
    } moments[] = {
        {"its folder moved away", SetReadBackCallForTests, behind::MoveFolder,
         LookupText("ERR_FILE_PLACEDFOLDERSWAPPED").arg(project), ".moved", "<?xml"},
        {"removed", SetReadBackCallForTests, behind::Remove,
         QString::fromLocal8Bit(std::generic_category().message(ENOENT)), "", nullptr},
        {"changed in place", SetReadBackCallForTests, behind::ChangeInPlace,
         LookupText("ERR_FILE_BYTESCHANGED"), "", "#?xml"},
        {"theirs in its place", SetPlacingCallForTests, behind::SwapInTheirs,
         LookupText("ERR_FILE_PLACEDSWAPPED"), "", "theirs"},
    };
    const struct {
        const char* name;
        bool saveAs;
        const char* saved;
        const char* kept;
    } cases[] = {
        {"Ctrl+S", false, "astronaut-to-cat.tvl", "ERR_LAYOUT_SAVEELSEWHERE_WRITTEN"},
        {"Save As", true, "new.tvl", "ERR_LAYOUT_NOTSAVED_WRITTEN"},
    };
    for (const auto& moment : moments) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + moment.name);
            QDir(back + QStringLiteral(".moved")).removeRecursively();
            QDir(back).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(back));
            ASSERT_FALSE(CopySampleMorph(back).isEmpty());
            const QString path = project + QLatin1Char('/') + QLatin1String(c.saved);
            ScriptedMessageBoxes boxes;
            ScriptedFileDialogs dialogs;
            if (c.saveAs) dialogs.answers = {path};
            ScopedUiServices services(&boxes, &dialogs, nullptr);
            MainFrame frame(nullptr, nullptr);
            ASSERT_TRUE(frame.acquireLayout());
            const QString opened = project + QStringLiteral("/astronaut-to-cat.tvl");
            frame.openLayoutFile(opened);
            ASSERT_TRUE(TheEngine().IsLayoutOpen());
            moment.set(moment.meanwhile);
            EXPECT_FALSE(c.saveAs ? frame.saveLayoutAs() : frame.saveLayout());
            moment.set(nullptr);
            ASSERT_FALSE(boxes.shown.isEmpty());
            EXPECT_EQ(boxes.shown[0],
                      LookupText("ERR_FILE_READBACKFAIL") + QStringLiteral("\n\n") + path +
                          QStringLiteral("\n\n") + LookupText("ERR_PICTURE_LOADFAIL_REASON") +
                          moment.reason + QStringLiteral("\n\n") + LookupText(c.kept));
            EXPECT_EQ(QFile::decodeName(TheEngine().GetLayoutPath().c_str()), opened);
            const QString left =
                back + QLatin1String(moment.folder) + QLatin1Char('/') + QLatin1String(c.saved);
            if (moment.begins != nullptr) {
                EXPECT_TRUE(ReadAll(left).startsWith(moment.begins)) << left.toStdString();
            } else {
                EXPECT_FALSE(QFileInfo::exists(left)) << left.toStdString();
            }
            frame.closeLayout(false);
            // Opening went into the view's folder, which goes with the view.
            QDir::setCurrent(home);
        }
    }
}

// A save through a view (bindfs) over the user's own layout, whose ACL let daemon read it and the
// user's group change it: no file there is given an ACL, so the new layout is 0640, and the
// warning says, a line each, that daemon can no longer read it and the group can no longer change
// it, then why, and who can read it now.
TEST(LayoutSaveRealEngine, ASaveBehindAViewSaysWhatEachReaderOfItsAclCanNoLongerDo) {
    EngineSession session;
    MainApp::loadLanguage(QString());
    QTemporaryDir scratch;
    ASSERT_FALSE(CopySampleMorph(scratch.path()).isEmpty());
    const QByteArray layout = QFile::encodeName(scratch.filePath("astronaut-to-cat.tvl"));
    ASSERT_EQ(::chmod(layout.constData(), 0640), 0);
    const std::string group = std::to_string(::getegid());
    if (!SetAcl(layout.toStdString(), "u:daemon:r,g:" + group + ":rw")) GTEST_SKIP() << NoAclReason;
    FuseView view(QFile::encodeName(scratch.path()).toStdString());
    if (!view.mounted()) GTEST_SKIP() << view.reason();
    const QString path = QFile::decodeName(view.path().c_str()) + "/astronaut-to-cat.tvl";
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    ScopedUiServices services(&boxes, &dialogs, nullptr);
    MainFrame frame(nullptr, nullptr);
    ASSERT_TRUE(frame.acquireLayout());
    const QString home = QDir::currentPath();
    frame.openLayoutFile(path);
    ASSERT_TRUE(TheEngine().IsLayoutOpen());
    EXPECT_TRUE(frame.saveLayout());
    struct stat info {};
    ASSERT_EQ(::stat(layout.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << std::oct << (info.st_mode & 07777);
    const struct group* own = ::getgrgid(::getegid());
    ASSERT_NE(own, nullptr);
    const QString members = LookupText("WARN_PERMISSIONS_MEMBERS").arg(own->gr_name);
    EXPECT_EQ(boxes.shown, QStringList{LookupText("WARN_PERMISSIONS1_ONE") + path +
                                       LookupText("WARN_PERMISSIONS_LOST_READ").arg("daemon") +
                                       LookupText("WARN_PERMISSIONS_LOST_CHANGE").arg(members) +
                                       LookupText("WARN_PERMISSIONS_WHY_BY_NAME_LOST") +
                                       LookupText("WARN_PERMISSIONS_READERS")
                                           .arg(LookupText("WARN_PERMISSIONS_YOU") +
                                                LookupText("WARN_PERMISSIONS_AND") + members) +
                                       LookupText("WARN_PERMISSIONS2_ONE")});
    frame.closeLayout(false);
    // Opening went into the view's folder, which goes with the view.
    QDir::setCurrent(home);
}

// A Save As onto a USB stick's file system (FAT, exFAT, here through drivers in user space), which
// gives every file the same permissions, writes the layout once and says nothing of permissions:
// the file has what every file there has.
TEST(LayoutSaveRealEngine, ASaveAsOntoAVolumeThatGivesEveryFileItsPermissionsWritesOnceQuietly) {
    EngineSession session;
    MainApp::loadLanguage(QString());
    QTemporaryDir scratch;
    const QString original = CopySampleMorph(scratch.path());
    ASSERT_FALSE(original.isEmpty());
    OnEveryFatVolume([&](const FatVolume& volume) {
        const QString copy = QFile::decodeName(volume.path().c_str()) + "/lay.tvl";
        ScriptedMessageBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answers = {copy};
        ScopedUiServices services(&boxes, &dialogs, nullptr);
        MainFrame frame(nullptr, nullptr);
        ASSERT_TRUE(frame.acquireLayout());
        frame.openLayoutFile(original);
        ASSERT_TRUE(TheEngine().IsLayoutOpen());
        NamesMadeIn made(volume.path());
        ASSERT_TRUE(made.watching());
        EXPECT_TRUE(frame.saveLayoutAs());
        EXPECT_TRUE(QFile::exists(copy));
        EXPECT_EQ(boxes.shown, QStringList());
        const std::vector<std::string> names = made.names();
        ASSERT_EQ(names.size(), 1u) << ::testing::PrintToString(names);
        EXPECT_EQ(names[0].find(".tmp."), std::string::npos) << names[0];
        frame.closeLayout(false);
    });
}

// The file's own identity as the system keeps it: the file, its size and its modification time.
struct FileStamp {
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileStamp& other) const {
        return inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileStamp StampOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return {info.st_ino, info.st_size, info.st_mtim};
}

void SetModifiedTime(const QString& path, const timespec& modified) {
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

TEST(LayoutSaveRealEngine, ALayoutAnotherProgramChangedIsReplacedOnlyWhenTheUserSays) {
    EngineSession session;
    MainApp::loadLanguage(QString());
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString path = CopySampleMorph(scratch.path());
    ASSERT_FALSE(path.isEmpty());
    // Save As offers a name of its own, past the one already taken.
    ASSERT_TRUE(WriteAll(scratch.filePath("astronaut-to-cat (2).tvl"), "taken"));
    const QString offered = scratch.filePath("astronaut-to-cat (3).tvl");

    ButtonRecordingBoxes boxes;
    ScriptedFileDialogs dialogs;  // Save As is cancelled
    ScopedUiServices services(&boxes, &dialogs, nullptr);
    MainFrame frame(nullptr, nullptr);
    ASSERT_TRUE(frame.acquireLayout());
    frame.openLayoutFile(path);
    ASSERT_TRUE(TheEngine().IsLayoutOpen());

    // Only this copy has written the file: saving asks nothing, again and again.
    EXPECT_TRUE(frame.saveLayout());
    EXPECT_TRUE(frame.saveLayout());
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(dialogs.opened, 0);

    // Nor when the file holds the bytes this copy wrote, whatever its time or the file under
    // its name.
    const QString copy = scratch.filePath("copy.tvl");
    const struct {
        const char* how;
        std::function<void()> leave;
    } sameBytes[] = {
        {"touched",
         [&] {
             timespec later = StampOf(path).modified;
             later.tv_sec += 5;
             SetModifiedTime(path, later);
         }},
        // As an editor saves: the same bytes in a new file, renamed over the old one.
        {"put back by a rename",
         [&] {
             ASSERT_TRUE(WriteAll(copy, ReadAll(path)));
             ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(),
                                   QFile::encodeName(path).constData()),
                       0);
         }},
    };
    for (const auto& w : sameBytes) {
        SCOPED_TRACE(w.how);
        const FileStamp before = StampOf(path);
        const QByteArray bytes = ReadAll(path);
        w.leave();
        ASSERT_EQ(ReadAll(path), bytes);
        ASSERT_FALSE(StampOf(path) == before);
        EXPECT_TRUE(frame.saveLayout());
        EXPECT_TRUE(boxes.shown.isEmpty());
        EXPECT_EQ(dialogs.opened, 0);
    }

    // How another program (or another copy) puts its own version of the same size there; the
    // last two leave the file, its size and its time as they were.
    const QString copied = scratch.filePath("theirs.tvl");
    const struct {
        const char* how;
        std::function<void(const QByteArray&)> write;
        bool sameStamp;
    } writes[] = {
        {"rewritten", [&](const QByteArray& theirs) { WriteAll(path, theirs); }, false},
        {"copied over it keeping the copy's time (cp -p)",
         [&](const QByteArray& theirs) {
             WriteAll(copied, theirs);
             SetModifiedTime(copied, StampOf(path).modified);
             QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-p"), copied, path});
         },
         true},
        {"rewritten with the time put back (touch -d)",
         [&](const QByteArray& theirs) {
             const timespec modified = StampOf(path).modified;
             WriteAll(path, theirs);
             SetModifiedTime(path, modified);
         },
         true},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.how);
        boxes.shown.clear();
        dialogs.opened = 0;
        dialogs.starts.clear();
        const FileStamp before = StampOf(path);
        const QByteArray theirs = ReadAll(path).replace("<options>", "<OPTIONS>");
        w.write(theirs);
        ASSERT_EQ(ReadAll(path), theirs);
        if (w.sameStamp) {
            ASSERT_TRUE(StampOf(path) == before);
        }

        // The question names the file, and its default keeps the other version; this one may
        // then be saved under another name (here cancelled).
        EXPECT_FALSE(frame.saveLayout());
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].contains(QDir::toNativeSeparators(path)));
        EXPECT_TRUE(boxes.shown[0].contains(QStringLiteral("changed by another program")));
        EXPECT_EQ(boxes.kinds[0], MessageKind::Question);
        EXPECT_EQ(boxes.buttons[0], MessageButtons::YesNo);
        EXPECT_EQ(dialogs.starts, QStringList{offered});
        EXPECT_EQ(ReadAll(path), theirs);

        // Yes replaces it; from then on this copy's save is what it knows of the file.
        boxes.answers = {MessageAnswer::Yes};
        EXPECT_TRUE(frame.saveLayout());
        EXPECT_NE(ReadAll(path), theirs);
        EXPECT_TRUE(frame.saveLayout());
        EXPECT_EQ(boxes.shown.size(), 2);
        EXPECT_EQ(dialogs.opened, 1);
    }
    frame.closeLayout(false);
}

// Another member of a group folder moves the layout's folder away and puts the user's own link to
// a private folder in its place, where an older layout of the same name lies: the question before
// Ctrl+S replaces it names that file, where the link leads, and No leaves it as it was.
TEST(LayoutSaveRealEngine, TheChangedLayoutQuestionNamesTheFileALinkOnTheWayLeadsTo) {
    EngineSession session;
    MainApp::loadLanguage(QString());
    const SharedProjectFolders project;
    ASSERT_TRUE(project.made());
    const auto at = [&](const char* name) { return QFile::decodeName(project.at(name).c_str()); };
    const QString path = CopySampleMorph(at("proj/out"));
    ASSERT_FALSE(path.isEmpty());
    const QString older = at("private/astronaut-to-cat.tvl");
    ASSERT_TRUE(WriteAll(older, "an older layout"));

    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;  // Save As is cancelled
    ScopedUiServices services(&boxes, &dialogs, nullptr);
    MainFrame frame(nullptr, nullptr);
    ASSERT_TRUE(frame.acquireLayout());
    frame.openLayoutFile(path);
    ASSERT_TRUE(TheEngine().IsLayoutOpen());
    ASSERT_TRUE(QDir().rename(at("proj/out"), at("proj/away")));
    ASSERT_TRUE(QDir().rename(at("proj/myrenders"), at("proj/out")));

    EXPECT_FALSE(frame.saveLayout());
    EXPECT_EQ(boxes.shown, QStringList{LookupText("Q_LAYOUT_CHANGED1") +
                                       LookupText("Q_RENDER_OVERWRITE_LINK").arg(older, path) +
                                       LookupText("Q_LAYOUT_CHANGED2")});
    EXPECT_EQ(ReadAll(older), QByteArray("an older layout"));
    frame.closeLayout(false);
}

// Message boxes that let another program act while a question is up, given its number from 0.
struct ActingBoxes : ScriptedMessageBoxes {
    std::function<void(int)> whileAsked;
    int questions = 0;
    MessageAnswer show(QWidget* parent, const QString& text, MessageKind kind,
                       MessageButtons buttons) override {
        if (kind == MessageKind::Question && whileAsked) whileAsked(questions++);
        return ScriptedMessageBoxes::show(parent, text, kind, buttons);
    }
};

// A save dialog that, as the program's own does, looks at the name it gives back (asking
// nothing: the name is free there), after which another program acts.
struct LookingDialogs : ScriptedFileDialogs {
    std::function<void()> afterLook;
    FileDialogChoice saveFile(QWidget* parent, const QString& caption, const QString& path,
                              const QString& filter) override {
        FileDialogChoice choice = ScriptedFileDialogs::saveFile(parent, caption, path, filter);
        if (choice.path.isEmpty()) return choice;
        choice.asked = TheEngine().PlanFileWrite(QFile::encodeName(choice.path).constData());
        if (afterLook) afterLook();
        return choice;
    }
};

// Another member of a group folder swaps the layout's folder and the user's own link to a private
// folder (rename with RENAME_EXCHANGE) at the moments between the looks of Ctrl+S and Save As:
// a question names the private file where the save's look finds it, and a save whose folder is
// swapped after its question fails naming the folder. The user's private files, of the same
// names, are never replaced.
TEST(LayoutSaveRealEngine, ASaveReplacesOnlyWhatTheLookItsQuestionWasWordedFromFound) {
    EngineSession session;
    MainApp::loadLanguage(QString());
    const SharedProjectFolders project;
    ASSERT_TRUE(project.made());
    const auto at = [&](const char* name) { return QFile::decodeName(project.at(name).c_str()); };
    const QString path = CopySampleMorph(at("proj/out"));
    ASSERT_FALSE(path.isEmpty());
    const QString fresh = at("proj/out/new.tvl");
    const QString mine = at("private/astronaut-to-cat.tvl");
    const QString mineFresh = at("private/new.tvl");
    for (const QString& file : {mine, mineFresh}) ASSERT_TRUE(WriteAll(file, "mine"));
    const auto swap = [&] { ASSERT_TRUE(project.swap()); };
    const QString folderSwapped =
        LookupText("ERR_FILE_FOLDERSWAPPED").arg(QDir::toNativeSeparators(at("proj/out")));

    ActingBoxes boxes;
    LookingDialogs dialogs;
    ScopedUiServices services(&boxes, &dialogs, nullptr);
    MainFrame frame(nullptr, nullptr);
    ASSERT_TRUE(frame.acquireLayout());
    frame.openLayoutFile(path);
    ASSERT_TRUE(TheEngine().IsLayoutOpen());

    {
        SCOPED_TRACE("Ctrl+S, the folder swapped while the changed-layout question is up");
        const QByteArray theirs = ReadAll(path).replace("<options>", "<OPTIONS>");
        ASSERT_TRUE(WriteAll(path, theirs));
        boxes.answers = {MessageAnswer::Yes};
        boxes.whileAsked = [&](int question) {
            if (question == 0) swap();
        };
        EXPECT_FALSE(frame.saveLayout());  // then Save As, cancelled
        swap();
        ASSERT_EQ(boxes.shown.size(), 2);
        EXPECT_TRUE(boxes.shown[1].contains(folderSwapped)) << boxes.shown[1].toStdString();
        EXPECT_EQ(ReadAll(path), theirs);
    }
    {
        SCOPED_TRACE("Save As to a free name, the folder swapped after the dialog's look");
        boxes.shown.clear();
        boxes.questions = 0;
        boxes.whileAsked = nullptr;
        boxes.answers.clear();  // No
        dialogs.answers = {fresh};
        dialogs.afterLook = swap;
        EXPECT_FALSE(frame.saveLayoutAs());
        swap();
        EXPECT_EQ(boxes.shown,
                  QStringList{LookupText("Q_RENDER_OVERWRITE1") +
                              LookupText("Q_RENDER_OVERWRITE_LINK").arg(mineFresh, fresh) +
                              LookupText("Q_RENDER_OVERWRITE2")});
    }
    {
        SCOPED_TRACE("Save As, Yes, the folder swapped back while the question is up");
        boxes.shown.clear();
        boxes.questions = 0;
        boxes.answers = {MessageAnswer::Yes};
        boxes.whileAsked = [&](int question) {
            if (question == 0) swap();
        };
        dialogs.answers = {fresh};
        dialogs.afterLook = swap;
        EXPECT_FALSE(frame.saveLayoutAs());
        ASSERT_EQ(boxes.shown.size(), 2);
        EXPECT_TRUE(boxes.shown[1].contains(folderSwapped)) << boxes.shown[1].toStdString();
        EXPECT_FALSE(QFileInfo::exists(fresh));
    }
    for (const QString& file : {mine, mineFresh}) EXPECT_EQ(ReadAll(file), "mine");
    frame.closeLayout(false);
}

}  // namespace
