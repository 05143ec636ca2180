/*
 * Collects an e-mail address for new-version notices, submits it on a worker thread, and turns the
 * numeric answer into a message, stored settings and possibly closing. submit disables the
 * controls through setWaiting and starts the worker. The worker posts its result through the event
 * queue to onResult, which joins it and acts on SignupOutcomeOf. While a request runs, reject only
 * raises the cancel flag and marks the dialog to close when the answer arrives, so the dialog is
 * still there when the worker calls back into it. done and the destructor write the do-not-ask
 * flag to the shared AppSettings.
 */
#include "dialogs/item_dialogs/email_signup_dialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <system_error>

#include "sharing/clients/maker_services.h"
#include "sharing/http/http_client.h"
#include "ui/settings/app_settings.h"
#include "ui/text/text_helpers.h"
#include "ui/widgets/dialog_units.h"
#include "ui/widgets/themed_controls.h"

SignupOutcome SignupOutcomeOf(int result) {
    switch (result) {
        case SignupNoConnection:
            return {"DLGEMAIL_MSG_INETFAIL", MessageKind::Warning, false, false};
        case SignupInvalid:
            return {"DLGEMAIL_MSG_INVALID", MessageKind::Warning, false, false};
        case SignupSubmitLimit:
            return {"DLGEMAIL_MSG_SUBMITLIMIT", MessageKind::Warning, false, false};
        case SignupRemoved:
            return {"DLGEMAIL_MSG_REMOVED", MessageKind::Warning, true, false};
        case SignupBounced:
            return {"DLGEMAIL_MSG_BOUNCED", MessageKind::Warning, true, false};
        case SignupJustAdded:
            return {"DLGEMAIL_MSG_JUSTADDED", MessageKind::Information, true, false};
        case SignupAlreadyAdded:
            return {"DLGEMAIL_MSG_ALREADYADDED", MessageKind::Information, true, false};
        case SignupOk:
            return {"DLGEMAIL_MSG_OK", MessageKind::Information, true, true};
        // Every code not listed above counts as a general error: a warning, nothing stored and the
        // dialog left open.
        default:
            return {"DLGEMAIL_MSG_ERROR", MessageKind::Warning, false, false};
    }
}

