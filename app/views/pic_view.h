#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/commands/command_target.h"
#include "app/views/picture_drag.h"
#include "app/workspace/child_frame.h"
#include "engine/editing/editing_state.h"

class PicViewCommands;
class PicViewHost;

// The view of one picture window: shows one picture or key frame of the layout as the engine
// draws it (with its dots, lines and triangles), centred inside a frame when it is smaller than
// the window, scrolled when larger, at the zoom the engine keeps for it. The view keeps no
// picture data: every paint asks the engine for the exposed block.
class CPicView : public QAbstractScrollArea, public PictureViewContent, public CommandTarget {
    Q_OBJECT

public:
    explicit CPicView(const PictureRef& ref = {}, QWidget* parent = nullptr);
    ~CPicView() override;

    PictureRef pictureRef() const { return m_ref; }

    // Client position of the content's top-left corner.
    QPoint GetPictureOrigin() const;
    // The content's rectangle in the client, clipped to it; mouse input outside is ignored.
    QRect GetVisiblePictureRect() const;
    // Sets the scrollable content size; with fitFrame the hosting window is sized to show it.
    void UpdateScrollSizes(int width, int height, bool fitFrame);
    // The zoom at which the content fits the window.
    void ZoomToWindow();
    double GetCurrentZoom() const;
    // Sets the zoom, keeping the content point under client point (x, y) where it is.
    void ZoomAtPoint(double percent, int x, int y);
    void ZoomIn();
    void ZoomOut();
    void Zoom100();
    // The zoom box: "Fit in Window" (the language's text) fits, anything else is a zoom.
    void SetZoomFromBox(const QString& text);
    // The engine's zoom text, as the zoom box shows it.
    QString zoomText() const;
    QSize contentSize() const { return m_content; }
    QPoint scrollPosition() const;

    // The wheel remainder all picture views share (whole notches zoom).
    static int16_t& MouseWheelRemainder();

    // PictureViewContent.
    void setPictureRef(const PictureRef& ref) override;
    void setScrollSize(int width, int height) override;
    void repaintNow() override;
    void invalidatePictureRect(int x, int y, int width, int height) override;
    void fitToWindow() override { ZoomToWindow(); }

    // Makes picture child frames host a CPicView; currentTool names the selected tool command.
    static void RegisterWithChildFrames(std::function<int()> currentTool);
    void setToolProvider(std::function<int()> currentTool) {
        m_currentTool = std::move(currentTool);
    }
    const PictureDrag& drag() const { return m_drag; }

    // The edit, item, morph and picture commands, context menus and file drops
    // (pic_view_menus.cpp).
    bool OnCommand(int id, const CommandArgs& args) override;
    bool OnUpdateCommand(CommandUpdate& update) override;
    PicViewCommands& commands() const { return *m_commands; }
    int currentTool() const { return m_currentTool ? m_currentTool() : 1134; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ApplyScrollRanges();
    void RefreshContentSize();
    void FitFrameToContent();
    void RepaintAll();
    void Carry(const PictureDrag::Reply& reply, QPoint at);
    void EndDrag();
    void SetUpCommands();

    PictureRef m_ref;
    QSize m_content;
    QImage m_block;
    PictureDrag m_drag;
    std::function<int()> m_currentTool;
    std::unique_ptr<PicViewHost> m_commandHost;
    std::unique_ptr<PicViewCommands> m_commands;
};
