/*
 * Builds three upload wizard pages and the helpers they share: a website page that picks one of
 * three sites and edits that site's account, an info page that picks the output type and title,
 * and a links page that shows what the upload returned. The website and info pages read and write
 * the same AppSettings, whose per-site arrays are indexed by site number. The info page learns the
 * current site through the callback it is given, and the website page reports a change of site
 * through siteChanged with the old site's number. Both link labels open addresses through OpenUrl.
 */
#include "dialogs/upload_wizard/upload_wizard_pages.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include "dialogs/upload_wizard/upload_choices.h"
#include "dialogs/wizard/wizard_dialog.h"
#include "engine/model/morph_type.h"
#include "ui/services/ui_services.h"
#include "ui/settings/app_settings.h"
#include "ui/text/text_helpers.h"

namespace {

// Indexed by site number, 0 to 2; the website page makes one button per entry, in this order.
const char* const kSiteKeys[3] = {"DLGUPLOADWIZARD_WEBSITE_TAVROLIN",
                                  "DLGUPLOADWIZARD_WEBSITE_YOUTUBE",
                                  "DLGUPLOADWIZARD_WEBSITE_PHOTOBUCKET"};
// In UploadTypeOrder: AVI, SWF, GIF, JPG, PNG.
const char* const kTypeKeys[UploadTypeCount] = {
    "DLGUPLOADWIZARD_INFO_AVI", "DLGUPLOADWIZARD_INFO_SWF", "DLGUPLOADWIZARD_INFO_GIF",
    "DLGUPLOADWIZARD_INFO_JPG", "DLGUPLOADWIZARD_INFO_PNG"};
// How long the copied tooltip stays up, in milliseconds.
constexpr int kCopiedTipMs = 750;

// External opening is off, so activating the link only emits linkActivated and the page decides
// what, if anything, to open.
QLabel* MakeLink(QWidget* parent) {
    auto* link = new QLabel(parent);
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link->setOpenExternalLinks(false);
    return link;
}

// Escaping keeps a shown address from being read as markup. The href is only a placeholder, since
// the handlers ignore it.
QString LinkHtml(const QString& shown) {
    return QStringLiteral("<a href=\"#\">") + shown.toHtmlEscaped() + QStringLiteral("</a>");
}

// The key is the prefix, the site's word and the suffix joined, so each site and variant needs its
// own text entry.
QString SiteText(const char* prefix, int site, const char* suffix = "") {
    const QByteArray key = QByteArray(prefix) + UploadSiteWord(site) + suffix;
    return LookupText(key.constData());
}

// Strict parsing, a non-empty host and an http or https scheme are all required, so file:,
// mailto:, javascript: and bare paths fail.
bool IsWebAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

}  // namespace

// Strips the folder after either separator, then the last extension: /home/me/my.morph.tvl gives
// my.morph. A name without a dot is kept whole, and an empty path gives the application title.
QString UploadLayoutName(const std::string& layoutPath) {
    if (layoutPath.empty()) return LookupText("APP_TITLE");
    QString name = QFile::decodeName(QByteArray::fromStdString(layoutPath));
    // lastIndexOf gives -1 when the separator is absent, so mid(0) keeps the whole string.
    name = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    return name;
}

