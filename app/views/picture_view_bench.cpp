// An interactive drag in a picture window: a 4000 x 3000 picture in a 1600 x 1200 view at the
// fitting zoom, with 150 dots, lines and the triangle mesh shown, beside the morph's other
// picture in a window of its own. One iteration is one mouse move of a dragged dot (move-dots
// tool) or of a selection band, from the event to the finished repaint of what changed in both
// windows. Report: ms per mouse move (Time).

#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <memory>
#include <random>
#include <vector>

#include "app/views/picture_view.h"
#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_globals.h"
#include "engine/editing/dot_editing.h"
#include "engine/model/layout.h"
#include "ui/bridge/picture_window_rules.h"
#include "ui/commands/command_ids.h"

namespace {

constexpr int PictureWidth = 4000;
constexpr int PictureHeight = 3000;
constexpr int DotCount = 150;

// The application lives for one run of the benchmark: kept in a static, it was destroyed at exit
// after statics that Qt made while painting, and the program crashed on its way out.
std::unique_ptr<QApplication> MakeApp() {
    static int argc = 1;
    static char name[] = "pic_view_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
}

// The windows of picture 1 and picture 2 of the morph.
std::vector<PictureView*> TheViews;
int Refreshes = 0;
int Invalidations = 0;

// The engine reaches the view as the program's callback bridge does: a refresh repaints at
// once, an invalidated rectangle waits for the next paint, and either reaches only the windows
// it addresses.
std::vector<PictureRef> WindowRefs() {
    std::vector<PictureRef> refs;
    for (PictureView* view : TheViews) refs.push_back(view->pictureRef());
    return refs;
}

int RefreshViews(int kind, int morph, int side, int location) {
    if (kind != ToInt(ViewRefreshKind::PictureViews)) return 0;
    for (size_t i : SelectPictureWindows(WindowRefs(), {morph, side, location})) {
        ++Refreshes;
        TheViews[i]->repaintNow();
    }
    return 0;
}

void InvalidateRect(int morph, int side, int location, int x, int y, int width, int height) {
    const int i = FindPictureWindow(WindowRefs(), {morph, side, location}, false, {});
    if (i < 0) return;
    ++Invalidations;
    TheViews[static_cast<size_t>(i)]->invalidatePictureRect(x, y, width, height);
}

void InstallLayout() {
    auto layout = std::make_unique<Layout>();
    layout->InsertMorph(0, MorphTypeMorph);
    Morph& morph = *layout->morphs[0];
    std::mt19937 rng(7);
    for (int side = 0; side < 2; ++side) {
        morph.Pictures[side].Bitmap = AllocateBitmap32(PictureWidth, PictureHeight);
        FIBITMAP* bitmap = morph.Pictures[side].Bitmap.get();
        for (int row = 0; row < PictureHeight; ++row) {
            auto* line = reinterpret_cast<uint32_t*>(FreeImage_GetScanLine(bitmap, row));
            for (int column = 0; column < PictureWidth; ++column)
                line[column] = 0xFF000000u | static_cast<uint32_t>(column / 17) << 16 |
                               static_cast<uint32_t>(row / 13) << 8 | (rng() & 0xFF);
        }
    }
    std::uniform_real_distribution<float> x(100, PictureWidth - 100), y(100, PictureHeight - 100);
    for (int i = 0; i < DotCount; ++i) {
        Dot dot;
        dot.X[0] = dot.X[1] = x(rng);
        dot.Y[0] = dot.Y[1] = y(rng);
        morph.Dots.push_back(dot);
    }
    for (int i = 0; i + 1 < DotCount; i += 2) morph.Lines.push_back({i, i + 1});
    morph.Options.DotsInPictures = true;
    morph.Options.LinesInPictures = true;
    morph.Options.TrianglesInPictures = true;
    Engine().CurrentLayout = std::move(layout);
    CurrentLayout()->morphs[0]->RebuildLinkGroupMeshes();
}

void Send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// range(0): 0 drags a dot, 1 drags a selection band over the empty corner of the picture.
void BM_PictureDragStep(benchmark::State& state) {
    const std::unique_ptr<QApplication> app = MakeApp();
    InitEngine();
    InstallLayout();
    SetRefreshViewsCallback(RefreshViews);
    SetInvalidatePictureRectCallback(InvalidateRect);
    const bool band = state.range(0) != 0;
    {
        PictureView view(PictureRef{0, 0, -1});
        PictureView other(PictureRef{0, 1, -1});
        TheViews = {&view, &other};
        for (PictureView* v : TheViews) {
            v->setToolProvider([band] { return band ? ID_TOOLS_SELECTDOTS : ID_TOOLS_MOVEDOTS; });
            v->resize(1600, 1200);
            v->show();
            v->zoomToWindow();
        }
        QApplication::processEvents();
        QWidget* port = view.viewport();
        QPoint start = view.pictureOrigin() + QPoint(3, 3);
        if (!band) {
            float x = 0, y = 0;
            GetDotViewPosition(0, 0, -1, 0, &x, &y);
            start = view.pictureOrigin() + QPoint(static_cast<int>(x), static_cast<int>(y));
        }
        Send(port, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        if (view.drag().mode() != (band ? PictureDrag::DotBand : PictureDrag::MoveDots))
            state.SkipWithError("no drag started");
        int step = 0;
        Refreshes = Invalidations = 0;
        for (auto _ : state) {
            ++step;
            const QPoint at = start + QPoint(20 + step % 40, 15 + step % 30);
            Send(port, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
            // Whatever the move invalidated is painted before the next move arrives.
            QApplication::sendPostedEvents();
            QApplication::processEvents();
        }
        state.counters["refreshes"] =
            benchmark::Counter(Refreshes, benchmark::Counter::kAvgIterations);
        state.counters["invalidations"] =
            benchmark::Counter(Invalidations, benchmark::Counter::kAvgIterations);
        Send(port, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
        TheViews.clear();
    }
    SetRefreshViewsCallback(nullptr);
    SetInvalidatePictureRectCallback(nullptr);
    ShutdownEngine();
}

}  // namespace

BENCHMARK(BM_PictureDragStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
