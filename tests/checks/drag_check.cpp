/*
 * Drives a real mouse drag through the active picture view and prints where dot 0 went. After a
 * settling delay it shows triangles, picks the move-dots tool, grabs the screen, sends a press,
 * eight moves and a release to the viewport, then grabs again, saves the layout and closes the
 * frame.
 */
#include "tests/checks/drag_check.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "app/frame/main_frame.h"
#include "app/views/picture_view.h"
#include "app/workspace/picture_workspace.h"
#include "engine/pictures/morph_properties.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"

namespace {

constexpr int SettleMs = 1500;
// The drag covers 40 by 30 pixels; move i lands at start + Travel*i/8, so move 4 is start +
// (20,15).
constexpr QPoint Travel(40, 30);
constexpr int Steps = 8;

// Pending events run first so the view repaints; grabWindow(0) captures the whole primary screen.
bool Grab(const QString& path) {
    QApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr && screen->grabWindow(0).save(path, "PNG");
}

// Synchronous send, then event processing, so each step is handled before the next one is built.
void Send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    QApplication::processEvents();
}

void RunDragCheck(MainFrame* frame, const QString& folder) {
    QDir().mkpath(folder);
    ChildFrame* active = frame->workspace()->activeFrame();
    auto* view = active != nullptr ? qobject_cast<PictureView*>(active->view()) : nullptr;
    if (view == nullptr) {
        std::printf("drag: no picture window\n");
        return;
    }
    const PictureRef ref = view->pictureRef();
    // Triangles on for the active picture's morph; EndEdit ends that edit before the tool switch.
    SetMorphTrianglesInPictures(ref.morph, 1);
    TheEngine().EndEdit();
    frame->sendCommand(ID_TOOLS_MOVEDOTS);
    std::printf("before: %s\n", Grab(folder + "/drag_before.png") ? "saved" : "failed");

    float x = 0;
    float y = 0;
    // A nonzero result means no dot 0: no drag and no save.
    if (TheEngine().GetDotViewPosition(ref.morph, ref.side, ref.location, 0, &x, &y) != 0) {
        std::printf("drag: no dot\n");
        return;
    }
    const double zoom = view->currentZoom();
    // The picture origin in the viewport plus the dot's view offset, truncated to whole pixels.
    const QPoint start = view->pictureOrigin() + QPoint(static_cast<int>(x), static_cast<int>(y));
    QWidget* port = view->viewport();
    Send(port, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= Steps; ++i)
        Send(port, QEvent::MouseMove, start + Travel * i / Steps, Qt::NoButton, Qt::LeftButton);
    Send(port, QEvent::MouseButtonRelease, start + Travel, Qt::LeftButton, Qt::NoButton);
    float nx = 0;
    float ny = 0;
    TheEngine().GetDotViewPosition(ref.morph, ref.side, ref.location, 0, &nx, &ny);
    // Zoom acts as a percentage: at zoom 200 the expected move is 40*100/200 = 20 by 15.
    std::printf("drag: picture %d,%d,%d zoom %.4f view %.3f,%.3f to %.3f,%.3f\n", ref.morph,
                ref.side, ref.location, zoom, x, y, nx, ny);
    // The picture moved by the view travel scaled back from the zoom.
    std::printf("expected: side %d moved by %.4f,%.4f\n", ref.side, Travel.x() * 100.0 / zoom,
                Travel.y() * 100.0 / zoom);
    std::printf("after: %s\n", Grab(folder + "/drag_after.png") ? "saved" : "failed");
    std::printf("saved: %s\n", frame->saveLayout() ? "yes" : "no");
    std::fflush(stdout);
}

}  // namespace

void ScheduleDragCheck(MainFrame* frame, const QString& folder) {
    // Closes the frame even after an early return, and flushes stdout for those returns.
    QTimer::singleShot(SettleMs, frame, [frame, folder] {
        RunDragCheck(frame, folder);
        std::fflush(stdout);
        frame->close();
    });
}
