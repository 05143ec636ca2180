/*
 * Drives the running main window through a scripted user journey: a morph from the wizard, dots, a
 * timeline drop, preview, save and reopen, renders of each kind, the tutorial in beginner mode,
 * the warp sample and, when configured, a large layout. run() chains the stages through step(),
 * which times each one, takes a screenshot and reports it; the first failing stage stops the
 * chain. Dialogs open modally inside the command that shows them, so each answer is registered
 * beforehand with whenModal, whose timer finds the dialog from inside that nested event loop.
 * While any answer is awaited, m_expectedModals keeps the message-box watcher quiet. Failures
 * gather in m_failures through fail(), and later stages rely on the layout, dots and tutorial pane
 * that earlier ones leave behind.
 */
#include "tests/journey/journey_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <cstdio>

#include "app/frame/layout_guard.h"
#include "app/frame/main_frame.h"
#include "app/help/help_view.h"
#include "app/panes/pane_content.h"
#include "app/timeline/timeline_view.h"
#include "app/views/picture_view.h"
#include "app/workspace/window_rules.h"
#include "dialogs/codec/codec_dialog.h"
#include "dialogs/preferences/preferences_dialog.h"
#include "dialogs/startup_wizard/startup_wizard_dialog.h"
#include "dialogs/startup_wizard/startup_wizard_pages.h"
#include "dialogs/timeline_options/timeline_options_dialog.h"
#include "engine/core/engine_globals.h"
#include "engine/document/layout_document.h"
#include "engine/editing/dot_editing.h"
#include "engine/editing/editing_state.h"
#include "engine/model/frame_arithmetic.h"
#include "engine/model/layout.h"
#include "engine/model/morph.h"
#include "engine/model/morph_type.h"
#include "tests/checks/start_check.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"
#include "ui/services/ui_services.h"

namespace {

// Polling interval shared by whenModal's timers and waitFor's loop, so a dialog is answered within
// about 50 ms of becoming the active modal widget.
constexpr int PollMs = 50;

// Types the file's name as a user would and accepts it, as the Open or Save button does
// (selectFile alone leaves the name field as it is once the field has the focus, and accepting
// then only opened the folder). False, with the dialog closed, when it did not take the name.
bool AcceptFileName(QFileDialog* files, const QString& path) {
    files->selectFile(path);
    // If no child carries this object name, findChild returns null and only selectFile's choice
    // reaches the dialog.
    if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    static_cast<QDialog*>(files)->accept();
    // QFileDialog::accept stays open when the name does not finish the dialog (for a folder it
    // just goes into it), so visibility after accept tells whether the name was taken.
    if (!files->isVisible()) return true;
    // Rejected so that the exec of whoever opened the dialog returns instead of blocking the
    // journey.
    files->reject();
    return false;
}

// Turns a step name into a file-name part: lower case, with each run of other characters collapsed
// to one underscore, so "save, close and reopen" becomes "save_close_and_reopen".
QString Slug(const char* name) {
    QString slug = QString::fromLatin1(name).toLower();
    slug.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_"));
    return slug;
}

// The menu item whose text holds `text`, searched through every submenu.
QAction* FindMenuItem(const QList<QAction*>& items, const QString& text) {
    // Depth-first in menu order; the first item whose text contains `text` wins, so a short
    // substring can match an earlier, unrelated item.
    for (QAction* item : items) {
        if (item->menu() != nullptr) {
            // Submenus fill themselves when they are about to show.
            emit item->menu()->aboutToShow();
            if (QAction* found = FindMenuItem(item->menu()->actions(), text)) return found;
        } else if (item->text().contains(text)) {
            return item;
        }
    }
    // Null when no item in any menu or submenu matches.
    return nullptr;
}

}  // namespace

// m_data is where the sample photos are read from; m_out receives screenshots, saved layouts and
// renders.
JourneyDriver::JourneyDriver(MainFrame* frame, const QDir& data, const QDir& out)
    : m_frame(frame), m_data(data), m_out(out) {}

JourneyDriver::~JourneyDriver() = default;

bool JourneyDriver::run() {
    // Started before the first step so that a stray message box during any step is recorded and
    // dismissed instead of blocking the journey.
    watchForMessageBoxes();
    // The && chain short-circuits, so once a step fails the later ones, which depend on the state
    // it was meant to leave, never run.
    const bool ok =
        step("make a morph of two photos", [this] { return makeMorphOfTwoPhotos(); }) &&
        step("add dots in both pictures", [this] { return addDotsInBothPictures(); }) &&
        step("drag one dot", [this] { return dragOneDot(); }) &&
        step("drop a photo on the timeline", [this] { return dropPhotoOnTimeline(); }) &&
        step("play the preview", [this] { return playPreview(); }) &&
        step("save, close and reopen", [this] { return saveCloseAndReopen(); }) &&
        step("render every kind", [this] { return renderEveryKind(); }) &&
        step("open a sample from the tutorial", [this] { return openSampleFromTutorial(); }) &&
        step("turn beginner mode on", [this] { return turnBeginnerModeOn(); }) &&
        step("tutorial step 4", [this] { return addADotAsTheTutorialSays(); }) &&
        step("tutorial step 5", [this] { return saveAndRenderAsTheTutorialSays(); }) &&
        step("open the warp sample", [this] { return openTheWarpSample(); }) &&
        step("open and render a large layout", [this] { return openAndRenderLargeLayout(); });
    // Failures recorded by timers after their step returned show here as well.
    for (const QString& failure : m_failures) ReportCheckLine(QStringLiteral("FAILED: ") + failure);
    // From here the program closes; a failed step may have left changes it asks about.
    m_closing = true;
    // Both conditions are needed because the watcher can record a failure after the last step has
    // already returned true.
    return ok && m_failures.isEmpty();
}

bool JourneyDriver::step(const char* name, const std::function<bool()>& step) {
    QElapsedTimer clock;
    clock.start();
    const int failuresBefore = m_failures.size();
    // A step that returns true still fails if it, or an answer it registered, recorded a failure
    // while it ran.
    const bool ok = step() && m_failures.size() == failuresBefore;
    QTest::qWait(300);  // let the windows repaint before the picture
    // The screenshot is taken whether the step passed or failed, so a failed run still shows the
    // screen at that point.
    shoot(Slug(name));
    // Gives lines like "step: drag one dot: ok (412 ms)".
    ReportCheckLine(
        QStringLiteral("step: %1: %2 (%3 ms)")
            .arg(QString::fromLatin1(name), ok ? QStringLiteral("ok") : QStringLiteral("failed"))
            .arg(clock.elapsed()));
    return ok;
}

