/*
 * Shows one engine picture in a scroll area. The engine renders the exposed part into a pixel
 * block, which is flipped into a cached image and framed on a darkened background; the engine also
 * reports the picture's view size, which sets the scroll ranges. Left-button events go to the
 * PictureDrag member, and carry applies its replies as scrolling, zoom, repaints, cursor changes
 * and refusal messages; hover, right presses and arrow keys go to the tool functions. Zoom is
 * exchanged with the engine as text, and zooming keeps a chosen view point steady by scaling the
 * scroll position by the zoom the engine actually took.
 */
#include "app/views/picture_view.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "app/views/edit_refusal.h"
#include "app/views/picture_cursors.h"
#include "app/views/picture_geometry.h"
#include "app/views/picture_tools.h"
#include "app/views/picture_view_commands.h"
#include "app/workspace/picture_workspace.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"
#include "ui/services/wait_cursor.h"
#include "ui/text/text_helpers.h"
#include "ui/widgets/theme_colors.h"
#include "ui/widgets/unloaded_picture_name.h"

namespace {

// LookupText returning the key itself is taken as a missing entry, like an empty one, and the
// period is used instead.
std::string DecimalSeparator() {
    const std::string separator = LookupText("UNITS_DECSEP").toUtf8().toStdString();
    // A language without the key would otherwise read every zoom as 100.
    return separator.empty() || separator == "UNITS_DECSEP" ? std::string(".") : separator;
}

// Each channel is scaled by 0.95 and truncated, and the alpha is dropped: white (255, 255, 255)
// becomes (242, 242, 242).
QColor Darkened(QColor color) {
    return QColor(static_cast<int>(color.red() * 0.95), static_cast<int>(color.green() * 0.95),
                  static_cast<int>(color.blue() * 0.95));
}

}  // namespace

