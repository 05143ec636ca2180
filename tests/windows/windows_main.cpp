// The real program under a window manager, started as a user starts it with a layout, then one
// check of its windows, named by TAVROLIN_WINDOWS_CHECK:
//   groups   a click in the end picture makes it the one Ctrl+1 zooms, the title names it, and
//            the Window menu lists both pictures with it ticked; Windows... opens;
//   notabs   without tabs the two pictures fill the left and right halves;
//   floating the preview is made floating at a place, then File > Exit;
//   restored the preview is back floating at that place, also after Ctrl+P twice;
//   keys     Customize asks before it moves Ctrl+S to Open Layout, the File menu then shows the
//            keys as they are, and the Open Layout dialog's title is plain text;
//   files    Open Layout, Save Layout As, Render and Load Picture show every text whole; a
//            sample opened from its folder is offered the documents folder for saving, and each
//            Load Picture starts where the last one took a picture;
//   squeeze  the window made small, then maximised: the timeline grows back to the height it
//            had, with thumbnails as large; then File > Exit;
//   squeezed after that restart the timeline comes back at that height, not squashed.
// The timeline's height at the start of squeeze goes to timeline.txt.
// Screenshots and the preview's place (place.txt) go to TAVROLIN_WINDOWS_OUT. Each check prints
// "ok" or "FAILED" lines; the exit code is 0 only when none failed.
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>

#include "app/commands/command_bars.h"
#include "app/commands/customize_dialog.h"
#include "app/core/app_folders.h"
#include "app/core/program.h"
#include "app/frame/command_bar_host.h"
#include "app/frame/main_frame.h"
#include "app/timeline/timeline_view.h"
#include "app/views/picture_view.h"
#include "app/workspace/picture_workspace.h"
#include "app/workspace/window_rules.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/services/file_dialog_test_support.h"

namespace {

int g_failures = 0;
QDir g_out;

void Check(bool passed, const QString& what) {
    std::printf("%s: %s\n", passed ? "ok" : "FAILED", what.toUtf8().constData());
    std::fflush(stdout);
    if (!passed) ++g_failures;
}

void Shoot(const QString& name) {
    QApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    const bool saved = screen != nullptr && screen->grabWindow(0).save(g_out.filePath(name));
    Check(saved, QStringLiteral("screenshot %1").arg(name));
}

void Settle(int ms) {
    QTest::qWait(ms);
}

// Waits until the window system has brought the condition about (an activation, the window
// manager's placing); the limit is a safety net that only a broken run reaches, however busy
// the machine. The check that follows tells whether it came.
bool WaitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 60000);
}

PictureView* ViewOf(ChildFrame* frame) {
    return frame != nullptr ? qobject_cast<PictureView*>(frame->view()) : nullptr;
}

QString RectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