void JourneyDriver::shoot(const QString& name) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QString path = m_out.filePath(
        QStringLiteral("journey_%1_%2.png").arg(++m_shots, 2, 10, QLatin1Char('0')).arg(name));
    // grabWindow(0) takes the whole screen, dialogs included; a failed grab or save is only
    // reported and does not fail the step.
    if (screen == nullptr || !screen->grabWindow(0).save(path, "PNG"))
        ReportCheckLine(QStringLiteral("screenshot failed: ") + path);
}

// Returns false so that callers can write `return fail(...)` or `ok || fail(...)`.
bool JourneyDriver::fail(const QString& why) {
    m_failures << why;
    return false;
}

// Must be called before the action that opens the dialog: that action's exec runs a nested event
// loop, and this timer keeps firing inside it to find and answer the dialog.
void JourneyDriver::whenModal(const char* className,
                              const std::function<void(QWidget* dialog)>& answer) {
    // Raised for as long as the poll runs, so watchForMessageBoxes leaves alone dialogs, expected
    // QMessageBoxes included, that an answer is waiting for.
    ++m_expectedModals;
    auto* poll = new QTimer(m_frame);
    // On the heap because the lambda outlives this call; it is deleted when the poll ends.
    auto* waited = new QElapsedTimer;
    waited->start();
    const QByteArray wanted(className);
    QObject::connect(poll, &QTimer::timeout, m_frame, [this, poll, waited, answer, wanted] {
        QWidget* dialog = QApplication::activeModalWidget();
        // inherits() compares meta-object class names up the hierarchy, so a subclass of the
        // wanted class is answered too.
        if (dialog == nullptr || !dialog->isVisible() || !dialog->inherits(wanted.constData())) {
            // Keeps polling until WaitLimitMs has passed; after that the failure is recorded and
            // the answer is never called.
            if (waited->elapsed() < WaitLimitMs) return;
            fail(QStringLiteral("no %1 appeared").arg(QString::fromLatin1(wanted)));
        } else {
            // Stopped first: the answer may open dialogs of its own and wait for them.
            poll->stop();
            // The answer runs inside the timer's slot and may run nested loops of its own, such as
            // a file dialog opened from a wizard page.
            answer(dialog);
        }
        // Whether answered or timed out, the counter drops once and the timer is released;
        // deleteLater is needed because this code runs inside that timer's own signal.
        --m_expectedModals;
        poll->stop();
        poll->deleteLater();
        delete waited;
    });
    poll->start(PollMs);
}

// Returns whether a file dialog appeared; a dialog that refused the name is recorded as a failure
// instead. `shown` is set inside open()'s nested loop, so it is final when open() returns.
bool JourneyDriver::chooseFile(const std::function<void()>& open, const QString& path) {
    bool shown = false;
    whenModal("QFileDialog", [this, &shown, path](QWidget* dialog) {
        auto* files = static_cast<QFileDialog*>(dialog);
        shown = true;
        if (!AcceptFileName(files, path))
            fail(QStringLiteral("the file dialog did not take %1").arg(path));
    });
    open();
    return shown;
}

void JourneyDriver::watchForMessageBoxes() {
    auto* watch = new QTimer(m_frame);
    QObject::connect(watch, &QTimer::timeout, m_frame, [this] {
        // Skipped while any whenModal answer is pending, so an expected QMessageBox is not
        // rejected before its answer finds it.
        if (m_expectedModals > 0) return;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible()) continue;
            // Once the journey is over, questions about unsaved changes get No (discard) so the
            // program can exit; boxes without a No button are rejected.
            if (m_closing) {
                if (QAbstractButton* discard = box->button(QMessageBox::No))
                    discard->click();
                else
                    box->reject();
                continue;
            }
            // Before that, any visible box is a failure: it is recorded, shown in a screenshot and
            // rejected so the step blocked behind it can go on.
            fail(QStringLiteral("unexpected message: ") + box->text());
            shoot(QStringLiteral("unexpected_message"));
            box->reject();
        }
    });
    // Each call starts one more such timer, every 200 ms.
    watch->start(200);
}

// Polls with qWait so that events keep being processed while waiting. The condition is tested
// first, so one that already holds returns at once; after `ms` it gives up with false.
bool JourneyDriver::waitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms) return false;
        QTest::qWait(PollMs);
    }
    return true;
}

// Only visible views count, sorted by side so index 0 is the picture with the lower side value;
// callers check for exactly two.
QList<PictureView*> JourneyDriver::pictureViews() const {
    QList<PictureView*> views;
    for (PictureView* view : m_frame->findChildren<PictureView*>()) {
        if (view->isVisible()) views << view;
    }
    std::sort(views.begin(), views.end(), [](PictureView* a, PictureView* b) {
        return a->pictureRef().side < b->pictureRef().side;
    });
    return views;
}

// Fractions of the visible picture rectangle, truncated: fx 0.5 on a rectangle at left 100, width
// 400 gives x 300.
QPoint JourneyDriver::pointOnPicture(PictureView* view, double fx, double fy) {
    const QRect shown = view->visiblePictureRect();
    return QPoint(shown.left() + static_cast<int>(fx * shown.width()),
                  shown.top() + static_cast<int>(fy * shown.height()));
}

bool JourneyDriver::makeMorphOfTwoPhotos() {
    const QString photos[2] = {m_data.filePath(QStringLiteral("Samples/astronaut.jpg")),
                               m_data.filePath(QStringLiteral("Samples/cat.jpg"))};
    bool finished = false;
    // Registered before the command because the wizard runs modally inside sendCommand, and this
    // answer drives every page from within that loop.
    whenModal("StartupWizardDialog", [&](QWidget* dialog) {
        auto* wizard = static_cast<StartupWizardDialog*>(dialog);
        wizard->startPage().choiceButton(StartupChoiceMorph)->click();
        shoot(QStringLiteral("wizard_start"));
        wizard->nextButton()->click();
        StartupWizardLoadPicturePage* pages[2] = {&wizard->firstPicturePage(),
                                                  &wizard->secondPicturePage()};
        for (int side = 0; side < 2; ++side) {
            // Each load button opens a file dialog nested in the wizard's loop; this answer's own
            // poll has already stopped, so the nested whenModal handles it.
            if (!chooseFile([&] { pages[side]->loadButton()->click(); }, photos[side])) {
                fail(QStringLiteral("the wizard's picture %1 showed no file dialog").arg(side + 1));
                // The wizard is rejected so sendCommand returns, with `finished` still false.
                wizard->reject();
                return;
            }
        }
        QTest::qWait(200);
        shoot(QStringLiteral("wizard_pictures"));
        wizard->nextButton()->click();
        QTest::qWait(200);
        shoot(QStringLiteral("wizard_finish"));
        // Read before Finish is pressed, to check that the two Next clicks reached the last page.
        finished = wizard->currentStep() == StartupWizardDialog::StepMorphFinish;
        wizard->nextButton()->click();  // Finish
    });
    m_frame->sendCommand(ID_FILE_LAYOUTWIZARD);
    if (!finished) return fail(QStringLiteral("the wizard did not reach its finishing page"));
    // By now the wizard has closed, but the layout and its windows may still be appearing, so both
    // are awaited.
    if (!waitFor([] { return TheEngine().IsLayoutOpen() != 0; }))
        return fail(QStringLiteral("the wizard opened no layout"));
    if (!waitFor([this] { return pictureViews().size() == 2; }))
        return fail(QStringLiteral("the two pictures did not show in two windows"));
    return true;
}

