#pragma once

#include <QString>
#include <memory>
#include <string>

struct AppSettings;
class QWidget;

// What the upload and e-mail wizards need of the main window: its settings, its temporary
// renders and the layout's saving.
class SharingWizardHost {
public:
    virtual ~SharingWizardHost() = default;
    virtual AppSettings& settings() = 0;
    // Renders the open layout as the type into a new file of the private temporary render
    // folder; 1 rendered (path set), 0 cancelled or failed (any message already shown).
    virtual int renderTemporary(QWidget* owner, int type, const std::string& codec,
                                QString* path) = 0;
    // The compressor settings stored in the layout; empty when it has none.
    virtual std::string layoutCodec() = 0;
    // Asks the user for compressor settings; false when cancelled or no compressor can be had.
    virtual bool chooseCodec(QWidget* owner, std::string* codec) = 0;
    // Saves the layout, asking for a name when it has none; true when saved.
    virtual bool saveLayout() = 0;
    // Writes the sharing thumbnail of the first frame to the path; false when it cannot be
    // written (the message, naming the file and the reason, already shown).
    virtual bool makeThumbnail(QWidget* owner, const QString& path) = 0;
    // The size of the saved layout file and its pictures; tooLarge when one of them is above
    // the submission limit.
    virtual long long submissionSize(bool* tooLarge) = 0;
    // Whether passwords can be kept between runs (a keyring service answers).
    virtual bool keepsPasswords() = 0;
};

// Whether a file is bigger than one submission may be (2,000,000 bytes).
bool IsOverSubmissionLimit(long long size);
// The size of a file that can be opened for reading; 0 otherwise.
long long ReadableFileSize(const QString& path);
