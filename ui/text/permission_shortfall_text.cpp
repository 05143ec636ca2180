#include "ui/text/permission_shortfall_text.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <vector>

#include "ui/bridge/engine_facade.h"
#include "ui/services/ui_services.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

// The files the warning names, at most.
constexpr size_t ListedFiles = 5;

QString OwnerName(uid_t owner) {
    if (owner == ::geteuid()) return LookupText("WARN_PERMISSIONS_YOU");
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(owner);
}

QString GroupName(gid_t group) {
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(group);
}

QString WhoReads(const PermissionShortfall& file) {
    const QString shown = ShownFileName(QFile::decodeName(file.path.c_str()));
    if ((file.mode & S_IROTH) != 0) return LookupText("WARN_PERMISSIONS_EVERYONE").arg(shown);
    if ((file.mode & S_IRGRP) != 0)
        return LookupText("WARN_PERMISSIONS_GROUP")
            .arg(shown, OwnerName(file.owner), GroupName(file.group));
    if ((file.mode & S_IRUSR) != 0)
        return LookupText("WARN_PERMISSIONS_OWNER").arg(shown, OwnerName(file.owner));
    return LookupText("WARN_PERMISSIONS_NOONE").arg(shown);
}

}  // namespace

QString PermissionShortfallText() {
    const std::vector<PermissionShortfall> files = TheEngine().PermissionShortfalls();
    if (files.empty()) return QString();
    QStringList listed;
    for (size_t i = 0; i < files.size() && i < ListedFiles; ++i) listed << WhoReads(files[i]);
    QString text = LookupText("WARN_PERMISSIONS1") + listed.join('\n');
    if (files.size() > ListedFiles)
        text += LookupText("WARN_PERMISSIONS_MORE")
                    .arg(static_cast<qsizetype>(files.size() - ListedFiles));
    return text + LookupText("WARN_PERMISSIONS2");
}

void TellPermissionShortfalls(QWidget* owner) {
    const QString text = PermissionShortfallText();
    if (!text.isEmpty()) ShowMessage(owner, text, MessageKind::Warning);
}
