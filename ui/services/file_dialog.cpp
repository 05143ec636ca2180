#include "ui/services/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>

#include "ui/services/picture_preview.h"
#include "ui/text/text_helpers.h"

QStringList ConvertFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (description.isEmpty() || patterns.isEmpty()) continue;
        // A description that names its patterns in brackets would show them twice.
        if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
            description = description.left(description.lastIndexOf(QLatin1Char('('))).trimmed();
        QStringList all;
        for (const QString& raw : patterns) {
            const QString pattern = raw.trimmed();
            if (pattern.isEmpty() || all.contains(pattern)) continue;
            all << pattern;
        }
        for (const QString& pattern : QStringList(all)) {
            const QString upper = pattern.toUpper();
            if (!all.contains(upper)) all << upper;
        }
        entries << QStringLiteral("%1 (%2)").arg(description, all.join(QLatin1Char(' ')));
    }
    return entries;
}

void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Callers name the dialog after the command that opened it, a menu text.
    dialog.setWindowTitle(PlainTitle(request.caption));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.save || !request.overwritePrompt);
    dialog.setOption(QFileDialog::ReadOnly, false);
    const QStringList filters = ConvertFileFilter(request.filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    // Opening a layout moves the current directory to its folder; every dialog starts there.
    dialog.setDirectory(QDir::currentPath());
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    dialog.setViewMode(request.thumbnails ? QFileDialog::List : QFileDialog::Detail);
    // Once a folder is read, the size, type and date columns become as wide as their texts.
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* files = dialog.findChild<QFileSystemModel*>();
    if (view != nullptr && files != nullptr) {
        QObject::connect(files, &QFileSystemModel::directoryLoaded, view, [view] {
            for (int column = 1; column < view->header()->count(); ++column)
                view->resizeColumnToContents(column);
        });
    }
    if (request.thumbnails) AttachPicturePreview(dialog);
    dialog.setMinimumSize(kFileDialogMinWidth, kFileDialogMinHeight);
    dialog.resize(dialog.size().expandedTo(QSize(kFileDialogMinWidth, kFileDialogMinHeight)));
}