bool JourneyDriver::addDotsInBothPictures() {
    const QList<PictureView*> views = pictureViews();
    if (views.size() != 2) return fail(QStringLiteral("expected two picture windows"));
    // Into the first picture's window, as a user does before picking a tool for it.
    QTest::mouseClick(views[0]->viewport(), Qt::LeftButton, Qt::NoModifier,
                      pointOnPicture(views[0], 0.05, 0.05));
    // Both the command must succeed and the frame must report the tool as current.
    if (!m_frame->sendCommand(ID_TOOLS_ADDDOTS) || m_frame->currentTool() != ID_TOOLS_ADDDOTS)
        return fail(QStringLiteral("the add-dots tool could not be picked"));
    // Counted against this baseline so that dots already in the morph do not matter.
    const int before = GetDotCount(0);
    // Eyes and mouth on each photo; each click adds the dot to both pictures of the morph, so
    // the second picture gets dots of its own where the user puts them.
    const QPointF spots[] = {{0.38, 0.42}, {0.62, 0.42}, {0.5, 0.75}};
    for (const QPointF& spot : spots) {
        QTest::mouseClick(views[0]->viewport(), Qt::LeftButton, Qt::NoModifier,
                          pointOnPicture(views[0], spot.x(), spot.y()));
    }
    // A fourth click on the second picture; together with the three above, four dots are expected.
    QTest::mouseClick(views[1]->viewport(), Qt::LeftButton, Qt::NoModifier,
                      pointOnPicture(views[1], 0.5, 0.2));
    const int added = GetDotCount(0) - before;
    ReportCheckLine(QStringLiteral("dots: %1 added").arg(added));
    if (added != 4) return fail(QStringLiteral("4 clicks added %1 dots").arg(added));
    return true;
}

bool JourneyDriver::dragOneDot() {
    m_frame->sendCommand(ID_TOOLS_MOVEDOTS);
    PictureView* view = pictureViews().value(1);
    if (view == nullptr) return fail(QStringLiteral("no second picture window"));
    const PictureRef ref = view->pictureRef();
    // The last dot is the one the click at (0.5, 0.2) on the second picture added, which is where
    // the drag below starts.
    const int dot = GetDotCount(0) - 1;
    float x0 = 0, y0 = 0;
    // Read before and after the drag in the second picture's own view coordinates.
    GetDotViewPosition(ref.morph, ref.side, ref.location, dot, &x0, &y0);
    const QPoint from = pointOnPicture(view, 0.5, 0.2);
    // Drags 40 px right and 30 px down, so both coordinates must grow for the check below to pass.
    drag(view, from, from + QPoint(40, 30));
    float x1 = 0, y1 = 0;
    GetDotViewPosition(ref.morph, ref.side, ref.location, dot, &x1, &y1);
    ReportCheckLine(QStringLiteral("dragged dot %1: (%2, %3) -> (%4, %5)")
                        .arg(dot)
                        .arg(x0)
                        .arg(y0)
                        .arg(x1)
                        .arg(y1));
    if (x1 <= x0 || y1 <= y0) return fail(QStringLiteral("the dragged dot did not move"));
    return true;
}

bool JourneyDriver::saveCloseAndReopen() {
    m_layoutPath = m_out.filePath(QStringLiteral("journey.tvl"));
    // Removed first so that the size check proves this save wrote the file.
    QFile::remove(m_layoutPath);
    const int dots = GetDotCount(0);
    if (!chooseFile([this] { m_frame->sendCommand(ID_FILE_SAVELAYOUTAS); }, m_layoutPath))
        return fail(QStringLiteral("Save As showed no file dialog"));
    // QFileInfo reports size 0 for a missing file, so a missing or empty file both fail here.
    if (!QFileInfo(m_layoutPath).size()) return fail(QStringLiteral("Save As wrote nothing"));
    m_frame->sendCommand(ID_FILE_CLOSELAYOUT);
    if (!waitFor([] { return TheEngine().IsLayoutOpen() == 0; }))
        return fail(QStringLiteral("File > Close left the layout open"));
    QTest::qWait(200);
    shoot(QStringLiteral("closed"));

    // The reopened file is reached through the recent-file list, found by substring anywhere in
    // the menus.
    QAction* recent = FindMenuItem(m_frame->menuBar()->actions(), QStringLiteral("journey.tvl"));
    if (recent == nullptr) return fail(QStringLiteral("journey.tvl is not in the recent list"));
    recent->trigger();
    if (!waitFor([] { return TheEngine().IsLayoutOpen() != 0; }))
        return fail(QStringLiteral("the recent entry opened nothing"));
    // The dot count after reopening must equal the count at saving time.
    if (GetDotCount(0) != dots)
        return fail(
            QStringLiteral("reopened with %1 dots, saved %2").arg(GetDotCount(0)).arg(dots));
    return waitFor([this] { return pictureViews().size() == 2; }) ||
           fail(QStringLiteral("the reopened layout shows no pictures"));
}

