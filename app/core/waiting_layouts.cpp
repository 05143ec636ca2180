#include "app/core/waiting_layouts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cerrno>

#include "app/core/app_folders.h"
#include "app/core/hand_over_frame.h"
#include "app/core/private_folder.h"
#include "engine/core/open_by_name.h"
#include "ui/bridge/engine_facade.h"

namespace {

// The texts as hand-over frames, one after another.
const char* const KeptName = "waiting-layouts";
// Far more than any session hands over; a larger file is not the program's.
constexpr qint64 MaxKeptBytes = 64 << 20;

// The program's folder in the state folder, or in the last one passed over where none serves.
QString ProgramStateFolderPath(bool* usable) {
    QStringList passedOver;
    QString state = StateFolder(&passedOver);
    *usable = !state.isEmpty();
    if (!*usable) state = passedOver.last();
    return QDir(state).filePath(QStringLiteral("tavrolin"));
}

PrivateFolder ProgramStateFolder(bool make) {
    bool usable = false;
    const QString path = ProgramStateFolderPath(&usable);
    return usable ? OpenPrivateFolder(path, make) : OnOpenWay(path);
}

// What the file in the folder holds; nothing when it is not a file of this user's.
QByteArray ReadKept(int folder) {
    const FdHandle fd(
        OpenToReadAt(folder, KeptName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid() ||
        info.st_size > MaxKeptBytes)
        return {};
    QByteArray bytes(qsizetype(info.st_size), '\0');
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t read = ::read(fd.get(), bytes.data() + got, size_t(bytes.size() - got));
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) break;
        got += read;
    }
    bytes.truncate(got);
    return bytes;
}

// The whole frames at the start of `bytes`; a damaged one ends them.
QList<QByteArray> Texts(const QByteArray& bytes) {
    QList<QByteArray> texts;
    qsizetype at = 0;
    while (bytes.size() - at >= HandOverHeaderBytes) {
        const qint64 length = qFromLittleEndian<quint32>(bytes.constData() + at + 8);
        if (length > MaxHandOverBytes || bytes.size() - at - HandOverHeaderBytes < length) break;
        QByteArray text;
        if (DecodeHandOver(bytes.mid(at, HandOverHeaderBytes + length), &text) !=
            HandOverStatus::Complete)
            break;
        texts << text;
        at += HandOverHeaderBytes + length;
    }
    return texts;
}

// Puts the texts in the folder's file, or removes it when there are none: nothing, or the reason
// in words.
QString WriteKept(const PrivateFolder& folder, const QList<QByteArray>& texts) {
    if (texts.isEmpty()) {
        if (unlinkat(folder.fd.get(), KeptName, 0) == 0 || errno == ENOENT) return {};
        return qt_error_string(errno);
    }
    QByteArray bytes;
    for (const QByteArray& text : texts) bytes += EncodeHandOver(text);
    // Written as every file of the program is, whole, so that an end in the middle leaves what
    // was kept before; a render or save under way meanwhile keeps its own failure.
    const QByteArray path = QFile::encodeName(folder.path) + '/' + KeptName;
    const int error = TheEngine().WriteOwnFile(path.constData(), bytes.toStdString());
    return error == 0 ? QString() : qt_error_string(error > 0 ? error : EIO);
}

}  // namespace

QString WaitingLayoutsFile() {
    bool usable = false;
    return QDir(ProgramStateFolderPath(&usable)).filePath(QLatin1String(KeptName));
}

QString KeepWaitingLayout(const QByteArray& text) {
    const PrivateFolder folder = ProgramStateFolder(true);
    if (!folder.fd) return RefusalText(folder);
    QList<QByteArray> kept = Texts(ReadKept(folder.fd.get()));
    if (kept.contains(text)) return {};
    kept << text;
    return WriteKept(folder, kept);
}

QString DropWaitingLayout(const QByteArray& text) {
    // A folder that is missing or refused holds nothing of this copy's.
    const PrivateFolder folder = ProgramStateFolder(false);
    if (!folder.fd) return {};
    QList<QByteArray> kept = Texts(ReadKept(folder.fd.get()));
    if (kept.removeAll(text) == 0) return {};
    return WriteKept(folder, kept);
}

QList<QByteArray> WaitingLayouts() {
    const PrivateFolder folder = ProgramStateFolder(false);
    if (!folder.fd) return {};
    return Texts(ReadKept(folder.fd.get()));
}