// m_drag gets the same picture reference; setPictureRef keeps the two in step afterwards.
PictureView::PictureView(const PictureRef& ref, QWidget* parent)
    : QAbstractScrollArea(parent), m_ref(ref), m_drag(ref) {
    setObjectName(QStringLiteral("PicView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Painting covers every exposed pixel, so no background erase.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::ArrowCursor);
    // Tracking delivers moves with no button held, which hover and the two-click line need.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setUpCommands();
    // Sets the scroll ranges from the engine's view size before the first paint; with no picture,
    // nothing changes.
    refreshContentSize();
}

PictureView::~PictureView() = default;

int& PictureView::activePictureMorph() {
    static int morph = -1;
    return morph;
}

int& PictureView::previousPictureMorph() {
    static int morph = -1;
    return morph;
}

// Shared by all views, so a partial wheel turn left over in one window carries into the next;
// ApplyWheelDelta updates it through the pointer.
int16_t& PictureView::mouseWheelRemainder() {
    static int16_t remainder = 0;
    return remainder;
}

// Each view is created with the frame as its Qt parent, which owns it; every view gets its own
// copy of the tool callback.
void PictureView::registerWithChildFrames(std::function<int()> currentTool) {
    ChildFrame::setViewFactory(ChildFrame::Kind::Picture,
                               [currentTool](ChildFrame& frame) -> QWidget* {
                                   auto* view = new PictureView(frame.pictureRef(), &frame);
                                   view->setToolProvider(currentTool);
                                   return view;
                               });
}

QPoint PictureView::scrollPosition() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

QPoint PictureView::pictureOrigin() const {
    return PictureOrigin(viewport()->size(), m_content, scrollPosition());
}

QRect PictureView::visiblePictureRect() const {
    return VisiblePictureRect(viewport()->size(), m_content, scrollPosition());
}

void PictureView::setPictureRef(const PictureRef& ref) {
    m_ref = ref;
    m_drag.setPictureRef(ref);
    refreshContentSize();
    repaintAll();
}

void PictureView::refreshContentSize() {
    int width = 0;
    int height = 0;
    // With no picture, or when the engine gives no size, the previous content size and scroll
    // ranges stay.
    if (m_ref.IsNone() || TheEngine().GetPictureViewSize(m_ref.morph, m_ref.side, m_ref.location,
                                                         &width, &height) != 0)
        return;
    updateScrollSizes(width, height, false);
}

void PictureView::setScrollSize(int width, int height) {
    updateScrollSizes(width, height, false);
}

// The range is the part of the content that does not fit: content 800 wide in a 600-wide viewport
// scrolls from 0 to 200, and content that fits gives a range of 0. Line steps are kept at 1 or
// more.
void PictureView::applyScrollRanges() {
    const QSize client = viewport()->size();
    const ScrollSteps steps = ComputeScrollSteps(m_content, client);
    horizontalScrollBar()->setRange(0, std::max(0, m_content.width() - client.width()));
    verticalScrollBar()->setRange(0, std::max(0, m_content.height() - client.height()));
    horizontalScrollBar()->setPageStep(steps.page.width());
    verticalScrollBar()->setPageStep(steps.page.height());
    horizontalScrollBar()->setSingleStep(std::max(1, steps.line.width()));
    verticalScrollBar()->setSingleStep(std::max(1, steps.line.height()));
}

void PictureView::updateScrollSizes(int width, int height, bool fitFrame) {
    m_content = QSize(std::max(0, width), std::max(0, height));
    // Twice: showing or hiding one scroll bar changes the room the other one has.
    applyScrollRanges();
    // Only with fitFrame does the hosting window resize to the new content.
    applyScrollRanges();
    if (!fitFrame) return;
    fitFrameToContent();
    repaintAll();
}

void PictureView::fitFrameToContent() {
    // The hosting sub-window grows or shrinks to the content plus its own borders, never past
    // the workspace's bottom-right.
    QMdiSubWindow* sub = nullptr;
    // Looks for the nearest QMdiSubWindow among the ancestors; a view outside one, or in a
    // maximised or minimised one, is left alone.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if ((sub = qobject_cast<QMdiSubWindow*>(w)) != nullptr) break;
    }
    if (sub == nullptr || sub->mdiArea() == nullptr) return;
    if (sub->isMaximized() || sub->isMinimized()) return;
    // Everything the sub-window adds around the viewport, including the title bar, the frame and
    // the scroll bars.
    const QSize borders = sub->size() - viewport()->size();
    const QSize needed = m_content + borders;
    const QRect area = sub->mdiArea()->viewport()->rect();
    // The room from the sub-window's top-left to the workspace's bottom-right: with a workspace
    // 1000 wide and the window at x 300, the width is at most 700.
    const QSize available(area.right() + 1 - sub->x(), area.bottom() + 1 - sub->y());
    sub->resize(needed.boundedTo(available));
}

void PictureView::repaintAll() {
    viewport()->update();
}

void PictureView::repaintNow() {
    // Within one drag step the engine asks for a refresh after the move and again after the
    // highlight step; one repaint at the end of the step shows both.
    if (m_deferRepaint) {
        // Only mouseMoveEvent sets m_deferRepaint, around m_drag.move, and it repaints once
        // afterwards if this flag was set.
        m_repaintPending = true;
        return;
    }
    viewport()->repaint();
}

void PictureView::invalidatePictureRect(int x, int y, int width, int height) {
    // Picture coordinates become viewport coordinates by adding the picture origin.
    viewport()->update(QRect(QPoint(x, y) + pictureOrigin(), QSize(width, height)));
}

void PictureView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new viewport size changes how much content fits, so the ranges are recomputed.
    applyScrollRanges();
    repaintAll();
}

void PictureView::scrollContentsBy(int, int) {
    // The engine redraws the exposed picture; copying pixels would keep stale highlights.
    repaintAll();
}

