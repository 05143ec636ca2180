/*
 * Stands in for the main window in the sharing wizard tests. Each render is counted, records the
 * codec it was given and writes a file of renderBytes 'x' bytes into a temporary folder owned by
 * this object. Codec answers and save answers are taken in order from queues the test fills.
 * Thumbnails write a short fixed text. The submission size and the keyring answer are plain fields
 * the test sets.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <string>

#include "dialogs/wizard/sharing_wizard_host.h"
#include "ui/settings/app_settings.h"

// A main window for the sharing wizards: renders write a file of the given size into a folder
// of the test's own and are counted; codec choices come from a script.
struct FakeSharingHost : SharingWizardHost {
    AppSettings values;
    QTemporaryDir folder;
    int renders = 0;
    int renderResult = 1;
    long long renderBytes = 1000;
    std::string storedLayoutCodec;
    std::deque<std::string> codecAnswers;  // an empty text is a cancel
    int codecAsked = 0;
    std::deque<bool> saveAnswers;
    int saves = 0;
    int thumbnails = 0;
    bool thumbnailWrites = true;
    bool keyringKeepsPasswords = true;
    std::string lastCodec;

    AppSettings& settings() override { return values; }
    int renderTemporary(QWidget*, int type, const std::string& codec, QString* path) override {
        ++renders;
        lastCodec = codec;
        // Any result other than 1 is returned as is, after the render was counted but before a
        // path is set or a file is written.
        if (renderResult != 1) return renderResult;
        *path = folder.filePath(QStringLiteral("Tav%1.%2").arg(renders).arg(type));
        QFile file(*path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(static_cast<qsizetype>(renderBytes), 'x'));
        return 1;
    }
    std::string layoutCodec() override { return storedLayoutCodec; }
    bool chooseCodec(QWidget*, std::string* codec) override {
        ++codecAsked;
        // An empty queue counts as a cancel, but the question is still counted.
        if (codecAnswers.empty()) return false;
        *codec = codecAnswers.front();
        codecAnswers.pop_front();
        return !codec->empty();
    }
    bool saveLayout() override {
        ++saves;
        // Once the queue runs dry, every further save succeeds.
        if (saveAnswers.empty()) return true;
        const bool saved = saveAnswers.front();
        saveAnswers.pop_front();
        return saved;
    }
    bool makeThumbnail(QWidget*, const QString& path) override {
        ++thumbnails;
        QFile file(path);
        // With thumbnailWrites false the && stops early, so no file is opened or created.
        return thumbnailWrites && file.open(QIODevice::WriteOnly) && file.write("JPEGTHUMB") > 0;
    }
    long long submissionBytes = 0;
    bool submissionTooLarge = false;
    long long submissionSize(bool* tooLarge) override {
        *tooLarge = submissionTooLarge;
        return submissionBytes;
    }
    bool keepsPasswords() override { return keyringKeepsPasswords; }
};
