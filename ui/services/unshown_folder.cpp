#include "ui/services/unshown_folder.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <cerrno>
#include <vector>

#include "ui/services/undecodable_name.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

QByteArray CurrentFolder() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return QByteArray();
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.data());
}

}  // namespace

bool StartsInUnshownCurrentFolder(const QString& start) {
    const QByteArray current = CurrentFolder();
    if (current.isEmpty() || IsTextName(current)) return false;
    // The start came from the same bytes through the same decoding, so it reads the same.
    const QString shown = QDir::cleanPath(QFile::decodeName(current));
    if (start.isEmpty() || QDir::cleanPath(start) == shown) return true;
    return !QFileInfo(start).isDir() && QDir::cleanPath(QFileInfo(start).path()) == shown;
}

void ShowUnshownFolderNote(QFileDialog& dialog, const QString& start) {
    dialog.setDirectory(QString());
    // The top level lists the drives at once; no folder is read, so nothing else fits the
    // columns to them.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        for (int column = 0; column < view->header()->count(); ++column)
            view->resizeColumnToContents(column);
    }
    const QString current = QDir::cleanPath(QDir::currentPath());
    if (QDir::cleanPath(start) != current && QDir::cleanPath(QFileInfo(start).path()) == current)
        dialog.selectFile(QFileInfo(start).fileName());
    auto* note = new QLabel(
        LookupText("FILE_DIALOG_UNSHOWNFOLDER").arg(ShownFileName(CurrentFolder())), &dialog);
    note->setObjectName(QStringLiteral("unshownFolderNote"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    // Once the user opens a folder, a name typed goes into that one.
    if (const auto* files = dialog.findChild<QFileSystemModel*>()) {
        QObject::connect(files, &QFileSystemModel::rootPathChanged, note,
                         [note, files] { note->setVisible(files->rootPath().isEmpty()); });
    }
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
    else if (dialog.layout() != nullptr)
        dialog.layout()->addWidget(note);
}

QString NameInCurrentFolder(const QString& typed) {
    // A name from the root or the home folder ("~/r.gif") is the dialog's own to take.
    if (typed.isEmpty() || typed.startsWith(QLatin1Char('/')) || typed == QStringLiteral("~") ||
        typed.startsWith(QStringLiteral("~/")))
        return QString();
    const QString name = QStringLiteral("./") + typed;
    // The dialog cannot open a folder there, whose path holds the current folder's name; with a
    // closing slash the save or render refuses it as a folder, as it does a name typed so.
    if (QFileInfo(name).isDir() && !name.endsWith(QLatin1Char('/'))) return name + QLatin1Char('/');
    return name;
}