void PictureView::paintEvent(QPaintEvent* event) {
    const QRect clip = event->rect();
    // An empty exposed area needs no painting and no engine render.
    if (clip.width() < 1 || clip.height() < 1) return;
    QPainter painter(viewport());
    const int style = CurrentVisualStyle();
    const QRect content(pictureOrigin(), m_content);
    // The content grown by one pixel on each side holds the frame line.
    const QRect framed = content.adjusted(-1, -1, 1, 1);

    // Only the part of the exposed area outside the frame gets the background, so picture pixels
    // are not painted twice.
    const QRegion outside = QRegion(clip) - QRegion(framed);
    const QColor background = Darkened(ThemeColor(style, ThemeBase));
    for (const QRect& r : outside) painter.fillRect(r, background);
    painter.setPen(ThemeColor(style, ThemeButtonText));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(framed.adjusted(0, 0, -1, -1));

    // The rest runs only when the exposed area overlaps the picture itself.
    const QRect visible = content & clip;
    if (visible.isEmpty()) return;
    // The render request is in picture coordinates: the exposed area's offset into the content,
    // clamped at 0, and the overlapping size. The engine may change all four values through the
    // pointers.
    int x = std::max(0, clip.left() - content.left());
    int y = std::max(0, clip.top() - content.top());
    int width = visible.width();
    int height = visible.height();
    const uint32_t* pixels = nullptr;
    if (m_ref.IsNone() ||
        TheEngine().RenderPictureView(m_ref.morph, m_ref.side, m_ref.location, &x, &y, &width,
                                      &height, &pixels) != 0 ||
        pixels == nullptr || width < 1 || height < 1) {
        // Any failure to render paints the exposed area plain, because with no background erase it
        // would otherwise keep old pixels.
        painter.fillRect(clip, ThemeColor(style, ThemeWindowBackground));
        return;
    }
    // Rows arrive bottom-up with an undefined alpha byte.
    if (m_block.width() < width || m_block.height() < height)
        m_block = QImage(std::max(width, m_block.width()), std::max(height, m_block.height()),
                         QImage::Format_RGB32);
    // The image only grows, so it is reused across paints; row r takes source row height - 1 - r,
    // and each pixel gets an opaque alpha byte.
    for (int row = 0; row < height; ++row) {
        const uint32_t* source = pixels + static_cast<size_t>(height - 1 - row) * width;
        auto* target = reinterpret_cast<uint32_t*>(m_block.scanLine(row));
        for (int col = 0; col < width; ++col) target[col] = source[col] | 0xFF000000u;
    }
    painter.drawImage(visible.topLeft(), m_block, QRect(0, 0, width, height));
    // A picture kept without its pixels shows its name in its empty place.
    if (m_ref.side == 0 || m_ref.side == 1) {
        // Drawn over the rendered pixels and limited to the part of the content inside the
        // viewport.
        const std::string name = UnloadedPictureName(TheEngine(), m_ref.morph, m_ref.side);
        if (!name.empty())
            DrawUnloadedPictureName(painter, content & viewport()->rect(),
                                    QFile::decodeName(name.c_str()), style);
    }

    // Drawn last so that the band or line preview stays on top of the picture.
    paintDragOverlay(painter, content, style);
}

void PictureView::paintDragOverlay(QPainter& painter, const QRect& content, int style) {
    const int mode = m_drag.mode();
    // Band drags show the band clipped to the content, outlined and filled with the highlight
    // colour at alpha 70 of 255.
    if (mode == PictureDrag::DotBand || mode == PictureDrag::LineBand) {
        const QRect band = m_drag.band() & content;
        if (band.isEmpty()) return;
        QColor highlight = ThemeColor(style, ThemeHighlight);
        painter.setPen(highlight);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(band.adjusted(0, 0, -1, -1));
        highlight.setAlpha(70);
        painter.fillRect(band, highlight);
        return;
    }
    // The preview's end points are clamped into the content so the line never crosses the frame or
    // the background.
    if (!m_drag.showsLinePreview() || content.isEmpty()) return;
    const auto clamp = [&content](QPoint p) {
        return QPoint(std::clamp(p.x(), content.left(), content.right()),
                      std::clamp(p.y(), content.top(), content.bottom()));
    };
    const QPoint from = clamp(m_drag.lineStart());
    const QPoint to = clamp(m_drag.lineEnd());
    // A dotted line on white shows on any picture.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // An opaque background fills the gaps of the dotted pen with white.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawLine(from, to);
    painter.setPen(Qt::black);
    painter.drawPoint(to);
}

