#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

// The About box: program version, copyright, the maker's web site and support forum (each
// opened through the frame's web-page commands), the credits, and every library the program
// links with its version and licence, in a text area that scrolls.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QLabel* webSiteLink() const { return m_webSite; }
    QLabel* supportLink() const { return m_support; }
    QPlainTextEdit* libraries() const { return m_libraries; }

signals:
    // Which page a link asked for: "URL_HOME" or "URL_FORUMS".
    void webPageRequested(const QString& urlKey);

private:
    QLabel* m_webSite = nullptr;
    QLabel* m_support = nullptr;
    QPlainTextEdit* m_libraries = nullptr;
};

// Opens the language text of a URL key (URL_HOME, URL_FORUMS, ...) in the browser.
void OpenWebPage(const char* urlKey);
