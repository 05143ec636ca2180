/*
 * Runs a three-step wizard that either emails a rendered animation to a recipient or, in
 * send-layout mode, submits the open layout under the sender's address. The addresses page
 * validates both fields and keeps the recipient history in the app settings. The type page picks
 * SWF or animated GIF. The dialog renders a temporary file and thumbnail for that type once, then
 * sends on a worker while a timer ticks the send page's progress. Addresses are saved when Next
 * leaves the first page, and once more at close, from done() or else from the destructor.
 */
#include "dialogs/email_wizard/email_wizard_dialog.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "dialogs/wizard/sharing_wizard_host.h"
#include "engine/model/output_settings.h"
#include "sharing/clients/maker_services.h"
#include "sharing/requests/submission_checks.h"
#include "ui/services/ui_services.h"
#include "ui/settings/app_settings.h"
#include "ui/text/text_helpers.h"

namespace {

// The send page's progress ticks every 100 ms while a send runs.
constexpr int kTimerMs = 100;

// The list flag is set only for the To field, which may hold several recipients; From must be a
// single address.
bool ValidAddress(const QString& text, bool list) {
    return IsValidEmailAddress(text.toUtf8().constData(), list ? 1 : 0) != 0;
}

QLabel* MakeNote(const char* key, QWidget* parent) {
    auto* note = new QLabel(LookupText(key), parent);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return note;
}

}  // namespace

// Any case-insensitive duplicate is removed before the entry goes first, so the newest spelling
// wins and at most RecipientCount items remain: ["a@x", "B@y"] with "b@y" gives ["b@y", "a@x"].
std::vector<QString> PushRecipientHistory(std::vector<QString> history, const QString& entry) {
    std::erase_if(history, [&entry](const QString& old) {
        return old.compare(entry, Qt::CaseInsensitive) == 0;
    });
    history.insert(history.begin(), entry);
    if (history.size() > AppSettings::RecipientCount) history.resize(AppSettings::RecipientCount);
    return history;
}

// Any other code, SendError included, maps to the generic error text.
const char* SendResultKey(int result) {
    switch (result) {
        case SendNoConnection:
            return "DLGEMAILMORPHWIZARD_MSG_INETFAIL";
        case SendFileError:
            return "DLGEMAILMORPHWIZARD_MSG_FILE";
        case SendInvalid:
            return "DLGEMAILMORPHWIZARD_MSG_INVALID";
        case SendSubmitLimit:
            return "DLGEMAILMORPHWIZARD_MSG_SUBMITLIMIT";
        case SendTooMany:
            return "DLGEMAILMORPHWIZARD_MSG_TOOMANY";
        case SendOk:
            return "DLGEMAILMORPHWIZARD_MSG_OK";
        default:
            return "DLGEMAILMORPHWIZARD_MSG_ERROR";
    }
}

// A layout submission uses only the sender's address; the recipient, output type and file matter
// only when emailing.
int SendWithSharingClients(const EmailJob& job) {
    if (job.sendLayout) return SubmitLayout(job.from.c_str());
    return EmailAnimation(job.from.c_str(), job.to.c_str(), job.outputType, job.file.c_str());
}

