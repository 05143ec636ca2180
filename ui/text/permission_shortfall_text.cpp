#include "ui/text/permission_shortfall_text.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <system_error>
#include <vector>

#include "ui/bridge/engine_facade.h"
#include "ui/services/ui_services.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

// The files the warning names, at most, and the users and groups it names for each right.
constexpr size_t ListedFiles = 5;
constexpr qsizetype ListedNames = 5;

// The system's name of a user or group, which anyone who may add users chose, shown as written.
QString SystemName(const char* name) {
    return VisibleName(QByteArray(name));
}

QString UserName(uid_t user) {
    if (user == ::geteuid()) return LookupText("WARN_PERMISSIONS_YOU");
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return SystemName(found->pw_name);
    return QString::number(user);
}

QString GroupName(gid_t group) {
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return SystemName(found->gr_name);
    return QString::number(group);
}

QString Members(gid_t group) {
    return LookupText("WARN_PERMISSIONS_MEMBERS").arg(GroupName(group));
}

// "a", "a and b", "a, b and c"; past ListedNames, the first of them and what the rest are
// (`rest`, given their count), so that a file that names thousands keeps the warning within the
// screen.
QString Listed(QStringList names, const std::function<QString(qsizetype)>& rest) {
    if (names.size() > ListedNames + 1) {
        const QString more = rest(names.size() - ListedNames);
        names.resize(ListedNames);
        names << more;
    }
    if (names.size() < 2) return names.join(QString());
    return names.mid(0, names.size() - 1).join(LookupText("WARN_PERMISSIONS_COMMA")) +
           LookupText("WARN_PERMISSIONS_AND") + names.back();
}

// How many more users and groups there are past those named (`groups` of them groups).
QString More(qsizetype count, qsizetype groups) {
    const char* more = groups == 0       ? "WARN_PERMISSIONS_MORE_USERS"
                       : groups == count ? "WARN_PERMISSIONS_MORE_GROUPS"
                                         : "WARN_PERMISSIONS_MORE_USERS_GROUPS";
    return LookupText(more).arg(count);
}

// Those a right is told for: users and the members of groups, each once, in the order found.
class Named {
public:
    void addUser(uid_t user) { add(UserName(user), false); }
    void addGroup(gid_t group) { add(Members(group), true); }
    bool isEmpty() const { return m_names.isEmpty(); }
    qsizetype count() const { return m_names.size(); }

    // Past ListedNames, the rest as how many more users and groups ("daemon, backup, ... and 495
    // more users").
    QString listed() const {
        return ::Listed(m_names, [this](qsizetype count) {
            return More(count, m_groups.mid(ListedNames).count(true));
        });
    }

private:
    void add(const QString& name, bool group) {
        if (m_names.contains(name)) return;
        m_names << name;
        m_groups << group;
    }

    QStringList m_names;
    QList<bool> m_groups;
};

// Everyone the file lets do `right`, everyone else aside: its owner, its group where the group has
// the right, and each user and group its ACL names.
Named Holders(const FileAccess& access, unsigned right) {
    Named names;
    if ((access.ownerRights & right) != 0) names.addUser(access.owner);
    for (const NamedRights& user : access.users)
        if ((user.rights & right) != 0 && user.id != access.owner) names.addUser(user.id);
    if ((access.groupRights & right) != 0) names.addGroup(access.group);
    for (const NamedRights& group : access.groups)
        if ((group.rights & right) != 0) names.addGroup(group.id);
    return names;
}

// Those whom the file denies `right` though everyone else has it: its owner, its group and each
// user and group its ACL names, whose own entry counts for them in place of everyone's.
Named Refused(const FileAccess& access, unsigned right) {
    Named names;
    if ((access.ownerRights & right) == 0) names.addUser(access.owner);
    for (const NamedRights& user : access.users)
        if ((user.rights & right) == 0 && user.id != access.owner) names.addUser(user.id);
    if ((access.groupRights & right) == 0) names.addGroup(access.group);
    for (const NamedRights& group : access.groups)
        if ((group.rights & right) == 0) names.addGroup(group.id);
    return names;
}

// Everyone, or everyone but those the file denies it (`but`: the text naming them).
QString Everyone(const FileAccess& access, unsigned right, const char* all, const char* but) {
    const Named refused = Refused(access, right);
    return refused.isEmpty() ? LookupText(all) : LookupText(but).arg(refused.listed());
}

QString Readers(const FileAccess& access) {
    if ((access.otherRights & ReadRight) != 0)
        return Everyone(access, ReadRight, "WARN_PERMISSIONS_EVERYONE",
                        "WARN_PERMISSIONS_EVERYONE_BUT");
    const Named names = Holders(access, ReadRight);
    if (names.isEmpty()) return LookupText("WARN_PERMISSIONS_NOONE");
    return LookupText("WARN_PERMISSIONS_READERS").arg(names.listed());
}

// Said only where someone but the owner may change the file.
QString Writers(const FileAccess& access) {
    if ((access.otherRights & WriteRight) != 0)
        return Everyone(access, WriteRight, "WARN_PERMISSIONS_EVERYONE_WRITES",
                        "WARN_PERMISSIONS_EVERYONE_BUT_WRITES");
    const Named names = Holders(access, WriteRight);
    const bool ownerAlone =
        names.isEmpty() || (names.count() == 1 && (access.ownerRights & WriteRight) != 0);
    return ownerAlone ? QString() : LookupText("WARN_PERMISSIONS_WRITERS").arg(names.listed());
}

