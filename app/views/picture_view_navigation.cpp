// The picture view's display commands (zoom, snap), its jumps between pictures and key frames,
// the input-movie controls, the tool buttons' state, and its first showing and activation.
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTimer>

#include "app/frame/main_frame.h"
#include "app/views/picture_navigation.h"
#include "app/views/picture_view.h"
#include "app/workspace/picture_workspace.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"

namespace {

// The search starts at the parent, not the widget itself, and returns the nearest match. A null
// widget yields null.
template <typename T>
T* Ancestor(const QWidget* widget) {
    for (QWidget* w = widget != nullptr ? widget->parentWidget() : nullptr; w != nullptr;
         w = w->parentWidget()) {
        if (auto* found = qobject_cast<T*>(w)) return found;
    }
    return nullptr;
}

bool IsDotTool(int id) {
    return id == ID_TOOLS_MOVEDOTS || id == ID_TOOLS_SELECTDOTS || id == ID_TOOLS_ADDDOTS;
}

bool IsLineTool(int id) {
    // This relies on the line tool ids forming one unbroken range.
    return id >= ID_TOOLS_MOVELINES && id <= ID_TOOLS_DRAWLINES;
}

}  // namespace

int PictureView::tabMode() const {
    const PictureWorkspace* workspace = Ancestor<PictureWorkspace>(this);
    // A view outside any workspace counts as having no tabs.
    return workspace != nullptr ? workspace->mode() : PictureWorkspace::NoTabs;
}

ChildFrame* PictureView::frame() const {
    return Ancestor<ChildFrame>(this);
}

void PictureView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (auto* workspace = Ancestor<PictureWorkspace>(this)) {
        // showEvent runs on every showing, and the unique connection keeps repeated shows from
        // connecting the slot more than once.
        connect(workspace, &PictureWorkspace::frameActivated, this,
                &PictureView::onWorkspaceFrameActivated, Qt::UniqueConnection);
        // A frame may have been made current before it was first shown.
        if (workspace->activeFrame() == frame() && frame() != nullptr) onActivateView();
    }
    if (!m_initialUpdateDone) {
        m_initialUpdateDone = true;
        initialUpdate();
    }
    // After the event loop has laid the new window out.
    if (m_fitPending)
        QTimer::singleShot(0, this, [this] {
            if (m_fitPending) zoomToWindow();
        });
}

void PictureView::initialUpdate() {
    int width = 0;
    int height = 0;
    // Scroll sizes are set only when the engine returns 0 for the size query. The last argument is
    // false in tab-group mode.
    if (!m_ref.IsNone() && TheEngine().GetPictureViewSize(m_ref.morph, m_ref.side, m_ref.location,
                                                          &width, &height) == 0)
        updateScrollSizes(width, height, tabMode() != PictureWorkspace::TabGroups);
    // A new window joins a maximised workspace maximised; its restored size is the fitted one.
    auto* sub = Ancestor<QMdiSubWindow>(this);
    if (sub == nullptr || sub->mdiArea() == nullptr) return;
    QMdiSubWindow* active = sub->mdiArea()->activeSubWindow();
    if (active != nullptr && active != sub && active->isMaximized() && !sub->isMaximized()) {
        // Updates are paused so the window's unmaximised layout is never painted before it
        // maximises.
        viewport()->setUpdatesEnabled(false);
        sub->showMaximized();
        viewport()->setUpdatesEnabled(true);
    }
}

void PictureView::onWorkspaceFrameActivated(ChildFrame* activated) {
    // Activating any other frame, or none, deactivates this view.
    if (activated != nullptr && activated == frame())
        onActivateView();
    else
        onDeactivateView();
}

void PictureView::onActivateView() {
    // The guard keeps a repeated activation from overwriting the previous morph with this view's
    // own morph, which the end-picture and key-frame jumps read.
    if (m_active) return;
    m_active = true;
    previousPictureMorph() = activePictureMorph();
    activePictureMorph() = m_ref.morph;
    if (!m_ref.IsNone()) TheEngine().SetFocusPicture(m_ref.morph, m_ref.side, m_ref.location);
}

void PictureView::onDeactivateView() {
    if (!m_active) return;
    m_active = false;
    // A drag in progress is ended when the view loses activation.
    endDrag();
}

