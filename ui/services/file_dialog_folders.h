#pragma once

#include <QString>
#include <array>

struct FileDialogRequest;

// File dialogs of one kind start where the last of that kind was left: picture pickers, save
// dialogs (render targets, output files) and the other open dialogs (layouts).
enum class FileDialogKind { Layouts, Pictures, Outputs };

// The kind a request belongs to: a picker with a preview is for pictures, any other save
// dialog for outputs, any other open dialog for layouts.
FileDialogKind KindOf(const FileDialogRequest& request);

// The folder each kind of file dialog starts in: where the last one of its kind took a file,
// else the current directory. Opening a layout, or saving it under a new name, moves the current
// directory to its folder and forgets the rest, so that every kind starts there again and
// pictures and renders are looked for beside the layout; any other move of the current directory
// does the same. Kept for the session only.
class FileDialogFolders {
public:
    QString startFolder(FileDialogKind kind) const;
    // A dialog of this kind was left with this file chosen (which a save need not find).
    void remember(FileDialogKind kind, const QString& chosenFile);
    // Every kind starts in the current directory again.
    void forget();

private:
    struct Left {
        QString folder;
        // The current directory at the time; a different one now means a layout moved it.
        QString current;
    };
    std::array<Left, 3> m_left;
};

FileDialogFolders& TheFileDialogFolders();