void CheckGroups(MainFrame* frame) {
    ChildFrame* start = frame->findPictureFrame(0, 0, -1, false);
    ChildFrame* end = frame->findPictureFrame(0, 1, -1, false);
    PictureView* startView = ViewOf(start);
    PictureView* endView = ViewOf(end);
    Check(startView != nullptr && endView != nullptr, "both pictures are open");
    if (startView == nullptr || endView == nullptr) return;
    const double startZoom = startView->currentZoom();
    const double endZoom = endView->currentZoom();
    // The user works in the start picture, then clicks into the end picture.
    QTest::mouseClick(startView->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    Settle(200);
    QTest::mouseClick(endView->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    WaitFor([frame, end] {
        return frame->workspace()->activeFrame() == end &&
               frame->windowTitle().contains(end->windowTitle());
    });
    Check(frame->workspace()->activeFrame() == end, "the clicked end picture is the active one");
    Check(frame->windowTitle().contains(end->windowTitle()),
          QStringLiteral("the title names it: %1").arg(frame->windowTitle()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_1, Qt::ControlModifier);
    WaitFor([endView] { return qAbs(endView->currentZoom() - 100.0) < 0.01; });
    Check(qAbs(endView->currentZoom() - 100.0) < 0.01 && qAbs(endZoom - 100.0) > 0.01,
          QStringLiteral("Ctrl+1 zoomed the end picture to 100 % (was %1 %)").arg(endZoom));
    Check(qAbs(startView->currentZoom() - startZoom) < 0.01,
          QStringLiteral("the start picture kept its zoom %1 %").arg(startZoom));
    Shoot(QStringLiteral("groups_ctrl1_on_end_picture.png"));

    CommandBarHost& host = CommandBarHost::forFrame(*frame);
    QMenu* windowMenu = host.bars().popupMenu(QStringLiteral("WINDOW"));
    windowMenu->popup(frame->mapToGlobal(QPoint(300, 60)));
    Settle(300);
    QList<QAction*> entries;
    for (QAction* a : windowMenu->actions())
        if (a->isVisible() && !a->isSeparator() && host.registry().commandOf(a) == 0) entries << a;
    Check(entries.size() == 2,
          QStringLiteral("the Window menu lists %1 windows").arg(entries.size()));
    Check(host.registry().action(ID_WINDOW_WINDOWMGR)->isEnabled(), "Windows... is enabled");
    Shoot(QStringLiteral("groups_window_menu.png"));
    windowMenu->hide();
    for (QAction* entry : entries) {
        if (entry->text().contains(start->windowTitle())) {
            Check(!entry->isChecked(), "the start picture's entry is not ticked");
            entry->trigger();
        } else {
            Check(entry->isChecked(), "the end picture's entry is ticked");
        }
    }
    WaitFor([frame, start] { return frame->workspace()->activeFrame() == start; });
    Check(frame->workspace()->activeFrame() == start, "picking the start picture activates it");
    bool dialogSeen = false;
    QTimer::singleShot(500, frame, [&dialogSeen] {
        QWidget* dialog = QApplication::activeModalWidget();
        dialogSeen = dialog != nullptr;
        Shoot(QStringLiteral("groups_windows_dialog.png"));
        if (dialog != nullptr) dialog->close();
    });
    frame->sendCommand(ID_WINDOW_WINDOWMGR);
    Check(dialogSeen, "Windows... opens its dialog in the tab groups");
}

void CheckNoTabs(MainFrame* frame) {
    ChildFrame* start = frame->findPictureFrame(0, 0, -1, false);
    ChildFrame* end = frame->findPictureFrame(0, 1, -1, false);
    const auto [left, right] = SideBySideRects(frame->workspace()->clientRect());
    const QRect first = frame->workspace()->frameGeometry(start);
    const QRect second = frame->workspace()->frameGeometry(end);
    Check(first == left, QStringLiteral("the start picture fills the left half: %1, half %2")
                             .arg(RectText(first), RectText(left)));
    Check(second == right, QStringLiteral("the end picture fills the right half: %1, half %2")
                               .arg(RectText(second), RectText(right)));
    Shoot(QStringLiteral("notabs_start_up.png"));
}

QRect PreviewWindowPlace(QDockWidget* preview) {
    return preview->windowHandle() != nullptr ? preview->frameGeometry() : QRect();
}

void FloatPreview(MainFrame* frame) {
    QDockWidget* preview = frame->pane(132);
    Check(preview != nullptr, "the preview pane is open");
    if (preview == nullptr) return;
    preview->setFloating(true);
    Settle(300);
    preview->move(520, 180);
    preview->resize(380, 330);
    Settle(600);
    const QRect place = PreviewWindowPlace(preview);
    QFile file(g_out.filePath(QStringLiteral("place.txt")));
    Check(file.open(QIODevice::WriteOnly) && file.write(RectText(place).toUtf8()) > 0,
          QStringLiteral("the floating preview stands at %1").arg(RectText(place)));
    Shoot(QStringLiteral("floating_preview_before_exit.png"));
}

void CheckRestored(MainFrame* frame) {
    QFile file(g_out.filePath(QStringLiteral("place.txt")));
    const QString place = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : "";
    for (int round = 0; round < 2; ++round) {
        // Placed, and in front of the main window, once the window manager has done both.
        WaitFor([frame, &place] {
            QDockWidget* preview = frame->pane(132);
            if (preview == nullptr || !preview->isFloating() || !preview->isVisible() ||
                RectText(PreviewWindowPlace(preview)) != place)
                return false;
            QWidget* seen = QApplication::widgetAt(preview->geometry().center());
            return seen != nullptr && (seen == preview || preview->isAncestorOf(seen));
        });
        QDockWidget* preview = frame->pane(132);
        const bool floating = preview != nullptr && preview->isFloating() && preview->isVisible();
        if (floating) {
            // In front of the main window, where the user can see it.
            QWidget* seen = QApplication::widgetAt(preview->geometry().center());
            Check(seen != nullptr && (seen == preview || preview->isAncestorOf(seen)),
                  "the floating preview is in front of the main window");
        }
        const QString now = floating ? RectText(PreviewWindowPlace(preview)) : QString();
        Check(floating && now == place,
              QStringLiteral("%1 the preview floats at %2 (was %3)")
                  .arg(round == 0 ? "after the restart" : "after Ctrl+P twice", now, place));
        Shoot(round == 0 ? QStringLiteral("floating_preview_restored.png")
                         : QStringLiteral("floating_preview_after_ctrl_p.png"));
        QTest::keyClick(frame, Qt::Key_P, Qt::ControlModifier);
        auto hidden = [frame] {
            return frame->pane(132) == nullptr || !frame->pane(132)->isVisible();
        };
        WaitFor(hidden);
        Check(hidden(), "Ctrl+P hides the preview");
        QTest::keyClick(frame, Qt::Key_P, Qt::ControlModifier);
    }
}

QPushButton* ButtonWithText(QWidget* parent, const QString& text) {
    for (QPushButton* button : parent->findChildren<QPushButton*>())
        if (button->text().remove(QLatin1Char('&')) == text) return button;
    return nullptr;
}

void CheckKeys(MainFrame* frame) {
    QString question;
    QTimer::singleShot(500, frame, [&question] {
        auto* dialog = qobject_cast<CustomizeDialog*>(QApplication::activeModalWidget());
        Check(dialog != nullptr, "Customize opens");
        if (dialog == nullptr) return;
        dialog->findChild<QTabWidget*>()->setCurrentIndex(1);
        dialog->selectCommand(0, ID_FILE_OPENLAYOUT);
        auto* edit = dialog->findChild<QKeySequenceEdit*>();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
        Settle(1200);
        QTimer::singleShot(500, dialog, [&question] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            Check(box != nullptr, "assigning a taken key asks first");
            if (box == nullptr) return;
            question = box->text();
            Shoot(QStringLiteral("keys_question.png"));
            box->button(QMessageBox::Yes)->click();
        });
        QPushButton* assign = ButtonWithText(dialog, QStringLiteral("Assign"));
        Check(assign != nullptr && assign->isEnabled(), "Assign is there");
        if (assign != nullptr) QTest::mouseClick(assign, Qt::LeftButton);
        Settle(300);
        Shoot(QStringLiteral("keys_customize.png"));
        dialog->accept();
    });
    frame->sendCommand(XTP_ID_CUSTOMIZE);
    Check(question.contains(QStringLiteral("\"Save Layout\"")) &&
              question.contains(QStringLiteral("\"Open Layout\"")),
          QStringLiteral("the question names both commands: %1").arg(question));

    CommandBarHost& host = CommandBarHost::forFrame(*frame);
    QMenu* file = host.bars().popupMenu(QStringLiteral("FILE"));
    file->popup(frame->mapToGlobal(QPoint(10, 30)));
    Settle(400);
    const QString open = host.registry().action(ID_FILE_OPENLAYOUT)->text();
    const QString save = host.registry().action(ID_FILE_SAVELAYOUT)->text();
    Check(open.endsWith(QStringLiteral("\tCtrl+S")) && !save.contains(QLatin1Char('\t')),
          QStringLiteral("the File menu shows the keys as they are: '%1', '%2'").arg(open, save));
    Shoot(QStringLiteral("keys_file_menu.png"));
    file->hide();

    QString title;
    QTimer::singleShot(800, frame, [&title] {
        QWidget* dialog = QApplication::activeModalWidget();
        title = dialog != nullptr ? dialog->windowTitle() : QString();
        Shoot(QStringLiteral("keys_open_layout_dialog.png"));
        if (dialog != nullptr) dialog->close();
    });
    frame->sendCommand(ID_FILE_OPENLAYOUT);
    Check(title == QStringLiteral("Open Layout"),
          QStringLiteral("the file dialog's title is plain: '%1'").arg(title));
}

int ListedCount(QFileDialog* dialog) {
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
        const QString name = view->objectName();
        if (view->isVisible() &&
            (name == QLatin1String("treeView") || name == QLatin1String("listView")))
            return view->model()->rowCount(view->rootIndex());
    }
    return 0;
}

bool SameFolder(const QString& a, const QString& b) {
    return QDir(a).canonicalPath() == QDir(b).canonicalPath();
}

// Runs `open`, which shows a file dialog; once the dialog lists its folder, checks that every
// text shows whole, shoots it as `shot` and hands it to `answer`, which accepts or cancels it.
void WithFileDialog(const QString& shot, const std::function<void()>& open,
                    const std::function<void(QFileDialog*)>& answer) {
    bool seen = false;
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, shot, answer, &seen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        seen = true;
        for (int waited = 0; ListedCount(dialog) == 0 && waited < 5000; waited += 100) Settle(100);
        Settle(600);
        const QStringList cut = CutFileDialogTexts(*dialog);
        Check(cut.isEmpty(), QStringLiteral("%1 shows every text whole: %2")
                                 .arg(dialog->windowTitle(), cut.join(QStringLiteral("; "))));
        Shoot(shot);
        answer(dialog);
        if (dialog->isVisible()) dialog->reject();
    });
    poll->start(50);
    open();
    Check(seen, QStringLiteral("%1 opened a file dialog").arg(shot));
    if (!seen) delete poll;
}

