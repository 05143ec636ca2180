// A layout in a folder whose name is not UTF-8 ("caf\xe9", Latin-1), opened from its bytes as a
// double-click or a hand-over opens it: what it names from there keeps those bytes.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "app/core/main_app.h"
#include "app/frame/frame_test_support.h"
#include "app/frame/main_frame.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/whole_file.h"
#include "ui/bridge/engine_facade.h"
#include "ui/services/modal_test_support.h"
#include "ui/settings/password_store.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

// What the file at the path holds; empty when it cannot be read. QFile goes by text.
QByteArray ReadBytes(const QByteArray& path) {
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[4096];
    for (ssize_t n = 0; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

class Latin1FolderTest : public ::testing::Test {
protected:
    Latin1FolderTest() {
        MainApp::loadLanguage(QString());
        EXPECT_EQ(::mkdir(m_folder.constData(), 0700), 0);
        EXPECT_EQ(::mkdir(m_inner.constData(), 0700), 0);
    }
    ~Latin1FolderTest() override {
        QDir::setCurrent(m_startFolder);
        // The temporary folder's own removal goes by text and would miss these.
        for (const QByteArray& folder : {m_inner, m_folder}) {
            if (DIR* dir = ::opendir(folder.constData())) {
                while (const dirent* entry = ::readdir(dir))
                    ::unlink((folder + '/' + entry->d_name).constData());
                ::closedir(dir);
            }
            ::rmdir(folder.constData());
        }
    }

    // The sample warp in the folder, small, with the output settings given and opening what it
    // renders; the layout's path.
    QByteArray writeLayout(const QByteArray& output, bool automatic = false) const {
        const QDir samples(QCoreApplication::applicationDirPath() + "/data/Samples");
        QByteArray xml = ReadAll(samples.filePath("cat-wide-eyes.tvl"));
        xml.replace("<size width=\"450\" height=\"300\"/>", "<size width=\"90\" height=\"60\"/>");
        xml.replace("<output type=\"prompt\" codec=\"\" file=\"cat-wide-eyes.gif\"/>",
                    output + "<open_after_render value=\"1\"/>");
        if (automatic)
            xml.replace("</morphs>", "</morphs><control><automatic_render value=\"1\"/></control>");
        const QByteArray layout = m_folder + "/plan.tvl";
        const QByteArray cat = ReadAll(samples.filePath("cat.jpg"));
        EXPECT_TRUE(writeBytes(layout, xml));
        EXPECT_TRUE(writeBytes(m_folder + "/cat.jpg", cat));
        return layout;
    }

    static bool writeBytes(const QByteArray& path, const QByteArray& bytes) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const bool written = ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
        ::close(fd);
        return written;
    }

    EngineSession m_session;
    QTemporaryDir m_scratch;
    const QByteArray m_folder = QFile::encodeName(m_scratch.path()) + "/caf\xe9";
    // A folder in it, whose name is text but whose path is not.
    const QByteArray m_inner = m_folder + "/out";
    const QString m_startFolder = QDir::currentPath();
    ScriptedMessageBoxes m_boxes;
    // The program's own dialog, opened first in a folder it cannot show, stands in the current
    // folder and answers a name typed there as "./name"; opened after another dialog, in the
    // folder that one was left in. The first is scripted here.
    ScriptedFileDialogs m_dialogs;
    std::optional<ScopedUiServices> m_services{std::in_place, &m_boxes, &m_dialogs, nullptr};

    // The program's own file dialogs from here on, with the message boxes still scripted.
    void useProgramDialogs() {
        m_services.reset();
        m_services.emplace(&m_boxes, nullptr, nullptr);
    }
};

// File > Render (Ctrl+R) with "Always render to this file" set, the render the layout asks for
// once it opens, and File > Render with the name typed in its dialog: each writes the file in
// that folder, and the desktop is handed that file to open.
TEST_F(Latin1FolderTest, RendersWriteTheirFilesInTheLayoutsFolder) {
    const QByteArray own = "<output type=\"agif\" codec=\"\" file=\"auto.gif\"/>";
    const struct {
        const char* what;
        QByteArray output;
        bool automatic;
        const char* answer;  // the save dialog's; none for the layout's own file
        QByteArray file;
    } cases[] = {
        {"Ctrl+R", own, false, nullptr, "auto.gif"},
        {"automatic render", own, true, nullptr, "auto.gif"},
        {"render dialog", "<output type=\"prompt\" codec=\"\" file=\"\"/>", false, "./typed.gif",
         "typed.gif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray output = m_folder + '/' + c.file;
        ::unlink(output.constData());
        const QByteArray layout = writeLayout(c.output, c.automatic);
        MainFrame frame(nullptr, nullptr);
        QList<QByteArray> opened;
        frame.renderHooks().openFile = [&](const QByteArray& file) { opened << file; };
        m_boxes.shown.clear();
        m_boxes.answers = {MessageAnswer::Yes};
        frame.openCommandLineText(layout);
        ASSERT_TRUE(TheEngine().IsLayoutOpen());
        if (c.answer != nullptr) m_dialogs.answers = {QString::fromLatin1(c.answer)};
        if (c.automatic) {
            // The render is posted once the layout has opened.
            QCoreApplication::processEvents();
            EXPECT_EQ(m_boxes.shown,
                      QStringList{LookupText("Q_RENDER_AUTOMATIC1") + VisibleName(output) +
                                  LookupText("Q_RENDER_AUTOMATIC2")});
        } else {
            frame.onFileRender();
            EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join('|').toStdString();
        }
        EXPECT_TRUE(ReadBytes(output).startsWith("GIF89a"));
        EXPECT_EQ(opened, QList<QByteArray>{output});
        EXPECT_TRUE(frame.closeLayout(true));
    }
}

// Save As there, then a restart over the same settings: the recent entry opens the very file
// saved, and reads as its name.
TEST_F(Latin1FolderTest, ALayoutSavedThereOpensFromTheRecentListAfterARestart) {
    const QByteArray layout = writeLayout("<output type=\"agif\" codec=\"\" file=\"auto.gif\"/>");
    const QByteArray copy = m_folder + "/copy.tvl";
    const QString settings = m_scratch.filePath("settings.ini");
    {
        MainFrame frame(std::make_unique<QSettings>(settings, QSettings::IniFormat), nullptr);
        frame.openCommandLineText(layout);
        ASSERT_TRUE(TheEngine().IsLayoutOpen());
        m_dialogs.answers = {QStringLiteral("./copy.tvl")};
        EXPECT_TRUE(frame.saveLayoutAs());
        EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join('|').toStdString();
        EXPECT_EQ(TheEngine().GetLayoutPath(), copy.toStdString());
        EXPECT_TRUE(frame.close());
    }
    ASSERT_TRUE(ReadBytes(copy).contains("auto.gif"));

    MainFrame restarted(std::make_unique<QSettings>(settings, QSettings::IniFormat), nullptr);
    ASSERT_EQ(restarted.recentFiles().entries().value(0), copy);
    EXPECT_TRUE(restarted.recentFiles().menuText(0).endsWith(QStringLiteral("/copy.tvl")));
    restarted.openRecentLayout(0);
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join('|').toStdString();
    EXPECT_EQ(TheEngine().GetLayoutPath(), copy.toStdString());
    EXPECT_TRUE(restarted.closeLayout(true));
}

// Render Timeline and Save As in the program's own dialog, which cannot show the folder: the
// dialog says so, naming it, and a name typed there lands beside the layout, or in a folder
// beside it when the name has one, not in the folder the dialog would otherwise show. Once the
// user opens a folder in the dialog, the note goes and a bare name lands in that folder.
TEST_F(Latin1FolderTest, ANameTypedInTheFileDialogLandsBesideTheLayout) {
    useProgramDialogs();
    const QByteArray elsewhere = QFile::encodeName(m_scratch.path());
    const struct {
        const char* what;
        bool render;
        const char* typed;
        bool openFolderFirst;
        QByteArray file;
        QByteArray content;
    } cases[] = {
        {"render dialog", true, "r.gif", false, m_folder + "/r.gif", "GIF89a"},
        {"Save As", false, "copy", false, m_folder + "/copy.tvl", "<?xml"},
        {"render dialog, a name in a folder", true, "out/r.gif", false, m_inner + "/r.gif",
         "GIF89a"},
        {"Save As, a name in a folder", false, "out/copy", false, m_inner + "/copy.tvl", "<?xml"},
        {"render dialog after opening a folder", true, "there.gif", true, elsewhere + "/there.gif",
         "GIF89a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(c.file.constData());
        const QByteArray layout = writeLayout("<output type=\"prompt\" codec=\"\" file=\"\"/>");
        MainFrame frame(nullptr, nullptr);
        frame.renderHooks().openFile = [](const QByteArray&) {};
        frame.openCommandLineText(layout);
        ASSERT_TRUE(TheEngine().IsLayoutOpen());
        m_boxes.shown.clear();
        QString note;
        bool noteWhereTyped = false;
        WhenModal<QFileDialog>(
            [&](QFileDialog* dialog) {
                const auto* label = dialog->findChild<QLabel*>("unshownFolderNote");
                if (label != nullptr) note = label->text();
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (c.openFolderFirst) {
                    // Typed as a user may, a folder's name opens that folder.
                    name->setText(QFile::decodeName(elsewhere));
                    static_cast<QDialog*>(dialog)->accept();
                }
                noteWhereTyped = label != nullptr && label->isVisible();
                name->setText(QString::fromLatin1(c.typed));
                static_cast<QDialog*>(dialog)->accept();
                // A name the dialog did not take fails the case instead of leaving it open.
                if (dialog->isVisible()) dialog->reject();
            },
            &frame);
        if (c.render)
            frame.onFileRender();
        else
            EXPECT_TRUE(frame.saveLayoutAs());
        EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join('|').toStdString();
        EXPECT_TRUE(note.contains(VisibleName(m_folder))) << note.toStdString();
        EXPECT_EQ(noteWhereTyped, !c.openFolderFirst);
        EXPECT_TRUE(ReadBytes(c.file).startsWith(c.content));
        EXPECT_TRUE(frame.closeLayout(true));
        ::unlink(c.file.constData());
    }
}

// A name typed there that is taken, by the name as typed or with the extension the save or
// render gives it, is asked about naming the file in the layout's folder, and No keeps it. The
// name of a folder there, which the dialog cannot open, is refused as a folder: nothing asks to
// replace it and nothing is written.
TEST_F(Latin1FolderTest, ANameTypedThereThatIsTakenIsAskedAboutByItsFolder) {
    useProgramDialogs();
    const QByteArray gif = m_folder + "/r.gif";
    const QByteArray copy = m_folder + "/copy.tvl";
    const auto replacing = [](const QByteArray& file) {
        return LookupText("Q_RENDER_OVERWRITE1") + VisibleName(file) +
               LookupText("Q_RENDER_OVERWRITE2");
    };
    const struct {
        const char* what;
        bool render;
        const char* typed;
        QString question;  // empty where the save or render refuses the name
        QList<QByteArray> absent;
    } cases[] = {
        {"render dialog", true, "r.gif", replacing(gif), {}},
        {"render dialog, the extension given by the type", true, "r", replacing(gif), {}},
        {"Save As", false, "copy.tvl", replacing(copy), {}},
        {"Save As, the extension given by the save", false, "copy", replacing(copy), {}},
        {"render dialog, a folder's name",
         true,
         "out",
         QString(),
         {m_folder + "/out.gif", m_inner + "/out.gif"}},
        {"Save As, a folder's name",
         false,
         "out",
         QString(),
         {m_folder + "/out.tvl", m_inner + "/out.tvl"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray layout = writeLayout("<output type=\"prompt\" codec=\"\" file=\"\"/>");
        ASSERT_TRUE(writeBytes(gif, "an older animation"));
        ASSERT_TRUE(writeBytes(copy, "an older layout"));
        MainFrame frame(nullptr, nullptr);
        frame.renderHooks().openFile = [](const QByteArray&) {};
        frame.openCommandLineText(layout);
        ASSERT_TRUE(TheEngine().IsLayoutOpen());
        m_boxes.shown.clear();
        WhenModal<QFileDialog>(
            [&](QFileDialog* dialog) {
                for (const QString& filter : dialog->nameFilters())
                    if (filter.startsWith(QStringLiteral("Animated GIF")))
                        dialog->selectNameFilter(filter);
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                    ->setText(QString::fromLatin1(c.typed));
                static_cast<QDialog*>(dialog)->accept();
                if (dialog->isVisible()) dialog->reject();
            },
            &frame);
        if (c.render)
            frame.onFileRender();
        else
            EXPECT_FALSE(frame.saveLayoutAs());
        if (c.question.isEmpty()) {
            // One message, the refusal, naming the folder with the system's words.
            ASSERT_EQ(m_boxes.shown.size(), 1);
            EXPECT_TRUE(m_boxes.shown[0].contains(VisibleName(m_inner)))
                << m_boxes.shown[0].toStdString();
        } else {
            EXPECT_EQ(m_boxes.shown, QStringList{c.question});
        }
        EXPECT_EQ(ReadBytes(gif), "an older animation");
        EXPECT_EQ(ReadBytes(copy), "an older layout");
        for (const QByteArray& file : c.absent) EXPECT_NE(::access(file.constData(), F_OK), 0);
        EXPECT_TRUE(frame.closeLayout(true));
    }
}

}  // namespace
