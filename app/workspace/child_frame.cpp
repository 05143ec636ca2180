/*
 * Hosts one view widget inside a workspace window and answers the PictureWindow calls for it. The
 * view comes from a factory registered per window kind. When no factory is registered, or it
 * returns null, a grey label showing the caption stands in. Picture calls reach the view only if
 * it implements PictureViewContent; otherwise they do nothing. destroyWindow and the destructor
 * share a flag so that closing is emitted once.
 */
#include "app/workspace/child_frame.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <map>

#include "ui/bridge/engine_facade.h"
#include "ui/text/shown_file_name.h"

namespace {

// A function-local static, so the registry exists before any registration or frame uses it;
// registering a kind again replaces its earlier factory.
std::map<ChildFrame::Kind, ChildFrame::ViewFactory>& Factories() {
    static std::map<ChildFrame::Kind, ChildFrame::ViewFactory> factories;
    return factories;
}

const char* KindName(ChildFrame::Kind kind) {
    switch (kind) {
        case ChildFrame::Kind::Timeline:
            return "TimelineFrame";
        case ChildFrame::Kind::Preview:
            return "PreviewFrame";
        // Picture, and any value not listed, maps to this name.
        default:
            return "PictureFrame";
    }
}

}  // namespace

ChildFrame::ChildFrame(Kind kind, const PictureRef& ref, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_ref(ref) {
    setObjectName(QString::fromLatin1(KindName(kind)));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tavrolin.svg")));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    const auto found = Factories().find(kind);
    // A missing entry and an empty std::function both leave view null.
    QWidget* view = found != Factories().end() && found->second ? found->second(*this) : nullptr;
    if (view != nullptr) {
        setView(view);
    } else {
        makePlaceholder();
    }
}

ChildFrame::~ChildFrame() {
    // Skipped after destroyWindow, which has already emitted closing.
    if (!m_destroying) emit closing(this);
}

void ChildFrame::setViewFactory(Kind kind, ViewFactory factory) {
    Factories()[kind] = std::move(factory);
}

void ChildFrame::makePlaceholder() {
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
    label->setTextFormat(Qt::PlainText);
    label->setText(windowTitle());
    setView(label);
}

void ChildFrame::setView(QWidget* view) {
    if (m_view == view) return;
    // The old view is deleted by the event loop rather than here, so a call still running inside
    // it can return first. m_view is a QPointer and reads null if the view is destroyed elsewhere.
    if (m_view) m_view->deleteLater();
    m_view = view;
    if (view == nullptr) return;
    view->setParent(this);
    m_layout->addWidget(view);
    // Focusing the frame then focuses the view.
    setFocusProxy(view);
    // A new view receives the frame's current reference.
    if (PictureViewContent* c = content()) c->setPictureRef(m_ref);
}

PictureViewContent* ChildFrame::content() const {
    return dynamic_cast<PictureViewContent*>(m_view.data());
}

bool ChildFrame::canClose() const {
    // Timeline and preview windows can always close; a picture window can close only when the
    // engine reports beginner mode 0.
    return m_kind != Kind::Picture || TheEngine().GetBeginnerMode() == 0;
}

void ChildFrame::setPictureRef(const PictureRef& ref) {
    m_ref = ref;
    if (PictureViewContent* c = content()) c->setPictureRef(ref);
}

void ChildFrame::setScrollSize(int width, int height) {
    if (PictureViewContent* c = content()) c->setScrollSize(width, height);
}

void ChildFrame::repaintNow() {
    if (PictureViewContent* c = content()) {
        c->repaintNow();
    } else if (m_view) {
        m_view->repaint();
    }
}

void ChildFrame::invalidatePictureRect(int x, int y, int width, int height) {
    if (PictureViewContent* c = content()) c->invalidatePictureRect(x, y, width, height);
}

void ChildFrame::setCaption(const QString& caption) {
    setWindowTitle(caption);
    setToolTip(ToolTipText(caption));
    // Only the placeholder label, known by its object name, follows the caption; any other label
    // view is left alone.
    if (auto* label = qobject_cast<QLabel*>(m_view.data());
        label != nullptr && label->objectName() == QLatin1String("ViewPlaceholder"))
        label->setText(caption);
    emit captionChanged(this);
}

void ChildFrame::activate() {
    emit activationRequested(this);
}

void ChildFrame::fitToWindow() {
    if (PictureViewContent* c = content()) c->fitToWindow();
}

void ChildFrame::destroyWindow() {
    if (m_destroying) return;
    m_destroying = true;
    emit closing(this);
    hide();
    // Deleted by the event loop, and its destructor then skips closing because m_destroying is
    // set.
    deleteLater();
}

void ChildFrame::closeEvent(QCloseEvent* event) {
    // In beginner mode picture windows stay open.
    if (!canClose()) {
        // Ignoring the event leaves the window open.
        event->ignore();
        return;
    }
    event->accept();
    destroyWindow();
}
