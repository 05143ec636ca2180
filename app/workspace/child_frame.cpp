#include "app/workspace/child_frame.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <map>

#include "app/bridge/engine_facade.h"

namespace {

std::map<CChildFrame::Kind, CChildFrame::ViewFactory>& Factories() {
    static std::map<CChildFrame::Kind, CChildFrame::ViewFactory> factories;
    return factories;
}

const char* KindName(CChildFrame::Kind kind) {
    switch (kind) {
        case CChildFrame::Kind::Timeline:
            return "TimelineFrame";
        case CChildFrame::Kind::Preview:
            return "PreviewFrame";
        default:
            return "PictureFrame";
    }
}

}  // namespace

CChildFrame::CChildFrame(Kind kind, const PictureRef& ref, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_ref(ref) {
    setObjectName(QString::fromLatin1(KindName(kind)));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tavrolin.svg")));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    const auto found = Factories().find(kind);
    QWidget* view = found != Factories().end() && found->second ? found->second(*this) : nullptr;
    if (view != nullptr) {
        setView(view);
    } else {
        MakePlaceholder();
    }
}

CChildFrame::~CChildFrame() {
    if (!m_destroying) emit closing(this);
}

void CChildFrame::SetViewFactory(Kind kind, ViewFactory factory) {
    Factories()[kind] = std::move(factory);
}

void CChildFrame::MakePlaceholder() {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("ViewPlaceholder"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setAutoFillBackground(true);
    label->setMinimumSize(80, 60);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setText(windowTitle());
    setView(label);
}

void CChildFrame::setView(QWidget* view) {
    if (m_view == view) return;
    if (m_view) m_view->deleteLater();
    m_view = view;
    if (view == nullptr) return;
    view->setParent(this);
    m_layout->addWidget(view);
    setFocusProxy(view);
    if (PictureViewContent* c = content()) c->setPictureRef(m_ref);
}

PictureViewContent* CChildFrame::content() const {
    return dynamic_cast<PictureViewContent*>(m_view.data());
}

bool CChildFrame::canClose() const {
    return m_kind != Kind::Picture || TheEngine().GetBeginnerMode() == 0;
}

void CChildFrame::setPictureRef(const PictureRef& ref) {
    m_ref = ref;
    if (PictureViewContent* c = content()) c->setPictureRef(ref);
}

void CChildFrame::setScrollSize(int width, int height) {
    if (PictureViewContent* c = content()) c->setScrollSize(width, height);
}

void CChildFrame::repaintNow() {
    if (PictureViewContent* c = content()) {
        c->repaintNow();
    } else if (m_view) {
        m_view->repaint();
    }
}

void CChildFrame::invalidatePictureRect(int x, int y, int width, int height) {
    if (PictureViewContent* c = content()) c->invalidatePictureRect(x, y, width, height);
}

void CChildFrame::setCaption(const QString& caption) {
    setWindowTitle(caption);
    setToolTip(caption);
    if (auto* label = qobject_cast<QLabel*>(m_view.data());
        label != nullptr && label->objectName() == QLatin1String("ViewPlaceholder"))
        label->setText(caption);
    emit captionChanged(this);
}

void CChildFrame::activate() {
    emit activationRequested(this);
}

void CChildFrame::fitToWindow() {
    if (PictureViewContent* c = content()) c->fitToWindow();
}

void CChildFrame::destroyWindow() {
    if (m_destroying) return;
    m_destroying = true;
    emit closing(this);
    hide();
    deleteLater();
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // In beginner mode picture windows stay open.
    if (!canClose()) {
        event->ignore();
        return;
    }
    event->accept();
    destroyWindow();
}