// The keyring note is shown only when the host cannot keep passwords.
UploadWizardWebsitePage::UploadWizardWebsitePage(WizardDialog& wizard, AppSettings& settings,
                                                 bool keepsPasswords)
    : m_settings(settings) {
    const DialogUnits& units = wizard.units();
    setMinimumSize(units.size(WizardPageWidth, WizardPageHeight));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(units.y(2));
    for (int site = 0; site < 3; ++site) {
        m_sites[site] = new QRadioButton(LookupText(kSiteKeys[site]), this);
        column->addWidget(m_sites[site]);
        connect(m_sites[site], &QRadioButton::clicked, this,
                &UploadWizardWebsitePage::onSiteClicked);
    }
    column->addSpacing(units.y(4));
    m_anonymous = new QCheckBox(LookupText("DLGUPLOADWIZARD_WEBSITE_ANONYMOUS"), this);
    column->addWidget(m_anonymous);
    m_userLabel = new QLabel(LookupText("DLGUPLOADWIZARD_WEBSITE_USERNAME"), this);
    m_user = new QLineEdit(this);
    m_passwordLabel = new QLabel(LookupText("DLGUPLOADWIZARD_WEBSITE_PASSWORD"), this);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    auto* account = new QGridLayout;
    account->addWidget(m_userLabel, 0, 0, Qt::AlignRight);
    account->addWidget(m_user, 0, 1);
    account->addWidget(m_passwordLabel, 1, 0, Qt::AlignRight);
    account->addWidget(m_password, 1, 1);
    column->addLayout(account);
    m_remember = new QCheckBox(LookupText("DLGUPLOADWIZARD_WEBSITE_REMEMBERPASSWORD"), this);
    column->addWidget(m_remember);
    m_keyringNote = new QLabel(LookupText("DLGUPLOADWIZARD_WEBSITE_NOKEYRING"), this);
    m_keyringNote->setWordWrap(true);
    m_keyringNote->setIndent(units.x(12));
    column->addWidget(m_keyringNote);
    m_keyringNote->setVisible(!keepsPasswords);
    column->addStretch();
    auto* needAccount = new QLabel(LookupText("DLGUPLOADWIZARD_WEBSITE_NEEDACNT"), this);
    needAccount->setWordWrap(true);
    column->addWidget(needAccount);
    m_link = MakeLink(this);
    column->addWidget(m_link);
    connect(m_anonymous, &QCheckBox::clicked, this, &UploadWizardWebsitePage::onAnonymous);
    connect(m_link, &QLabel::linkActivated, this,
            [this] { OpenUrl(SiteText("DLGUPLOADWIZARD_WEBSITE_SIGNUP_", m_site)); });

    // A stored site outside 0 to 2 falls back to the first site; its button is checked before
    // loadAccount fills the fields for it.
    m_site = m_settings.uploadWebsite >= 0 && m_settings.uploadWebsite <= 2
                 ? m_settings.uploadWebsite
                 : 0;
    m_sites[m_site]->setChecked(true);
    loadAccount();
}

// Returns 0 when no button is checked.
int UploadWizardWebsitePage::selectedSite() const {
    for (int site = 0; site < 3; ++site) {
        if (m_sites[site]->isChecked()) return site;
    }
    return 0;
}

// A negative site means the one now selected. The edits' contents are written whatever the
// anonymous box says, so a password typed before ticking anonymous is kept.
void UploadWizardWebsitePage::saveAccount(int site) {
    if (site < 0) site = selectedSite();
    const size_t s = static_cast<size_t>(site);
    m_settings.uploadWebsite = site;
    m_settings.uploadUserName[s] = m_user->text();
    m_settings.uploadPassword[s] = m_password->text();
    m_settings.uploadAnonymous[s] = m_anonymous->isChecked() ? 1 : 0;
    m_settings.uploadRememberPassword[s] = m_remember->isChecked() ? 1 : 0;
}

// Only the gallery, site 0, offers anonymous; on other sites the box is hidden and unchecked, so
// the account fields are enabled. The sign-up link is redrawn with the new site's display text.
void UploadWizardWebsitePage::loadAccount() {
    const size_t s = static_cast<size_t>(m_site);
    const bool gallery = m_site == 0;
    m_anonymous->setVisible(gallery);
    m_anonymous->setChecked(gallery && m_settings.uploadAnonymous[s] != 0);
    m_user->setText(m_settings.uploadUserName[s]);
    m_password->setText(m_settings.uploadPassword[s]);
    m_remember->setChecked(m_settings.uploadRememberPassword[s] != 0);
    // Brings the fields' enabled state in line with the box just set.
    onAnonymous();
    m_link->setText(LinkHtml(SiteText("DLGUPLOADWIZARD_WEBSITE_SIGNUP_", m_site, "_DISPLAY")));
}

// Only enables or disables the fields; their texts stay, so unticking brings back the name and
// password typed before.
void UploadWizardWebsitePage::onAnonymous() {
    const bool account = !m_anonymous->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(m_userLabel), static_cast<QWidget*>(m_user),
                             static_cast<QWidget*>(m_passwordLabel),
                             static_cast<QWidget*>(m_password), static_cast<QWidget*>(m_remember)})
        control->setEnabled(account);
}

// An anonymous upload sends no name, whatever the field holds.
QString UploadWizardWebsitePage::userName() const {
    return m_anonymous->isChecked() ? QString() : m_user->text();
}

QString UploadWizardWebsitePage::password() const {
    return m_anonymous->isChecked() ? QString() : m_password->text();
}

// clicked also fires for the button already selected, which returns early. The old site's account
// is saved before m_site moves and before loadAccount overwrites the fields, and siteChanged gets
// the old number while the fields still show that site's values.
void UploadWizardWebsitePage::onSiteClicked() {
    const int site = selectedSite();
    if (site == m_site) return;
    const int old = m_site;
    saveAccount(old);
    m_site = site;
    m_settings.uploadWebsite = site;
    if (siteChanged) siteChanged(old);
    loadAccount();
}