// What a user or group can no longer do with the file, by the rights they lost (read 4, change
// 2, run 1), each said in a whole sentence of its own.
constexpr const char* LostKeys[] = {
    nullptr,
    "WARN_PERMISSIONS_LOST_RUN",
    "WARN_PERMISSIONS_LOST_CHANGE",
    "WARN_PERMISSIONS_LOST_CHANGE_RUN",
    "WARN_PERMISSIONS_LOST_READ",
    "WARN_PERMISSIONS_LOST_READ_RUN",
    "WARN_PERMISSIONS_LOST_READ_CHANGE",
    "WARN_PERMISSIONS_LOST_ALL",
};

// One line for each user and group who lost some of their access to the file ("daemon can no
// longer read it"), users first; past ListedNames, how many more did, so that a file whose ACL
// named hundreds keeps the warning within the screen. Empty where no one did.
QString LostAccess(const Shortfall& lacking) {
    struct Lost {
        QString name;
        unsigned rights;
        bool group;
    };
    QList<Lost> lost;
    for (const NamedRights& user : lacking.lostUsers)
        if ((user.rights & 7) != 0) lost.append({UserName(user.id), user.rights & 7, false});
    for (const NamedRights& group : lacking.lostGroups)
        if ((group.rights & 7) != 0) lost.append({Members(group.id), group.rights & 7, true});
    const qsizetype told = lost.size() > ListedNames + 1 ? ListedNames : lost.size();
    QString lines;
    for (const Lost& one : lost.mid(0, told))
        lines += LookupText(LostKeys[one.rights]).arg(one.name);
    if (told == lost.size()) return lines;
    const QList<Lost> rest = lost.mid(told);
    const qsizetype groups =
        std::count_if(rest.begin(), rest.end(), [](const Lost& one) { return one.group; });
    return lines + LookupText("WARN_PERMISSIONS_LOST_MORE").arg(More(rest.size(), groups));
}

QString Why(const Shortfall& lacking) {
    QString why;
    const auto add = [&](ShortfallReason reason, const char* key) {
        if (lacking.Has(reason)) why += LookupText(key);
    };
    add(ShortfallReason::AgreedFileGone, "WARN_PERMISSIONS_WHY_GONE");
    if (lacking.Has(ShortfallReason::OwnerRefused))
        why += LookupText("WARN_PERMISSIONS_WHY_OWNER").arg(UserName(lacking.owner));
    if (lacking.Has(ShortfallReason::GroupNotMember))
        why += LookupText("WARN_PERMISSIONS_WHY_GROUP").arg(GroupName(lacking.group));
    if (lacking.Has(ShortfallReason::GroupRefused))
        why += LookupText("WARN_PERMISSIONS_WHY_GROUP_REFUSED").arg(GroupName(lacking.group));
    if (lacking.Has(ShortfallReason::NotGivenByName)) {
        // Who lost what first, then why.
        const QString lost = LostAccess(lacking);
        why += lost.isEmpty() ? LookupText("WARN_PERMISSIONS_WHY_BY_NAME")
                              : lost + LookupText("WARN_PERMISSIONS_WHY_BY_NAME_LOST");
    }
    add(ShortfallReason::AclUnread, "WARN_PERMISSIONS_WHY_ACL_UNREAD");
    add(ShortfallReason::AclRefused, "WARN_PERMISSIONS_WHY_ACL");
    add(ShortfallReason::BitsRefused, "WARN_PERMISSIONS_WHY_BITS");
    if (lacking.Has(ShortfallReason::CopyFailed))
        why += LookupText("WARN_PERMISSIONS_WHY_COPY")
                   .arg(VisibleText(
                       QString::fromLocal8Bit(std::generic_category().message(lacking.copyError))));
    add(ShortfallReason::FixedByFileSystem, "WARN_PERMISSIONS_WHY_FIXED");
    if (lacking.Has(ShortfallReason::AttributesLost)) {
        QStringList names;
        for (const std::string& name : lacking.attributes)
            names << VisibleName(QByteArray::fromStdString(name));
        why += LookupText(names.size() == 1 ? "WARN_PERMISSIONS_WHY_ATTRIBUTE"
                                            : "WARN_PERMISSIONS_WHY_ATTRIBUTES")
                   .arg(Listed(names, [](qsizetype count) {
                       return LookupText("WARN_PERMISSIONS_MORE_ATTRIBUTES").arg(count);
                   }));
    }
    if (lacking.Has(ShortfallReason::AttributesUnlisted))
        why += LookupText("WARN_PERMISSIONS_WHY_ATTRIBUTES_UNLISTED")
                   .arg(VisibleText(QString::fromLocal8Bit(
                       std::generic_category().message(lacking.attributesError))));
    return why;
}

QString Told(const PermissionShortfall& file) {
    return ShownFileName(QByteArray::fromStdString(file.path)) + Why(file.lacking) +
           Readers(file.access) + Writers(file.access);
}

}  // namespace

QString PermissionShortfallText() {
    const std::vector<PermissionShortfall> files = TheEngine().PermissionShortfalls();
    if (files.empty()) return QString();
    const bool one = files.size() == 1;
    QStringList listed;
    for (size_t i = 0; i < files.size() && i < ListedFiles; ++i) listed << Told(files[i]);
    QString text = LookupText(one ? "WARN_PERMISSIONS1_ONE" : "WARN_PERMISSIONS1") +
                   listed.join(QStringLiteral("\n\n"));
    if (files.size() > ListedFiles)
        text += LookupText("WARN_PERMISSIONS_MORE")
                    .arg(static_cast<qsizetype>(files.size() - ListedFiles));
    return text + LookupText(one ? "WARN_PERMISSIONS2_ONE" : "WARN_PERMISSIONS2");
}

void TellPermissionShortfalls(QWidget* owner) {
    const QString text = PermissionShortfallText();
    if (!text.isEmpty()) ShowMessage(owner, text, MessageKind::Warning);
}