QString PictureView::zoomText() const {
    std::string text;
    // No picture, or a failed query, gives an empty text, which currentZoom reads as 100.
    if (m_ref.IsNone() || !QueryEngineText(
                              [&](char* buffer, int* size) {
                                  return TheEngine().GetPictureZoomText(
                                      m_ref.morph, m_ref.side, m_ref.location, buffer, size);
                              },
                              &text))
        return {};
    return QString::fromUtf8(text.c_str());
}

double PictureView::currentZoom() const {
    const QString text = zoomText();
    if (text.isEmpty()) return 100.0;
    // Parsed with the language's separator, the same one zoomAtPoint formats with.
    return ReadZoomText(text.toUtf8().toStdString(), DecimalSeparator());
}

void PictureView::zoomAtPoint(double percent, int x, int y) {
    if (m_ref.IsNone()) return;
    // The zoom is read both before and after because the engine may not take the requested percent
    // exactly; the scroll follows the ratio it did take, and a zero zoom before gives a ratio of
    // 1.
    const double before = currentZoom();
    WaitCursor wait;
    // Updates stay off while the size and scroll bars change, so no half-updated frame shows; one
    // repaint follows at the end.
    viewport()->setUpdatesEnabled(false);
    const QPoint oldScroll = scrollPosition();
    TheEngine().SetPictureZoomText(m_ref.morph, m_ref.side, m_ref.location,
                                   FormatZoomText(percent, DecimalSeparator()).c_str());
    const double after = currentZoom();
    const double ratio = before > 0 ? after / before : 1.0;
    int width = 0;
    int height = 0;
    if (TheEngine().GetPictureViewSize(m_ref.morph, m_ref.side, m_ref.location, &width, &height) ==
        0)
        updateScrollSizes(width, height, false);
    // ScrollAfterZoom gets the view point to hold, the scroll position from before the zoom and
    // the ratio; setValue keeps the result within the ranges just set.
    const QPoint scroll = ScrollAfterZoom(QPoint(x, y), oldScroll, ratio);
    horizontalScrollBar()->setValue(scroll.x());
    verticalScrollBar()->setValue(scroll.y());
    viewport()->setUpdatesEnabled(true);
    repaintAll();
}

void PictureView::zoomIn() {
    const QRect client = viewport()->rect();
    // Zooms about the viewport centre: for a viewport 600 wide, (0 + 599 + 1) / 2 = 300. This is a
    // 10% step, so zooming in from 100 asks for 110.
    zoomAtPoint(currentZoom() * 1.1, (client.left() + client.right() + 1) / 2,
                (client.top() + client.bottom() + 1) / 2);
}

void PictureView::zoomOut() {
    const QRect client = viewport()->rect();
    // 0.9090909 is about 1 / 1.1, so an in-step followed by an out-step ends close to the start
    // (110 becomes 99.99999); the request never goes below 0.1.
    zoomAtPoint(std::max(0.1, currentZoom() * 0.9090909), (client.left() + client.right() + 1) / 2,
                (client.top() + client.bottom() + 1) / 2);
}

void PictureView::zoom100() {
    if (m_ref.IsNone()) return;
    // Set as plain text with no decimal part, so no separator is needed.
    TheEngine().SetPictureZoomText(m_ref.morph, m_ref.side, m_ref.location, "100");
    refreshContentSize();
    repaintAll();
}

void PictureView::zoomToWindow() {
    if (m_ref.IsNone()) return;
    // A window opened before the main window shows has no size yet: it fits once shown.
    if (!isVisible()) {
        // The flag records a fit that waits for the view to be shown.
        m_fitPending = true;
        return;
    }
    m_fitPending = false;
    // A window just opened or moved into a tab group gets its size from pending layout work.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The whole view, scroll bars included: at the fitting zoom none are needed.
    const QSize room = size().expandedTo(QSize(0, 0));
    // The engine works out the zoom that fits the room and returns it as text; a failed query
    // leaves the zoom unchanged.
    std::string text;
    if (!QueryEngineText(
            [&](char* buffer, int* size) {
                return TheEngine().GetFitZoomText(m_ref.morph, m_ref.side, m_ref.location,
                                                  room.width(), room.height(), buffer, size);
            },
            &text))
        return;
    TheEngine().SetPictureZoomText(m_ref.morph, m_ref.side, m_ref.location, text.c_str());
    refreshContentSize();
    repaintAll();
}