// Enter, move and drop events are sent straight to the timeline's viewport, so no real drag
// session is involved.
bool JourneyDriver::dropPhotoOnTimeline() {
    auto* timeline = m_frame->findChild<TimelineView*>();
    if (timeline == nullptr || !timeline->isVisible())
        return fail(QStringLiteral("no timeline is shown"));
    // Right of the last column, where a dropped photo starts a new morph.
    const QPoint at(timeline->viewport()->width() - 20, timeline->viewport()->height() / 2);
    QMimeData photo;
    // The photo travels as a local file URL, as a drag from a file manager carries it.
    photo.setUrls({QUrl::fromLocalFile(m_data.filePath(QStringLiteral("Samples/astronaut.jpg")))});
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &photo, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(timeline->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &photo, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(timeline->viewport(), &move);
    // An unaccepted move means the drop would be ignored, so the step stops before sending it.
    if (!move.isAccepted()) return fail(QStringLiteral("the timeline refused the photo's drag"));
    QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &photo, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(timeline->viewport(), &drop);
    // The wizard's morph is the first, so a second morph proves the drop was taken.
    if (!waitFor([] { return TheEngine().GetMorphCount() == 2; }))
        return fail(QStringLiteral("the dropped photo made no second morph"));
    return true;
}

bool JourneyDriver::playPreview() {
    PreviewViewer* preview = m_frame->previewViewer(true);
    if (preview == nullptr) return fail(QStringLiteral("no preview is shown"));
    // Starting at frame 0 makes the "past frame 5" check below prove that playback advanced.
    preview->setCurrentFrame(0);
    if (!m_frame->sendCommand(ID_PREVIEW_PLAY)) return fail(QStringLiteral("Play is disabled"));
    // Measured before Stop is sent; Stop is sent even when nothing advanced, so the next step does
    // not start with a playing preview.
    const bool advanced = waitFor([&] { return preview->currentFrame() > 5; });
    QTest::qWait(100);
    shoot(QStringLiteral("preview_playing"));
    m_frame->sendCommand(ID_PREVIEW_STOP);
    if (!advanced) return fail(QStringLiteral("the preview did not play"));
    ReportCheckLine(QStringLiteral("preview stopped at frame %1").arg(preview->currentFrame()));
    return !m_frame->isPlaying() || fail(QStringLiteral("Stop left the preview playing"));
}

bool JourneyDriver::renderTo(const QString& typeName, const QString& fileName) {
    const QString path = m_out.filePath(fileName);
    bool asked = false;
    // Up to two answers are pending at once; the codec poll sees the file dialog first but keeps
    // waiting, since that dialog does not inherit CodecDialog.
    whenModal("QFileDialog", [&](QWidget* dialog) {
        auto* files = static_cast<QFileDialog*>(dialog);
        for (const QString& filter : files->nameFilters()) {
            // Filters are matched by prefix; when several match, the last one matched stays
            // selected.
            if (filter.startsWith(typeName)) {
                files->selectNameFilter(filter);
                asked = true;
            }
        }
        if (!asked) {
            fail(QStringLiteral("the render's file types offer no %1: %2")
                     .arg(typeName, files->nameFilters().join(QStringLiteral("; "))));
            files->reject();
            return;
        }
        if (!AcceptFileName(files, path))
            fail(QStringLiteral("the file dialog did not take %1").arg(path));
    });
    // Only the compressed kind asks for a compressor.
    if (typeName == QStringLiteral("Compressed AVI")) {
        whenModal("CodecDialog", [this](QWidget* dialog) {
            auto* codec = static_cast<CodecDialog*>(dialog);
            QTest::qWait(200);
            shoot(QStringLiteral("codec_dialog"));
            // The first compressor the list offers, at its shown settings.
            if (codec->list()->currentRow() < 0) codec->list()->setCurrentRow(0);
            codec->okButton()->click();
        });
    }
    QElapsedTimer clock;
    clock.start();
    // The time spans the whole command, the dialogs' time included.
    m_frame->sendCommand(ID_FILE_RENDER);
    // `asked` stays false when no file dialog appeared or none of its filters matched.
    if (!asked) return fail(QStringLiteral("File > Render asked for no file"));
    ReportCheckLine(QStringLiteral("rendered %1 in %2 ms").arg(fileName).arg(clock.elapsed()));
    return true;
}

bool JourneyDriver::renderEveryKind() {
    int width = 0, height = 0;
    float fps = 0;
    TheEngine().GetLayoutSize(&width, &height);
    GetFrameRate(&fps);
    // Frames per second are truncated to an integer before printing.
    ReportCheckLine(QStringLiteral("layout: %1,%2,%3/1,%4")
                        .arg(width)
                        .arg(height)
                        .arg(static_cast<int>(fps))
                        .arg(GetTotalFrameCount()));
    const struct {
        const char* type;
        const char* file;
    } renders[] = {{"Uncompressed AVI", "journey.avi"},
                   {"Compressed AVI", "journey-compressed.avi"},
                   {"Animated GIF", "journey.gif"},
                   {"Portable Network Graphics", "journey.png"}};
    for (const auto& render : renders) {
        // The stills come with the web page that plays them, once, after they all loaded.
        if (QString::fromLatin1(render.type) == QStringLiteral("Portable Network Graphics") &&
            !askForWebPage())
            return false;
        if (!renderTo(QString::fromLatin1(render.type), QString::fromLatin1(render.file)))
            return false;
        const QString first = QString::fromLatin1(render.file);
        const bool written = QFileInfo::exists(m_out.filePath(first)) ||
                             !m_out.entryList({QStringLiteral("journey*.png")}).isEmpty();
        if (!written) return fail(QStringLiteral("the render wrote no %1").arg(first));
    }
    return true;
}

bool JourneyDriver::askForWebPage() {
    bool set = false;
    whenModal("TimelineOptionsDialog", [&](QWidget* dialog) {
        auto* options = static_cast<TimelineOptionsDialog*>(dialog);
        options->makeHtmlBox()->setChecked(true);
        options->waitForLoadBox()->setChecked(true);
        // The entry whose data is 1 is looked up rather than assumed to sit at a fixed index.
        const int once = options->loopList()->findData(1);  // stop after the first time
        if (once >= 0) options->loopList()->setCurrentIndex(once);
        QTest::qWait(200);
        shoot(QStringLiteral("output_options"));
        // True only when the once-only loop entry exists and the web page box reads as checked.
        set = once >= 0 && options->makeHtmlBox()->isChecked();
        options->accept();
    });
    m_frame->sendCommand(ID_TIMELINE_OPTIONS);
    // The dialog ran inside the command, so `set` is final here.
    return set || fail(QStringLiteral("the output options could not ask for a web page"));
}

void JourneyDriver::answerAutomaticRender(bool render, const QString& answerAfter, bool replace,
                                          const QString& messageNaming) {
    // Adds another message-box watcher, and sets the message that the question's answer later
    // waits for.
    watchForMessageBoxes();
    m_expectedMessage = messageNaming;
    whenModal("QMessageBox", [this, render, answerAfter, replace](QWidget* dialog) {
        auto* box = static_cast<QMessageBox*>(dialog);
        // Kept for automaticRenderAnswered, which checks that it names the output.
        m_question = box->text();
        // The question is shot once it shows, over the window that asks it.
        if (QTest::qWaitForWindowExposed(box)) {
            QTest::qWait(300);
            shoot(QStringLiteral("automatic_render_question"));
        } else {
            fail(QStringLiteral("the automatic render question never showed"));
        }
        // With a file named, the question stays open until that file exists or waitFor gives up,
        // so it is answered only after that work is done.
        if (!answerAfter.isEmpty() && !waitFor([&] { return QFile::exists(answerAfter); }))
            fail(QStringLiteral("%1 was never made").arg(answerAfter));
        // Nothing but this answer answers it: not a key that was held down as it showed.
        if (!box->isVisible()) fail(QStringLiteral("the question went before it was answered"));
        ReportCheckLine(QStringLiteral("window at the answer: ") + m_frame->windowTitle());
        // Looked for once this box has gone: the question about the older file comes after it.
        if (render && replace)
            whenModal("QMessageBox", [](QWidget* next) {
                if (QAbstractButton* yes =
                        static_cast<QMessageBox*>(next)->button(QMessageBox::Yes))
                    yes->click();
            });
        // Yes to render, No to decline; a box without that button is rejected.
        if (QAbstractButton* answer = box->button(render ? QMessageBox::Yes : QMessageBox::No))
            answer->click();
        else
            box->reject();
        // Looked for once the question has gone, so that it is not taken for the message.
        if (!m_expectedMessage.isEmpty())
            whenModal("QMessageBox", [this](QWidget* message) {
                answerExpectedMessage(static_cast<QMessageBox*>(message));
            });
    });
}

void JourneyDriver::answerExpectedMessage(QMessageBox* box) {
    m_message = box->text();
    // Records whether the main window was still shown when the message appeared;
    // automaticRenderAnswered fails the run if it was not.
    m_messageOverWindow = m_frame->isVisible();
    if (QTest::qWaitForWindowExposed(box)) {
        QTest::qWait(300);
        shoot(QStringLiteral("message_after_render"));
    } else {
        fail(QStringLiteral("the message after the render never showed"));
    }
    // Ok when the box has one, else accept, so the box closes either way.
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->accept();
}

bool JourneyDriver::automaticRenderAnswered(const QString& outputName) {
    // A render agreed to runs behind its progress dialog; a failure would show a message.
    if (!waitFor([] { return !IsRenderRunning() && QApplication::activeModalWidget() == nullptr; },
                 60000)) {
        QWidget* modal = QApplication::activeModalWidget();
        const auto* box = qobject_cast<QMessageBox*>(modal);
        fail(QStringLiteral("the automatic render did not end (render running: %1, open: %2 %3)")
                 .arg(IsRenderRunning() ? QStringLiteral("yes") : QStringLiteral("no"))
                 .arg(modal ? QString::fromLatin1(modal->metaObject()->className())
                            : QStringLiteral("nothing"))
                 .arg(box ? box->text() : QString()));
        shoot(QStringLiteral("automatic_render_stuck"));
    }
    // Newlines become spaces so the question fits on one report line.
    ReportCheckLine(QStringLiteral("question: ") +
                    QString(m_question).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    // The question must have appeared and must name the output file.
    if (m_question.isEmpty())
        fail(QStringLiteral("no question before the automatic render"));
    else if (!m_question.contains(outputName))
        fail(QStringLiteral("the question does not name %1").arg(outputName));
    // Checked only when a message was expected: it must exist, name the expected text and have
    // appeared over the still-visible main window.
    if (!m_expectedMessage.isEmpty()) {
        ReportCheckLine(QStringLiteral("message: ") +
                        QString(m_message).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        if (m_message.isEmpty())
            fail(QStringLiteral("no message after the render, before the window closed"));
        else if (!m_message.contains(m_expectedMessage))
            fail(QStringLiteral("the message does not name %1").arg(m_expectedMessage));
        else if (!m_messageOverWindow)
            fail(QStringLiteral("the message came once the main window had closed"));
    }
    // Ends the journey the way run() does: failures are printed and the watcher switches to
    // discarding changes.
    for (const QString& failure : m_failures) ReportCheckLine(QStringLiteral("FAILED: ") + failure);
    m_closing = true;
    return m_failures.isEmpty();
}

bool JourneyDriver::openSampleFromTutorial() {
    // The output options changed since the save; kept, so opening the sample asks nothing.
    m_frame->sendCommand(ID_FILE_SAVELAYOUT);
    m_frame->sendCommand(ID_HELP_TUTORIAL);
    HelpView* tutorial = nullptr;
    // A visible help view showing tutorial.html is looked for; when several exist, the last one
    // found is kept.
    waitFor([&] {
        for (HelpView* view : m_frame->findChildren<HelpView*>()) {
            if (view->isVisible() && view->pageName() == QStringLiteral("tutorial.html"))
                tutorial = view;
        }
        return tutorial != nullptr;
    });
    if (tutorial == nullptr) return fail(QStringLiteral("Help > Tutorial showed no tutorial"));
    // Kept for the later tutorial steps, which scroll, read and click in this same view.
    m_tutorial = tutorial;
    QTest::qWait(300);
    shoot(QStringLiteral("tutorial"));
    // Clicked like a reader would, on the link's text in the page.
    if (!clickTutorialLink(QStringLiteral("the astronaut and the cat")))
        return fail(QStringLiteral("the tutorial names no sample"));
    // The sample opens as an untitled copy: saving it must not write into the program's data.
    if (!waitFor([] { return TheEngine().IsLayoutOpen() && TheEngine().GetLayoutPath().empty(); }))
        return fail(QStringLiteral("the tutorial's link opened no untitled copy of the sample"));
    if (!waitFor([this] { return pictureViews().size() == 2; }))
        return fail(QStringLiteral("the sample's pictures did not show"));
    return readTutorialBesideTheSample(tutorial);
}

bool JourneyDriver::readTutorialBesideTheSample(HelpView* tutorial) {
    // The tutorial must still be the same view in its own pane, beside a visible preview pane.
    QDockWidget* tutorialPane = m_frame->pane(TutorialPaneId);
    QDockWidget* previewPane = m_frame->pane(PreviewPaneId);
    if (tutorialPane == nullptr || tutorialPane->widget() != tutorial || !tutorial->isVisible())
        return fail(QStringLiteral("the tutorial closed when its link opened the sample"));
    if (previewPane == nullptr || !previewPane->isVisible())
        return fail(QStringLiteral("the sample opened without a preview"));
    // Tabbed together or overlapping, the two panes could not both be seen.
    if (!m_frame->tabifiedDockWidgets(previewPane).isEmpty() ||
        previewPane->geometry().intersects(tutorialPane->geometry()))
        return fail(QStringLiteral("the tutorial and the preview cannot be seen at once"));
    HelpBrowser* browser = tutorial->browser();
    const char* headings[] = {"1. Open the sample", "2. Look at the dots", "3. Play it"};
    for (int step = 1; step <= 3; ++step) {
        const QTextCursor heading =
            browser->document()->find(QString::fromLatin1(headings[step - 1]));
        if (heading.isNull())
            return fail(QStringLiteral("the tutorial has no step \"%1\"")
                            .arg(QString::fromLatin1(headings[step - 1])));
        QScrollBar* scroll = browser->verticalScrollBar();
        // cursorRect is in viewport coordinates, so adding its top moves the heading to 4 px below
        // the top: value 120 with the heading at y 300 becomes 416.
        scroll->setValue(scroll->value() + browser->cursorRect(heading).top() - 4);
        PreviewViewer* preview = m_frame->previewViewer(false);
        // Only the third heading presses Play; the first two are just scrolled to and shot.
        if (step == 3) {
            if (preview == nullptr) return fail(QStringLiteral("no preview to press Play in"));
            preview->setCurrentFrame(0);
            if (!m_frame->sendCommand(ID_PREVIEW_PLAY))
                return fail(QStringLiteral("Play is disabled in the sample"));
            // Up to 5 s for the preview to pass frame 10; the screenshot is taken whether or not
            // it did.
            waitFor([&] { return preview->currentFrame() > 10; }, 5000);
        }
        QTest::qWait(300);
        shoot(QStringLiteral("tutorial_step_%1").arg(step));
    }
    // Stopped after the last step so the next step starts with a still preview.
    m_frame->sendCommand(ID_PREVIEW_STOP);
    return true;
}

// Needs m_tutorial, set by openSampleFromTutorial.
bool JourneyDriver::clickTutorialLink(const QString& text) {
    HelpBrowser* browser = m_tutorial->browser();
    // find returns the first match as a selection; a null cursor means the text is not on the
    // page.
    const QTextCursor link = browser->document()->find(text);
    if (link.isNull()) return false;
    QTextCursor middle(link);
    // Clicks the middle character of the match, inside the link: a selection from 100 to 124 is
    // clicked at 112.
    middle.setPosition((link.selectionStart() + link.selectionEnd()) / 2);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier,
                      browser->cursorRect(middle).center());
    return true;
}

bool JourneyDriver::scrollTutorialTo(const QString& heading) {
    HelpBrowser* browser = m_tutorial->browser();
    // Same scrolling as the step headings in readTutorialBesideTheSample: the first match is
    // brought near the top of the view.
    const QTextCursor found = browser->document()->find(heading);
    if (found.isNull()) return false;
    QScrollBar* scroll = browser->verticalScrollBar();
    scroll->setValue(scroll->value() + browser->cursorRect(found).top() - 4);
    return true;
}

QString JourneyDriver::tutorialText(const QString& heading, const QString& nextHeading) const {
    const QString text = m_tutorial->browser()->document()->toPlainText();
    // An empty string means the heading is not in the page.
    const qsizetype start = text.indexOf(heading);
    if (start < 0) return QString();
    // Text from the heading up to the first nextHeading after it: heading at 500 and next at 900
    // give 400 characters. With no nextHeading the length is negative, and mid then returns the
    // rest of the text.
    return text.mid(start, text.indexOf(nextHeading, start + heading.size()) - start);
}

// The path is split on " > " and each part must equal a visible item's text exactly, so
// "&Save\tCtrl+S" compares as "Save". Submenus are filled through aboutToShow before they are
// searched. Returns null when any part is missing.
QAction* JourneyDriver::menuBarItem(const QString& path) const {
    QList<QAction*> items = m_frame->menuBar()->actions();
    QAction* found = nullptr;
    for (const QString& part : path.split(QStringLiteral(" > "))) {
        found = nullptr;
        for (QAction* item : items) {
            // A menu item's text ends with its key after a tab.
            const QString text = item->text().section(QLatin1Char('\t'), 0, 0);
            if (!item->isVisible() || QString(text).remove(QLatin1Char('&')) != part) continue;
            found = item;
            break;
        }
        if (found == nullptr) return nullptr;
        if (found->menu() != nullptr) {
            emit found->menu()->aboutToShow();
            items = found->menu()->actions();
        }
    }
    return found;
}

QPoint JourneyDriver::pointOfPixel(PictureView* view, QPointF pixel) {
    // Maps a photo's pixel to a viewport point with the same transform the view draws with, offset
    // by the picture's origin; both axes share that one transform.
    const PictureRef ref = view->pictureRef();
    const ViewTransform t =
        PictureViewTransform(*CurrentLayout()->morphs[ref.morph], ref.side, nullptr);
    return view->pictureOrigin() + QPoint(qRound(ViewPoint(static_cast<float>(pixel.x()), t)),
                                          qRound(ViewPoint(static_cast<float>(pixel.y()), t)));
}

QString JourneyDriver::tornTriangles(int morph) {
    const Morph& shown = *CurrentLayout()->morphs[morph];
    const MeshPointList& first = shown.Pictures[0].MeshPoints;
    const MeshPointList& second = shown.Pictures[1].MeshPoints;
    // Twice the triangle's signed area (a cross product); its sign gives the winding of the three
    // dots.
    const auto area = [](const MeshPointList& points, const MeshTriangle& t) {
        return (points[t.B].X - points[t.A].X) * (points[t.C].Y - points[t.A].Y) -
               (points[t.B].Y - points[t.A].Y) * (points[t.C].X - points[t.A].X);
    };
    // Both photos show a face of about the same size, so a triangle of the one is a triangle of
    // about the same size in the other; one that turns over, or that is a sliver in one photo
    // and a wide triangle in the other, shows as a fold or a seam in every frame between.
    constexpr float Squeeze = 8;
    QStringList torn;
    for (const MeshTriangle& t : shown.MeshTriangles) {
        const float a = area(first, t);
        const float b = area(second, t);
        if (a == 0 && b == 0) continue;  // the frame's degenerate border entries
        if (a * b <= 0 || std::abs(a) > Squeeze * std::abs(b) ||
            std::abs(b) > Squeeze * std::abs(a))
            torn << QStringLiteral("dots %1, %2, %3 (%4 and %5 square pixels)")
                        .arg(t.A)
                        .arg(t.B)
                        .arg(t.C)
                        .arg(a / 2)
                        .arg(b / 2);
    }
    return torn.join(QStringLiteral("; "));
}

QPointF JourneyDriver::dotOnPicture(PictureView* view, int dot) {
    const PictureRef ref = view->pictureRef();
    const Dot& d = CurrentLayout()->morphs[ref.morph]->Dots[dot];
    // The dot's position in the photo shown by this view, picked by the view's side.
    return QPointF(d.X[ref.side], d.Y[ref.side]);
}

bool JourneyDriver::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // As on a desktop, the main window is active again once a dialog over it closed; the
    // window manager of the tests' display leaves that to the program.
    m_frame->activateWindow();
    if (!QTest::qWaitForWindowActive(m_frame, WaitLimitMs))
        return fail(QStringLiteral("the main window is not active for a key"));
    QWidget* focus = QApplication::focusWidget();
    // The key goes to the focused widget, or to the main window when nothing has focus.
    QTest::keyClick(focus != nullptr ? focus : m_frame, key, modifiers);
    return true;
}

// Press, then eight evenly spaced moves, then release: from (100,100) to (140,130) the fourth move
// is at (120,115).
void JourneyDriver::drag(PictureView* view, QPoint from, QPoint to) {
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 8; ++i) {
        const QPoint at = from + (to - from) * i / 8;
        // Built by hand so that each move carries the held left button in its buttons, which is
        // what the view reads as a drag.
        QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        // A short pause between moves lets the view repaint the dot as it goes.
        QTest::qWait(20);
    }
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
}

