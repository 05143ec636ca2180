#include "ui/services/file_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <functional>

#include "tests/support/hostile_files.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/services/file_dialog_folders.h"
#include "ui/services/file_dialog_test_support.h"
#include "ui/services/picture_preview.h"
#include "ui/services/ui_services.h"
#include "ui/services/ui_services_test_support.h"

namespace {

TEST(FileDialogFilter, ConvertsPairsAndAddsUpperCaseVariants) {
    struct Case {
        const char* filter;
        QStringList expected;
    };
    const Case cases[] = {
        {"AVI movie|*.avi|", {"AVI movie (*.avi *.AVI)"}},
        {"Pictures|*.jpg;*.png|All files|*.*||",
         {"Pictures (*.jpg *.png *.JPG *.PNG)", "All files (*.*)"}},
        // A description naming its patterns keeps them once; empty entries are dropped.
        {"Layouts (*.tvl)|*.tvl||", {"Layouts (*.tvl *.TVL)"}},
        {"|*.gif|Named|", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertFileFilter(QString::fromUtf8(c.filter)), c.expected) << c.filter;
    }
}

TEST(FileDialogSetup, IsTheWidgetDialogInTheCurrentFolderAtLeastTheLeastSize) {
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    QFileDialog dialog;
    FileDialogRequest request;
    request.save = true;
    request.filter = QStringLiteral("AVI movie|*.avi|Animated GIF|*.gif|");
    ConfigureFileDialog(dialog, request);
    QDir::setCurrent(previous);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
    EXPECT_EQ(dialog.nameFilters().size(), 2);
    EXPECT_GE(dialog.width(), kFileDialogMinWidth);
    EXPECT_GE(dialog.height(), kFileDialogMinHeight);

    QFileDialog openDialog;
    request.save = false;
    ConfigureFileDialog(openDialog, request);
    EXPECT_EQ(openDialog.fileMode(), QFileDialog::ExistingFile);
}

// Runs `open`, which shows a modal file dialog, and hands the dialog to `look` once it shows;
// then cancels it.
void LookAtFileDialog(const std::function<void()>& open,
                      const std::function<void(QFileDialog*)>& look) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        seen = dialog != nullptr;
        if (dialog == nullptr) return;
        look(dialog);
        dialog->reject();
    });
    open();
    EXPECT_TRUE(seen);
}

// Every way of opening a file dialog shows every column whole, names and file types included.
TEST(FileDialogSetup, DetailColumnsShowTheirTextsWhole) {
    QTemporaryDir folder;
    for (const char* name :
         {"astronaut.jpeg", "the astronaut into the cat, second try.tvl", "clip.avi"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1234");
    }
    QDir(folder.path()).mkdir(QStringLiteral("Pictures"));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    const std::function<void()> opens[] = {
        [] {
            FileDialogRequest request;
            request.filter = QStringLiteral("All files|*.*|");
            TheFileDialogs().choose(nullptr, request);
        },
        [&] { TheFileDialogs().openFile(nullptr, QString(), folder.path(), QString()); },
        [&] { TheFileDialogs().saveFile(nullptr, QString(), QString(), QString()); },
    };
    for (size_t i = 0; i < std::size(opens); ++i) {
        QStringList cut;
        LookAtFileDialog(opens[i], [&cut](QFileDialog* dialog) {
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_TRUE(view);
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 4; }));
            // The widths follow once the folder is read; what is still cut a second later is
            // the fault, named below.
            if (!QTest::qWaitFor([&] { return CutFileDialogTexts(*dialog).isEmpty(); }, 1000))
                cut = CutFileDialogTexts(*dialog);
        });
        EXPECT_TRUE(cut.isEmpty()) << i << ": " << cut.join(QStringLiteral(", ")).toStdString();
    }
    QDir::setCurrent(previous);
}

