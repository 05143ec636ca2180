// The picture view's side of its commands: the route into them, the context menus and file
// drops. The commands themselves are in picture_view_commands.cpp.

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include "app/frame/main_frame.h"
#include "app/util/window_helpers.h"
#include "app/views/picture_view.h"
#include "app/views/picture_view_commands.h"

namespace {

// The picture commands' window and the main frame around it.
class FramePictureViewHost final : public PictureViewHost {
public:
    // The host keeps only a reference, so the view must outlive it.
    explicit FramePictureViewHost(PictureView& view) : m_view(view) {}

    PictureRef pictureRef() const override { return m_view.pictureRef(); }
    int currentTool() const override { return m_view.currentTool(); }
    void setCurrentTool(int tool) override {
        // With no main frame, the request is dropped, and currentTool goes on reporting the view's
        // own tool.
        if (MainFrame* frame = RunningMainFrame()) frame->setCurrentTool(tool);
    }
    bool dragging() const override { return m_view.drag().dragging(); }
    // Turning redraw back on also redraws everything, so changes made while it was off appear
    // together.
    void setFrameRedraw(bool on) override {
        MainFrame* frame = RunningMainFrame();
        if (frame == nullptr) return;
        frame->setRedraw(on);
        if (on) frame->redrawAll();
    }
    void zoomToWindow() override { m_view.zoomToWindow(); }
    void fitPictureWindow(int morph, int side) override {
        // This does nothing when either the main frame or the picture window cannot be found.
        if (MainFrame* frame = RunningMainFrame())
            if (ChildFrame* window = frame->findPictureFrame(morph, side, -1, true))
                window->fitToWindow();
    }
    void browsePicture(int morph, int side) override {
        if (MainFrame* frame = RunningMainFrame()) frame->browsePicture(morph, side);
    }
    bool loadPictureFile(int morph, int side, const QByteArray& path) override {
        MainFrame* frame = RunningMainFrame();
        // This returns false when no main frame is running, without trying the load.
        return frame != nullptr && frame->loadPictureFile(morph, side, path);
    }
    QWidget* dialogParent() override {
        // Dialogs open over the main frame when there is one, and otherwise over the view's
        // top-level window.
        MainFrame* frame = RunningMainFrame();
        return frame != nullptr ? static_cast<QWidget*>(frame) : m_view.window();
    }

private:
    PictureView& m_view;
};

}  // namespace

// The host is created first because the commands object holds a reference to it. The viewport is
// the widget under the cursor, so it must accept drops as well as the scroll area itself.
void PictureView::setUpCommands() {
    m_commandHost = std::make_unique<FramePictureViewHost>(*this);
    m_commands = std::make_unique<PictureViewCommands>(*m_commandHost);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

bool PictureView::onCommand(int id, const CommandArgs& args) {
    // Navigation commands get the first chance. An id they handle never reaches the picture
    // commands.
    return onNavigationCommand(id, args) || m_commands->onCommand(id, args);
}

bool PictureView::onUpdateCommand(CommandUpdate& update) {
    return onUpdateNavigationCommand(update) || m_commands->onUpdateCommand(update);
}

void PictureView::contextMenuEvent(QContextMenuEvent* event) {
    // The event is accepted even when no menu is shown, so it does not travel on to a parent
    // widget.
    event->accept();
    const PictureViewCommands::ContextMenu menu = m_commands->chooseContextMenu();
    if (menu.menu == 0) return;
    QPoint at = event->globalPos();
    // A menu opened from the keyboard has no mouse position. It is placed at the commands' chosen
    // point, offset by the picture origin inside the viewport.
    if (event->reason() == QContextMenuEvent::Keyboard)
        at = viewport()->mapToGlobal(pictureOrigin() + menu.keyboardPoint);
    ShowContextMenu(this, menu.menu, at.x(), at.y(), false);
}

void PictureView::dragEnterEvent(QDragEnterEvent* event) {
    // Entering uses the same test as moving, so a refused drag is refused from the start.
    dragMoveEvent(event);
}

void PictureView::dragMoveEvent(QDragMoveEvent* event) {
    if (m_commands->canAcceptDrop(event->mimeData())) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PictureView::dropEvent(QDropEvent* event) {
    // The path is copied out now because the queued call below runs after the event and its MIME
    // data are gone.
    const QByteArray path = PictureViewCommands::droppedFile(event->mimeData());
    if (!m_commands->canAcceptDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    // The link action matches what dragMoveEvent offered for the same data.
    event->setDropAction(Qt::LinkAction);
    event->accept();
    // The dragging program waits until the drop returns; a failure message must not run
    // inside it.
    QMetaObject::invokeMethod(
        this, [this, path] { m_commands->dropFile(path); }, Qt::QueuedConnection);
}