bool JourneyDriver::turnBeginnerModeOn() {
    bool ticked = false;
    whenModal("PreferencesDialog", [&](QWidget* dialog) {
        auto* preferences = static_cast<PreferencesDialog*>(dialog);
        preferences->beginnerBox()->setChecked(true);
        ticked = true;
        preferences->accept();
    });
    // Opened through the menu item, as a user would, rather than by command id; trigger runs the
    // dialog modally, so `ticked` is set before the check.
    QAction* item = menuBarItem(QStringLiteral("Edit > Preferences..."));
    if (item == nullptr) return fail(QStringLiteral("there is no Edit > Preferences..."));
    item->trigger();
    if (!ticked || TheEngine().GetBeginnerMode() == 0)
        return fail(QStringLiteral("beginner mode could not be turned on"));
    return true;
}

bool JourneyDriver::addADotAsTheTutorialSays() {
    if (!scrollTutorialTo(QStringLiteral("4. Add a dot")))
        return fail(QStringLiteral("the tutorial has no step \"4. Add a dot\""));
    // The step's text, up to the heading of step 5, must give the instructions this step then
    // carries out.
    const QString text = tutorialText(QStringLiteral("4. Add a dot"), QStringLiteral("5. "));
    const QString keys[] = {QStringLiteral("Press A for the Add Dots tool"),
                            QStringLiteral("inner corner of the eye on the right"),
                            QStringLiteral("press D for the Move Dots tool")};
    for (const QString& named : keys) {
        if (!text.contains(named))
            return fail(QStringLiteral("step 4 does not say \"%1\"").arg(named));
    }
    const QList<PictureView*> views = pictureViews();
    if (views.size() != 2) return fail(QStringLiteral("the sample shows no two photos"));
    // The inner corner of the eye on the right of each photo, where the step sends the reader.
    const QPointF astronautCorner(250, 157);
    const QPointF catCorner(295, 155);
    // The tool is picked with the key the tutorial names, not by command.
    if (!pressKey(Qt::Key_A)) return false;
    if (m_frame->currentTool() != ID_TOOLS_ADDDOTS)
        return fail(QStringLiteral("A did not pick the Add Dots tool"));
    const int dots = GetDotCount(0);
    QTest::mouseClick(views[0]->viewport(), Qt::LeftButton, Qt::NoModifier,
                      pointOfPixel(views[0], astronautCorner));
    if (GetDotCount(0) != dots + 1)
        return fail(QStringLiteral("the click added %1 dots").arg(GetDotCount(0) - dots));
    // The new dot is looked up at the index equal to the old count, that is, as the last dot.
    const int added = dots;
    const QPointF onAstronaut = dotOnPicture(views[0], added);
    // Where the added dot sits on the second photo before it is dragged to the cat's eye.
    const QPointF before = dotOnPicture(views[1], added);
    QTest::qWait(200);
    shoot(QStringLiteral("tutorial_step_4_dot_added"));
    // The click must land within 2 pixels of the eye corner in the first photo.
    if (QLineF(onAstronaut, astronautCorner).length() > 2)
        return fail(QStringLiteral("the dot is not where the photo was clicked"));

    // With Add Dots still chosen a drag moves nothing; the step names the tool that does.
    if (!pressKey(Qt::Key_D)) return false;
    if (m_frame->currentTool() != ID_TOOLS_MOVEDOTS)
        return fail(QStringLiteral("D did not pick the Move Dots tool"));
    // Dragged from the dot's current spot to the cat's eye corner, both mapped from photo pixels
    // to view points.
    drag(views[1], pointOfPixel(views[1], before), pointOfPixel(views[1], catCorner));
    const QPointF after = dotOnPicture(views[1], added);
    ReportCheckLine(QStringLiteral("step 4: dot %1 on the second photo (%2, %3) -> (%4, %5)")
                        .arg(added)
                        .arg(before.x())
                        .arg(before.y())
                        .arg(after.x())
                        .arg(after.y()));
    // Within 3 pixels of the corner, while the first photo's dot must not move at all.
    if (QLineF(after, catCorner).length() > 3)
        return fail(QStringLiteral("the dragged dot did not reach the cat's eye"));
    if (dotOnPicture(views[0], added) != onAstronaut)
        return fail(QStringLiteral("the drag moved the dot on the first photo too"));
    // The new dot must not fold or squeeze any triangle of the mesh between the two photos.
    const QString torn = tornTriangles(views[0]->pictureRef().morph);
    if (!torn.isEmpty())
        return fail(QStringLiteral("with the new dot the morph tears the photos: %1").arg(torn));

    PreviewViewer* preview = m_frame->previewViewer(false);
    if (preview == nullptr) return fail(QStringLiteral("no preview to play again"));
    // From frame 0, so the screenshot shows the morph with the new dot playing.
    preview->setCurrentFrame(0);
    if (!m_frame->sendCommand(ID_PREVIEW_PLAY)) return fail(QStringLiteral("Play is disabled"));
    waitFor([&] { return preview->currentFrame() > 10; });
    QTest::qWait(300);
    shoot(QStringLiteral("tutorial_step_4"));
    m_frame->sendCommand(ID_PREVIEW_STOP);
    return true;
}

