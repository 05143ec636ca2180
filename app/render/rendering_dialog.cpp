/*
 * Builds the modal render dialog, feeds it from the shared RenderProgress state and turns every
 * attempt to close it into the cancel question. It registers as the progress listener on its first
 * show and unregisters in the destructor. Each notice reads a snapshot: a cancelled one closes the
 * dialog with Rejected, a value of -1 closes it with Accepted, and any other non-negative value
 * moves the bar and the launcher entry. The question is bracketed by openQuestion and
 * answerQuestion on the shared state. The window's placement is restored from settings when the
 * dialog is built and saved when it closes.
 */
#include "app/render/rendering_dialog.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>

#include "engine/core/progress_range.h"
#include "ui/bridge/render_progress.h"
#include "ui/services/ui_services.h"
#include "ui/text/text_helpers.h"
#include "ui/widgets/dialog_units.h"

namespace {

// The dialog's least size in dialog units.
constexpr int kWidthUnits = 324;
constexpr int kHeightUnits = 112;
// The bar uses the engine's own range, so reported values map onto it directly.
constexpr int kBarRange = ProgressRange;

const char kPlacementKey[] = "CRenderingDlg/WindowPlacement";

}  // namespace

RenderingDialog::RenderingDialog(QWidget* parent) : ThemedDialog(parent) {
    setObjectName(QStringLiteral("CRenderingDlg"));
    setModal(true);
    setFont(DialogFont());

    m_title = new QLabel(LookupText("DLGRENDERING_TITLE"), this);
    m_title->setAlignment(Qt::AlignCenter);
    QFont big = font();
    big.setPointSizeF(14.0);
    m_title->setFont(big);

    m_text = new QLabel(this);
    m_text->setAlignment(Qt::AlignCenter);
    // Keeps the engine's progress text from being read as rich text.
    m_text->setTextFormat(Qt::PlainText);

    m_bar = new QProgressBar(this);
    m_bar->setRange(0, kBarRange);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);

    m_cancel = new QPushButton(LookupText("DLG_CANCEL"), this);
    // Keeps Cancel from becoming the default button on Enter; Enter reaches accept, which asks
    // instead.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &RenderingDialog::askCancel);

    applyThemeToChildren();

    // Measures are given in dialog units taken from the font, so they scale with it.
    const DialogUnits units(font());
    m_bar->setFixedHeight(units.y(12));
    m_cancel->setMinimumWidth(units.x(60));
    // The title stays at the top, the text keeps to the middle, bar and button to the bottom.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(units.x(20), units.y(20), units.x(20), units.y(16));
    column->addWidget(m_title);
    column->addStretch();
    column->addWidget(m_text);
    column->addStretch();
    column->addWidget(m_bar);
    column->addSpacing(units.y(8));
    column->addWidget(m_cancel, 0, Qt::AlignHCenter);
    resize(units.size(kWidthUnits, kHeightUnits));
    setMinimumSize(units.size(kWidthUnits, kHeightUnits));
    const QByteArray placement = QSettings().value(QLatin1String(kPlacementKey)).toByteArray();
    // A saved placement overrides the default size set above.
    if (!placement.isEmpty()) restoreGeometry(placement);
}

RenderingDialog::~RenderingDialog() {
    if (m_registered) RenderProgress().setListener(nullptr, nullptr);
}

void RenderingDialog::showEvent(QShowEvent* event) {
    ThemedDialog::showEvent(event);
    // Show events can repeat; the listener is registered once.
    if (m_registered) return;
    m_registered = true;
    RenderProgress().setListener(this, [this] { onProgress(); });
    // What the worker stored before the dialog existed, its end included, is acted on now.
    QMetaObject::invokeMethod(
        this, [this] { onProgress(); }, Qt::QueuedConnection);
}

void RenderingDialog::onProgress() {
    // Notices after the end are ignored, so done runs only once.
    if (m_ended) return;
    const RenderProgressState::Snapshot state = RenderProgress().read();
    if (state.cancelled) {
        // Only the worker's report after the cancel ends the dialog, so the render has seen it.
        m_ended = true;
        m_launcher.clear();
        savePlacement();
        done(QDialog::Rejected);
        return;
    }
    // A value of -1 is the worker's final report.
    if (state.value == -1) {
        m_ended = true;
        m_launcher.clear();
        savePlacement();
        // A render that ended under the cancel question has nothing left to cancel.
        if (m_asking) closeQuestion();
        done(QDialog::Accepted);
    } else if (state.value >= 0) {
        // Values above the range are clamped, so the launcher shows at most 1.
        m_launcher.show(static_cast<double>(std::min(state.value, kBarRange)) / kBarRange);
    }
    m_text->setText(Utf8ToAnsi(state.text.c_str()));
    // Negative values other than -1 change the text but leave the bar as it was.
    if (state.value >= 0) m_bar->setValue(std::min(state.value, kBarRange));
}

void RenderingDialog::accept() {
    askCancel();
}

void RenderingDialog::reject() {
    askCancel();
}

void RenderingDialog::closeEvent(QCloseEvent* event) {
    // Closing the window never closes the dialog directly; only the worker's reports do.
    event->ignore();
    if (!m_ended) askCancel();
}

void RenderingDialog::askCancel() {
    // Asks at most once at a time, and never after a confirmed cancel or after the end.
    if (m_cancelRequested || m_ended || m_asking) return;
    m_asking = true;
    // While the question is open the shared state knows it, and answerQuestion always follows, so
    // whatever waits on the answer is released either way.
    RenderProgress().openQuestion();
    const MessageAnswer answer = ShowMessage(this, LookupText("Q_RENDERING_CANCEL"),
                                             MessageKind::Question, MessageButtons::YesNo);
    m_asking = false;
    // A Yes counts only if the render did not end while the question was open; onProgress closes
    // the question and sets m_ended in that case.
    const bool cancel = answer == MessageAnswer::Yes && !m_ended;
    RenderProgress().answerQuestion(cancel);
    if (!cancel) return;
    m_cancelRequested = true;
    // The dialog stays open until the worker's next report shows the cancel.
    m_cancel->setEnabled(false);
}

void RenderingDialog::closeQuestion() {
    // The question is the one dialog this dialog owns.
    for (QDialog* question : findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (question->isVisible()) question->reject();
}

void RenderingDialog::savePlacement() {
    QSettings().setValue(QLatin1String(kPlacementKey), saveGeometry());
}