void PictureView::goToPicture(int morph, int side, int location) {
    MainFrame* main = RunningMainFrame();
    if (main == nullptr) return;
    ChildFrame* found = main->findPictureFrame(morph, side, location, true);
    // Redraw is held off while frames are switched. It is turned back on and everything is redrawn
    // even when no frame could be found or opened.
    main->setRedraw(false);
    if (found != nullptr) {
        main->workspace()->activate(found);
    } else if (ChildFrame* opened = main->openChildFrame(morph, side, location, true)) {
        main->workspace()->activate(opened);
        main->refreshTabs();
        opened->fitToWindow();
    }
    main->setRedraw(true);
    main->redrawAll();
}

void PictureView::showKeyLocation(const PictureRef& ref) {
    // The reference is replaced only when it differs, but the view is repainted either way.
    if (!(ref == m_ref)) {
        // The frame keeps the reference its lookups use; it passes it on to the view.
        if (ChildFrame* host = frame())
            host->setPictureRef(ref);
        else
            setPictureRef(ref);
    }
    repaintAll();
}

void PictureView::snapWindow() {
    // A snap requested during a drag is ignored.
    if (m_drag.dragging()) return;
    auto* sub = Ancestor<QMdiSubWindow>(this);
    if (sub == nullptr) return;
    // A maximised or minimised window is first restored and moved to the workspace origin, then
    // sized from the content.
    if (sub->isMaximized() || sub->isMinimized()) {
        sub->showNormal();
        sub->move(0, 0);
        // The borders are measured from the settled layout.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    updateScrollSizes(m_content.width(), m_content.height(), true);
}

bool PictureView::canSnapWindow() const {
    // Qt's tabbed view keeps every window maximised, so only free windows can be fitted.
    if (tabMode() != PictureWorkspace::NoTabs) return false;
    auto* sub = Ancestor<QMdiSubWindow>(this);
    if (sub == nullptr || sub->mdiArea() == nullptr) return false;
    if (sub->isMaximized() || sub->isMinimized()) return true;
    const QSize client = viewport()->size();
    const QSize outer = sub->size();
    const QSize smallest = sub->minimumSizeHint();
    const QSize largest = sub->mdiArea()->viewport()->size();
    // This is true when a fit could still shrink or grow the window along one axis. For example,
    // with content 800, room 600, frame 700 and most 1000, the content overflows and the frame can
    // grow, so the result is true. With content 400, room 600 and frame equal to least, it is
    // false.
    const auto changes = [](int content, int room, int frame, int least, int most) {
        return (content < room && frame > least) || (content > room && frame < most);
    };
    return changes(m_content.width(), client.width(), outer.width(), smallest.width(),
                   largest.width()) ||
           changes(m_content.height(), client.height(), outer.height(), smallest.height(),
                   largest.height());
}

bool PictureView::onNavigationCommand(int id, const CommandArgs& args) {
    // These display commands work without a picture. Zoom in and out are ignored during a drag but
    // still reported as handled.
    switch (id) {
        case ID_PICTURE_ZOOM:
            setZoomFromBox(args.text);
            return true;
        case ID_PICTURE_ZOOMIN:
            if (!m_drag.dragging()) zoomIn();
            return true;
        case ID_PICTURE_ZOOMOUT:
            if (!m_drag.dragging()) zoomOut();
            return true;
        case ID_PICTURE_ZOOMQUICK100:
            zoom100();
            return true;
        case ID_PICTURE_ZOOMQUICKWINDOW:
            zoomToWindow();
            return true;
        case ID_PICTURE_SNAPWINDOW:
            snapWindow();
            return true;
        default:
            break;
    }
    // Every command below needs a picture. Each works on a copy of the reference, which the step
    // functions move before it is shown.
    if (m_ref.IsNone()) return false;
    EngineApi& engine = TheEngine();
    PictureRef ref = m_ref;
    switch (id) {
        case ID_MORPH_JUMPENDPICS: {
            const PictureRef other = OtherEndPicture(ref, previousPictureMorph());
            goToPicture(other.morph, other.side, other.location);
            return true;
        }
        case ID_MORPH_JUMPNEXTKEYFRAME:
        case ID_MORPH_JUMPPREVKEYFRAME: {
            PictureRef stop;
            if (NeighbourStop(ref, previousPictureMorph(), id == ID_MORPH_JUMPNEXTKEYFRAME, &stop))
                goToPicture(stop.morph, stop.side, stop.location);
            return true;
        }
        case ID_PICTURE_INPUTMOVIE_PREVFRAME:
        case ID_PICTURE_INPUTMOVIE_NEXTFRAME:
            if (StepMovieFrame(&ref, id == ID_PICTURE_INPUTMOVIE_NEXTFRAME ? 1 : -1))
                showKeyLocation(ref);
            return true;
        case ID_PICTURE_INPUTMOVIE_PREVKEYFRAME:
        case ID_PICTURE_INPUTMOVIE_NEXTKEYFRAME:
            if (StepMovieKeyFrame(&ref, id == ID_PICTURE_INPUTMOVIE_NEXTKEYFRAME))
                showKeyLocation(ref);
            return true;
        // Unlike the step commands, a slider move also makes the shown frame the engine's focus
        // picture.
        case ID_PICTURE_INPUTMOVIE_SLIDER:
            if (ShowMovieFrame(&ref, args.position)) {
                showKeyLocation(ref);
                engine.SetFocusPicture(ref.morph, ref.side, ref.location);
            }
            return true;
        // The time label has no action, but it is claimed here so no other handler receives it.
        case ID_PICTURE_INPUTMOVIE_TIMELABEL:
            return true;
        case ID_PICTURE_INPUTMOVIE_CREATEKEYFRAME:
            // Both key-frame edits are followed by EndEdit.
            CreateMovieKeyFrame(ref);
            engine.EndEdit();
            return true;
        case ID_PICTURE_INPUTMOVIE_DELETEKEYFRAME:
            engine.DeleteKeyFrame(ref.morph, ref.side, ref.location);
            engine.EndEdit();
            return true;
        default:
            return false;
    }
}

bool PictureView::onUpdateNavigationCommand(CommandUpdate& update) {
    const int id = update.id;
    EngineApi& engine = TheEngine();
    // Tool ids from pan to draw-lines form one range. Dot and line tools are enabled only when the
    // engine query returns 0 and the morph shows those items in its pictures.
    if (id >= ID_TOOLS_PAN && id <= ID_TOOLS_DRAWLINES) {
        int on = 0;
        if (IsDotTool(id))
            update.enabled = engine.GetMorphDotsInPictures(m_ref.morph, &on) == 0 && on != 0;
        else if (IsLineTool(id))
            update.enabled = engine.GetMorphLinesInPictures(m_ref.morph, &on) == 0 && on != 0;
        else
            update.enabled = true;
        update.checked = currentTool() == id;
        return true;
    }
    // The side is checked before the engine is asked whether the picture is an input movie.
    const bool movie = m_ref.side >= 0 && engine.IsInputMovie(m_ref.morph, m_ref.side) != 0;
    switch (id) {
        case ID_PICTURE_ZOOM:
            // The box keeps what the user is typing; it takes the text only when it differs.
            update.text = zoomText();
            return true;
        case ID_PICTURE_ZOOMIN:
        case ID_PICTURE_ZOOMOUT:
        case ID_PICTURE_ZOOMQUICK100:
        case ID_PICTURE_ZOOMQUICKWINDOW:
        case ID_MORPH_JUMPENDPICS:
        case ID_MORPH_JUMPNEXTKEYFRAME:
        case ID_MORPH_JUMPPREVKEYFRAME:
            // These ids are claimed without changing update.enabled.
            return true;
        case ID_PICTURE_SNAPWINDOW:
            update.enabled = canSnapWindow();
            return true;
        case ID_PICTURE_INPUTMOVIE_PREVFRAME:
        case ID_PICTURE_INPUTMOVIE_NEXTFRAME:
        case ID_PICTURE_INPUTMOVIE_PREVKEYFRAME:
        case ID_PICTURE_INPUTMOVIE_NEXTKEYFRAME:
            update.enabled = movie;
            return true;
        case ID_PICTURE_INPUTMOVIE_SLIDER:
            update.enabled = movie;
            update.slider = MovieSliderState(m_ref);
            return true;
        case ID_PICTURE_INPUTMOVIE_TIMELABEL:
            update.enabled = movie;
            update.text = MovieTimeLabel(m_ref);
            return true;
        case ID_PICTURE_INPUTMOVIE_CREATEKEYFRAME:
            update.enabled = CanCreateMovieKeyFrame(m_ref);
            return true;
        case ID_PICTURE_INPUTMOVIE_DELETEKEYFRAME:
            update.enabled = CanDeleteMovieKeyFrame(m_ref);
            return true;
        default:
            return false;
    }
}
