#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/wizard/wizard_dialog.h"
#include "dialogs/wizard/wizard_send_page.h"
#include "dialogs/wizard/wizard_worker.h"

struct AppSettings;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;
class SharingWizardHost;

// Step 0: the sender and the recipients (with the last ten recipient lists).
class EmailWizardAddressesPage : public QWidget {
    Q_OBJECT

public:
    EmailWizardAddressesPage(WizardDialog& wizard, AppSettings& settings, bool sendLayout);

    // Keeps a valid sender, and in e-mail mode a valid recipient list at the top of the history.
    void saveAddresses();
    bool addressesValid() const;
    QString from() const;
    QString to() const;

    QLineEdit* fromEdit() const { return m_from; }
    QComboBox* toBox() const { return m_to; }
    QLabel* toNote() const { return m_note; }

private:
    AppSettings& m_settings;
    bool m_sendLayout;
    QLineEdit* m_from;
    QComboBox* m_to;
    QLabel* m_note;
};

// Step 1 (e-mail mode): SWF or animated GIF.
class EmailWizardTypePage : public QWidget {
    Q_OBJECT

public:
    explicit EmailWizardTypePage(WizardDialog& wizard);
    // 4 for SWF, 5 for animated GIF.
    int selectedType() const;
    QRadioButton* swfButton() const { return m_swf; }
    QRadioButton* gifButton() const { return m_gif; }

private:
    QRadioButton* m_swf;
    QRadioButton* m_gif;
};

// What one sending sends; copied to the sending thread.
struct EmailJob {
    bool sendLayout = false;
    std::string from;
    std::string to;
    int outputType = 0;
    std::string file;
};
// Sends (on the sending thread); the result is a SendResult.
using EmailSender = std::function<int(const EmailJob& job)>;
// The sender over the sharing clients.
int SendWithSharingClients(const EmailJob& job);

// The e-mail wizard: in e-mail mode the layout, rendered as SWF or animated GIF into a private
// temporary file, goes to friends' addresses; in send-layout mode the saved layout and its
// pictures go to the maker.
class EmailWizardDialog : public WizardDialog {
    Q_OBJECT

public:
    enum Step { StepAddresses = 0, StepType = 1, StepSend = 2 };

    EmailWizardDialog(SharingWizardHost& host, bool sendLayout,
                      EmailSender sender = SendWithSharingClients, QWidget* parent = nullptr);
    ~EmailWizardDialog() override;

    // 1 rendered (or this type was rendered last), 0 not.
    int renderAnimation(int outputType);

    EmailWizardAddressesPage& addressesPage() { return m_addresses; }
    EmailWizardTypePage& typePage() { return m_type; }
    WizardSendPage& sendPage() { return m_send; }
    int renderedType() const { return m_renderedType; }
    const QString& renderedFile() const { return m_renderedFile; }

    void onOk() override;
    void done(int result) override;

protected:
    void showPage(int step) override;
    void updatePage(int step) override;

private:
    void startSending();
    void onSent(int result);

    SharingWizardHost& m_host;
    bool m_sendLayout;
    EmailSender m_sender;
    int m_renderedType = 0;
    QString m_renderedFile;
    EmailWizardAddressesPage m_addresses;
    EmailWizardTypePage m_type;
    WizardSendPage m_send;
    QTimer* m_timer;
    WizardWorker m_worker;
    bool m_saved = false;
};

// The recipient history after sending to `entry`: an equal entry (any letter case) moves to the
// top, and at most ten are kept.
std::vector<QString> PushRecipientHistory(std::vector<QString> history, const QString& entry);

// The message key of a sending result.
const char* SendResultKey(int result);
