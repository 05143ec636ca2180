/*
 * Builds the text of the messages about a picture that failed to load or loaded only in part. Each
 * message joins looked-up text pieces around the file, as ShownFileName shows it, and a reason
 * made visible by VisibleText.
 */
#include "ui/text/picture_messages.h"

#include "engine/core/engine_result.h"
#include "ui/text/file_failure_text.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

QString DamagedPictureWarning(const QByteArray& path, const QString& reason) {
    return LookupText("WARN_PICTURE_DAMAGED1") + ShownFileName(path) +
           LookupText("WARN_PICTURE_DAMAGED2") + LookupText("ERR_PICTURE_LOADFAIL_REASON") +
           VisibleText(reason);
}

QString PictureLoadFailureText(const QByteArray& path, int result, const QString& reason) {
    const QString file = LookupText("ERR_PICTURE_LOADFAIL_FILENAME1") + ShownFileName(path) +
                         LookupText("ERR_PICTURE_LOADFAIL_FILENAME2");
    // The reason argument is shown only for the two loader results. Open and read failures give
    // the system's reason paragraph instead, and any other result drops the reason.
    switch (result) {
        case EngineResult::InvalidPicture:
        case EngineResult::NoMemory:
            return file + LookupText("ERR_PICTURE_LOADFAIL_REASON") + VisibleText(reason);
        case EngineResult::FileOpenFailed:
            return file + LookupText("ERR_FILE_OPENFAIL") + FileFailureReasonParagraph();
        case EngineResult::FileReadFailed:
            return file + LookupText("ERR_FILE_READFAIL") + FileFailureReasonParagraph();
        default:
            return file + LookupText("ERR_PICTURE_LOADFAIL_GENERIC");
    }
}
