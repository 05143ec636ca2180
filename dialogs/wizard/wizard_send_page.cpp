/*
 * Builds the sending page as one column of widgets and keeps every text under the page's key
 * prefix. The send button and the speed list never start work themselves: a click raises a
 * one-shot flag, and a new speed signals the wizard's refreshPage. The public methods are left to
 * the caller: takeSendRequest, setSize, updateEstimate, and startProgress, tick and stopProgress
 * around the upload.
 */
#include "dialogs/wizard/wizard_send_page.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "dialogs/wizard/wizard_dialog.h"
#include "ui/text/text_helpers.h"

namespace {

constexpr int kSpeedItems = 9;
constexpr int kDefaultSpeedItem = 6;  // "512K"
// The bar's range; the timer steps it by one, wrapping, while the upload runs.
constexpr int kProgressSteps = 60;

}  // namespace

// Reads decimal digits from the start and stops at the first other character, so "56K" gives 56
// and "K56" gives 0. Once the running value passes 1000000000 it returns 0, which keeps the int
// cast in range and makes EstimateSendSeconds give no estimate.
int LeadingSpeed(const QString& item) {
    long long speed = 0;
    for (const QChar c : item) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        speed = speed * 10 + (c.unicode() - '0');
        if (speed > 1000000000) return 0;
    }
    return static_cast<int>(speed);
}

// Zero or negative speeds give nullopt; otherwise 1,000,000 bytes at a speed of 512 gives 1000000
// / 512 x 0.01, about 19.5 seconds.
std::optional<double> EstimateSendSeconds(long long bytes, int speed) {
    if (speed <= 0) return std::nullopt;
    return static_cast<double>(bytes) / static_cast<double>(speed) * 0.01;
}

WizardSendPage::WizardSendPage(WizardDialog& wizard, const char* keyPrefix)
    : m_wizard(wizard), m_prefix(QString::fromLatin1(keyPrefix)) {
    const DialogUnits& units = wizard.units();
    setMinimumSize(units.size(WizardPageWidth, WizardPageHeight));
    m_note = new QLabel(text("SENDNOTE"), this);
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_send = new QPushButton(text("SEND"), this);
    // Not auto-default, so getting focus does not make it the button that Enter presses in the
    // dialog.
    m_send->setAutoDefault(false);
    m_send->setMinimumWidth(units.x(84));
    m_progress = new QProgressBar(this);
    m_progress->setRange(1, kProgressSteps);
    m_progress->setTextVisible(false);
    // An empty bar until startProgress turns it into a busy indicator.
    m_progress->reset();
    m_progress->setFixedHeight(units.y(12));
    m_elapsed = new QLabel(text("ELAPSED"), this);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* estimateNote = new QLabel(text("ESTNOTE"), this);
    estimateNote->setWordWrap(true);
    m_size = new QLabel(text("FILESIZE"), this);
    auto* speedLabel = new QLabel(text("SPEED"), this);
    m_speed = new QComboBox(this);
    for (int i = 1; i <= kSpeedItems; ++i) {
        // Items come from the keys prefix + SPEED_1 to SPEED_9; an item whose text starts with no
        // digits gives no estimate.
        const QByteArray key = (m_prefix + QStringLiteral("SPEED_%1").arg(i)).toLatin1();
        m_speed->addItem(LookupText(key.constData()));
    }
    m_speed->setCurrentIndex(kDefaultSpeedItem);
    speedLabel->setBuddy(m_speed);
    m_estimate = new QLabel(text("ESTIMATED"), this);

    auto* speed = new QHBoxLayout;
    speed->addWidget(speedLabel);
    speed->addWidget(m_speed, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_note);
    column->addWidget(m_send, 0, Qt::AlignHCenter);
    column->addWidget(m_progress);
    column->addWidget(m_elapsed);
    column->addWidget(line);
    column->addWidget(estimateNote);
    column->addWidget(m_size);
    column->addLayout(speed);
    column->addWidget(m_estimate);
    column->addStretch();
    // The click only raises the flag that takeSendRequest reads and then lets the wizard refresh.
    connect(m_send, &QPushButton::clicked, this, [this] {
        m_sendRequested = true;
        m_wizard.refreshPage();
    });
    connect(m_speed, &QComboBox::currentIndexChanged, &wizard, &WizardDialog::refreshPage);
}

QString WizardSendPage::text(const char* suffix) const {
    // The key bytes stay in this local array while LookupText reads constData.
    const QByteArray key = (m_prefix + QString::fromLatin1(suffix)).toLatin1();
    return LookupText(key.constData());
}

bool WizardSendPage::takeSendRequest() {
    // Reading clears the flag, so each click is reported once.
    const bool requested = m_sendRequested;
    m_sendRequested = false;
    return requested;
}

void WizardSendPage::setSize(long long bytes) {
    m_bytes = bytes;
    m_size->setText(text("FILESIZE") + FormatByteCount(static_cast<uint64_t>(bytes), true));
}

void WizardSendPage::updateEstimate() {
    const std::optional<double> seconds =
        EstimateSendSeconds(m_bytes, LeadingSpeed(m_speed->currentText()));
    // A speed item without a number gives no estimate rather than a division by zero.
    m_estimate->setText(text("ESTIMATED") +
                        (seconds ? FormatTimeText(*seconds, false, true) : QStringLiteral("-")));
}

void WizardSendPage::startProgress() {
    // Whole seconds of wall-clock time, which tick subtracts from.
    m_startSeconds = QDateTime::currentSecsSinceEpoch();
    // A range of 0 to 0 makes the bar a busy indicator with no value.
    m_progress->setRange(0, 0);
    m_elapsed->setText(text("ELAPSED") + FormatTimeText(0, true, true));
}

void WizardSendPage::stopProgress() {
    // Back to the constructor's 1 to 60 range and an empty bar.
    m_progress->setRange(1, kProgressSteps);
    m_progress->reset();
}

void WizardSendPage::tick() {
    // Recomputed from the start time on each call, so a late or missed tick does not shift the
    // count.
    const long long seconds = QDateTime::currentSecsSinceEpoch() - m_startSeconds;
    m_elapsed->setText(text("ELAPSED") + FormatTimeText(static_cast<double>(seconds), true, true));
}

void WizardSendPage::setNote(const QString& text) {
    m_note->setText(text);
}