// Types the path into the name field and accepts it, as a user does.
void AcceptFile(QFileDialog* dialog, const QString& path) {
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    static_cast<QDialog*>(dialog)->accept();
}

void CheckFiles(MainFrame* frame) {
    const QString sample = FindDataFolder() + QStringLiteral("Samples/astronaut-to-cat.tvl");
    const QString documents = frame->folders().documents;
    WithFileDialog(
        QStringLiteral("files_open_layout.png"),
        [frame] { frame->sendCommand(ID_FILE_OPENLAYOUT); },
        [&sample](QFileDialog* dialog) {
            // Into the samples' folder, as a user browses there.
            dialog->setDirectory(QFileInfo(sample).absolutePath());
            Settle(600);
            AcceptFile(dialog, sample);
        });
    Settle(800);
    WithFileDialog(
        QStringLiteral("files_save_sample_copy_as.png"),
        [frame] { frame->sendCommand(ID_FILE_SAVELAYOUTAS); },
        [&documents](QFileDialog* dialog) {
            const QString folder = dialog->directory().absolutePath();
            Check(SameFolder(folder, documents),
                  QStringLiteral("the sample's copy is offered %1 for saving (%2)")
                      .arg(documents, folder));
        });
    WithFileDialog(
        QStringLiteral("files_render.png"), [frame] { frame->sendCommand(ID_FILE_RENDER); },
        [](QFileDialog*) {});

    // Three Load Picture dialogs in a row: each starts where the one before took its picture.
    const QString photos = QDir(documents).filePath(QStringLiteral("photo shoot"));
    QDir().mkpath(photos);
    const QString picture = QDir(photos).filePath(QStringLiteral("cat.jpg"));
    QFile::copy(QFileInfo(sample).absolutePath() + QStringLiteral("/cat.jpg"), picture);
    for (int round = 0; round < 3; ++round) {
        WithFileDialog(
            QStringLiteral("files_load_picture_%1.png").arg(round + 1),
            [frame] { frame->browsePicture(0, 1); },
            [round, &picture, &photos](QFileDialog* dialog) {
                const QString folder = dialog->directory().absolutePath();
                if (round > 0)
                    Check(SameFolder(folder, photos),
                          QStringLiteral("Load Picture %1 starts in %2 (%3)")
                              .arg(round + 1)
                              .arg(photos, folder));
                AcceptFile(dialog, picture);
            });
        Settle(600);
    }
}