// Qt's own dialog, given no folder, opens where the last one was (the samples, after a sample
// was opened); the program's opens in the current directory.
TEST(FileDialogSetup, ADialogGivenNoFolderOpensInTheCurrentDirectory) {
    QTemporaryDir visited;
    QTemporaryDir current;
    LookAtFileDialog(
        [&] { TheFileDialogs().openFile(nullptr, QString(), visited.path(), QString()); },
        [](QFileDialog*) {});
    const QString previous = QDir::currentPath();
    QDir::setCurrent(current.path());
    QString started;
    LookAtFileDialog([] { TheFileDialogs().saveFile(nullptr, QString(), QString(), QString()); },
                     [&started](QFileDialog* dialog) { started = dialog->directory().path(); });
    QDir::setCurrent(previous);
    EXPECT_EQ(QDir(started).canonicalPath(), QDir(current.path()).canonicalPath());
}

TEST(FileDialogFolders, EachKindStartsWhereTheLastOfItsKindTookAFile) {
    QTemporaryDir home;
    QTemporaryDir elsewhere;
    const QString photos = home.filePath(QStringLiteral("photos"));
    const QString renders = home.filePath(QStringLiteral("renders"));
    QDir().mkpath(photos);
    QDir().mkpath(renders);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(home.path());
    FileDialogFolders folders;
    const FileDialogKind kinds[] = {FileDialogKind::Layouts, FileDialogKind::Pictures,
                                    FileDialogKind::Outputs};
    for (FileDialogKind kind : kinds) EXPECT_EQ(folders.startFolder(kind), QDir::currentPath());
    folders.remember(FileDialogKind::Pictures, photos + QStringLiteral("/cat.jpg"));
    // A save names a file that is not there yet.
    folders.remember(FileDialogKind::Outputs, renders + QStringLiteral("/new.avi"));
    EXPECT_EQ(folders.startFolder(FileDialogKind::Pictures), photos);
    EXPECT_EQ(folders.startFolder(FileDialogKind::Outputs), renders);
    EXPECT_EQ(folders.startFolder(FileDialogKind::Layouts), QDir::currentPath());

    // A layout opened elsewhere moves the current directory: every kind starts beside it.
    QDir::setCurrent(elsewhere.path());
    for (FileDialogKind kind : kinds) EXPECT_EQ(folders.startFolder(kind), QDir::currentPath());
    folders.remember(FileDialogKind::Pictures, photos + QStringLiteral("/cat.jpg"));
    EXPECT_EQ(folders.startFolder(FileDialogKind::Pictures), photos);
    // A folder since removed is not offered.
    QDir(photos).removeRecursively();
    EXPECT_EQ(folders.startFolder(FileDialogKind::Pictures), QDir::currentPath());
    QDir::setCurrent(previous);

    FileDialogRequest request;
    EXPECT_EQ(KindOf(request), FileDialogKind::Layouts);
    request.save = true;
    EXPECT_EQ(KindOf(request), FileDialogKind::Outputs);
    request.thumbnails = true;
    EXPECT_EQ(KindOf(request), FileDialogKind::Pictures);
}

