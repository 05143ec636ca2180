#include "ui/text/file_failure_text.h"

#include <QFile>
#include <string>
#include <system_error>

#include "ui/bridge/engine_facade.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

struct RecordedFailure {
    QString file;
    int error = 0;
};

RecordedFailure ReadFailure() {
    std::string path;
    int error = 0;
    TheEngine().GetFileFailure(&path, &error);
    return {ShownFileName(QFile::decodeName(path.c_str())), error};
}

QString Paragraph(const QString& text) {
    return text.isEmpty() ? QString() : QStringLiteral("\n\n") + text;
}

QString ReasonParagraph(int error, const QString& otherReason) {
    QString reason = otherReason;
    if (error > 0) {
        reason = QString::fromLocal8Bit(std::generic_category().message(error));
    } else if (error == EngineApi::NotRegularFileError) {
        reason = LookupText("ERR_FILE_NOTREGULAR");
    }
    return reason.isEmpty() ? QString()
                            : Paragraph(LookupText("ERR_PICTURE_LOADFAIL_REASON") + reason);
}

}  // namespace

QString FileFailureDetails(const QString& otherReason) {
    const RecordedFailure failure = ReadFailure();
    return Paragraph(failure.file) + ReasonParagraph(failure.error, otherReason);
}

QString FileFailureReasonParagraph(const QString& otherReason) {
    return ReasonParagraph(ReadFailure().error, otherReason);
}