EmailWizardAddressesPage::EmailWizardAddressesPage(WizardDialog& wizard, AppSettings& settings,
                                                   bool sendLayout)
    : m_settings(settings), m_sendLayout(sendLayout) {
    const DialogUnits& units = wizard.units();
    setMinimumSize(units.size(WizardPageWidth, WizardPageHeight));
    auto* fromLabel = new QLabel(LookupText("DLGEMAILMORPHWIZARD_ADDRESSES_FROM"), this);
    m_from = new QLineEdit(this);
    fromLabel->setBuddy(m_from);
    auto* toLabel = new QLabel(LookupText("DLGEMAILMORPHWIZARD_ADDRESSES_TO"), this);
    m_to = new QComboBox(this);
    m_to->setEditable(true);
    // NoInsert keeps typed text out of the drop-down list; the history grows only through
    // saveAddresses.
    m_to->setInsertPolicy(QComboBox::NoInsert);
    toLabel->setBuddy(m_to);
    m_note = MakeNote("DLGEMAILMORPHWIZARD_ADDRESSES_TONOTE", this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setRowMinimumHeight(0, units.y(28));
    grid->addWidget(fromLabel, 1, 0, Qt::AlignRight);
    grid->addWidget(m_from, 1, 1);
    grid->setRowMinimumHeight(2, units.y(28));
    grid->addWidget(toLabel, 3, 0, Qt::AlignRight);
    grid->addWidget(m_to, 3, 1);
    grid->addWidget(m_note, 4, 1);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(1, 1);

    m_from->setText(m_settings.emailAddress);
    // In send-layout mode the recipient is fixed, so the field is disabled, shows a looked-up text
    // and loses its note.
    if (m_sendLayout) {
        m_to->setEnabled(false);
        m_to->setEditText(LookupText("APP_COMPANY"));
        m_note->hide();
    } else {
        for (const QString& entry : m_settings.recipients) {
            if (!entry.isEmpty()) m_to->addItem(entry);
        }
        // An empty placeholder lets index 0 be selected, which leaves the edit empty when there is
        // no history.
        if (m_to->count() == 0) m_to->addItem(QString());
        m_to->setCurrentIndex(0);
        m_to->setEditText(m_to->itemText(0));
    }
    connect(m_from, &QLineEdit::textChanged, &wizard, &WizardDialog::refreshPage);
    connect(m_to, &QComboBox::editTextChanged, &wizard, &WizardDialog::refreshPage);
    // Picking an item copies it into the edit and revalidates, so the Next button reflects the
    // chosen address.
    connect(m_to, &QComboBox::activated, this, [this, &wizard](int index) {
        m_to->setEditText(m_to->itemText(index));
        wizard.refreshPage();
    });
}

QString EmailWizardAddressesPage::from() const {
    return m_from->text();
}

QString EmailWizardAddressesPage::to() const {
    return m_to->currentText();
}

bool EmailWizardAddressesPage::addressesValid() const {
    return ValidAddress(from(), false) && (m_sendLayout || ValidAddress(to(), true));
}

void EmailWizardAddressesPage::saveAddresses() {
    // An invalid From leaves the stored address unchanged; an invalid To adds nothing to the
    // history.
    if (ValidAddress(from(), false)) m_settings.emailAddress = from();
    if (m_sendLayout || !ValidAddress(to(), true)) return;
    const QString text = to();
    std::vector<QString> history;
    for (const QString& entry : m_settings.recipients) {
        if (!entry.isEmpty()) history.push_back(entry);
    }
    history = PushRecipientHistory(std::move(history), text);
    // The settings keep a fixed number of recipient slots: the updated history fills them from the
    // front and the rest are blanked.
    for (size_t i = 0; i < m_settings.recipients.size(); ++i)
        m_settings.recipients[i] = i < history.size() ? history[i] : QString();
    // Blocking signals keeps the clear and refill from firing editTextChanged, which would refresh
    // the page in the middle of the save. The typed text is put back afterwards because clear()
    // empties the edit.
    const QSignalBlocker block(m_to);
    m_to->clear();
    for (const QString& entry : history) m_to->addItem(entry);
    m_to->setEditText(text);
}

EmailWizardTypePage::EmailWizardTypePage(WizardDialog& wizard) {
    const DialogUnits& units = wizard.units();
    setMinimumSize(units.size(WizardPageWidth, WizardPageHeight));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(0, units.x(14));
    grid->setRowMinimumHeight(0, units.y(8));
    m_swf = new QRadioButton(LookupText("DLGEMAILMORPHWIZARD_TYPE_SWF"), this);
    grid->addWidget(m_swf, 1, 0, 1, 2);
    grid->addWidget(MakeNote("DLGEMAILMORPHWIZARD_TYPE_SWFNOTE", this), 2, 1);
    m_gif = new QRadioButton(LookupText("DLGEMAILMORPHWIZARD_TYPE_GIF"), this);
    grid->addWidget(m_gif, 3, 0, 1, 2);
    grid->addWidget(MakeNote("DLGEMAILMORPHWIZARD_TYPE_GIFNOTE", this), 4, 1);
    grid->addWidget(MakeNote("DLGEMAILMORPHWIZARD_TYPE_RENDERNOTE", this), 5, 0, 1, 2);
    grid->setRowStretch(6, 1);
    m_swf->setChecked(true);
}

int EmailWizardTypePage::selectedType() const {
    return m_swf->isChecked() ? ToInt(OutputType::OutputSwf) : ToInt(OutputType::OutputAnimatedGif);
}

EmailWizardDialog::EmailWizardDialog(SharingWizardHost& host, bool sendLayout, EmailSender sender,
                                     QWidget* parent)
    : WizardDialog(parent),
      m_host(host),
      m_sendLayout(sendLayout),
      m_sender(std::move(sender)),
      m_addresses(*this, host.settings(), sendLayout),
      m_type(*this),
      m_send(*this, "DLGEMAILMORPHWIZARD_SEND_"),
      m_timer(new QTimer(this)),
      m_worker(*this) {
    setWindowTitle(LookupText("DLGEMAILMORPHWIZARD"));
    if (m_sendLayout) m_send.setNote(LookupText("DLGEMAILMORPHWIZARD_SEND_SENDNOTE_SENDLAYOUT"));
    addPage(&m_addresses, WholePage);
    addPage(&m_type, WholePage);
    addPage(&m_send, WholePage);
    m_timer->setInterval(kTimerMs);
    // The timer starts in startSending and stops in onSent.
    connect(m_timer, &QTimer::timeout, this, [this] { m_send.tick(); });
    start();
}

EmailWizardDialog::~EmailWizardDialog() {
    // Saves the addresses when the wizard goes away without done(), which would otherwise have
    // saved them once.
    if (!m_saved) m_addresses.saveAddresses();
}

void EmailWizardDialog::showPage(int step) {
    switch (step) {
        case StepAddresses:
            if (m_sendLayout) {
                setHeadings("DLGEMAILMORPHWIZARD_ADDRESSES_HEADING_SENDLAYOUT",
                            "DLGEMAILMORPHWIZARD_ADDRESSES_SUBHEADING_SENDLAYOUT");
            } else {
                setHeadings("DLGEMAILMORPHWIZARD_ADDRESSES_HEADING",
                            "DLGEMAILMORPHWIZARD_ADDRESSES_SUBHEADING");
            }
            m_addresses.show();
            refreshPage();
            break;
        case StepType:
            setHeadings("DLGEMAILMORPHWIZARD_TYPE_HEADING", "DLGEMAILMORPHWIZARD_TYPE_SUBHEADING");
            m_type.show();
            break;
        case StepSend: {
            setHeadings("DLGEMAILMORPHWIZARD_SEND_HEADING", "DLGEMAILMORPHWIZARD_SEND_SUBHEADING");
            m_send.show();
            // Next becomes Finish but stays disabled until a send succeeds.
            setNextFinish(true);
            nextButton()->setEnabled(false);
            bool tooLarge = false;
            long long size = 0;
            if (m_sendLayout) {
                // A layout's size and limit check come from the host; a rendered file's size is
                // checked against the submission limit here.
                size = m_host.submissionSize(&tooLarge);
            } else {
                size = ReadableFileSize(m_renderedFile);
                tooLarge = IsOverSubmissionLimit(size);
            }
            m_send.setSize(size);
            refreshPage();
            if (!tooLarge) {
                m_send.sendButton()->setFocus();
            } else {
                backButton()->setFocus();
                // The repaint shows the send page before the modal warning blocks, with focus on
                // Back instead of Send.
                repaint();
                ShowMessage(this, LookupText("DLGEMAILMORPHWIZARD_SEND_TOOBIG"),
                            MessageKind::Warning);
            }
            break;
        }
        default:
            break;
    }
}

void EmailWizardDialog::updatePage(int step) {
    if (step == StepAddresses) {
        nextButton()->setEnabled(m_addresses.addressesValid());
    } else if (step == StepSend) {
        // A pending request from the send page starts the send; any other refresh only updates the
        // estimate.
        if (m_send.takeSendRequest()) {
            startSending();
        } else {
            m_send.updateEstimate();
        }
    }
}

void EmailWizardDialog::onOk() {
    switch (currentStep()) {
        case StepAddresses:
            m_addresses.saveAddresses();
            // Emailing goes on to the type page. Submitting the layout skips that page and moves
            // on only if the host saved the layout.
            if (!m_sendLayout) {
                goToPage(StepType);
            } else if (m_host.saveLayout()) {
                goToPage(StepSend);
            }
            break;
        case StepType:
            // The send page is reached only after a successful render of the chosen type.
            if (renderAnimation(m_type.selectedType()) == 1) goToPage(StepSend);
            break;
        case StepSend:
            done(Accepted);
            break;
        default:
            break;
    }
}

int EmailWizardDialog::renderAnimation(int outputType) {
    // The last successful render is reused when the same type is chosen again, so going back and
    // forward does not render twice. Any failure resets the type to 0, so the next call renders
    // afresh.
    if (outputType == m_renderedType) return 1;
    if (m_host.renderTemporary(this, outputType, std::string(), &m_renderedFile) != 1) {
        m_renderedType = 0;
        return 0;
    }
    // The thumbnail is written beside the rendered file, under the same name with ".thm" appended.
    if (!m_host.makeThumbnail(this, m_renderedFile + QStringLiteral(".thm"))) {
        m_renderedType = 0;
        return 0;
    }
    m_renderedType = outputType;
    return 1;
}

void EmailWizardDialog::startSending() {
    EmailJob job;
    job.sendLayout = m_sendLayout;
    job.from = m_addresses.from().toStdString();
    job.to = m_addresses.to().toStdString();
    job.outputType = m_renderedType;
    job.file = QFile::encodeName(m_renderedFile).toStdString();
    m_send.sendButton()->setEnabled(false);
    m_send.startProgress();
    backButton()->setEnabled(false);
    nextButton()->setEnabled(false);
    m_timer->start();
    // The job and sender are copied into the worker's task, so it reads no dialog member while it
    // runs. If the worker cannot start, the send ends at once as a generic error, which re-enables
    // the buttons.
    const EmailSender sender = m_sender;
    if (!m_worker.start([sender, job] { return sender(job); },
                        [this](int result) { onSent(result); }))
        onSent(SendError);
}

void EmailWizardDialog::onSent(int result) {
    m_timer->stop();
    m_send.stopProgress();
    cancelButton()->setEnabled(true);
    // Success enables Finish and hides Cancel; failure re-enables Send and Back so another try or
    // another type can be chosen.
    if (result == SendOk) {
        nextButton()->setEnabled(true);
        cancelButton()->hide();
    } else {
        m_send.sendButton()->setEnabled(true);
        backButton()->setEnabled(true);
    }
    ShowMessage(this, LookupText(SendResultKey(result)),
                result == SendOk ? MessageKind::Information : MessageKind::Warning);
}

void EmailWizardDialog::done(int result) {
    // Any close through done() is ignored while the worker runs; m_saved then makes sure the
    // addresses are saved only once, here or in the destructor.
    if (workerRunning()) return;
    if (!m_saved) {
        m_saved = true;
        m_addresses.saveAddresses();
    }
    WizardDialog::done(result);
}
