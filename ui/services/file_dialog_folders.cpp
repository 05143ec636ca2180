/*
 * Remembers, for each dialog kind, the folder where a dialog last took a file and the current
 * directory at that moment. A remembered folder counts only while the current directory is the
 * same and the folder still exists. startFolder tries that kind's folder first. For pictures it
 * then tries the pictures start folder, and otherwise it uses the current directory.
 */
#include "ui/services/file_dialog_folders.h"

#include <QDir>
#include <QFileInfo>

#include "ui/services/file_dialog.h"

FileDialogKind KindOf(const FileDialogRequest& request) {
    if (request.thumbnails) return FileDialogKind::Pictures;
    return request.save ? FileDialogKind::Outputs : FileDialogKind::Layouts;
}

bool FileDialogFolders::isValid(const Left& left) const {
    return !left.folder.isEmpty() && left.current == QDir::currentPath() &&
           QFileInfo(left.folder).isDir();
}

QString FileDialogFolders::startFolder(FileDialogKind kind) const {
    const Left& left = m_left[static_cast<size_t>(kind)];
    if (isValid(left)) return left.folder;
    if (kind == FileDialogKind::Pictures && isValid(m_firstPictures)) return m_firstPictures.folder;
    return QDir::currentPath();
}

void FileDialogFolders::remember(FileDialogKind kind, const QString& chosenFile) {
    if (chosenFile.isEmpty()) return;
    // The file need not exist; only its folder is kept, and it is checked when a dialog starts.
    // Taking a picture ends the pictures start folder.
    m_left[static_cast<size_t>(kind)] = {QFileInfo(chosenFile).absolutePath(), QDir::currentPath()};
    if (kind == FileDialogKind::Pictures) m_firstPictures = {};
}

void FileDialogFolders::startPicturesIn(const QString& folder) {
    m_firstPictures = {QDir::cleanPath(folder), QDir::currentPath()};
}

void FileDialogFolders::forget() {
    m_left = {};
    m_firstPictures = {};
}

FileDialogFolders& TheFileDialogFolders() {
    static FileDialogFolders folders;
    return folders;
}