struct TimelineSize {
    int pane = 0;       // the pane's height
    int thumbnail = 0;  // the side of the first column's thumbnail
};

TimelineSize MeasureTimeline(MainFrame* frame) {
    TimelineSize size;
    QDockWidget* dock = frame->pane(TimelinePaneId);
    if (dock == nullptr || dock->isHidden()) return size;
    size.pane = dock->height();
    if (auto* timeline = dynamic_cast<TimelinePane*>(dock->widget()))
        if (ThumbnailButton* button = timeline->view()->columnButton(0))
            size.thumbnail = button->imageSize();
    return size;
}

QString SizeText(const TimelineSize& size) {
    return QStringLiteral("%1 px high, thumbnails %2 px").arg(size.pane).arg(size.thumbnail);
}

void Squeeze(MainFrame* frame) {
    const TimelineSize before = MeasureTimeline(frame);
    Check(before.pane > 0 && before.thumbnail > 0,
          QStringLiteral("the timeline is shown: %1").arg(SizeText(before)));
    QFile file(g_out.filePath(QStringLiteral("timeline.txt")));
    if (file.open(QIODevice::WriteOnly)) file.write(QByteArray::number(before.pane));
    Shoot(QStringLiteral("squeeze_0_before.png"));
    frame->showNormal();
    Settle(400);
    frame->resize(frame->minimumSizeHint());
    WaitFor([frame, &before] { return MeasureTimeline(frame).pane < before.pane; });
    const TimelineSize small = MeasureTimeline(frame);
    Check(small.pane < before.pane,
          QStringLiteral("the small window squeezes the timeline: %1").arg(SizeText(small)));
    Shoot(QStringLiteral("squeeze_1_small.png"));
    frame->showMaximized();
    WaitFor([frame, &before] {
        const TimelineSize now = MeasureTimeline(frame);
        return now.pane >= before.pane && now.thumbnail >= before.thumbnail;
    });
    const TimelineSize after = MeasureTimeline(frame);
    Check(after.pane >= before.pane && after.thumbnail >= before.thumbnail,
          QStringLiteral("maximised, the timeline grows back: %1 (was %2)")
              .arg(SizeText(after), SizeText(before)));
    Shoot(QStringLiteral("squeeze_2_maximised.png"));
}