namespace {

// Keeps the addresses handed to the desktop instead of opening them.
class RecordingLauncher final : public UrlLauncher {
public:
    // Records each address in order and reports success, so the program goes on as if the desktop
    // had opened it.
    bool launch(const QString& url) override {
        launched << url;
        return true;
    }
    QStringList launched;
};

}  // namespace

bool JourneyDriver::saveAndRenderAsTheTutorialSays() {
    if (!scrollTutorialTo(QStringLiteral("5. Save and render")))
        return fail(QStringLiteral("the tutorial has no step \"5. Save and render\""));
    // Read up to "Next", the heading that follows step 5.
    const QString text = tutorialText(QStringLiteral("5. Save and render"), QStringLiteral("Next"));
    const QString optionsItem = QStringLiteral("Timeline > Timeline Options...");
    const QString option = QStringLiteral("Open the result after rendering");
    const QString renderItem = QStringLiteral("File > Render Timeline...");
    // The step must name the options item, the option, the render item and the save shortcut.
    for (const QString& named : {optionsItem, option, renderItem, QStringLiteral("Ctrl+S")}) {
        if (!text.contains(named))
            return fail(QStringLiteral("step 5 does not name %1").arg(named));
    }
    // Declared before `launches` so that it is destroyed after it.
    RecordingLauncher desktop;
    const ScopedUiServices launches(nullptr, nullptr, &desktop);

    bool ticked = false;
    whenModal("TimelineOptionsDialog", [&](QWidget* dialog) {
        // The option is found by its shown text with the accelerator mark removed; every visible
        // box with that text is checked.
        for (auto* box : dialog->findChildren<QCheckBox*>()) {
            if (QString(box->text()).remove(QLatin1Char('&')) != option || !box->isVisible())
                continue;
            box->setChecked(true);
            ticked = true;
        }
        QTest::qWait(200);
        shoot(QStringLiteral("tutorial_step_5_options"));
        static_cast<QDialog*>(dialog)->accept();
    });
    QAction* options = menuBarItem(optionsItem);
    if (options == nullptr || !options->isEnabled())
        return fail(QStringLiteral("beginner mode has no %1").arg(optionsItem));
    options->trigger();
    if (!ticked) return fail(QStringLiteral("Timeline Options shows no \"%1\"").arg(option));

    // The sample is an untitled copy: Ctrl+S asks for a name, in the documents folder.
    const QString documents = QDir(m_frame->folders().documents).absolutePath();
    QString savedIn;
    whenModal("QFileDialog", [&](QWidget* dialog) {
        auto* files = static_cast<QFileDialog*>(dialog);
        savedIn = files->directory().absolutePath();
        // Typed without an extension; the check below expects the saved file to end in .tvl.
        if (!AcceptFileName(files, QStringLiteral("my-first-morph")))
            fail(QStringLiteral("the save dialog did not take a name"));
    });
    if (!pressKey(Qt::Key_S, Qt::ControlModifier)) return false;
    // The folder the dialog showed must be the documents folder.
    if (savedIn != documents)
        return fail(QStringLiteral("Ctrl+S offered %1, not %2").arg(savedIn, documents));
    if (!QFileInfo(QDir(documents).filePath(QStringLiteral("my-first-morph.tvl"))).isFile())
        return fail(QStringLiteral("Ctrl+S saved no my-first-morph.tvl in %1").arg(documents));

    QString shownFolder;
    bool picked = false;
    whenModal("QFileDialog", [&](QWidget* dialog) {
        auto* files = static_cast<QFileDialog*>(dialog);
        // The render's file is looked for in the folder this dialog showed, not in a fixed place.
        shownFolder = files->directory().absolutePath();
        for (const QString& filter : files->nameFilters()) {
            if (!filter.startsWith(QStringLiteral("Animated GIF"))) continue;
            files->selectNameFilter(filter);
            picked = true;
        }
        QTest::qWait(200);
        shoot(QStringLiteral("tutorial_step_5_render"));
        if (!AcceptFileName(files, QStringLiteral("my-first-morph")))
            fail(QStringLiteral("the render dialog did not take a name"));
    });
    QAction* render = menuBarItem(renderItem);
    if (render == nullptr) return fail(QStringLiteral("beginner mode has no %1").arg(renderItem));
    render->trigger();
    if (!picked) return fail(QStringLiteral("the render dialog offers no Animated GIF"));
    // The render may run on after the dialog closed, so its end is awaited before the file is
    // read.
    if (!waitFor([] { return !IsRenderRunning(); }))
        return fail(QStringLiteral("the render did not end"));
    const QString gif = QDir(shownFolder).filePath(QStringLiteral("my-first-morph.gif"));
    QFile written(gif);
    // A GIF written by this render starts with the six bytes "GIF89a".
    if (!written.open(QIODevice::ReadOnly) || !written.read(6).startsWith("GIF89a"))
        return fail(QStringLiteral("no animated GIF in the folder the dialog showed: %1").arg(gif));
    ReportCheckLine(QStringLiteral("step 5: rendered %1; handed to the desktop: %2")
                        .arg(gif, desktop.launched.join(QStringLiteral(", "))));
    // Exactly one address must have been handed over: the GIF's local file URL, fully encoded.
    if (desktop.launched != QStringList{QUrl::fromLocalFile(gif).toString(QUrl::FullyEncoded)})
        return fail(QStringLiteral("the GIF was not handed to the desktop to open"));
    return true;
}