void PictureView::setZoomFromBox(const QString& text) {
    if (m_ref.IsNone()) return;
    // The box's localised fit-to-window entry means fitting, not a number.
    if (text == LookupText("PICTURE_ZOOM_WINDOW")) {
        zoomToWindow();
        return;
    }
    WaitCursor wait;
    TheEngine().SetPictureZoomText(m_ref.morph, m_ref.side, m_ref.location,
                                   text.toUtf8().constData());
    refreshContentSize();
    repaintAll();
}

void PictureView::wheelEvent(QWheelEvent* event) {
    // Accepted in every case so the wheel never scrolls the area; during a drag it is otherwise
    // ignored.
    event->accept();
    if (m_drag.dragging()) return;
    bool zoomed = false;
    const double zoom =
        ApplyWheelDelta(&mouseWheelRemainder(), event->angleDelta().y(), currentZoom(), &zoomed);
    // Small wheel turns only add to the shared remainder until they make up a zoom step.
    if (!zoomed) return;
    const QPoint at = event->position().toPoint();
    zoomAtPoint(zoom, at.x(), at.y());
}

namespace {

// Maps Qt modifier flags to PictureDrag key bits; Shift with Ctrl gives Shift | Ctrl.
int DragKeys(Qt::KeyboardModifiers modifiers) {
    int keys = 0;
    if (modifiers & Qt::ShiftModifier) keys |= PictureDrag::Shift;
    if (modifiers & Qt::ControlModifier) keys |= PictureDrag::Ctrl;
    if (modifiers & Qt::AltModifier) keys |= PictureDrag::Alt;
    return keys;
}

bool IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt;
}

// The keys held once a key event is done: platforms differ in whether a modifier's own press
// or release is already counted.
int KeysAfter(const QKeyEvent* event, bool pressed) {
    // The key's own bit is forced on after a press and off after a release: releasing Ctrl while
    // the modifiers still list Ctrl leaves Ctrl clear.
    int keys = DragKeys(event->modifiers());
    const int own = event->key() == Qt::Key_Shift     ? PictureDrag::Shift
                    : event->key() == Qt::Key_Control ? PictureDrag::Ctrl
                    : event->key() == Qt::Key_Alt     ? PictureDrag::Alt
                                                      : 0;
    return pressed ? keys | own : keys & ~own;
}

}  // namespace

void PictureView::carry(const PictureDrag::Reply& reply, QPoint at) {
    // Qt keeps the mouse with the pressed widget until release, which stands in for capturing;
    // a line waiting for its second click follows the mouse through tracking.
    if (!reply.scrollBy.isNull()) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + reply.scrollBy.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() + reply.scrollBy.y());
    }
    // The zoom comes after the scroll so that it starts from the scrolled position.
    if (reply.zoomFactor > 0) zoomAtPoint(currentZoom() * reply.zoomFactor, at.x(), at.y());
    // An update area is repainted at once; a full repaint is only queued.
    if (!reply.update.isEmpty()) viewport()->repaint(reply.update);
    if (reply.repaint) repaintAll();
    // The cursor is refreshed after each reply because the drag mode may have changed.
    updateCursor(at);
    // Told once the mouse event is over, so the box does not open inside the press.
    if (!reply.refusal.isEmpty()) {
        // The refusal is copied into the lambda because the reply is gone by the time the queued
        // call runs.
        QMetaObject::invokeMethod(
            this, [this, refusal = reply.refusal] { ShowEditRefusal(window(), refusal); },
            Qt::QueuedConnection);
    }
}

