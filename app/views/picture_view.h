#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/views/picture_drag.h"
#include "app/workspace/child_frame.h"
#include "engine/editing/picture_ref.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_target.h"

class PictureViewCommands;
class PictureViewHost;

// The view of one picture window: shows one picture or key frame of the layout as the engine
// draws it (with its dots, lines and triangles), centred inside a frame when it is smaller than
// the window, scrolled when larger, at the zoom the engine keeps for it. The view keeps no
// picture data: every paint asks the engine for the exposed block.
class PictureView : public QAbstractScrollArea, public PictureViewContent, public CommandTarget {
    Q_OBJECT

public:
    explicit PictureView(const PictureRef& ref = {}, QWidget* parent = nullptr);
    ~PictureView() override;

    PictureRef pictureRef() const { return m_ref; }

    // Client position of the content's top-left corner.
    QPoint pictureOrigin() const;
    // The content's rectangle in the client, clipped to it; mouse input outside is ignored.
    QRect visiblePictureRect() const;
    // Sets the scrollable content size; with fitFrame the hosting window is sized to show it.
    void updateScrollSizes(int width, int height, bool fitFrame);
    // The zoom at which the content fits the window.
    void zoomToWindow();
    double currentZoom() const;
    // Sets the zoom, keeping the content point under client point (x, y) where it is.
    void zoomAtPoint(double percent, int x, int y);
    void zoomIn();
    void zoomOut();
    void zoom100();
    // The zoom box: "Fit in Window" (the language's text) fits, anything else is a zoom.
    void setZoomFromBox(const QString& text);
    // The engine's zoom text, as the zoom box shows it.
    QString zoomText() const;
    QSize contentSize() const { return m_content; }
    QPoint scrollPosition() const;
    // Fits the hosting window to the content, restoring it first when it is maximised or
    // minimised; whether that would change anything.
    void snapWindow();
    bool canSnapWindow() const;
    // Activates the picture window of that picture, or opens one fitted to its picture.
    static void goToPicture(int morph, int side, int location);
    // Sets the cursor for the tool, the keys and what is under the mouse; false when the mouse
    // is outside the picture (the default cursor applies).
    bool updateCursor();
    bool updateCursor(QPoint mouse);

    // The wheel remainder all picture views share (whole notches zoom).
    static int16_t& mouseWheelRemainder();
    // The morph of the picture window activated last and the one before it (the jumps read
    // them to follow a chain of linked morphs in the direction it was walked).
    static int& activePictureMorph();
    static int& previousPictureMorph();

    // PictureViewContent.
    void setPictureRef(const PictureRef& ref) override;
    void setScrollSize(int width, int height) override;
    void repaintNow() override;
    void invalidatePictureRect(int x, int y, int width, int height) override;
    void fitToWindow() override { zoomToWindow(); }

    // Makes picture child frames host a PictureView; currentTool names the selected tool command.
    static void registerWithChildFrames(std::function<int()> currentTool);
    void setToolProvider(std::function<int()> currentTool) {
        m_currentTool = std::move(currentTool);
    }
    const PictureDrag& drag() const { return m_drag; }
    // The view became the active one: the engine's focus moves to its picture.
    void onActivateView();
    // Another view became active: a drag in progress ends as with a lost capture.
    void onDeactivateView();

    // The view's own display and navigation commands (picture_view_navigation.cpp), then the edit,
    // item, morph and picture commands, context menus and file drops (picture_view_menus.cpp).
    bool onCommand(int id, const CommandArgs& args) override;
    bool onUpdateCommand(CommandUpdate& update) override;
    PictureViewCommands& commands() const { return *m_commands; }
    int currentTool() const { return m_currentTool ? m_currentTool() : ID_TOOLS_PAN; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void applyScrollRanges();
    void refreshContentSize();
    void fitFrameToContent();
    void repaintAll();
    void carry(const PictureDrag::Reply& reply, QPoint at);
    void endDrag();
    void initialUpdate();
    void autoScroll(QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void paintDragOverlay(QPainter& painter, const QRect& content, int style);
    // Points the window (frame and view) at another key frame of its picture.
    void showKeyLocation(const PictureRef& ref);
    bool onNavigationCommand(int id, const CommandArgs& args);
    bool onUpdateNavigationCommand(CommandUpdate& update);
    void onWorkspaceFrameActivated(ChildFrame* activated);
    // The workspace's tab mode (no tabs outside a workspace) and the hosting child frame.
    int tabMode() const;
    ChildFrame* frame() const;
    void setUpCommands();

    PictureRef m_ref;
    QSize m_content;
    QImage m_block;
    PictureDrag m_drag;
    std::function<int()> m_currentTool;
    bool m_initialUpdateDone = false;
    bool m_autoScrollPosted = false;
    bool m_active = false;
    bool m_fitPending = false;
    bool m_deferRepaint = false;
    bool m_repaintPending = false;
    int m_liveKeys = 0;
    std::unique_ptr<PictureViewHost> m_commandHost;
    std::unique_ptr<PictureViewCommands> m_commands;
};
