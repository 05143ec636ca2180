#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class WizardDialog;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The sending page of the upload and e-mail wizards: the send button, a progress bar with the
// elapsed time, the size to send and an estimate for a chosen connection speed. Its texts come
// from the keys with the wizard's prefix ("DLGUPLOADWIZARD_SEND_" or
// "DLGEMAILMORPHWIZARD_SEND_").
class WizardSendPage : public QWidget {
    Q_OBJECT

public:
    WizardSendPage(WizardDialog& wizard, const char* keyPrefix);

    // Set by the send button until the wizard starts sending.
    bool takeSendRequest();
    void setSize(long long bytes);
    // Updates the estimate for the size and the selected speed.
    void updateEstimate();
    // Sending: the bar runs without end and the elapsed time counts from now.
    void startProgress();
    void stopProgress();
    // Steps the bar and shows the seconds since startProgress.
    void tick();
    void setNote(const QString& text);

    QPushButton* sendButton() const { return m_send; }
    QComboBox* speedList() const { return m_speed; }
    QLabel* sizeLabel() const { return m_size; }
    QLabel* estimateLabel() const { return m_estimate; }
    QLabel* elapsedLabel() const { return m_elapsed; }
    QProgressBar* progressBar() const { return m_progress; }
    long long size() const { return m_bytes; }

private:
    QString text(const char* suffix) const;

    WizardDialog& m_wizard;
    QString m_prefix;
    QLabel* m_note;
    QPushButton* m_send;
    QProgressBar* m_progress;
    QLabel* m_elapsed;
    QLabel* m_size;
    QComboBox* m_speed;
    QLabel* m_estimate;
    long long m_bytes = 0;
    long long m_startSeconds = 0;
    bool m_sendRequested = false;
};

// The speed of a list item: the decimal digits it starts with; 0 when there are none.
int LeadingSpeed(const QString& item);
// Seconds to send `bytes` at a speed item's number (size / speed x 0.01); none for a speed of 0.
std::optional<double> EstimateSendSeconds(long long bytes, int speed);
