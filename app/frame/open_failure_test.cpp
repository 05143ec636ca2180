#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "app/core/main_app.h"
#include "app/frame/frame_test_support.h"
#include "app/frame/main_frame.h"
#include "dialogs/startup_wizard/startup_layout_xml.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/picture_files.h"
#include "ui/bridge/engine_callback_bridge.h"
#include "ui/bridge/engine_facade.h"
#include "ui/settings/password_store.h"
#include "ui/text/text_helpers.h"

namespace {

QString Reason(int error) {
    return QStringLiteral("\n\nReason: ") + QString::fromLocal8Bit(std::strerror(error));
}

// The reason told for a layout whose file ends in the middle of its last line.
QString EndsEarly(const QByteArray& cut) {
    return QStringLiteral("\n\nReason: The file ends before the layout does (line %1).")
        .arg(cut.count('\n') + 1);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Files that cannot be opened or read as layouts, pictures or language files, made for real:
// what each is and the reason the user is told (empty: the system gave none).
struct BadFile {
    const char* what;
    QString path;
    QString reason;
};

class OpenFailureTest : public ::testing::Test {
protected:
    OpenFailureTest() { MainApp::loadLanguage(QString()); }

    QString path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }

    // The sample layout and its pictures, copied here; the layout's path.
    QString copySample() const {
        const QDir samples(QCoreApplication::applicationDirPath() + "/data/Samples");
        for (const char* name : {"astronaut-to-cat.tvl", "astronaut.jpg", "cat.jpg"})
            QFile::copy(samples.filePath(name), path(name));
        return path("astronaut-to-cat.tvl");
    }

    // A missing file, a folder, and for a user the system checks, a file nobody may read.
    std::vector<BadFile> unopenableFiles(const char* suffix) const {
        const QString folder = path("folder") + suffix;
        QDir().mkpath(folder);
        std::vector<BadFile> files = {{"missing", path("gone") + suffix, Reason(ENOENT)},
                                      {"a folder", folder, Reason(EISDIR)}};
        if (::geteuid() != 0) {
            const QString locked = path("locked") + suffix;
            QFile(locked).open(QIODevice::WriteOnly);
            ::chmod(QFile::encodeName(locked).constData(), 0);
            files.push_back({"no permission", locked, Reason(EACCES)});
        }
        return files;
    }

    EngineSession m_session;
    QTemporaryDir m_folder;
    ScriptedMessageBoxes m_boxes;
    ScriptedFileDialogs m_dialogs;
    ScopedUiServices m_services{&m_boxes, &m_dialogs, nullptr};
    MainFrame m_frame{nullptr, nullptr};
};

// Opening a layout that cannot be opened or read names the file on a line of its own and
// gives the system's reason; a damaged layout is named too. No layout stays open.
TEST_F(OpenFailureTest, ALayoutThatCannotBeOpenedNamesTheFileAndTheReason) {
    std::vector<BadFile> files = unopenableFiles(".tvl");
    QFile sample(copySample());
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray cut = sample.readAll().left(sample.size() / 2);
    ASSERT_TRUE(WriteAll(path("cut.tvl"), cut));
    files.push_back({"damaged XML", path("cut.tvl"), EndsEarly(cut)});
    for (const BadFile& file : files) {
        SCOPED_TRACE(file.what);
        m_boxes.shown.clear();
        ASSERT_TRUE(m_frame.acquireLayout());
        m_frame.openLayoutFile(file.path);
        EXPECT_FALSE(TheEngine().IsLayoutOpen());
        EXPECT_FALSE(m_frame.layoutBusy().isHeld());
        const QString problem = file.path.endsWith("cut.tvl")
                                    ? QStringLiteral("XML Parse error.")
                                    : QStringLiteral("Unable to open the file.");
        EXPECT_EQ(m_boxes.shown, QStringList{problem + "\n\n" + file.path + file.reason});
    }
}

// A revert whose file has meanwhile become a folder, been damaged or gone says which file and
// why, and keeps the open layout as it was: its changes, its undo history and its windows. What
// stayed can still be saved.
TEST_F(OpenFailureTest, ARevertThatCannotReadTheFileKeepsTheLayoutAndSaysWhy) {
    EngineApi& engine = TheEngine();
    const QString layout = copySample();
    const QByteArray original = ReadAll(layout);
    auto writeLayout = [&](const QByteArray& bytes) { return WriteAll(layout, bytes); };
    const QString openFailed = QStringLiteral("Unable to open the file.");
    const struct {
        const char* what;
        std::function<void()> spoil;
        QString problem;
        QString reason;
    } cases[] = {
        {"a folder now", [&] { QDir().mkdir(layout); }, openFailed, Reason(EISDIR)},
        {"damaged", [&] { writeLayout(original.left(original.size() / 2)); },
         QStringLiteral("XML Parse error."), EndsEarly(original.left(original.size() / 2))},
        {"removed", [] {}, openFailed, Reason(ENOENT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir().rmdir(layout);
        ASSERT_TRUE(writeLayout(original));
        ASSERT_TRUE(m_frame.acquireLayout());
        m_frame.openLayoutFile(layout);
        ASSERT_TRUE(engine.IsLayoutOpen());
        ASSERT_EQ(engine.CreateKeyFrame(0, -1, 50.0f), 0);
        engine.EndEdit();
        const int undoSteps = engine.GetUndoCount();
        const size_t windows = m_frame.pictureWindows().size();
        ASSERT_GT(windows, 0u);
        ASSERT_TRUE(QFile::remove(layout));
        c.spoil();
        m_boxes.shown.clear();
        m_boxes.answers = {MessageAnswer::Yes};
        m_frame.onFileRevert();
        ASSERT_EQ(m_boxes.shown.size(), 2);
        EXPECT_EQ(m_boxes.shown[1], c.problem + "\n\n" + layout + c.reason + "\n\n" +
                                        LookupText("ERR_LAYOUT_NOTREVERTED"));
        EXPECT_TRUE(engine.IsLayoutOpen());
        EXPECT_FALSE(engine.IsLayoutUnchanged());
        EXPECT_EQ(engine.GetUndoCount(), undoSteps);
        EXPECT_EQ(m_frame.pictureWindows().size(), windows);
        EXPECT_FALSE(m_frame.layoutBusy().isHeld());
    }
    m_boxes.shown.clear();
    EXPECT_TRUE(m_frame.saveLayout());
    EXPECT_TRUE(m_boxes.shown.isEmpty());
    EXPECT_TRUE(QFileInfo(layout).isFile());
    m_frame.closeLayout(false);
}

// A layout cut short (a copy still under way, a save that was interrupted) or damaged says why
// and on which line, after the file's name as every failed open gives it. The whole layout
// opens, so what fails is the cut or the damage alone.
TEST_F(OpenFailureTest, ALayoutCutShortOrDamagedSaysWhyAndOnWhichLine) {
    copySample();
    const QByteArray layout =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<ilos_tavrolin_layout>\n"
        "\t<options>\n"
        "\t\t<size width=\"450\" height=\"300\"/>\n"
        "\t</options>\n"
        "\t<morphs>\n"
        "\t\t<morph pic1=\"astronaut.jpg\" pic2=\"cat.jpg\">\n"
        "\t\t\t<dots>\n"
        "\t\t\t\t<dot x1=\"178\" y1=\"155\" x2=\"170\" y2=\"110\"/>\n"
        "\t\t\t</dots>\n"
        "\t\t</morph>\n"
        "\t</morphs>\n"
        "</ilos_tavrolin_layout>\n";
    // The layout up to and including `marker`, or with `marker` replaced.
    auto upTo = [&](const char* marker) {
        return layout.left(layout.indexOf(marker) + qstrlen(marker));
    };
    auto with = [&](const char* marker, const char* replacement) {
        return QByteArray(layout).replace(marker, replacement);
    };
    const QString endsEarly = QStringLiteral("The file ends before the layout does (line %1).");
    const QString damaged = QStringLiteral("The layout is damaged on line %1.");
    const struct {
        const char* what;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"cut in a tag's name", upTo("\t\t<mo"), endsEarly.arg(7)},
        {"cut in an attribute's value", upTo("<dot x1=\"17"), endsEarly.arg(9)},
        {"cut after an element", upTo("</morphs>\n"), endsEarly.arg(12)},
        {"cut before the root's end tag ends", upTo("</ilos_tavrolin"), endsEarly.arg(13)},
        {"empty", QByteArray(), endsEarly.arg(1)},
        {"an end tag of another element", with("</dots>", "</dot>"), damaged.arg(10)},
        {"a value without quotes", with("width=\"450\"", "width=450"), damaged.arg(4)},
    };
    const QString file = path("plan.tvl");
    ASSERT_TRUE(WriteAll(file, layout));
    ASSERT_TRUE(m_frame.acquireLayout());
    m_frame.openLayoutFile(file);
    ASSERT_TRUE(TheEngine().IsLayoutOpen()) << m_boxes.shown.join('|').toStdString();
    m_frame.closeLayout(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteAll(file, c.bytes));
        m_boxes.shown.clear();
        ASSERT_TRUE(m_frame.acquireLayout());
        m_frame.openLayoutFile(file);
        EXPECT_FALSE(TheEngine().IsLayoutOpen());
        EXPECT_EQ(m_boxes.shown,
                  QStringList{"XML Parse error.\n\n" + file + "\n\nReason: " + c.reason});
    }
}

// A picture file of no bytes (a copy still under way, a placeholder of a folder kept in sync)
// cannot be loaded now: the layout keeps its place, its name and its dots, says why, and saves
// them; once the file holds the picture, the layout opens with it. Load Picture refuses such a
// file, saying why, and changes nothing.
TEST_F(OpenFailureTest, AnEmptyPictureKeepsItsPlaceUntilItHoldsThePicture) {
    EngineCallbackBridge bridge(&m_frame);
    InstallEngineCallbacks(&bridge);
    struct Detach {
        ~Detach() { DetachEngineCallbacks(); }
    } detach;
    EngineApi& engine = TheEngine();
    const QString layout = copySample();
    const QString cat = path("cat.jpg");
    const QByteArray picture = ReadAll(cat);
    auto dotsOf = [](const QByteArray& saved) {
        const qsizetype from = saved.indexOf("<dots>");
        return saved.mid(from, saved.indexOf("</dots>") - from);
    };
    ASSERT_TRUE(m_frame.acquireLayout());
    m_frame.openLayoutFile(layout);
    ASSERT_TRUE(m_frame.saveLayout());
    const QByteArray dots = dotsOf(ReadAll(layout));
    ASSERT_EQ(dots.count("<dot "), 11);
    m_frame.closeLayout(false);

    const QString why = QStringLiteral(
        "Unable to read the file.\n\nReason: The file is empty: it may still be on its way, being "
        "copied or downloaded.");
    ASSERT_TRUE(WriteAll(cat, QByteArray()));
    m_boxes.shown.clear();
    ASSERT_TRUE(m_frame.acquireLayout());
    m_frame.openLayoutFile(layout);
    ASSERT_TRUE(engine.IsLayoutOpen());
    ASSERT_EQ(m_boxes.shown.size(), 1);
    const QString told = m_boxes.shown[0];
    EXPECT_TRUE(told.startsWith("Failed to load the picture: " + cat) && told.contains(why) &&
                told.contains(LookupText("ERR_PICTURE_LOADFAIL_KEPT")))
        << told.toStdString();
    EXPECT_EQ(UnloadedPictureName(engine, 0, 1), "cat.jpg");
    EXPECT_TRUE(m_frame.saveLayout());
    const QByteArray saved = ReadAll(layout);
    EXPECT_TRUE(saved.contains("pic2=\"cat.jpg\"")) << saved.toStdString();
    EXPECT_EQ(dotsOf(saved), dots);

    // Load Picture on the empty file: refused, saying why; the layout is as it was.
    const int undoSteps = engine.GetUndoCount();
    m_boxes.shown.clear();
    EXPECT_FALSE(m_frame.loadPictureFile(0, 0, QFile::encodeName(cat)));
    EXPECT_EQ(m_boxes.shown, QStringList{"Failed to load the picture: " + cat + "\r\n\r\n" + why});
    EXPECT_TRUE(engine.IsLayoutUnchanged());
    EXPECT_EQ(engine.GetUndoCount(), undoSteps);
    EXPECT_TRUE(UnloadedPictureName(engine, 0, 0).empty());
    m_frame.closeLayout(false);

    ASSERT_TRUE(WriteAll(cat, picture));
    m_boxes.shown.clear();
    ASSERT_TRUE(m_frame.acquireLayout());
    m_frame.openLayoutFile(layout);
    ASSERT_TRUE(engine.IsLayoutOpen());
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join('|').toStdString();
    EXPECT_TRUE(UnloadedPictureName(engine, 0, 1).empty());
    EXPECT_TRUE(m_frame.saveLayout());
    EXPECT_EQ(dotsOf(ReadAll(layout)), dots);
    m_frame.closeLayout(false);
}

// A layout in a folder named in Latin-1 opens from the command line or a hand-over, pictures
// and all. Chosen in a window, which shows the name changed and passes the change on, it fails
// saying that the name is not valid UTF-8, not that the file does not exist.
TEST_F(OpenFailureTest, ALayoutInAFolderNamedInLatin1OpensFromItsBytes) {
    const QByteArray folder = QFile::encodeName(m_folder.path()) + "/caf\xe9";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    copySample();
    const QByteArray layout = folder + "/plan.tvl";
    for (const char* name : {"astronaut-to-cat.tvl", "astronaut.jpg", "cat.jpg"}) {
        const QByteArray to = std::strcmp(name, "astronaut-to-cat.tvl") == 0
                                  ? layout
                                  : folder + '/' + QByteArray(name);
        ASSERT_EQ(::rename(QFile::encodeName(path(name)).constData(), to.constData()), 0);
    }
    m_frame.openCommandLineText(layout);
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join('|').toStdString();
    ASSERT_TRUE(TheEngine().IsLayoutOpen());
    EXPECT_EQ(TheEngine().GetLayoutPath(), layout.toStdString());
    EXPECT_EQ(m_frame.pictureWindows().size(), 2u);
    m_frame.closeLayout(true);

    const QString shown = QFile::decodeName(layout);
    ASSERT_TRUE(m_frame.acquireLayout());
    m_frame.openLayoutFile(shown);
    EXPECT_FALSE(TheEngine().IsLayoutOpen());
    EXPECT_EQ(m_boxes.shown,
              QStringList{"Unable to open the file.\n\n" + shown + "\n\nReason: " +
                          LookupText("ERR_FILE_NAMENOTUTF8").arg(QFile::decodeName("caf\xe9"))});
    for (const char* name : {"plan.tvl", "astronaut.jpg", "cat.jpg"})
        ::unlink((folder + '/' + name).constData());
    // The temporary folder's own removal goes by text and would miss it.
    EXPECT_EQ(::rmdir(folder.constData()), 0);
}

// Picture > Load Picture keeps its message and adds the system's reason.
TEST_F(OpenFailureTest, APictureThatCannotBeOpenedGivesTheReason) {
    ASSERT_TRUE(m_frame.acquireLayout());
    m_frame.openLayoutFile(copySample());
    ASSERT_TRUE(TheEngine().IsLayoutOpen());
    for (const BadFile& file : unopenableFiles(".jpg")) {
        SCOPED_TRACE(file.what);
        m_boxes.shown.clear();
        EXPECT_FALSE(m_frame.loadPictureFile(0, 0, QFile::encodeName(file.path)));
        EXPECT_EQ(m_boxes.shown, QStringList{"Failed to load the picture: " + file.path +
                                             "\r\n\r\nUnable to open the file." + file.reason});
    }
    m_frame.closeLayout(false);
}

// A layout whose two sides use one damaged picture warns of it once, and a file the user was
// warned of before the load (by the start-up wizard) not again.
TEST_F(OpenFailureTest, ADamagedPictureIsWarnedOfOncePerLoad) {
    EngineCallbackBridge bridge(&m_frame);
    InstallEngineCallbacks(&bridge);
    struct Detach {
        ~Detach() { DetachEngineCallbacks(); }
    } detach;
    const std::string cut = WriteCutJpeg(QFile::encodeName(path("cut.jpg")).toStdString());
    const QString xml =
        QString::fromStdString(BuildStartupLayoutXml(StartupLayoutKind::Morph, cut, cut, {}));
    const struct {
        const char* what;
        QStringList warnedBefore;
        qsizetype warnings;
    } cases[] = {{"both sides", {}, 1}, {"warned before", {QString::fromStdString(cut)}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes.shown.clear();
        ASSERT_TRUE(m_frame.acquireLayout());
        m_frame.openLayoutText(xml, c.warnedBefore);
        ASSERT_TRUE(TheEngine().IsLayoutOpen());
        EXPECT_EQ(m_boxes.shown.size(), c.warnings) << m_boxes.shown.join('|').toStdString();
        for (const QString& shown : m_boxes.shown)
            EXPECT_TRUE(shown.contains(QStringLiteral("Premature end of JPEG file")))
                << shown.toStdString();
        m_frame.closeLayout(false);
        TheEngine().CloseLayout();
    }
}

// A language file that cannot be read leaves the built-in texts, and the user is told which
// file and why in them.
TEST_F(OpenFailureTest, ALanguageFileThatCannotBeReadIsNamedWithTheReason) {
    for (const BadFile& file : unopenableFiles(".txt")) {
        SCOPED_TRACE(file.what);
        const QString told = MainApp::loadLanguage(file.path);
        EXPECT_EQ(told, "Unable to open the file.\n\n" + file.path + file.reason + "\n\n" +
                            LookupText("ERR_LANGUAGE_BUILTIN"));
        EXPECT_EQ(LookupText("DLG_OK"), QStringLiteral("&OK"));
    }
    const QString good = path("lang.txt");
    QFile language(good);
    ASSERT_TRUE(language.open(QIODevice::WriteOnly));
    language.write("DLG_OK=&Fine\n");
    language.close();
    EXPECT_TRUE(MainApp::loadLanguage(good).isEmpty());
    EXPECT_EQ(LookupText("DLG_OK"), QStringLiteral("&Fine"));
}

}  // namespace