// Until a picture is taken, picture dialogs start among the user's pictures, as long as nothing
// moved the current directory the program started in; the other kinds start there as before.
TEST(FileDialogFolders, PictureDialogsStartAmongTheUsersPicturesUntilOneIsTaken) {
    QTemporaryDir home;
    const QDir root(home.path());
    for (const char* folder : {"Documents", "Pictures/trip", "work"})
        ASSERT_TRUE(root.mkpath(QString::fromLatin1(folder)));
    const QString documents = root.filePath(QStringLiteral("Documents"));
    const QString pictures = root.filePath(QStringLiteral("Pictures"));
    const QString trip = root.filePath(QStringLiteral("Pictures/trip"));
    const QString previous = QDir::currentPath();
    const auto startsIn = [](const QString& start, const QString& folder) {
        return QDir(start).canonicalPath() == QDir(folder).canonicalPath();
    };
    FileDialogFolders folders;
    ASSERT_TRUE(QDir::setCurrent(documents));
    folders.startPicturesIn(pictures);
    EXPECT_TRUE(startsIn(folders.startFolder(FileDialogKind::Pictures), pictures));
    EXPECT_TRUE(startsIn(folders.startFolder(FileDialogKind::Layouts), documents));
    EXPECT_TRUE(startsIn(folders.startFolder(FileDialogKind::Outputs), documents));
    // The folder of the picture taken is where the next picture dialog starts; once that folder
    // is gone, they start in the current directory, not among the pictures again.
    folders.remember(FileDialogKind::Pictures, trip + QStringLiteral("/cat.jpg"));
    EXPECT_TRUE(startsIn(folders.startFolder(FileDialogKind::Pictures), trip));
    ASSERT_TRUE(QDir(trip).removeRecursively());
    EXPECT_TRUE(startsIn(folders.startFolder(FileDialogKind::Pictures), documents));

    // A layout elsewhere moves the current directory, and forgetting (a layout opened or saved
    // where the program started) ends it as well: pictures are looked for beside the layout.
    folders.startPicturesIn(pictures);
    ASSERT_TRUE(QDir::setCurrent(root.filePath(QStringLiteral("work"))));
    EXPECT_TRUE(startsIn(folders.startFolder(FileDialogKind::Pictures),
                         root.filePath(QStringLiteral("work"))));
    ASSERT_TRUE(QDir::setCurrent(documents));
    EXPECT_TRUE(startsIn(folders.startFolder(FileDialogKind::Pictures), pictures));
    folders.forget();
    EXPECT_TRUE(startsIn(folders.startFolder(FileDialogKind::Pictures), documents));
    // A pictures folder that is not there is not offered.
    folders.startPicturesIn(root.filePath(QStringLiteral("Photos")));
    EXPECT_TRUE(startsIn(folders.startFolder(FileDialogKind::Pictures), documents));
    QDir::setCurrent(previous);
}

// Three Load Picture dialogs in a row: the second and third start where the first took its
// picture; a render's dialog keeps its own folder.
TEST(FileDialogFolders, PictureDialogsInARowStartWhereTheLastTookAPicture) {
    TheFileDialogFolders().forget();
    QTemporaryDir home;
    const QString photos = home.filePath(QStringLiteral("photo shoot"));
    QDir().mkpath(photos);
    const QString photo = photos + QStringLiteral("/cat.png");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(photo));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(home.path());
    FileDialogRequest pictures;
    pictures.thumbnails = true;
    pictures.filter = QStringLiteral("Pictures|*.png|");
    QStringList started;
    for (int round = 0; round < 3; ++round) {
        QTimer::singleShot(0, [&started, &photo] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            started << dialog->directory().absolutePath();
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(photo);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        EXPECT_EQ(TheFileDialogs().choose(nullptr, pictures).path, photo) << round;
    }
    FileDialogRequest render;
    render.save = true;
    QString renderStart;
    LookAtFileDialog(
        [&render] { TheFileDialogs().choose(nullptr, render); },
        [&renderStart](QFileDialog* dialog) { renderStart = dialog->directory().absolutePath(); });
    const QString current = QDir::currentPath();
    QDir::setCurrent(previous);
    EXPECT_EQ(started, QStringList({current, photos, photos}));
    EXPECT_EQ(renderStart, current);
    TheFileDialogFolders().forget();
}

TEST(FileDialogSetup, ChoiceReportsThePathAndTheChosenFilter) {
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectNameFilter(dialog->nameFilters().at(1));
        dialog->selectFile(QStringLiteral("out.gif"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    FileDialogRequest request;
    request.save = true;
    request.filter = QStringLiteral("AVI movie|*.avi|Animated GIF|*.gif|");
    const FileDialogChoice choice = TheFileDialogs().choose(nullptr, request);
    QDir::setCurrent(previous);
    EXPECT_EQ(choice.filterIndex, 2);
    EXPECT_EQ(QFileInfo(choice.path).fileName(), QStringLiteral("out.gif"));

    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    const FileDialogChoice cancelled = TheFileDialogs().choose(nullptr, request);
    EXPECT_TRUE(cancelled.path.isEmpty());
    EXPECT_EQ(cancelled.filterIndex, 0);
}

// Types a name into the modal file dialog's name field and accepts it, as a user does.
void TypeNameAndAccept(const QString& text) {
    QTimer::singleShot(0, [text] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
        // A name the dialog cannot find brings up its own message box: closed, a failure. The
        // timer goes with the accept, so that it never closes a later test's box.
        QTimer closer;
        closer.setSingleShot(true);
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->close();
        });
        closer.start(0);
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        // A dialog that did not take the name stays open: close it, which is a cancel.
        if (dialog->isVisible()) dialog->reject();
    });
}

