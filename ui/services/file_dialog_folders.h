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
// does the same. Until the first picture is taken, picture dialogs may start in the user's
// pictures folder instead (startPicturesIn). Kept for the session only.
class FileDialogFolders {
public:
    QString startFolder(FileDialogKind kind) const;
    // A dialog of this kind was left with this file chosen (which a save need not find).
    void remember(FileDialogKind kind, const QString& chosenFile);
    // Picture dialogs start in this folder, while the current directory stays what it is now,
    // until a picture is taken or the folders are forgotten: where no layout says where to look,
    // the user's photos are there rather than in the folder the program starts in.
    void startPicturesIn(const QString& folder);
    // Every kind starts in the current directory again.
    void forget();

private:
    struct Left {
        QString folder;
        // The current directory at the time; a different one now means a layout moved it.
        QString current;
    };
    // Valid while the current directory is the same, as a place left is.
    bool isValid(const Left& left) const;

    std::array<Left, 3> m_left;
    Left m_firstPictures;
};

FileDialogFolders& TheFileDialogFolders();