void PictureView::endDrag() {
    if (!m_drag.dragging()) return;
    // A drag that ends without a release event is treated as a lost capture, at the cursor's
    // current place.
    carry(m_drag.captureLost(pictureOrigin()), viewport()->mapFromGlobal(QCursor::pos()));
}

bool PictureView::updateCursor() {
    return updateCursor(viewport()->mapFromGlobal(QCursor::pos()));
}

bool PictureView::updateCursor(QPoint mouse) {
    // Outside the visible picture, the arrow cursor shows unless a drag is running, which keeps
    // its cursor anywhere.
    if (!visiblePictureRect().contains(mouse) && !m_drag.dragging()) {
        viewport()->setCursor(Qt::ArrowCursor);
        return false;
    }
    EngineApi& engine = TheEngine();
    PictureRef picture;
    int dot = -1;
    int line = -1;
    // The hover state is read from the engine, where the hover and tool calls set it; only whether
    // a dot or a line is hovered matters.
    engine.GetDotHover(&picture.morph, &picture.side, &picture.location, &dot);
    engine.GetLineHover(&picture.morph, &picture.side, &picture.location, &line);
    // During a drag, the keys held at its press count, so pressing Ctrl mid-drag does not change
    // the cursor.
    const int keys = m_drag.dragging() ? m_drag.flags() : m_liveKeys;
    viewport()->setCursor(PictureCursorShape(
        ChoosePictureCursor(currentTool(), m_drag.mode(), keys, dot != -1, line != -1)));
    return true;
}

void PictureView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    m_liveKeys = DragKeys(event->modifiers());
    if (event->button() == Qt::LeftButton) {
        // Left presses always go to the drag, which decides from the tool, the keys and the
        // visible rect whether a drag starts.
        carry(m_drag.press(at, pictureOrigin(), visiblePictureRect(), currentTool(), m_liveKeys),
              at);
        return;
    }
    if (event->button() == Qt::RightButton && !m_drag.dragging() && !m_ref.IsNone() &&
        visiblePictureRect().contains(at)) {
        // The view position becomes picture coordinates by subtracting the origin; only the zoom
        // tool returns a factor, 0.5, which halves the zoom about the pressed point.
        const double factor =
            RightPressPicture(m_ref, currentTool(), QPointF(at - pictureOrigin()));
        if (factor > 0) zoomAtPoint(currentZoom() * factor, at.x(), at.y());
    }
    // Every button other than the left one also reaches the base class.
    QAbstractScrollArea::mousePressEvent(event);
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    m_liveKeys = DragKeys(event->modifiers());
    if (!m_drag.dragging()) {
        // Hover needs a picture; tracked moves over an empty view do nothing.
        if (m_ref.IsNone()) return;
        const bool inside = visiblePictureRect().contains(at);
        // Qt reports the leave of a tracked widget by itself, so no request is needed.
        HoverPictureAt(m_ref, currentTool(), QPointF(at - pictureOrigin()), inside);
        updateCursor(at);
        return;
    }
    // A repeated position, such as a posted auto-scroll move landing where the last move did, is
    // skipped.
    if (at == m_drag.lastPoint()) return;
    // A pan drag scrolls the view itself, so it gets no edge scrolling.
    if (m_drag.mode() != PictureDrag::Pan) autoScroll(at, event->buttons(), event->modifiers());
    // Engine refresh requests during the move collapse into the single repaint below, which
    // happens before carry applies the reply.
    m_deferRepaint = true;
    const PictureDrag::Reply reply = m_drag.move(at, pictureOrigin());
    m_deferRepaint = false;
    if (m_repaintPending) {
        m_repaintPending = false;
        viewport()->repaint();
    }
    carry(reply, at);
}

