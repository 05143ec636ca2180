/*
 * Decides what a click in a help page does. HelpLinkClassifier resolves the link against the page
 * and lets only pages inside the canonical help folder run commands. It reads a command from
 * "!command/argument" path segments and accepts a sample only as a file in the canonical samples
 * folder; links on other pages can only open web addresses. ParseFormData and DecodeFormValue turn
 * a link's query into form fields.
 */
#include "app/help/help_links.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "ui/commands/command_ids.h"

namespace {

int HexValue(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

QString CanonicalFolder(const QString& folder) {
    if (folder.isEmpty()) return QString();
    // An absent folder canonicalises to an empty string, and IsInside is then always false for it.
    return QFileInfo(folder).canonicalFilePath();
}

bool IsInside(const QString& folder, const QString& path) {
    if (folder.isEmpty()) return false;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The added '/' keeps ".../html2" out of ".../html" and stops the folder itself from counting.
    // A path that does not exist has an empty canonical form and fails.
    return !canonical.isEmpty() && canonical.startsWith(folder + QLatin1Char('/'));
}

// The last component of the url's path, query included, as the pages' links name it.
QString LastComponent(const QString& lowered) {
    QString name = lowered;
    const int backslash = name.lastIndexOf(QLatin1Char('\\'));
    if (backslash >= 0 && backslash + 1 < name.size()) name = name.mid(backslash + 1);
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0 && slash + 1 < name.size()) name = name.mid(slash + 1);
    return name;
}

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

}  // namespace

QString DecodeFormValue(const QString& value) {
    // Works on bytes so that an escaped UTF-8 sequence becomes its character again.
    QByteArray in = value.toUtf8();
    // '+' becomes a blank before escapes are read, so "a%2Bb+c" decodes to "a+b c".
    in.replace('+', ' ');
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.append(in[i]);
            continue;
        }
        int byte = 0;
        int used = 0;
        // This takes up to two hex digits: "%41" gives 'A', "%4" at the end gives byte 4, and
        // "%zz" gives byte 0 with "zz" kept.
        while (used < 2 && i + 1 + used < in.size()) {
            const int digit = HexValue(QLatin1Char(in[i + 1 + used]));
            if (digit < 0) break;
            byte = byte * 16 + digit;
            ++used;
        }
        out.append(static_cast<char>(byte));
        i += used;
    }
    return QString::fromUtf8(out);
}

std::map<QString, QString> ParseFormData(const QString& data) {
    std::map<QString, QString> fields;
    // Splitting an empty string would yield one entry under the empty name.
    if (data.isEmpty()) return fields;
    for (const QString& pair : data.split(QLatin1Char('&'))) {
        const int equals = pair.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? QString() : pair.left(equals);
        // A pair without '=' goes under the empty name: "x&a=1&a=2" gives {"": "x", "a": "2"}.
        const QString value = equals < 0 ? pair : pair.mid(equals + 1);
        fields[name] = DecodeFormValue(value);
    }
    return fields;
}

HelpLinkClassifier::HelpLinkClassifier(const QString& helpFolder, const QString& samplesFolder,
                                       const QString& galleryHost)
    : m_helpFolder(CanonicalFolder(helpFolder)),
      m_samplesFolder(CanonicalFolder(samplesFolder)),
      m_galleryHost(galleryHost) {}

bool HelpLinkClassifier::isHelpFile(const QUrl& url) const {
    if (!url.isLocalFile()) return false;
    const QString path = url.toLocalFile();
    return QFileInfo(path).isFile() && IsInside(m_helpFolder, path);
}

QString HelpLinkClassifier::resolveSample(const QString& encodedName) const {
    // The name is decoded once only: "%252F" becomes "%2F", a plain part of a file name, not a
    // separator.
    const QString name = QUrl::fromPercentEncoding(encodedName.toUtf8());
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0))) {
        return QString();
    }
    const QString path = m_samplesFolder + QLatin1Char('/') + name;
    if (!QFileInfo(path).isFile() || !IsInside(m_samplesFolder, path)) return QString();
    return QFileInfo(path).canonicalFilePath();
}

HelpLinkAction HelpLinkClassifier::classify(const QUrl& source, const QString& pageName,
                                            const QUrl& link) const {
    HelpLinkAction action;
    // Relative links resolve against the page: "faq.html" clicked on ".../html/help.html" targets
    // ".../html/faq.html".
    const QUrl target = link.isRelative() ? source.resolved(link) : link;
    action.url = target;
    // The pane runs no scripts.
    if (target.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0)
        return action;

    const QString raw = target.toString(QUrl::FullyEncoded);
    const QString name = LastComponent(raw.toLower());
    // name keeps any query, so "help.html?x" does not count as the pane's own page.
    if (name == pageName.toLower() && isHelpFile(target)) {
        action.kind = HelpLinkKind::ShowPage;
        return action;
    }
    // Only the program's own pages may run commands.
    if (!isHelpFile(source)) {
        if (IsWebAddress(target)) action.kind = HelpLinkKind::External;
        return action;
    }

    const QStringList parts = raw.split(QLatin1Char('/'));
    const QString host = parts.size() > 2 ? parts[2] : QString();
    // Program commands are written "tavrolin:///!command/argument": the command stands where
    // the host would, after an empty host, since a host name may not hold a "!".
    const int at = parts.size() > 3 && host.isEmpty() ? 3 : 2;
    QString command;
    QString argument;
    if (parts.size() >= at + 2 && parts[at].startsWith(QLatin1Char('!'))) {
        command = parts[at].mid(1).toLower();
        // Only one segment becomes the argument; any later segments are dropped.
        argument = parts[at + 1];
    }

    action.kind = HelpLinkKind::Command;
    // These names match on any path and ahead of the tests below, so a link to another pane's page
    // asks the frame to open that pane.
    if (name == QLatin1String("tutorial.html")) {
        action.command = ID_HELP_TUTORIAL;
    } else if (name == QLatin1String("faq.html")) {
        action.command = ID_HELP_FAQ;
    } else if (name == QLatin1String("help.html")) {
        action.command = ID_HELP_HELP;
    } else if (name == QLatin1String("forums.php")) {
        action.command = ID_HELP_FORUMS;
    } else if (!m_galleryHost.isEmpty() && host == m_galleryHost) {
        action.command = ID_SHARE_GALLERY;
    } else if (command == QLatin1String("sample")) {
        action.path = resolveSample(argument);
        action.kind = action.path.isEmpty() ? HelpLinkKind::Ignore : HelpLinkKind::OpenSample;
    } else if (command == QLatin1String("parseform")) {
        // The pane posts no forms; a form's fields come as the link's query instead.
        const int query = argument.indexOf(QLatin1Char('?'));
        action.kind = HelpLinkKind::ParseForm;
        action.argument = query < 0 ? argument : argument.left(query);
        action.form = ParseFormData(query < 0 ? QString() : argument.mid(query + 1));
    } else if (isHelpFile(target)) {
        action.kind = HelpLinkKind::ShowPage;
    } else if (IsWebAddress(target)) {
        action.kind = HelpLinkKind::External;
    } else {
        action.kind = HelpLinkKind::Ignore;
    }
    return action;
}
