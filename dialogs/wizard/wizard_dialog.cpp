/*
 * Builds the frame every wizard shares: a white header band, a three-column page grid and the
 * Back, Next and Cancel buttons. Pages are added hidden, and start fixes the tab order and enters
 * step 0. goToPage records each step in the history, resets the buttons and leaves showing the
 * step to the virtual showPage. While a worker runs, done, reject, the close button and Escape are
 * intercepted, and a cancel only raises the worker's flag.
 */
#include "dialogs/wizard/wizard_dialog.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/text/text_helpers.h"

namespace {

const char* const kAppIcon = ":/icons/tavrolin.svg";

QFrame* MakeEtchedLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

WizardDialog::WizardDialog(QWidget* parent) : QDialog(parent), m_units(DialogUnits::forDialogs()) {
    // Adds the system menu and the close button, and removes the context help button from the
    // title bar.
    setWindowFlags((windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) &
                   ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(QIcon(QString::fromLatin1(kAppIcon)));

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("WizardHeader"));
    m_header->setAutoFillBackground(true);
    // Auto-fill paints the band with the palette's Window colour. Black WindowText keeps the
    // labels readable on white whatever the theme.
    QPalette white = m_header->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    m_header->setPalette(white);

    // The header's labels are its children, so the white band shows through them.
    m_heading = new QLabel(m_header);
    m_heading->setObjectName(QStringLiteral("WizardHeading"));
    QFont bold = DialogFont();
    bold.setBold(true);
    m_heading->setFont(bold);
    m_subheading = new QLabel(m_header);
    m_subheading->setObjectName(QStringLiteral("WizardSubheading"));
    m_subheading->setWordWrap(true);
    m_subheading->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_subheading->setMinimumHeight(m_units.y(22));
    m_icon = new QLabel(m_header);
    m_icon->setFixedSize(m_units.size(30, 30));
    // The 30 by 30 units may not be square in pixels because x and y units differ, so the pixmap
    // takes the smaller side and stays inside the label.
    const int iconSide = std::min(m_icon->width(), m_icon->height());
    m_icon->setPixmap(QIcon(QString::fromLatin1(kAppIcon)).pixmap(iconSide, iconSide));
    m_icon->setAlignment(Qt::AlignCenter);
    auto* headerGrid = new QGridLayout(m_header);
    headerGrid->setContentsMargins(m_units.x(6), m_units.y(3), m_units.x(6), m_units.y(2));
    headerGrid->setSpacing(0);
    // The heading spans columns 0 and 1, and the subheading sits in column 1, indented by column
    // 0's width. The icon spans both rows in column 2 and is pushed right by the stretch on column
    // 1.
    headerGrid->setColumnMinimumWidth(0, m_units.x(12));
    headerGrid->addWidget(m_heading, 0, 0, 1, 2);
    headerGrid->addWidget(m_subheading, 1, 1);
    headerGrid->addWidget(m_icon, 0, 2, 2, 1, Qt::AlignTop);
    headerGrid->setColumnStretch(1, 1);

    m_pageGrid = new QGridLayout;
    m_pageGrid->setContentsMargins(m_units.x(18), m_units.y(4), m_units.x(18), m_units.y(4));
    // Half pages stand in columns 0 and 2, with the gap between them as column 1.
    m_pageGrid->setHorizontalSpacing(0);
    m_pageGrid->setColumnMinimumWidth(1, m_units.x(8));
    // Equal stretch on the two outer columns gives both half pages the same width.
    m_pageGrid->setColumnStretch(0, 1);
    m_pageGrid->setColumnStretch(2, 1);

    m_back = new QPushButton(LookupText("DLGWIZARD_BACK"), this);
    m_back->setObjectName(QStringLiteral("WizardBack"));
    // Only Next is the default button. Back and Cancel are not auto-default, so Enter still
    // reaches Next when one of them has the focus.
    m_back->setAutoDefault(false);
    m_next = new QPushButton(LookupText("DLGWIZARD_NEXT"), this);
    m_next->setObjectName(QStringLiteral("WizardNext"));
    m_next->setDefault(true);
    m_cancel = new QPushButton(LookupText("DLG_CANCEL"), this);
    m_cancel->setObjectName(QStringLiteral("WizardCancel"));
    m_cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(m_units.x(7), m_units.y(7), m_units.x(10), m_units.y(7));
    buttons->setSpacing(0);
    buttons->addStretch();
    // The resulting order is stretch, Back, Next, a gap, then Cancel, which keeps the row at the
    // right edge.
    for (QPushButton* button : {m_back, m_next, m_cancel}) {
        button->setMinimumWidth(m_units.x(50));
        buttons->addWidget(button);
        if (button == m_next) buttons->addSpacing(m_units.x(7));
    }

    auto* column = new QVBoxLayout(this);
    // The dialog is fixed to its layout's size hint. Together with pages that keep their room
    // while hidden, this keeps its size the same at every step.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(MakeEtchedLine(this));
    column->addLayout(m_pageGrid, 1);
    column->addWidget(MakeEtchedLine(this));
    column->addLayout(buttons);

    connect(m_back, &QPushButton::clicked, this, &WizardDialog::onBack);
    connect(m_next, &QPushButton::clicked, this, [this] { onOk(); });
    // This goes to the overridden reject, so during a worker Cancel only raises the cancel flag.
    connect(m_cancel, &QPushButton::clicked, this, &WizardDialog::reject);
}

WizardDialog::~WizardDialog() = default;

void WizardDialog::addPage(QWidget* page, PagePlace place) {
    page->setParent(this);
    // Every page keeps its room while hidden, so the wizard keeps one size from step to step.
    QSizePolicy policy = page->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    page->setSizePolicy(policy);
    page->hide();
    // A right half goes to column 2. Every other place goes to column 0, and only WholePage spans
    // all three columns; for example LeftHalfPage gives column 0 with a span of 1.
    m_pageGrid->addWidget(page, 0, place == RightHalfPage ? 2 : 0, 1, place == WholePage ? 3 : 1);
    m_pages.push_back(page);
}

void WizardDialog::start() {
    // Tab order follows creation order among siblings: the buttons go last.
    QWidget* last = nullptr;
    // For each page, the last tab-focusable child returned by findChildren is found, or the page
    // itself if it has none. Only the result for the last added page survives the loop.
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
    // The history thus starts as {0}.
    goToPage(0);
}

void WizardDialog::goToPage(int step) {
    m_currentStep = step;
    m_history.push_back(step);
    // Every page is hidden, so showPage must show each page the step uses.
    for (QWidget* page : m_pages) page->hide();
    m_back->setEnabled(true);
    // Back is shown only from two history entries on, such as {0, 1}.
    m_back->setVisible(m_history.size() >= 2);
    // This undoes any Finish caption or disabling left by the previous step.
    m_next->setText(LookupText("DLGWIZARD_NEXT"));
    m_next->setEnabled(true);
    m_next->setFocus();
    m_cancel->setEnabled(true);
    showPage(step);
    update();
}

void WizardDialog::refreshPage() {
    updatePage(m_currentStep);
}

void WizardDialog::onBack() {
    // With a single entry there is nowhere to go back to, and while a worker runs Back is refused.
    if (m_history.size() <= 1 || m_workerRunning) return;
    // Both the current step and the previous one are popped, because goToPage pushes the previous
    // one again. For example, {0, 2, 1} becomes {0, 2} with step 2 current.
    m_history.pop_back();
    const int previous = m_history.back();
    m_history.pop_back();
    goToPage(previous);
}

void WizardDialog::setHeadings(const char* headingKey, const char* subheadingKey) {
    m_heading->setText(LookupText(headingKey));
    m_subheading->setText(LookupText(subheadingKey));
}

void WizardDialog::setNextFinish(bool finish) {
    m_next->setText(LookupText(finish ? "DLGWIZARD_FINISH" : "DLGWIZARD_NEXT"));
}

void WizardDialog::setWorkerRunning(bool running) {
    m_workerRunning = running;
    // The flag is cleared only when a worker starts, so after it stops a cancel can still be read.
    if (running) m_workerCancel = false;
}

void WizardDialog::done(int result) {
    // The worker hands its result back to this window; it must outlive the worker.
    if (m_workerRunning) return;
    QDialog::done(result);
}

void WizardDialog::reject() {
    // Cancel is disabled so the request is made once, and the dialog stays open until the worker
    // ends it.
    if (m_workerRunning) {
        m_workerCancel = true;
        m_cancel->setEnabled(false);
        return;
    }
    QDialog::reject();
}

// These base steps do nothing, and a wizard that overrides neither shows no page.
void WizardDialog::showPage(int) {}

void WizardDialog::updatePage(int) {}

void WizardDialog::onOk() {
    accept();
}

void WizardDialog::closeEvent(QCloseEvent* event) {
    if (m_workerRunning) {
        // The close is ignored and turned into a cancel request.
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

void WizardDialog::keyPressEvent(QKeyEvent* event) {
    // Only Escape is caught while a worker runs. Any other key, and Escape with no worker, goes to
    // QDialog.
    if (m_workerRunning && event->key() == Qt::Key_Escape) {
        event->accept();
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

WizardTextPage::WizardTextPage(QWidget* parent) : QWidget(parent) {
    const DialogUnits units = DialogUnits::forDialogs();
    setMinimumSize(units.size(WizardPageWidth, WizardPageHeight));
    m_edit = new QPlainTextEdit(this);
    m_edit->setReadOnly(true);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_edit);
    // Activating the layout at once sizes the edit to the page before the page is ever shown.
    column->activate();
}

void WizardTextPage::setText(const QString& text) {
    m_edit->setPlainText(text);
}