EmailSignupDialog::EmailSignupDialog(AppSettings& settings, QWidget* parent, SignupFunction signup)
    : ThemedDialog(parent), m_settings(settings), m_signup(std::move(signup)) {
    setObjectName(QStringLiteral("CEmailSignupDlg"));
    setWindowTitle(LookupText("APP_TITLE"));
    // An empty function means the caller gave none; the tests pass their own so that no network is
    // needed.
    if (!m_signup)
        m_signup = [](const std::string& address) {
            return SignUpForUpdateNotices(address.c_str());
        };

    const DialogUnits du = DialogUnits::forDialogs();
    resize(du.size(304, 168));

    QFont large = font();
    large.setPointSize(16);
    QFont small = font();
    small.setPointSizeF(7.5);
    auto* heading = new QLabel(LookupText("DLGEMAIL_MSGTOP"), this);
    heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    heading->setWordWrap(true);
    heading->setFont(large);
    auto* body = new QLabel(LookupText("DLGEMAIL_MSG"), this);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_edit = new ThemedEdit(this);
    m_edit->setObjectName(QStringLiteral("EmailAddress"));
    m_edit->setText(m_settings.emailAddress);
    auto* note = new QLabel(LookupText("DLGEMAIL_NOTE"), this);
    note->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    note->setWordWrap(true);
    note->setFont(small);
    m_submit = new QPushButton(LookupText("DLGEMAIL_SUBMIT"), this);
    m_submit->setDefault(true);
    m_close = new QPushButton(LookupText("DLGEMAIL_CLOSE"), this);
    m_dontAsk = new QCheckBox(this);
    m_dontAsk->setChecked(m_settings.dontAskForEmail != 0);
    auto* dontAskLabel = new QLabel(LookupText("DLGEMAIL_DONTASK"), this);
    m_dontAskLabel = dontAskLabel;
    // The box has no text of its own; its label ticks it as well.
    dontAskLabel->installEventFilter(this);
    dontAskLabel->setFont(small);
    dontAskLabel->setBuddy(m_dontAsk);

    auto* closing = new QHBoxLayout;
    closing->addWidget(note, 1);
    closing->addWidget(m_submit, 0, Qt::AlignTop);
    closing->addWidget(m_close, 0, Qt::AlignTop);
    auto* dontAsk = new QHBoxLayout;
    dontAsk->addWidget(m_dontAsk);
    dontAsk->addWidget(dontAskLabel, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(du.x(20), du.y(20), du.x(20), du.y(12));
    column->addWidget(heading);
    column->addWidget(body, 1);
    column->addWidget(m_edit);
    column->addLayout(closing);
    column->addLayout(dontAsk);
    applyThemeToChildren();

    connect(m_submit, &QPushButton::clicked, this, &EmailSignupDialog::submit);
    connect(m_close, &QPushButton::clicked, this, &EmailSignupDialog::reject);
}

EmailSignupDialog::~EmailSignupDialog() {
    // The worker captures this, so it must finish before the members go. The cancel flag asks a
    // running request to stop, and the join is required because destroying a joinable std::thread
    // terminates the program.
    m_settings.dontAskForEmail = m_dontAsk->isChecked() ? 1 : 0;
    m_cancel = true;
    joinWorker();
}

bool EmailSignupDialog::eventFilter(QObject* watched, QEvent* event) {
    // Acting only on the release means one click toggles the box once; a disabled box is left
    // alone.
    if (watched == m_dontAskLabel && event->type() == QEvent::MouseButtonRelease &&
        m_dontAsk->isEnabled())
        m_dontAsk->toggle();
    return ThemedDialog::eventFilter(watched, event);
}

void EmailSignupDialog::setWaiting(bool waiting) {
    m_waiting = waiting;
    m_edit->setEnabled(!waiting);
    m_submit->setEnabled(!waiting);
    // Close stays enabled in both states because it is how a running request is cancelled; reject
    // disables it only after cancelling.
    m_close->setEnabled(true);
    m_submit->setText(LookupText(waiting ? "DLGEMAIL_SUBMIT_WAIT" : "DLGEMAIL_SUBMIT"));
    // Draws the new state at once instead of at the next paint event.
    repaint();
}

void EmailSignupDialog::joinWorker() {
    if (m_worker.joinable()) m_worker.join();
}

void EmailSignupDialog::submit() {
    if (m_waiting) return;
    // The previous worker has already posted its answer but can still be joinable, and assigning a
    // new thread to a joinable std::thread terminates, so it is joined first. Clearing m_cancel
    // keeps an earlier cancel from stopping the new request.
    joinWorker();
    m_cancel = false;
    setWaiting(true);
    const std::string address = m_edit->text().trimmed().toStdString();
    // The server may stall or trickle; the window stays usable while the worker waits for it,
    // and Close cancels the request.
    try {
        // The address is captured by value so that the worker reads no widget; the queued call
        // runs onResult on the dialog's thread, not on the worker.
        m_worker = std::thread([this, address] {
            const HttpCancelScope cancellable(m_cancel);
            const int result = m_signup(address);
            QMetaObject::invokeMethod(
                this, [this, result] { onResult(result); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread for the request (memory has run short): nothing was sent.
        setWaiting(false);
        ShowMessage(this, LookupText("ERR_NOMEM"), MessageKind::Warning);
    }
}

void EmailSignupDialog::onResult(int result) {
    // Posting this call is the worker's last step, so the join waits only for the thread to
    // return.
    joinWorker();
    if (m_closeWhenAnswered) {
        // Cancelled by Close: whatever the request came to, the user asked for no more of it.
        m_waiting = false;
        ThemedDialog::reject();
        return;
    }
    const SignupOutcome outcome = SignupOutcomeOf(result);
    if (outcome.store) {
        // The edit has been disabled since submit, so its trimmed text is the address that was
        // sent.
        m_settings.emailAddress = m_edit->text().trimmed();
        m_settings.emailSent = 1;
    }
    ShowMessage(this, LookupText(outcome.messageKey), outcome.kind);
    emit finishedSubmission(result);
    if (outcome.close) {
        m_waiting = false;
        // accept ends in done, which also writes the do-not-ask flag.
        accept();
        return;
    }
    setWaiting(false);
}

void EmailSignupDialog::reject() {
    if (m_waiting) {
        // The answer of the running submission must find the dialog still there: it closes the
        // dialog when it comes, at once after the cancel.
        m_closeWhenAnswered = true;
        // The worker passed this flag to HttpCancelScope; disabling Close makes a second press do
        // nothing further.
        m_cancel = true;
        m_close->setEnabled(false);
        return;
    }
    ThemedDialog::reject();
}

void EmailSignupDialog::done(int result) {
    // Acts only on the first call; later calls return before touching settings or the base class.
    if (m_closed) return;
    m_closed = true;
    m_settings.dontAskForEmail = m_dontAsk->isChecked() ? 1 : 0;
    ThemedDialog::done(result);
}

bool RunEmailSignupDialog(QWidget* parent, AppSettings& settings) {
    EmailSignupDialog dialog(settings, parent);
    // onResult accepts only on an outcome with close set, and SignupOutcomeOf sets that only for
    // SignupOk.
    return dialog.exec() == QDialog::Accepted;
}

#include "moc_email_signup_dialog.cpp"