void CheckSqueezed(MainFrame* frame) {
    QFile file(g_out.filePath(QStringLiteral("timeline.txt")));
    const int before = file.open(QIODevice::ReadOnly) ? file.readAll().toInt() : 0;
    WaitFor([frame, before] { return MeasureTimeline(frame).pane >= before; });
    const TimelineSize now = MeasureTimeline(frame);
    Check(now.pane >= before,
          QStringLiteral("after the restart the timeline is %1 (was %2 px high)")
              .arg(SizeText(now))
              .arg(before));
    Shoot(QStringLiteral("squeeze_3_restarted.png"));
}

}  // namespace

int main(int argc, char* argv[]) {
    g_out = QDir(qEnvironmentVariable("TAVROLIN_WINDOWS_OUT", QStringLiteral(".")));
    const QString check = qEnvironmentVariable("TAVROLIN_WINDOWS_CHECK");
    const int code = RunTavrolin(argc, argv, [&check](MainFrame* frame) {
        auto* shown = new QTimer(frame);
        QObject::connect(shown, &QTimer::timeout, frame, [frame, shown, check] {
            if (frame->windowHandle() == nullptr || !frame->windowHandle()->isExposed()) return;
            shown->stop();
            // The window manager's placing and the start-up timer's actions come first.
            QTimer::singleShot(1500, frame, [frame, check] {
                if (check == QLatin1String("groups")) {
                    CheckGroups(frame);
                } else if (check == QLatin1String("notabs")) {
                    CheckNoTabs(frame);
                } else if (check == QLatin1String("floating")) {
                    FloatPreview(frame);
                } else if (check == QLatin1String("restored")) {
                    CheckRestored(frame);
                } else if (check == QLatin1String("keys")) {
                    CheckKeys(frame);
                } else if (check == QLatin1String("files")) {
                    CheckFiles(frame);
                } else if (check == QLatin1String("squeeze")) {
                    Squeeze(frame);
                } else if (check == QLatin1String("squeezed")) {
                    CheckSqueezed(frame);
                } else {
                    Check(false, QStringLiteral("unknown check '%1'").arg(check));
                }
                // File > Exit as a user ends; a changed layout is not saved.
                auto* answer = new QTimer(frame);
                QObject::connect(answer, &QTimer::timeout, frame, [] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (box != nullptr && box->button(QMessageBox::No) != nullptr)
                        box->button(QMessageBox::No)->click();
                });
                answer->start(200);
                frame->sendCommand(ID_FILE_EXIT);
            });
        });
        shown->start(5);
    });
    return code == 0 && g_failures == 0 ? 0 : 1;
}
