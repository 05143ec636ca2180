#include "dialogs/wizard/wizard_dialog.h"

#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/util/text_helpers.h"

namespace {

const char* const kAppIcon = ":/icons/tavrolin.svg";

QFrame* MakeEtchedLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

WizardDialog::WizardDialog(QWidget* parent) : QDialog(parent), m_units(DialogUnits::ForDialogs()) {
    setWindowFlags((windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) &
                   ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(QIcon(QString::fromLatin1(kAppIcon)));
    setFixedSize(m_units.size(332, 218));

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("WizardHeader"));
    m_header->setAutoFillBackground(true);
    QPalette white = m_header->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    m_header->setPalette(white);
    m_units.place(m_header, 0, 0, 332, 36);

    // The header's labels are its children, so the white band shows through them.
    m_heading = new QLabel(m_header);
    m_heading->setObjectName(QStringLiteral("WizardHeading"));
    QFont bold = DialogFont();
    bold.setBold(true);
    m_heading->setFont(bold);
    m_units.place(m_heading, 6, 3, 272, 9);
    m_subheading = new QLabel(m_header);
    m_subheading->setObjectName(QStringLiteral("WizardSubheading"));
    m_subheading->setWordWrap(true);
    m_subheading->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_units.place(m_subheading, 18, 13, 262, 22);
    m_icon = new QLabel(m_header);
    m_units.place(m_icon, 289, 3, 30, 30);
    const int iconSide = std::min(m_icon->width(), m_icon->height());
    m_icon->setPixmap(QIcon(QString::fromLatin1(kAppIcon)).pixmap(iconSide, iconSide));
    m_icon->setAlignment(Qt::AlignCenter);

    m_units.place(MakeEtchedLine(this), 0, 36, 334, 1);
    m_units.place(MakeEtchedLine(this), 0, 186, 334, 1);

    m_back = new QPushButton(QStringLiteral("DLGWIZARD_BACK"), this);
    m_back->setObjectName(QStringLiteral("WizardBack"));
    m_back->setAutoDefault(false);
    m_units.place(m_back, 165, 196, 50, 14);
    m_next = new QPushButton(QStringLiteral("DLGWIZARD_NEXT"), this);
    m_next->setObjectName(QStringLiteral("WizardNext"));
    m_next->setDefault(true);
    m_units.place(m_next, 215, 196, 50, 14);
    m_cancel = new QPushButton(QStringLiteral("DLG_CANCEL"), this);
    m_cancel->setObjectName(QStringLiteral("WizardCancel"));
    m_cancel->setAutoDefault(false);
    m_units.place(m_cancel, 272, 196, 50, 14);
    LocalizeWindow(this);

    connect(m_back, &QPushButton::clicked, this, &WizardDialog::OnBack);
    connect(m_next, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, &WizardDialog::reject);
}

WizardDialog::~WizardDialog() = default;

void WizardDialog::AddPage(QWidget* page, int x, int y) {
    page->setParent(this);
    LocalizeWindow(page);
    page->move(m_units.x(x + 18), m_units.y(y + 40));
    page->hide();
    m_pages.push_back(page);
}

void WizardDialog::Start() {
    // Tab order follows creation order among siblings: the buttons go last.
    QWidget* last = nullptr;
    for (QWidget* page : m_pages) {
        QWidget* lastChild = page;
        for (QWidget* child : page->findChildren<QWidget*>()) {
            if (child->focusPolicy() & Qt::TabFocus) lastChild = child;
        }
        last = lastChild;
    }
    if (last != nullptr) setTabOrder(last, m_back);
    setTabOrder(m_back, m_next);
    setTabOrder(m_next, m_cancel);
    GoToPage(0);
}

void WizardDialog::GoToPage(int step) {
    m_currentStep = step;
    m_history.push_back(step);
    for (QWidget* page : m_pages) page->hide();
    m_back->setEnabled(true);
    m_back->setVisible(m_history.size() >= 2);
    m_next->setText(LookupText("DLGWIZARD_NEXT"));
    m_next->setEnabled(true);
    m_next->setFocus();
    m_cancel->setEnabled(true);
    ShowPage(step);
    update();
}

void WizardDialog::RefreshPage() {
    UpdatePage(m_currentStep);
}

void WizardDialog::OnBack() {
    if (m_history.size() <= 1 || m_workerRunning) return;
    m_history.pop_back();
    const int previous = m_history.back();
    m_history.pop_back();
    GoToPage(previous);
}

void WizardDialog::SetHeadings(const char* headingKey, const char* subheadingKey) {
    m_heading->setText(LookupText(headingKey));
    m_subheading->setText(LookupText(subheadingKey));
}

void WizardDialog::SetNextFinish(bool finish) {
    m_next->setText(LookupText(finish ? "DLGWIZARD_FINISH" : "DLGWIZARD_NEXT"));
}

void WizardDialog::SetWorkerRunning(bool running) {
    m_workerRunning = running;
    if (running) m_workerCancel = false;
}

void WizardDialog::done(int result) {
    // The worker hands its result back to this window; it must outlive the worker.
    if (m_workerRunning) return;
    QDialog::done(result);
}

void WizardDialog::reject() {
    if (m_workerRunning) {
        m_workerCancel = true;
        m_cancel->setEnabled(false);
        return;
    }
    QDialog::reject();
}

void WizardDialog::ShowPage(int) {}

void WizardDialog::UpdatePage(int) {}

void WizardDialog::OnOK() {
    accept();
}

void WizardDialog::closeEvent(QCloseEvent* event) {
    if (m_workerRunning) {
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

void WizardDialog::keyPressEvent(QKeyEvent* event) {
    if (m_workerRunning && event->key() == Qt::Key_Escape) {
        event->accept();
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

WizardTextPage::WizardTextPage(QWidget* parent) : QWidget(parent) {
    const DialogUnits units = DialogUnits::ForDialogs();
    resize(units.size(WizardPageWidth, WizardPageHeight));
    m_edit = new QPlainTextEdit(this);
    m_edit->setReadOnly(true);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setGeometry(rect());
}

void WizardTextPage::SetText(const QString& text) {
    m_edit->setPlainText(text);
}
