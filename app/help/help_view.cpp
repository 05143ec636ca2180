/*
 * Shows one help page in a pane and carries out its links. HelpBrowser loads and navigates only to
 * files the classifier counts as help files. It opens no link itself, so every click reaches
 * followLink, which asks the classifier for an action and passes commands, sample opens and the
 * tutorial setting to the host. The free functions give the folders and the gallery host that a
 * classifier is built from.
 */
#include "app/help/help_view.h"

#include <QCheckBox>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/app_folders.h"
#include "ui/commands/command_ids.h"
#include "ui/services/ui_services.h"
#include "ui/text/text_helpers.h"

HelpBrowser::HelpBrowser(const HelpLinkClassifier& classifier, QWidget* parent)
    : QTextBrowser(parent), m_classifier(classifier) {
    // With both off, a click only emits anchorClicked, and the view decides what happens.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setContextMenuPolicy(Qt::NoContextMenu);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    // Relative names such as images resolve against the current page; anything outside the help
    // folder loads as nothing.
    const QUrl resolved = name.isRelative() ? source().resolved(name) : name;
    if (!m_classifier.isHelpFile(resolved)) return QVariant();
    return QTextBrowser::loadResource(type, resolved);
}

void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
    const QUrl resolved = name.isRelative() ? source().resolved(name) : name;
    // Other files are refused, and the current page stays.
    if (!m_classifier.isHelpFile(resolved)) return;
    QTextBrowser::doSetSource(resolved, type);
}

HelpView::HelpView(const QString& pageName, const QString& helpFolder,
                   const HelpLinkClassifier& classifier, std::shared_ptr<HelpViewHost> host,
                   QWidget* parent)
    : QWidget(parent), m_pageName(pageName), m_classifier(classifier), m_host(std::move(host)) {
    setObjectName(QStringLiteral("HelpView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The browser keeps a reference, so it gets the view's own copy of the classifier rather than
    // the argument, which InstallHelpPanes passes as a local.
    m_browser = new HelpBrowser(m_classifier, this);
    layout->addWidget(m_browser, 1);
    if (pageName == QLatin1String("tutorial.html")) {
        m_startupCheck = new QCheckBox(LookupText("HELP_SHOWTUTORIAL"), this);
        m_startupCheck->setObjectName(QStringLiteral("ShowTutorialCheck"));
        m_startupCheck->setChecked(m_host->showTutorialAtStart());
        auto* row = new QVBoxLayout;
        row->setContentsMargins(6, 4, 6, 6);
        row->addWidget(m_startupCheck);
        layout->addLayout(row);
        connect(m_startupCheck, &QCheckBox::toggled, this,
                [this](bool checked) { m_host->setShowTutorialAtStart(checked); });
    }
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpView::followLink);
    if (!helpFolder.isEmpty())
        m_browser->setSource(QUrl::fromLocalFile(helpFolder + QLatin1Char('/') + pageName));
}

void HelpView::followLink(const QUrl& link) {
    const HelpLinkAction action = m_classifier.classify(m_browser->source(), m_pageName, link);
    switch (action.kind) {
        case HelpLinkKind::Ignore:
            break;
        case HelpLinkKind::ShowPage:
            // This goes through doSetSource, so the help-folder check applies again.
            m_browser->setSource(action.url);
            break;
        case HelpLinkKind::Command:
            m_host->sendHelpCommand(action.command);
            break;
        case HelpLinkKind::OpenSample: {
            // The host pointer and path are copied into the delayed call so it keeps them if the
            // view is gone; Qt drops the call if window() is destroyed first.
            std::shared_ptr<HelpViewHost> host = m_host;
            const QString path = action.path;
            // Opening may first ask whether to save the open layout, and the user may close
            // this pane meanwhile: the open runs once the click has returned, on the main
            // window's behalf.
            QTimer::singleShot(0, window(), [host, path] { host->openSampleLayout(path); });
            break;
        }
        case HelpLinkKind::ParseForm:
            applyForm(action);
            break;
        case HelpLinkKind::External:
            OpenUrl(action.url.toString(QUrl::FullyEncoded));
            break;
    }
}

void HelpView::applyForm(const HelpLinkAction& action) {
    if (action.argument != QLatin1String("showtutorial")) return;
    const auto field = action.form.find(QStringLiteral("showtut"));
    // An unchecked HTML check box sends no field, so a missing "showtut" means off.
    const bool show = field != action.form.end() && field->second == QLatin1String("on");
    m_host->setShowTutorialAtStart(show);
    if (m_startupCheck) {
        // Without the blocker, toggled would write the setting to the host a second time.
        const QSignalBlocker blocker(m_startupCheck);
        m_startupCheck->setChecked(show);
    }
}

QString HelpFolder() {
    const QString data = FindDataFolder();
    // No separator is added, so the data folder string is expected to end with one.
    return data.isEmpty() ? QString() : data + QStringLiteral("html");
}

QString SamplesFolder() {
    const QString data = FindDataFolder();
    if (data.isEmpty()) return QString();
    // A language file names the folder; it stays a single folder inside the data folder.
    QString name = LookupText("OPEN_SAMPLES_PATH");
    // An empty name, or one that could leave the data folder or name the folder itself, falls back
    // to "Samples".
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String("..") || name == QLatin1String("."))
        name = QStringLiteral("Samples");
    return data + name;
}

QString GalleryHost() {
    // An empty host, from text with no host in it, means classify never treats a link as a gallery
    // link.
    return QUrl(LookupText("URL_GALLERY")).host();
}
