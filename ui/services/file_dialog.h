#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;

// One open or save request, with its filter in the engine's "description|patterns|...|" form
// (patterns separated by ";").
struct FileDialogRequest {
    bool save = false;
    QString caption;
    // The initial file name (a bare name or a full path); empty for none.
    QString fileName;
    QString filter;
    // Saving asks before replacing an existing file unless this is cleared.
    bool overwritePrompt = true;
    // Picture pickers show a preview of the file under the cursor.
    bool thumbnails = false;
};

struct FileDialogChoice {
    // Empty when the user cancelled.
    QString path;
    // The 1-based entry of the filter the user left selected; 0 when cancelled.
    int filterIndex = 0;
};

// The filter entries in Qt's form, "description (patterns)", one per description and pattern
// pair. Each pattern also appears in upper case, since file names here match case-sensitively
// and files from cameras and other systems often carry upper-case extensions.
QStringList ConvertFileFilter(const QString& filter);

// The program's file dialogs are never the platform's own: previews and scripted tests need the
// widget dialog. Sets mode, options, the filters, the initial folder (the current directory)
// and the least size.
void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

// The least size of a file dialog, in pixels.
constexpr int kFileDialogMinWidth = 784;
constexpr int kFileDialogMinHeight = 540;