// The first morph's type decides which group of type buttons exists: a composite shows only the
// still types, anything else only the movie types.
UploadWizardInfoPage::UploadWizardInfoPage(WizardDialog& wizard, AppSettings& settings,
                                           int firstMorphType, const QString& layoutName,
                                           std::function<int()> selectedSite)
    : m_settings(settings), m_morphType(firstMorphType), m_selectedSite(std::move(selectedSite)) {
    const DialogUnits& units = wizard.units();
    setMinimumSize(units.size(WizardPageWidth, WizardPageHeight));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(0, units.x(14));
    auto* typeLabel = new QLabel(LookupText("DLGUPLOADWIZARD_INFO_TYPE"), this);
    grid->addWidget(typeLabel, 0, 0, 1, 2);
    // The still types share the rows of the first two movie types.
    const int rows[5] = {1, 2, 3, 1, 2};
    // A click on any type button makes the wizard refresh the page.
    for (int i = 0; i < 5; ++i) {
        m_types[i] = new QRadioButton(this);
        grid->addWidget(m_types[i], rows[i], 1);
        connect(m_types[i], &QRadioButton::clicked, &wizard, &WizardDialog::refreshPage);
    }
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_note->setMinimumHeight(units.y(28));
    grid->addWidget(m_note, 4, 1);
    auto* titleLabel = new QLabel(LookupText("DLGUPLOADWIZARD_INFO_TITLE"), this);
    grid->addWidget(titleLabel, 5, 0, 1, 2);
    m_title = new QLineEdit(this);
    grid->addWidget(m_title, 6, 1);
    auto* renderNote = new QLabel(LookupText("DLGUPLOADWIZARD_INFO_RENDERNOTE"), this);
    renderNote->setWordWrap(true);
    grid->addWidget(renderNote, 7, 0, 1, 2);
    grid->setRowStretch(8, 1);

    // Hidden buttons are also disabled, so they can never be picked.
    const bool composite = m_morphType == MorphTypeComposite;
    for (int i = 0; i < 5; ++i) {
        const bool still = i >= 3;
        if (still != composite) {
            m_types[i]->hide();
            m_types[i]->setEnabled(false);
        }
    }
    // The default title is the layout name followed by a display text.
    m_title->setText(QStringLiteral("%1 - %2").arg(layoutName, LookupText("URL_HOME_DISPLAY")));
    updateTypes();
}

// Maps an output type to its button through UploadTypeOrder; a type not found there gives null.
QRadioButton* UploadWizardInfoPage::typeButton(int outputType) const {
    for (int i = 0; i < UploadTypeCount; ++i) {
        if (UploadTypeOrder[i] == outputType) return m_types[i];
    }
    return nullptr;
}

// Returns 0 when no button is checked.
int UploadWizardInfoPage::selectedType() const {
    // Tested in the order of the buttons' ids on the page: AVI, SWF, GIF, JPG, PNG.
    for (int i = 0; i < UploadTypeCount; ++i) {
        if (m_types[i]->isChecked()) return UploadTypeOrder[i];
    }
    return 0;
}

// A negative site means the one the website page has selected.
void UploadWizardInfoPage::saveType(int site) {
    if (site < 0) site = m_selectedSite();
    m_settings.uploadType[static_cast<size_t>(site)] = selectedType();
}

// Rebuilds the labels and enabled states for the current site, then picks the selection again from
// that site's stored type.
void UploadWizardInfoPage::updateTypes() {
    const int site = m_selectedSite();
    const bool composite = m_morphType == MorphTypeComposite;
    bool enabled[UploadTypeCount];
    for (int i = 0; i < UploadTypeCount; ++i) {
        const bool shown = (i >= 3) == composite;
        QString label = LookupText(kTypeKeys[i]);
        const bool taken = SiteTakesType(site, UploadTypeOrder[i]);
        // A shown type that the site does not take gets the not-supported text added to its label,
        // and is disabled below.
        if (shown && !taken) label += LookupText("DLGUPLOADWIZARD_INFO_NOTSUPPORTED");
        m_types[i]->setText(label);
        enabled[i] = shown && taken;
        m_types[i]->setEnabled(enabled[i]);
    }
    // Radio buttons of one parent clear each other; all of them are cleared here.
    for (QRadioButton* button : m_types) button->setAutoExclusive(false);
    // A checked auto-exclusive radio button ignores setChecked(false), so exclusivity is off while
    // the buttons are cleared and is turned back on afterwards.
    for (QRadioButton* button : m_types) button->setChecked(false);
    for (QRadioButton* button : m_types) button->setAutoExclusive(true);
    // With nothing enabled the pick is 0, so no button is checked and the stored type is left as
    // it was. Otherwise the pick is stored, which replaces a stored type the site does not take.
    const int type = PickUploadType(m_settings.uploadType[static_cast<size_t>(site)], enabled);
    if (type != 0) {
        typeButton(type)->setChecked(true);
        m_settings.uploadType[static_cast<size_t>(site)] = type;
    }
    // Composite layouts get their own note text for each site.
    m_note->setText(
        SiteText("DLGUPLOADWIZARD_INFO_TYPENOTE_", site, composite ? "_COMPOSITE" : ""));
}

