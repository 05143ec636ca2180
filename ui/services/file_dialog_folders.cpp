#include "ui/services/file_dialog_folders.h"

#include <QDir>
#include <QFileInfo>

#include "ui/services/file_dialog.h"

FileDialogKind KindOf(const FileDialogRequest& request) {
    if (request.thumbnails) return FileDialogKind::Pictures;
    return request.save ? FileDialogKind::Outputs : FileDialogKind::Layouts;
}

QString FileDialogFolders::startFolder(FileDialogKind kind) const {
    const Left& left = m_left[static_cast<size_t>(kind)];
    const QString current = QDir::currentPath();
    if (left.folder.isEmpty() || left.current != current || !QFileInfo(left.folder).isDir())
        return current;
    return left.folder;
}

void FileDialogFolders::remember(FileDialogKind kind, const QString& chosenFile) {
    if (chosenFile.isEmpty()) return;
    m_left[static_cast<size_t>(kind)] = {QFileInfo(chosenFile).absolutePath(), QDir::currentPath()};
}

void FileDialogFolders::forget() {
    m_left = {};
}

FileDialogFolders& TheFileDialogFolders() {
    static FileDialogFolders folders;
    return folders;
}
