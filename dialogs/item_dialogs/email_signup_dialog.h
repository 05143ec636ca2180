#pragma once

#include <QRectF>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ui/services/ui_services.h"
#include "ui/widgets/themed_dialog.h"

struct AppSettings;
class ThemedEdit;
class QCheckBox;
class QLabel;
class QPushButton;

// What a sign-up result tells the user and what it does: the message key and its kind, whether
// the address is stored as signed up, and whether the dialog closes.
struct SignupOutcome {
    const char* messageKey;
    MessageKind kind;
    bool store;
    bool close;
};
SignupOutcome SignupOutcomeOf(int result);

// Asks for the user's e-mail address to be told of new versions and submits it. The request
// runs on a worker while the controls are disabled and "Please wait..." shows; its answer comes
// back queued. Close (also Escape) stays available: while a request runs it cancels the request
// and closes the dialog once the worker has let go of it, with no message. The dialog reads and
// writes the main frame's settings: the address and the signed-up flag after an accepted
// submission, the do-not-ask flag whenever it closes.
class EmailSignupDialog : public ThemedDialog {
    Q_OBJECT

public:
    using SignupFunction = std::function<int(const std::string& address)>;

    // signup defaults to the real sign-up.
    EmailSignupDialog(AppSettings& settings, QWidget* parent = nullptr, SignupFunction signup = {});
    ~EmailSignupDialog() override;

    ThemedEdit* addressEdit() const { return m_edit; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* closeButton() const { return m_close; }
    QCheckBox* dontAskBox() const { return m_dontAsk; }
    bool waiting() const { return m_waiting; }

    void submit();
    void reject() override;
    void done(int result) override;

signals:
    void finishedSubmission(int result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onResult(int result);
    void setWaiting(bool waiting);
    void joinWorker();

    AppSettings& m_settings;
    SignupFunction m_signup;
    ThemedEdit* m_edit = nullptr;
    QPushButton* m_submit = nullptr;
    QPushButton* m_close = nullptr;
    QCheckBox* m_dontAsk = nullptr;
    QLabel* m_dontAskLabel = nullptr;
    bool m_waiting = false;
    bool m_closed = false;
    bool m_closeWhenAnswered = false;
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;
};

// Runs the sign-up dialog on the main frame's settings; true after a successful sign-up.
bool RunEmailSignupDialog(QWidget* parent, AppSettings& settings);
