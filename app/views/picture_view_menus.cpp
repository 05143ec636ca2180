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
class FramePicViewHost final : public PicViewHost {
public:
    explicit FramePicViewHost(PictureView& view) : m_view(view) {}

    PictureRef pictureRef() const override { return m_view.pictureRef(); }
    int currentTool() const override { return m_view.currentTool(); }
    void setCurrentTool(int tool) override {
        if (MainFrame* frame = RunningMainFrame()) frame->setCurrentTool(tool);
    }
    bool dragging() const override { return m_view.drag().dragging(); }
    void setFrameRedraw(bool on) override {
        MainFrame* frame = RunningMainFrame();
        if (frame == nullptr) return;
        frame->SetRedraw(on);
        if (on) frame->RedrawAll();
    }
    void zoomToWindow() override { m_view.ZoomToWindow(); }
    void fitPictureWindow(int morph, int side) override {
        if (MainFrame* frame = RunningMainFrame())
            if (ChildFrame* window = frame->FindPictureFrame(morph, side, -1, true))
                window->fitToWindow();
    }
    void browsePicture(int morph, int side) override {
        if (MainFrame* frame = RunningMainFrame()) frame->BrowsePicture(morph, side);
    }
    bool loadPictureFile(int morph, int side, const QString& path) override {
        MainFrame* frame = RunningMainFrame();
        return frame != nullptr && frame->LoadPictureFile(morph, side, path);
    }
    QWidget* dialogParent() override {
        MainFrame* frame = RunningMainFrame();
        return frame != nullptr ? static_cast<QWidget*>(frame) : m_view.window();
    }

private:
    PictureView& m_view;
};

}  // namespace

void PictureView::SetUpCommands() {
    m_commandHost = std::make_unique<FramePicViewHost>(*this);
    m_commands = std::make_unique<PicViewCommands>(*m_commandHost);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

bool PictureView::OnCommand(int id, const CommandArgs& args) {
    return OnNavigationCommand(id, args) || m_commands->OnCommand(id, args);
}

bool PictureView::OnUpdateCommand(CommandUpdate& update) {
    return OnUpdateNavigationCommand(update) || m_commands->OnUpdateCommand(update);
}

void PictureView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    const PicViewCommands::ContextMenu menu = m_commands->ChooseContextMenu();
    if (menu.menu == 0) return;
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard)
        at = viewport()->mapToGlobal(GetPictureOrigin() + menu.keyboardPoint);
    ShowContextMenu(this, menu.menu, at.x(), at.y(), false);
}

void PictureView::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void PictureView::dragMoveEvent(QDragMoveEvent* event) {
    if (m_commands->CanAcceptDrop(event->mimeData())) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PictureView::dropEvent(QDropEvent* event) {
    const QString path = PicViewCommands::DroppedFile(event->mimeData());
    if (!m_commands->CanAcceptDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::LinkAction);
    event->accept();
    // The dragging program waits until the drop returns; a failure message must not run
    // inside it.
    QMetaObject::invokeMethod(
        this, [this, path] { m_commands->DropFile(path); }, Qt::QueuedConnection);
}
