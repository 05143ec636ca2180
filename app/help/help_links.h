#pragma once

#include <QString>
#include <QUrl>
#include <map>

// What a click on a link in a help page does. The pages are the program's own files; only links
// on those pages may run program commands, and a sample link may name nothing but a file inside
// the samples folder.
enum class HelpLinkKind {
    Ignore,      // nothing happens
    ShowPage,    // the page opens in the pane (a page of the help folder)
    Command,     // a command goes to the main frame
    OpenSample,  // the sample layout at `path` opens
    ParseForm,   // a form's data: `argument` names the form, `form` holds its fields
    External,    // the address opens in the desktop's browser
};

struct HelpLinkAction {
    HelpLinkKind kind = HelpLinkKind::Ignore;
    int command = 0;
    QString path;
    QString argument;
    std::map<QString, QString> form;
    QUrl url;
};

// Form data "a=1&b=x+y": names before the first "=", values with "+" as a blank and %XX
// decoded (a malformed escape takes the hex digits there are); a later name replaces an earlier.
std::map<QString, QString> ParseFormData(const QString& data);
// The value decoding of ParseFormData on its own.
QString DecodeFormValue(const QString& value);

class HelpLinkClassifier {
public:
    // helpFolder holds the pages, samplesFolder the sample layouts; galleryHost is compared
    // exactly with the host part of a link.
    HelpLinkClassifier(const QString& helpFolder, const QString& samplesFolder,
                       const QString& galleryHost);

    // link as clicked on the page shown from `source`; pageName is the pane's own page
    // ("tutorial.html", "faq.html" or "help.html").
    HelpLinkAction classify(const QUrl& source, const QString& pageName, const QUrl& link) const;

    // Whether the url is a file inside the help folder (symbolic links followed).
    bool isHelpFile(const QUrl& url) const;
    // The sample layout a link names: a single file name (decoded once) that exists inside the
    // samples folder; empty for anything else.
    QString resolveSample(const QString& encodedName) const;

private:
    QString m_helpFolder;     // canonical, no trailing '/'
    QString m_samplesFolder;  // canonical, no trailing '/'
    QString m_galleryHost;
};