TEST(FileDialogNames, ANameWithDoubleQuotesIsTakenWhole) {
    QTemporaryDir folder;
    for (const char* name : {"say \"cheese\".tvl", "plain.tvl"}) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        bool save;
        const char* typed;
        const char* chosen;  // file name in the folder
    };
    const Case cases[] = {
        {false, "say \"cheese\".tvl", "say \"cheese\".tvl"},
        {false, "plain.tvl", "plain.tvl"},
        // Qt's own form of one quoted name still works.
        {false, "\"plain.tvl\"", "plain.tvl"},
        {true, "two\"parts.gif", "two\"parts.gif"},
        {true, "\"new.gif\"", "new.gif"},
    };
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    for (const Case& c : cases) {
        const QString expected = folder.filePath(QString::fromUtf8(c.chosen));
        FileDialogRequest request;
        request.save = c.save;
        request.filter = QStringLiteral("Any|*|");
        TypeNameAndAccept(QString::fromUtf8(c.typed));
        EXPECT_EQ(TheFileDialogs().choose(nullptr, request).path.toStdString(),
                  expected.toStdString())
            << c.typed;
        // The plain open and save dialogs take names the same way.
        TypeNameAndAccept(QString::fromUtf8(c.typed));
        const QString plain =
            c.save ? TheFileDialogs().saveFile(nullptr, QString(), folder.path(), QString()).path
                   : TheFileDialogs().openFile(nullptr, QString(), folder.path(), QString());
        EXPECT_EQ(plain.toStdString(), expected.toStdString()) << c.typed;
    }
    QDir::setCurrent(previous);
}

// A name typed in the save dialog that is a link the save follows, or that a folder's link on the
// way leads elsewhere, is asked about by the program, naming the file the links lead to, which
// is what would be replaced (Qt's own question names only the name). A link that no save follows,
// since another user owns it, replaces nothing and is asked nothing: the save names it when it
// refuses it.
TEST(FileDialogNames, ALinkIsAskedAboutNamingTheFileItLeadsTo) {
    FakeEngineApi engine;
    engine.texts = {{"Q_RENDER_OVERWRITE1", "The file "},
                    {"Q_RENDER_OVERWRITE_LINK", "%1 (reached through the link %2)"},
                    {"Q_RENDER_OVERWRITE2", " already exists."}};
    ScopedEngineApi scopedEngine(engine);
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("real")));
    const QString target = folder.filePath(QStringLiteral("real/target.gif"));
    const QString mine = folder.filePath(QStringLiteral("mine.gif"));
    const QString theirs = folder.filePath(QStringLiteral("theirs.gif"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(QStringLiteral("real/target.gif"), mine));
    ASSERT_TRUE(QFile::link(QStringLiteral("real"), folder.filePath(QStringLiteral("linked"))));
    const QString linked = folder.filePath(QStringLiteral("linked/target.gif"));
    const bool other =
        MakeOtherUsersLink("real/target.gif", QFile::encodeName(theirs).toStdString());
    const QString question = QStringLiteral("The file ") + target +
                             QStringLiteral(" (reached through the link ") + mine +
                             QStringLiteral(") already exists.");
    const QString throughFolder = QStringLiteral("The file ") + target +
                                  QStringLiteral(" (reached through the link ") + linked +
                                  QStringLiteral(") already exists.");
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    const struct {
        const char* typed;
        MessageAnswer answer;
        QStringList asked;
        QString chosen;
    } cases[] = {
        {"mine.gif", MessageAnswer::No, {question}, QString()},
        {"mine.gif", MessageAnswer::Yes, {question}, mine},
        {"theirs.gif", MessageAnswer::No, {}, theirs},
        {"linked/target.gif", MessageAnswer::No, {throughFolder}, QString()},
        {"linked/target.gif", MessageAnswer::Yes, {throughFolder}, linked},
    };
    for (const auto& c : cases) {
        if (!other && c.chosen == theirs) continue;
        ScriptedMessageBoxes boxes;
        boxes.answers = {c.answer};
        ScopedUiServices services(&boxes, nullptr, nullptr);
        FileDialogRequest request;
        request.save = true;
        request.filter = QStringLiteral("GIF|*.gif|");
        TypeNameAndAccept(QString::fromUtf8(c.typed));
        EXPECT_EQ(TheFileDialogs().choose(nullptr, request).path, c.chosen) << c.typed;
        EXPECT_EQ(boxes.shown, c.asked) << c.typed;
    }
    QDir::setCurrent(previous);
    if (!other) GTEST_SKIP() << NoOtherUserReason;
}

