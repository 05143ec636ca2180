#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <optional>

#include "engine/placing/planned_file.h"

// One open or save request, with its filter in the engine's "description|patterns|...|" form
// (patterns separated by ";").
struct FileDialogRequest {
    bool save = false;
    QString caption;
    // The initial file name (a bare name or a full path, whose folder the dialog then starts
    // in); empty for none.
    QString fileName;
    QString filter;
    // Saving asks before replacing an existing file unless this is cleared.
    bool overwritePrompt = true;
    // Picture pickers show a preview of the file under the cursor. Whether a request saves or
    // shows pictures also sets the kind whose last folder it starts in (FileDialogFolders).
    bool thumbnails = false;
};

struct FileDialogChoice {
    // Empty when the user cancelled.
    QString path;
    // The 1-based entry of the filter the user left selected; 0 when cancelled.
    int filterIndex = 0;
    // A save dialog's look at the path it chose (PlanFileWrite), which its replace question,
    // where it asked one, was worded from; none where it took no look.
    std::optional<PlannedFile> asked;
};

// The filter entries in Qt's form, "description (patterns)", one per description and pattern
// pair. Each pattern also appears in upper case, since file names here match case-sensitively
// and files from cameras and other systems often carry upper-case extensions.
QStringList ConvertFileFilter(const QString& filter);

// What every file dialog of the program shares: never the platform's own (previews and scripted
// tests need the widget dialog), at least the least size, and detail columns and places as
// wide as their texts.
void PrepareFileDialog(QFileDialog& dialog);

// Sets mode, options, the filters, the initial folder (where the last dialog of the request's
// kind was left, see FileDialogFolders), the initial file and what PrepareFileDialog sets.
void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

// Asks whether to replace the file a plan found, naming it as every message names a planned file
// (ShownPlannedFile); No is the default. The save dialogs ask it, and so does every other place
// that would replace a file the user named.
bool AgreesToReplaceFile(QWidget* owner, const PlannedFile& plan);
// What a write to a name may replace, `now` being a look at it taken after every question
// about it: that look, where the dialog's question (`asked`) was worded from the same look, or
// where it finds no file to replace; else, where it finds a file that no question named, that
// look once the user agrees to replace the file it names; none when they do not.
std::optional<PlannedFile> AgreedPlan(QWidget* owner, PlannedFile now,
                                      const std::optional<PlannedFile>& asked);

// The least size of a file dialog, in pixels.
constexpr int kFileDialogMinWidth = 784;
constexpr int kFileDialogMinHeight = 540;

// The program's file dialog. Qt's widget dialog reads a double quote in the name field as the
// start of a list of quoted names, so a file whose name holds one (a legal name) could not be
// opened, and saving wrote to a part of the name; this one takes a single name whole.
class ProgramFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    // The file the user chose; empty when none.
    QString chosenPath() const;
    // The look at the chosen file that a replace question was worded from (FileDialogChoice).
    std::optional<PlannedFile> askedPlan() const;
    // A save dialog asked to start at `start` (see ShowUnshownFolderNote) in the current folder,
    // whose name it cannot show, says so and saves a bare name there, as long as the user stays
    // at the top level where it leaves them.
    void standInForUnshownFolder(const QString& start);

protected:
    void accept() override;

private:
    // Whether the dialog shows the computer's top level, where no folder is open.
    bool atTopLevel() const;
    // Takes `path` as the chosen file, once a save has asked before replacing it.
    void takeWholeName(const QString& path);
    // Looks at the path a save would write once, and where it finds a file, asks whether to
    // replace it, worded from that look: false when the user does not agree.
    bool agreesToWrite(const QString& path);

    // The name field whole, as a path, when it was taken so.
    QString m_wholeName;
    bool m_standsInUnshownFolder = false;
    std::optional<PlannedFile> m_plan;
};