// Labels sit on even rows 2 to 8, each box on the odd row below its label, and row 10 takes the
// spare height.
UploadWizardUrlsPage::UploadWizardUrlsPage(WizardDialog& wizard) {
    const DialogUnits& units = wizard.units();
    setMinimumSize(units.size(WizardPageWidth, WizardPageHeight));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(0, units.x(14));
    auto* linkLabel = new QLabel(LookupText("DLGUPLOADWIZARD_URLS_LINK"), this);
    grid->addWidget(linkLabel, 0, 0, 1, 2);
    m_link = MakeLink(this);
    grid->addWidget(m_link, 1, 0, 1, 2);
    connect(m_link, &QLabel::linkActivated, this, &UploadWizardUrlsPage::openPageAddress);
    const char* const labels[4] = {"DLGUPLOADWIZARD_URLS_PAGE", "DLGUPLOADWIZARD_URLS_DIRECT",
                                   "DLGUPLOADWIZARD_URLS_HTML", "DLGUPLOADWIZARD_URLS_FORUMSCODE"};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(LookupText(labels[i]), this);
        grid->addWidget(label, 2 + 2 * i, 0, 1, 2);
        m_boxes[i] = new QLineEdit(this);
        m_boxes[i]->setReadOnly(true);
        grid->addWidget(m_boxes[i], 3 + 2 * i, 1);
        // The page filters the boxes' events so it can copy on focus and hide the tooltip on
        // movement.
        m_boxes[i]->installEventFilter(this);
    }
    grid->setRowStretch(10, 1);
    // Tracking delivers mouse moves even with no button pressed, so any movement over the page
    // hides the tooltip.
    setMouseTracking(true);
}

// The page address is kept apart from the link's text, which holds escaped HTML.
void UploadWizardUrlsPage::setTexts(const QString& page, const QString& file, const QString& html,
                                    const QString& forum) {
    m_pageAddress = page;
    m_link->setText(LinkHtml(page));
    m_boxes[0]->setText(page);
    m_boxes[1]->setText(file);
    m_boxes[2]->setText(html);
    m_boxes[3]->setText(forum);
    // With the cursor at 0, each long address shows from its start.
    for (QLineEdit* box : m_boxes) box->setCursorPosition(0);
}

void UploadWizardUrlsPage::openPageAddress() {
    // The address came from the site's reply; only a web address may reach the browser.
    if (IsWebAddress(m_pageAddress)) OpenUrl(m_pageAddress);
}

void UploadWizardUrlsPage::mouseMoveEvent(QMouseEvent* event) {
    QToolTip::hideText();
    QWidget::mouseMoveEvent(event);
}

bool UploadWizardUrlsPage::eventFilter(QObject* watched, QEvent* event) {
    // Returns the base result, so the event still reaches the box.
    if (event->type() == QEvent::FocusIn) {
        for (QLineEdit* box : m_boxes) {
            if (watched == box) onBoxFocus(box);
        }
    } else if (event->type() == QEvent::MouseMove) {
        QToolTip::hideText();
    }
    return QWidget::eventFilter(watched, event);
}

// Copies the whole text to the clipboard and shows a short copied tip below the middle of the box.
void UploadWizardUrlsPage::onBoxFocus(QLineEdit* box) {
    box->selectAll();
    // A click places the cursor after the focus arrives; the selection is made again then.
    QTimer::singleShot(0, box, [box] { box->selectAll(); });
    QApplication::clipboard()->setText(box->text());
    QToolTip::showText(box->mapToGlobal(QPoint(box->width() / 2, box->height())),
                       LookupText("DLGUPLOADWIZARD_URLS_COPIED"), box, QRect(), kCopiedTipMs);
}