bool JourneyDriver::openTheWarpSample() {
    // What step 5 left is saved, so opening the sample asks nothing.
    if (!scrollTutorialTo(QStringLiteral("Next")))
        return fail(QStringLiteral("the tutorial has no \"Next\""));
    if (!clickTutorialLink(QStringLiteral("the cat with wide eyes")))
        return fail(QStringLiteral("the tutorial offers no warp sample"));
    // A copy of the warp sample: untitled, one morph, and that morph's type read successfully as a
    // warp.
    const auto warpOpened = [] {
        int type = -1;
        return TheEngine().IsLayoutOpen() && TheEngine().GetLayoutPath().empty() &&
               TheEngine().GetMorphCount() == 1 && TheEngine().GetMorphType(0, &type) == 0 &&
               type == MorphTypeWarp;
    };
    if (!waitFor(warpOpened))
        return fail(QStringLiteral("the tutorial's link opened no copy of the warp sample"));
    // A warp still shows two pictures, its start and its end.
    if (!waitFor([this] { return pictureViews().size() == 2; }))
        return fail(QStringLiteral("the warp's start and end did not show"));
    QTest::qWait(300);
    shoot(QStringLiteral("warp_sample"));
    // The stills, in the output folder beside the screenshots, are for eyes to judge.
    return renderTo(QStringLiteral("Portable Network Graphics"), QStringLiteral("warp.png"));
}

