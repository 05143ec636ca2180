#include "ui/text/file_failure_text.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "ui/bridge/engine_facade.h"
#include "ui/services/undecodable_name.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

struct RecordedFailure {
    QString file;
    // The folder the file is in, as shown.
    QString folder;
    int error = 0;
    int line = 0;
    // A name the window that chose the file could not carry; empty when none.
    QString undecodable;
    // Who owns the link refused for ForeignLinkError.
    int64_t linkOwner = -1;
    // The error was the folder's, met making a new file in it.
    bool folderRefused = false;
    // The folder of the staging file where the failure was met, as shown; empty when none.
    QString stagedIn;
    // Where the server of the file's file system ended while files were put in place: the folder
    // where hidden files remain and the older file that may be lost, as shown; empty when none.
    QString hiddenLeftIn;
    QString mayBeLost;
};

RecordedFailure ReadFailure() {
    std::string path;
    int error = 0;
    int64_t linkOwner = -1;
    int line = 0;
    TheEngine().GetFileFailure(&path, &error, &linkOwner, &line);
    const std::string stagedIn = TheEngine().GetFileFailureStagingFolder();
    std::string hiddenLeftIn;
    std::string mayBeLost;
    TheEngine().GetFileFailureServerGone(&hiddenLeftIn, &mayBeLost);
    const auto shown = [](const std::string& name) {
        return name.empty() ? QString() : ShownFileName(QByteArray(name.c_str()));
    };
    const QByteArray bytes(path.c_str());
    const qsizetype slash = bytes.lastIndexOf('/');
    const QByteArray folder = bytes.left(slash > 0 ? slash : slash + 1);
    return {ShownFileName(bytes),
            ShownFileName(folder),
            error,
            line,
            error == ENOENT ? VisibleText(UndecodableNameOnPath(bytes)) : QString(),
            linkOwner,
            TheEngine().IsFileFailureFolderRefusal(),
            shown(stagedIn),
            shown(hiddenLeftIn),
            shown(mayBeLost)};
}

// The user's name as the system knows it, else their number.
QString UserName(int64_t id) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (id >= 0 &&
        ::getpwuid_r(static_cast<uid_t>(id), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr)
        return VisibleName(QByteArray(found->pw_name));
    return QString::number(id);
}

QString Paragraph(const QString& text) {
    return text.isEmpty() ? QString() : QStringLiteral("\n\n") + text;
}

QString ReasonParagraph(const RecordedFailure& failure, const QString& otherReason) {
    const int error = failure.error;
    // A library's or writer's own words may quote what it read.
    QString reason = VisibleText(otherReason);
    if (!failure.undecodable.isEmpty()) {
        // "No such file or directory" would be wrong: the file is there under a name that the
        // window showed changed.
        reason = LookupText("ERR_FILE_NAMENOTUTF8").arg(failure.undecodable);
    } else if (error > 0) {
        reason = VisibleText(QString::fromLocal8Bit(std::generic_category().message(error)));
        // "Permission denied" alone reads as the file's, which the user finds writable.
        if (failure.folderRefused)
            reason = LookupText("ERR_FILE_FOLDERREFUSED").arg(failure.folder, reason);
    } else if (error == EngineApi::NotRegularFileError) {
        reason = LookupText("ERR_FILE_NOTREGULAR");
    } else if (error == EngineApi::TemporaryNamesTakenError) {
        reason = LookupText("ERR_FILE_TEMPNAMESTAKEN").arg(failure.folder);
    } else if (error == EngineApi::NewFileSwappedError) {
        reason = LookupText("ERR_FILE_NEWFILESWAPPED");
    } else if (error == EngineApi::FolderSwappedError) {
        reason = LookupText("ERR_FILE_FOLDERSWAPPED").arg(failure.folder);
    } else if (error == EngineApi::TargetChangedError) {
        reason = LookupText("ERR_FILE_TARGETCHANGED");
    } else if (error == EngineApi::BytesNotKeptError) {
        reason = LookupText("ERR_FILE_BYTESNOTKEPT");
    } else if (error == EngineApi::BytesChangedInPlaceError) {
        reason = LookupText("ERR_FILE_BYTESCHANGED");
    } else if (error == EngineApi::PlacedFileSwappedError) {
        reason = LookupText("ERR_FILE_PLACEDSWAPPED");
    } else if (error == EngineApi::PlacedFolderSwappedError) {
        reason = LookupText("ERR_FILE_PLACEDFOLDERSWAPPED").arg(failure.folder);
    } else if (error == EngineApi::NoLocalStagingError) {
        reason = LookupText("ERR_FILE_NOLOCALSTAGING");
    } else if (error == EngineApi::ForeignLinkError) {
        reason = LookupText("ERR_FILE_FOREIGNLINK").arg(UserName(failure.linkOwner));
    } else if (error == EngineApi::EmptyFileError) {
        reason = LookupText("ERR_FILE_EMPTY");
    } else if (error == EngineApi::XmlEndsEarlyError) {
        reason = LookupText("ERR_XML_ENDSEARLY").arg(failure.line);
    } else if (error == EngineApi::XmlDamagedError) {
        reason = LookupText("ERR_XML_DAMAGED").arg(failure.line);
    }
    if (reason.isEmpty()) return QString();
    // The system's reason is that folder's, not the disk the file is on.
    const QString where = failure.stagedIn.isEmpty()
                              ? QString()
                              : Paragraph(LookupText("ERR_FILE_STAGED").arg(failure.stagedIn));
    // What the end of the disk's server left behind, which no later save or render removes.
    const QString lost =
        failure.mayBeLost.isEmpty()
            ? QString()
            : Paragraph(LookupText("ERR_FILE_SERVERGONE_LOST").arg(failure.mayBeLost));
    const QString left =
        failure.hiddenLeftIn.isEmpty()
            ? QString()
            : Paragraph(LookupText("ERR_FILE_SERVERGONE_LEFT").arg(failure.hiddenLeftIn));
    return Paragraph(LookupText("ERR_PICTURE_LOADFAIL_REASON") + reason) + where + lost + left;
}

}  // namespace

QString FileFailureDetails(const QString& otherReason) {
    const RecordedFailure failure = ReadFailure();
    return Paragraph(failure.file) + ReasonParagraph(failure, otherReason);
}

QString FileFailureReasonParagraph(const QString& otherReason) {
    return ReasonParagraph(ReadFailure(), otherReason);
}

bool FileFailureAfterItsName() {
    return TheEngine().IsFileFailureAfterItsName();
}