// Callers name a file dialog after the menu command that opened it; its window title shows
// that name without the menu's mnemonic and ellipsis, whichever way the dialog is opened.
TEST(FileDialogSetup, TitlesArePlainText) {
    const QString menuText = QStringLiteral("Save Layout &As...");
    const std::function<void()> opens[] = {
        [&] {
            FileDialogRequest request;
            request.caption = menuText;
            TheFileDialogs().choose(nullptr, request);
        },
        [&] { TheFileDialogs().openFile(nullptr, menuText, QString(), QString()); },
        [&] { TheFileDialogs().saveFile(nullptr, menuText, QString(), QString()); },
        [&] { TheFileDialogs().chooseFolder(nullptr, menuText, QDir::tempPath()); },
    };
    for (size_t i = 0; i < std::size(opens); ++i) {
        QString title;
        QTimer::singleShot(0, [&title] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            dialog->close();
        });
        opens[i]();
        EXPECT_EQ(title, QStringLiteral("Save Layout As")) << i;
    }
}

TEST(PicturePreview, ShowsRegularPictureFilesScaledAndNothingElse) {
    QTemporaryDir folder;
    const QString wide = folder.filePath(QStringLiteral("wide.png"));
    QImage picture(800, 400, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(wide));
    const QString small = folder.filePath(QStringLiteral("small.PNG"));
    ASSERT_TRUE(picture.copy(0, 0, 40, 30).save(small, "PNG"));
    const QString text = folder.filePath(QStringLiteral("notes.png"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    const QString fifo = folder.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    EXPECT_EQ(LoadPreviewPicture(wide, 200).size(), QSize(200, 100));
    EXPECT_EQ(LoadPreviewPicture(small, 200).size(), QSize(40, 30));
    for (const QString& path : {text, fifo, folder.path(), folder.filePath(QStringLiteral("no"))})
        EXPECT_TRUE(LoadPreviewPicture(path, 200).isNull()) << path.toStdString();

    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    QFileDialog dialog;
    FileDialogRequest request;
    request.filter = QStringLiteral("Pictures|*.png|");
    request.thumbnails = true;
    ConfigureFileDialog(dialog, request);
    auto* preview = dialog.findChild<PicturePreview*>();
    ASSERT_NE(preview, nullptr);
    emit dialog.currentChanged(wide);
    EXPECT_EQ(preview->picture().size(), QSize(200, 100));
    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(shots);
    dialog.grab().save(shots + QStringLiteral("/file_dialog_preview.png"));
    emit dialog.currentChanged(fifo);
    EXPECT_TRUE(preview->picture().isNull());

    QFileDialog plain;
    request.thumbnails = false;
    ConfigureFileDialog(plain, request);
    EXPECT_EQ(plain.findChild<PicturePreview*>(), nullptr);
    QDir::setCurrent(previous);
}

}  // namespace
