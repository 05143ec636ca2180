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

#include "ui/services/picture_preview.h"
#include "ui/services/ui_services.h"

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

TEST(FileDialogSetup, DetailColumnsShowTheirTextsWhole) {
    QTemporaryDir folder;
    for (const char* name : {"astronaut.jpeg", "a layout with a long name.tvl", "clip.avi"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1234");
    }
    QDir(folder.path()).mkdir(QStringLiteral("Pictures"));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    QFileDialog dialog;
    FileDialogRequest request;
    request.filter = QStringLiteral("All files|*.*|");
    ConfigureFileDialog(dialog, request);
    QDir::setCurrent(previous);
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 4; }));
    QApplication::processEvents();
    const QFontMetrics metrics = view->fontMetrics();
    for (int column = 1; column < view->header()->count(); ++column) {
        const QString title = view->model()->headerData(column, Qt::Horizontal).toString();
        int widest = view->header()->fontMetrics().horizontalAdvance(title);
        for (int row = 0; row < 4; ++row) {
            const QModelIndex cell = view->model()->index(row, column, view->rootIndex());
            widest = std::max(widest, metrics.horizontalAdvance(cell.data().toString()));
        }
        EXPECT_GE(view->columnWidth(column), widest) << title.toStdString();
    }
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
    const FileDialogChoice choice = TheFileDialogs().Choose(nullptr, request);
    QDir::setCurrent(previous);
    EXPECT_EQ(choice.filterIndex, 2);
    EXPECT_EQ(QFileInfo(choice.path).fileName(), QStringLiteral("out.gif"));

    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    const FileDialogChoice cancelled = TheFileDialogs().Choose(nullptr, request);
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
        // A name the dialog cannot find brings up its own message box: closed, a failure.
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->close();
        });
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
        EXPECT_EQ(TheFileDialogs().Choose(nullptr, request).path.toStdString(),
                  expected.toStdString())
            << c.typed;
        // The plain open and save dialogs take names the same way.
        TypeNameAndAccept(QString::fromUtf8(c.typed));
        const QString plain =
            c.save ? TheFileDialogs().SaveFile(nullptr, QString(), folder.path(), QString())
                   : TheFileDialogs().OpenFile(nullptr, QString(), folder.path(), QString());
        EXPECT_EQ(plain.toStdString(), expected.toStdString()) << c.typed;
    }
    QDir::setCurrent(previous);
}

// Callers name a file dialog after the menu command that opened it; its window title shows
// that name without the menu's mnemonic and ellipsis, whichever way the dialog is opened.
TEST(FileDialogSetup, TitlesArePlainText) {
    const QString menuText = QStringLiteral("Save Layout &As...");
    const std::function<void()> opens[] = {
        [&] {
            FileDialogRequest request;
            request.caption = menuText;
            TheFileDialogs().Choose(nullptr, request);
        },
        [&] { TheFileDialogs().OpenFile(nullptr, menuText, QString(), QString()); },
        [&] { TheFileDialogs().SaveFile(nullptr, menuText, QString(), QString()); },
        [&] { TheFileDialogs().ChooseFolder(nullptr, menuText, QDir::tempPath()); },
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