void PictureView::autoScroll(QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    const QSize line(h->singleStep(), v->singleStep());
    const QPoint step = AutoScrollStep(p, viewport()->size(), scrollPosition(),
                                       QPoint(h->maximum(), v->maximum()), line);
    // A null step means the mouse is not near an edge, or the view cannot scroll further that way.
    if (step.isNull()) return;
    // Updates are off so that scrollContentsBy's repaint requests do not draw between the two
    // axes; one repaint follows.
    viewport()->setUpdatesEnabled(false);
    h->setValue(h->value() + step.x());
    v->setValue(v->value() + step.y());
    viewport()->setUpdatesEnabled(true);
    // The drag is told how far the content moved under the mouse.
    m_drag.scrolledBy(step);
    // A move at the next place keeps the scroll going while the mouse rests near the edge.
    if (!m_autoScrollPosted) {
        // Only one synthetic move is queued at a time; viewportEvent clears the flag when any move
        // arrives, real or posted, so the next auto-scroll can queue another.
        m_autoScrollPosted = true;
        // Posted one step further, with the buttons and modifiers still held, so the next move
        // reaches the same edge handling.
        const QPoint next = p + step;
        QCoreApplication::postEvent(
            viewport(), new QMouseEvent(QEvent::MouseMove, QPointF(next),
                                        QPointF(viewport()->mapToGlobal(next)), Qt::NoButton,
                                        buttons, modifiers));
    }
    repaintAll();
}

bool PictureView::viewportEvent(QEvent* event) {
    // Cleared before the move is handled, so the move it brings may post the next one.
    if (event->type() == QEvent::MouseMove) m_autoScrollPosted = false;
    return QAbstractScrollArea::viewportEvent(event);
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    // A line waiting for its second click keeps going past the first release.
    if (event->button() == Qt::LeftButton && !m_drag.waitingForSecondClick()) endDrag();
}

void PictureView::leaveEvent(QEvent* event) {
    // During a drag, leaving does not clear the hover item.
    if (!m_ref.IsNone() && !m_drag.dragging()) LeavePicture(m_ref);
    QAbstractScrollArea::leaveEvent(event);
}

void PictureView::focusOutEvent(QFocusEvent* event) {
    // A popup (a menu, a tooltip) takes the focus only for a while; anything else ends a drag
    // as the loss of the mouse capture would.
    if (event->reason() != Qt::PopupFocusReason) endDrag();
    QAbstractScrollArea::focusOutEvent(event);
}

void PictureView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // m_liveKeys is updated first so that the cursor update below sees the new keys.
    m_liveKeys = KeysAfter(event, true);
    if (IsModifierKey(key)) {
        updateCursor();
        return;
    }
    if (key == Qt::Key_Escape) {
        // Escape runs the select-none command through the view's own command handler.
        onCommand(ID_EDIT_SELECTNONE, {});
        return;
    }
    int dx = 0;
    int dy = 0;
    switch (key) {
        case Qt::Key_Left:
            dx = -1;
            break;
        case Qt::Key_Right:
            dx = 1;
            break;
        case Qt::Key_Up:
            dy = -1;
            break;
        case Qt::Key_Down:
            dy = 1;
            break;
        default:
            // Keys other than arrows are left to the base class.
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    // Alt+arrows step the preview (the main frame takes them).
    if ((event->modifiers() & Qt::AltModifier) != 0 || m_ref.IsNone()) {
        // Ignored so that the event reaches the parent widgets.
        event->ignore();
        return;
    }
    // Ctrl and Shift come from the event's modifiers; the return value is not needed here.
    ArrowKeyPicture(m_ref, currentTool(), dx, dy, (event->modifiers() & Qt::ControlModifier) != 0,
                    (event->modifiers() & Qt::ShiftModifier) != 0);
}

void PictureView::keyReleaseEvent(QKeyEvent* event) {
    const int key = event->key();
    // The same bookkeeping as on a press, with the released key's own bit removed.
    m_liveKeys = KeysAfter(event, false);
    if (IsModifierKey(key)) {
        updateCursor();
        return;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
        // Auto-repeat sends releases too; only the real one closes the step for undo.
        if (!event->isAutoRepeat() && !m_ref.IsNone()) TheEngine().EndEdit();
        // Arrow releases stop here whether or not an edit was closed.
        return;
    }
    QAbstractScrollArea::keyReleaseEvent(event);
}