bool JourneyDriver::openAndRenderLargeLayout() {
    // Without the environment variable this step is skipped and counts as passed.
    const QString path = qEnvironmentVariable("TAVROLIN_JOURNEY_LARGE_LAYOUT");
    if (path.isEmpty()) return true;
    QElapsedTimer clock;
    clock.start();
    if (!chooseFile([this] { m_frame->sendCommand(ID_FILE_OPENLAYOUT); }, path))
        return fail(QStringLiteral("File > Open showed no file dialog"));
    // Up to a minute for all 20 morphs to load.
    if (!waitFor([] { return TheEngine().GetMorphCount() == 20; }, 60000))
        return fail(QStringLiteral("the large layout did not open"));
    // Awaited only so the timing includes the pictures showing; the result is not checked.
    waitFor([this] { return pictureViews().size() == 2; });
    ReportCheckLine(QStringLiteral("figure: opening 20 morphs of 12-megapixel photos: %1 ms")
                        .arg(clock.elapsed()));
    clock.restart();
    // The render's own failure stops the step; its time is reported as a figure.
    if (!renderTo(QStringLiteral("Uncompressed AVI"), QStringLiteral("large.avi"))) return false;
    ReportCheckLine(
        QStringLiteral("figure: rendering %1 frames at 1280x720 to uncompressed AVI: %2 ms")
            .arg(GetTotalFrameCount())
            .arg(clock.elapsed()));
    // Removed after it is timed so that the large file does not stay in the output folder.
    QFile::remove(m_out.filePath(QStringLiteral("large.avi")));
    return true;
}
