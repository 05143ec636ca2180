#pragma once

#include <QTextBrowser>
#include <QWidget>
#include <memory>

#include "app/help/help_links.h"

class QCheckBox;

// What a help view needs of the main frame.
class HelpViewHost {
public:
    virtual ~HelpViewHost() = default;
    // ID_HELP_HELP, ID_HELP_TUTORIAL, ID_HELP_FAQ, ID_HELP_FORUMS or ID_SHARE_GALLERY.
    virtual void sendHelpCommand(int id) = 0;
    // Closes the open layout (asking to save it) and opens the sample beside the pane; false
    // when the frame is busy or the user kept the open layout. Called after the click has
    // returned, so that no question runs inside it.
    virtual bool openSampleLayout(const QString& path) = 0;
    virtual bool showTutorialAtStart() const = 0;
    virtual void setShowTutorialAtStart(bool show) = 0;
};

// The browser of a help pane: shows only pages of the help folder and loads no resource from
// anywhere else; links go to the owning view.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT

public:
    HelpBrowser(const HelpLinkClassifier& classifier, QWidget* parent);
    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    const HelpLinkClassifier& m_classifier;
};

// A help pane's window: one page of the help folder, and under the tutorial the check box that
// says whether it opens at start-up.
class HelpView : public QWidget {
    Q_OBJECT

public:
    HelpView(const QString& pageName, const QString& helpFolder,
             const HelpLinkClassifier& classifier, std::shared_ptr<HelpViewHost> host,
             QWidget* parent = nullptr);

    const QString& pageName() const { return m_pageName; }
    HelpBrowser* browser() const { return m_browser; }
    QCheckBox* startupCheck() const { return m_startupCheck; }
    // Acts on a link as a click on it would.
    void followLink(const QUrl& link);

private:
    void applyForm(const HelpLinkAction& action);

    QString m_pageName;
    HelpLinkClassifier m_classifier;
    std::shared_ptr<HelpViewHost> m_host;
    HelpBrowser* m_browser = nullptr;
    QCheckBox* m_startupCheck = nullptr;
};

// The help folder and samples folder of the program's data, and the gallery's host name.
QString HelpFolder();
QString SamplesFolder();
QString GalleryHost();
