/*
 * Shows the engine's timeline as a sideways-scrolled strip of thumbnail buttons: one row for
 * morphs and one for the engine's columns. layoutButtons asks the engine for counts and per-morph
 * extents, then creates buttons only for visible slots and destroys those scrolled away. Two
 * hashes map each live button back to its index. Selections are stored as indexes, and every
 * command, double-click, context menu and file drop resolves them against the engine's table when
 * it runs. Each layout change goes through an engine call followed by EndEdit. TimelinePane wraps
 * the view with its own toolbar and forwards pane commands to it.
 */
#include "app/timeline/timeline_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

#include "app/frame/layout_guard.h"
#include "app/frame/main_frame.h"
#include "app/panes/pane_content.h"
#include "app/panes/pane_toolbars.h"
#include "app/preview/preview_frame.h"
#include "app/timeline/timeline_rules.h"
#include "app/workspace/window_rules.h"
#include "dialogs/key_frames/key_frame_dialogs.h"
#include "dialogs/morph_options/morph_options_dialog.h"
#include "dialogs/picture_layout/picture_layout_dialog.h"
#include "engine/model/morph_type.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"
#include "ui/services/ui_services.h"
#include "ui/services/undecodable_name.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"
#include "ui/widgets/theme_colors.h"

namespace {

// Returns an empty string when the engine query fails, otherwise the UTF-8 text converted with
// Utf8ToAnsi.
QString EngineText(const std::function<int(char*, int*)>& fill) {
    std::string text;
    if (!QueryEngineText(fill, &text)) return QString();
    return Utf8ToAnsi(text.c_str());
}

QString MorphName(int morph) {
    return EngineText(
        [morph](char* buffer, int* size) { return TheEngine().GetMorphName(morph, buffer, size); });
}

// Same query pattern as EngineText, but picture titles go through PictureTitleToAnsi instead.
QString LongTitle(int morph, int side, int location) {
    std::string text;
    if (!QueryEngineText(
            [&](char* buffer, int* size) {
                return TheEngine().GetPictureTitleLong(morph, side, location, buffer, size);
            },
            &text))
        return QString();
    return PictureTitleToAnsi(text);
}

// A picture column wins over a key-frame location; a column with neither, such as a plain frame
// column, gets no tooltip.
QString ColumnToolTip(int column) {
    const ColumnInfo c = ReadColumn(TheEngine(), column);
    if (c.picture >= 0) return LongTitle(c.morph, c.picture, -1);
    if (c.location >= 0) return LongTitle(c.morph, -1, c.location);
    return QString();
}

// Local files of a drag, whole paths as the system names them, in the order given; none when
// anything else is dragged.
QList<QByteArray> DroppedFiles(const QMimeData* data) {
    QList<QByteArray> files;
    if (data == nullptr || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        const QByteArray path = LocalFilePath(url);
        // A single non-local URL drops the whole list, so mixed drags are refused as a whole.
        if (path.isEmpty()) return {};
        files << path;
    }
    return files;
}

void ShowEngineFailure(QWidget* parent, int result) {
    // Only positive results count as failures; zero and negative results show nothing.
    if (result > 0) ShowMessage(parent, ErrorText(result), MessageKind::Error);
}

}  // namespace

TimelineView::TimelineView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("TimelineView"));
    setFrameShape(QFrame::NoFrame);
    // The bar stays visible but empty and disabled until layoutButtons gives it a range.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setRange(0, 0);
    horizontalScrollBar()->setEnabled(false);
    // Drops land on the viewport, where viewportEvent handles them.
    viewport()->setAcceptDrops(true);
    // paintEvent fills every exposed rect, so Qt can skip clearing the background.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(80, 60);
}

// Morph buttons get column -1. The index is stored in the row's map, so the handlers look it up at
// signal time and ignore a button that destroyButton has already removed.
ThumbnailButton* TimelineView::makeButton(bool morphRow, int index) {
    auto* button = new ThumbnailButton(viewport());
    button->setObjectName(morphRow ? QStringLiteral("TimelineMorphButton")
                                   : QStringLiteral("TimelineColumnButton"));
    button->setColumn(morphRow ? -1 : index);
    if (morphRow) {
        m_morphMap.insert(button, index);
        connect(button, &QAbstractButton::clicked, this,
                [this, button] { selectMorphButton(button); });
        connect(button, &ThumbnailButton::doubleClicked, this,
                [this, button] { onMorphDoubleClick(button); });
    } else {
        m_columnMap.insert(button, index);
        connect(button, &QAbstractButton::clicked, this,
                [this, button] { selectColumnButton(button); });
        connect(button, &ThumbnailButton::doubleClicked, this,
                [this, button] { onColumnDoubleClick(button); });
    }
    connect(button, &ThumbnailButton::contextMenuRequested, this,
            [this, button](QPoint at) { onContextMenu(button, at); });
    // Records the last focused button for focusInEvent to give focus back to.
    connect(button, &ThumbnailButton::focused, this, [this, button] { m_focusChild = button; });
    return button;
}

void TimelineView::destroyButton(std::vector<QPointer<ThumbnailButton>>& list,
                                 QHash<QAbstractButton*, int>& map, size_t index) {
    ThumbnailButton* button = list[index];
    // The slot is cleared first, so a null entry means "no button here".
    list[index] = nullptr;
    if (button == nullptr) return;
    // A command started from this button may still be running inside its signal.
    map.remove(button);
    // Hidden at once, because deleteLater only frees it once control returns to the event loop.
    button->hide();
    button->deleteLater();
}

// A negative count is treated as 0, and buttons past the new end are destroyed. Going from empty
// to non-empty creates button 0 hidden, so each nonempty row always holds one button.
void TimelineView::resizeList(std::vector<QPointer<ThumbnailButton>>& list,
                              QHash<QAbstractButton*, int>& map, int count, bool morphRow) {
    const size_t wanted = static_cast<size_t>(std::max(0, count));
    for (size_t i = wanted; i < list.size(); ++i) destroyButton(list, map, i);
    const bool wasEmpty = list.empty();
    list.resize(wanted);
    if (wasEmpty && wanted > 0) {
        list[0] = makeButton(morphRow, 0);
        list[0]->hide();
    }
}

void TimelineView::layoutButtons(bool updateRange) {
    EngineApi& engine = TheEngine();
    const bool open = engine.IsLayoutOpen() != 0;
    // A closed layout counts as empty, so both rows are emptied.
    const int n = open ? engine.GetMorphCount() : 0;
    const int m = open ? engine.GetTimelineColumnCount() : 0;
    resizeList(m_morphButtons, m_morphMap, n, true);
    resizeList(m_columnButtons, m_columnMap, m, false);
    // With no morphs every remaining button is hidden, even if the engine still reports columns.
    if (n == 0) {
        if (updateRange) {
            horizontalScrollBar()->setRange(0, 0);
            horizontalScrollBar()->setEnabled(false);
        }
        for (const auto& button : m_morphButtons)
            if (button) button->hide();
        for (const auto& button : m_columnButtons)
            if (button) button->hide();
        viewport()->update();
        return;
    }
    m_rowHeight = MorphRowHeight(fontMetrics().height());
    const QSize client = viewport()->size();
    const TimelineGeometry g = ComputeTimelineGeometry(client.height(), m_rowHeight);
    std::vector<int> left(static_cast<size_t>(n));
    std::vector<int> width(static_cast<size_t>(n));
    int total = 0;
    engine.LayoutTimelineColumns(g.columnWidth, 0, g.thumbnailSize, &total, left.data(),
                                 width.data());
    QScrollBar* bar = horizontalScrollBar();
    if (updateRange) {
        const TimelineScrollRange range = ComputeTimelineScroll(total, client.width(), n);
        m_columnWidth = g.columnWidth;
        // setRange may clamp the value; blocking signals keeps that from calling scrollContentsBy
        // and re-entering this method.
        QSignalBlocker blocker(bar);
        bar->setRange(0, range.maximum);
        bar->setPageStep(range.page);
        bar->setSingleStep(std::max(1, m_columnWidth));
        bar->setEnabled(range.enabled);
    }
    // Read after any range change, so it is already clamped.
    const int s = bar->value();
    for (int i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        const ButtonPlace place =
            PlaceMorphButton(left[k], width[k], s, client.width(), m_rowHeight);
        // Button 0 is only hidden, never destroyed; any other button out of sight is destroyed.
        if (!place.visible) {
            if (i == 0) {
                if (m_morphButtons[0]) m_morphButtons[0]->hide();
            } else {
                destroyButton(m_morphButtons, m_morphMap, k);
            }
            continue;
        }
        if (!m_morphButtons[k]) m_morphButtons[k] = makeButton(true, i);
        ThumbnailButton* button = m_morphButtons[k];
        button->setSelected(i == m_selectedMorph);
        button->setGeometry(place.rect);
        // The name and tooltip are read again from the engine on every layout, so renames show up
        // without a separate signal.
        button->setText(MorphName(i));
        button->setToolTip(ToolTipText(CutToolTip(button->text())));
        button->raise();
        button->show();
    }
    for (int j = 0; j < m; ++j) {
        const size_t k = static_cast<size_t>(j);
        const ButtonPlace place =
            PlaceColumnButton(j, g.columnWidth, s, client.width(), m_rowHeight, g.columnHeight);
        if (!place.visible) {
            if (j == 0) {
                if (m_columnButtons[0]) m_columnButtons[0]->hide();
            } else {
                destroyButton(m_columnButtons, m_columnMap, k);
            }
            continue;
        }
        if (!m_columnButtons[k]) m_columnButtons[k] = makeButton(false, j);
        ThumbnailButton* button = m_columnButtons[k];
        button->setSelected(j == m_selectedColumn);
        button->setImageSize(g.thumbnailSize);
        button->setGeometry(place.rect);
        // Column labels come from the engine per column index, so the same button shows different
        // text once columns shift.
        button->setText(EngineText([j](char* buffer, int* size) {
            return TheEngine().GetTimelineColumnLabel(j, buffer, size);
        }));
        button->setToolTip(ToolTipText(CutToolTip(ColumnToolTip(j))));
        button->raise();
        button->show();
    }
    for (const auto& button : m_morphButtons)
        if (button) button->update();
    for (const auto& button : m_columnButtons)
        if (button) button->update();
}

// Sums the client height needed for UsableThumbnailSize, the scroll bar's preferred height and the
// frame on both sides.
int TimelineView::usableHeight() const {
    const int client =
        TimelineClientHeight(UsableThumbnailSize, MorphRowHeight(fontMetrics().height()));
    return client + horizontalScrollBar()->sizeHint().height() + 2 * frameWidth();
}

void TimelineView::clearSelections() {
    for (auto* list : {&m_morphButtons, &m_columnButtons}) {
        for (const auto& button : *list)
            if (button) button->setSelected(false);
    }
    m_selectedMorph = -1;
    m_selectedColumn = -1;
}

// Null for indexes out of range, destroyed buttons and the hidden button 0. Only visible buttons
// count.
ThumbnailButton* TimelineView::morphButton(int morph) const {
    if (morph < 0 || morph >= static_cast<int>(m_morphButtons.size())) return nullptr;
    ThumbnailButton* b = m_morphButtons[static_cast<size_t>(morph)];
    return b != nullptr && !b->isHidden() ? b : nullptr;
}

ThumbnailButton* TimelineView::columnButton(int column) const {
    if (column < 0 || column >= static_cast<int>(m_columnButtons.size())) return nullptr;
    ThumbnailButton* b = m_columnButtons[static_cast<size_t>(column)];
    return b != nullptr && !b->isHidden() ? b : nullptr;
}

int TimelineView::morphButtonCount() const {
    int count = 0;
    for (size_t i = 0; i < m_morphButtons.size(); ++i)
        count += morphButton(static_cast<int>(i)) != nullptr;
    return count;
}

int TimelineView::columnButtonCount() const {
    int count = 0;
    for (size_t i = 0; i < m_columnButtons.size(); ++i)
        count += columnButton(static_cast<int>(i)) != nullptr;
    return count;
}

void TimelineView::selectMorphButton(QAbstractButton* button) {
    // The old button is deselected before the lookup. An unknown or null button therefore clears
    // the selection.
    if (ThumbnailButton* old = morphButton(m_selectedMorph)) old->setSelected(false);
    const auto found = m_morphMap.constFind(button);
    if (button == nullptr || found == m_morphMap.constEnd()) {
        m_selectedMorph = -1;
        return;
    }
    static_cast<ThumbnailButton*>(button)->setSelected(true);
    m_selectedMorph = found.value();
}

void TimelineView::selectColumnButton(QAbstractButton* button) {
    if (ThumbnailButton* old = columnButton(m_selectedColumn)) old->setSelected(false);
    const auto found = m_columnMap.constFind(button);
    if (button == nullptr || found == m_columnMap.constEnd()) {
        m_selectedColumn = -1;
        return;
    }
    static_cast<ThumbnailButton*>(button)->setSelected(true);
    m_selectedColumn = found.value();
}

// Selecting first makes the click also set the selection that later commands read.
void TimelineView::onMorphDoubleClick(QAbstractButton* button) {
    selectMorphButton(button);
    if (m_selectedMorph < 0) return;
    if (MainFrame* frame = RunningMainFrame()) frame->openMorphPictures(m_selectedMorph);
}

void TimelineView::onColumnDoubleClick(QAbstractButton* button) {
    selectColumnButton(button);
    if (m_selectedColumn < 0) return;
    // The column's kind picks the command, which runs through handleCommand like a menu choice.
    handleCommand(ColumnDoubleClickCommand(ReadColumn(TheEngine(), m_selectedColumn)), {});
}

void TimelineView::onContextMenu(QAbstractButton* button, QPoint globalPos) {
    int menu = 0;
    if (m_morphMap.contains(button)) {
        selectMorphButton(button);
        menu = IDR_POPTIMELINEMORPH;
    } else if (m_columnMap.contains(button)) {
        selectColumnButton(button);
        // The column menu depends on what the selected column holds. A button in neither map, one
        // already destroyed, shows no menu.
        menu = ColumnContextMenu(ReadColumn(TheEngine(), m_selectedColumn));
    } else {
        return;
    }
    ShowContextMenu(this, menu, globalPos.x(), globalPos.y(), false);
}

// Falls back to the top-level window when no main frame is running.
QWidget* TimelineView::dialogParent() {
    if (MainFrame* frame = RunningMainFrame()) return frame;
    return window();
}

bool TimelineView::confirmDelete(const QString& name) {
    const QString text =
        LookupText("Q_TIMELINE_MORPH_DELETE1") + name + LookupText("Q_TIMELINE_MORPH_DELETE2");
    return ShowMessage(dialogParent(), text, MessageKind::Question, MessageButtons::YesNo) ==
           MessageAnswer::Yes;
}

void TimelineView::deleteSelectedMorph() {
    if (!confirmDelete(MorphName(m_selectedMorph))) return;
    EngineApi& engine = TheEngine();
    const int result = engine.DeleteMorph(m_selectedMorph);
    // EndEdit runs even when the delete failed.
    engine.EndEdit();
    // Indexes past the new end are dropped; others are kept as they are, even where the rows have
    // shifted.
    if (m_selectedMorph >= engine.GetMorphCount()) m_selectedMorph = -1;
    if (m_selectedColumn >= engine.GetTimelineColumnCount()) m_selectedColumn = -1;
    ShowEngineFailure(dialogParent(), result);
}

void TimelineView::deleteSelectedKeyFrame() {
    const ColumnInfo c = ReadColumn(TheEngine(), m_selectedColumn);
    // Only key-frame columns (location 0 or more) can be deleted here.
    if (c.location < 0) return;
    if (!confirmDelete(LongTitle(c.morph, -1, c.location))) return;
    const int result = TheEngine().DeleteKeyFrame(c.morph, -1, c.location);
    TheEngine().EndEdit();
    ShowEngineFailure(dialogParent(), result);
}

void TimelineView::previewSelectedFrame() {
    const ColumnInfo c = ReadColumn(TheEngine(), m_selectedColumn);
    // Only frame columns can be previewed; the morph-local frame is turned into a global frame for
    // the viewer.
    if (c.frame < 0) return;
    MainFrame* frame = RunningMainFrame();
    PreviewViewer* viewer = frame != nullptr ? frame->previewViewer(true) : nullptr;
    if (viewer == nullptr) return;
    viewer->setCurrentFrame(TheEngine().MorphFrameToGlobalFrame(c.morph, c.frame, 1));
    viewer->markForRedraw();
}

bool TimelineView::handleCommand(int id, const CommandArgs&) {
    EngineApi& engine = TheEngine();
    MainFrame* frame = RunningMainFrame();
    // State is read once, before the switch. type stays -1 when no morph is selected.
    const int morph = m_selectedMorph;
    int type = -1;
    if (morph >= 0) engine.GetMorphType(morph, &type);
    const ColumnInfo column = ReadColumn(engine, m_selectedColumn);
    // Edits of the layout: one undo step each; the engine refreshes the strip itself.
    auto edit = [&](int result) {
        engine.EndEdit();
        ShowEngineFailure(dialogParent(), result);
    };
    switch (id) {
        case ID_TIMELINE_ADDMORPH:
            edit(engine.InsertMorph(engine.GetMorphCount(), AddedMorphType(engine)));
            return true;
        case ID_TIMELINE_ADDWARP:
            edit(engine.InsertMorph(engine.GetMorphCount(), MorphTypeWarp));
            return true;
        case ID_TIMELINE_ADDCOMPOSITE:
            edit(engine.InsertMorph(engine.GetMorphCount(), MorphTypeComposite));
            return true;
        case ID_TIMELINE_INSERTKEYFRAME: {
            int target = morph;
            float percent = 50.0f;
            // The dialog starts on the selected morph at 50 percent, and the key frame is created
            // only if the dialog is accepted.
            if (RunInsertKeyFrameDialog(dialogParent(), &target, &percent))
                edit(engine.CreateKeyFrame(target, -1, percent));
            return true;
        }
        case ID_TIMELINE_MORPHFRAMES:
            // Selections are plain indexes, so they are cleared before the shown column set
            // changes. These toggles make no EndEdit call.
            clearSelections();
            engine.SetShowMorphFrames(engine.GetShowMorphFrames() ? 0 : 1);
            return true;
        case ID_TIMELINE_KEYFRAMES:
            clearSelections();
            engine.SetShowKeyFrames(engine.GetShowKeyFrames() ? 0 : 1);
            return true;
        case ID_TIMELINE_MORPH_SHOW:
            if (frame != nullptr && morph >= 0) frame->openMorphPictures(morph);
            return true;
        case ID_TIMELINE_MORPH_TYPEMORPH:
            // A linked morph keeps its linked type; any other type becomes a plain morph.
            edit(engine.SetMorphType(morph,
                                     type == MorphTypeLinked ? MorphTypeLinked : MorphTypeMorph));
            return true;
        case ID_TIMELINE_MORPH_TYPEWARP:
            edit(engine.SetMorphType(morph, MorphTypeWarp));
            return true;
        case ID_TIMELINE_MORPH_TYPECOMPOSITE:
            edit(engine.SetMorphType(morph, MorphTypeComposite));
            return true;
        case ID_TIMELINE_MORPH_LINK:
            // Switches between linked and plain morph; any other type becomes linked.
            edit(engine.SetMorphType(morph,
                                     type == MorphTypeLinked ? MorphTypeMorph : MorphTypeLinked));
            return true;
        case ID_TIMELINE_MORPH_INSERT:
            // Type -1 leaves the choice to the engine. INSERT puts the new morph at the selected
            // index, and INSERTAFTER at the next one.
            edit(engine.InsertMorph(morph, -1));
            return true;
        case ID_TIMELINE_MORPH_INSERTAFTER:
            edit(engine.InsertMorph(morph + 1, -1));
            return true;
        case ID_TIMELINE_MORPH_DELETE:
            deleteSelectedMorph();
            return true;
        case ID_TIMELINE_MORPH_OPTIONS:
            if (morph >= 0) RunMorphOptionsDialog(dialogParent(), morph);
            return true;
        case ID_TIMELINE_PICTURE_SHOW:
            if (frame != nullptr && column.picture >= 0)
                frame->showPictureFrame(column.morph, column.picture, -1);
            return true;
        case ID_TIMELINE_PICTURE_LOADPICTURE:
            if (frame != nullptr && column.picture >= 0)
                frame->browsePicture(column.morph, column.picture);
            return true;
        case ID_TIMELINE_PICTURE_LAYOUT:
            if (column.picture >= 0)
                RunPictureLayoutDialog(dialogParent(), column.morph, column.picture);
            return true;
        case ID_TIMELINE_KEYFRAME_SHOW:
            if (frame != nullptr && column.location >= 0)
                frame->showPictureFrame(column.morph, -1, column.location);
            return true;
        case ID_TIMELINE_KEYFRAME_DELETE:
            deleteSelectedKeyFrame();
            return true;
        case ID_TIMELINE_MORPHFRAME_PREVIEW:
            previewSelectedFrame();
            return true;
        case ID_TIMELINE_MORPHFRAME_MAKEKEY:
            if (column.frame >= 0)
                edit(engine.CreateKeyFrameAtFrame(column.morph, -1, column.frame));
            return true;
        default:
            // Other ids are claimed only if they belong to a timeline context menu.
            return IsTimelineContextMenu(id);
    }
}

bool TimelineView::updateCommand(CommandUpdate& update) {
    return TimelineCommandState(update, TheEngine(), m_selectedMorph, m_selectedColumn);
}

bool TimelineView::dropFiles(int column, const QList<QByteArray>& paths) {
    MainFrame* frame = RunningMainFrame();
    EngineApi& engine = TheEngine();
    const bool done = DropFilesOnColumns(
        engine, column, paths, [frame, &engine](int morph, int picture, const QByteArray& path) {
            if (frame != nullptr) return frame->loadPictureFile(morph, picture, path);
            std::string reason;
            return engine.LoadPicture(morph, picture, path.constData(), &reason) == 0;
        });
    // One EndEdit for the whole drop, whatever the load results.
    engine.EndEdit();
    return done;
}

void TimelineView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    // Only the background is painted here; the buttons are child widgets and paint themselves.
    painter.fillRect(event->rect(), PreviewBackground(CurrentVisualStyle()));
}

void TimelineView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new client size changes the geometry and page, so the range is recomputed.
    layoutButtons(true);
}

// The deltas are unused: button places are recomputed from the bar's value without touching the
// range.
void TimelineView::scrollContentsBy(int, int) {
    layoutButtons(false);
}

void TimelineView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The QPointer becomes null once that button is deleted, so focus stays on the view then.
    if (m_focusChild && !m_focusChild->isHidden()) m_focusChild->setFocus();
}

bool TimelineView::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            // Returning true without accepting refuses the drag and keeps the default handling
            // from running.
            if (DroppedFiles(drag->mimeData()).isEmpty() || !TheEngine().IsLayoutOpen()) {
                drag->ignore();
                return true;
            }
            drag->setDropAction(Qt::LinkAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QList<QByteArray> files = DroppedFiles(drop->mimeData());
            if (files.isEmpty() || !TheEngine().IsLayoutOpen()) {
                drop->ignore();
                return true;
            }
            int column = -1;
            // Walks up from the widget under the cursor to the first button. A column button gives
            // its index; a morph button or empty space gives -1.
            for (QWidget* w = viewport()->childAt(drop->position().toPoint()); w != nullptr;
                 w = w->parentWidget()) {
                if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                    column = m_columnMap.value(button, -1);
                    break;
                }
            }
            drop->setDropAction(Qt::LinkAction);
            // The drop is accepted before the files are loaded.
            drop->accept();
            dropFiles(column, files);
            return true;
        }
        default:
            return QAbstractScrollArea::viewportEvent(event);
    }
}

TimelinePane::TimelinePane(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TimelinePaneWindow"));
    // Lets this QMainWindow be embedded as a child instead of opening as its own window.
    setWindowFlags(Qt::Widget);
    m_view = new TimelineView(this);
    setCentralWidget(m_view);
    m_bars = std::make_unique<PaneToolBars>(this, QStringList{QStringLiteral("TB_TIMELINE")});
    // The first layout uses the engine's table as it is when the pane is built.
    m_view->layoutButtons(true);
}

TimelinePane::~TimelinePane() = default;

void TimelinePane::refreshTimeline() {
    // Layout runs first, so the buttons exist before their thumbnails are refreshed; only column
    // buttons in sight are refreshed.
    m_view->layoutButtons(true);
    for (int j = 0; j < TheEngine().GetTimelineColumnCount(); ++j)
        if (ThumbnailButton* button = m_view->columnButton(j)) button->refreshThumbnail();
    m_view->viewport()->update();
}

void TimelinePane::resetTimeline() {
    m_view->clearSelections();
    refreshTimeline();
}

QSize TimelinePane::usableSize() const {
    // The toolbar and the rest around the view stay as they are at the least size.
    const QSize least = minimumSizeHint();
    // Example: least height 100, view minimum 60 (set in its constructor) and usable height 150
    // give 190.
    return QSize(least.width(), least.height() - m_view->minimumHeight() + m_view->usableHeight());
}

bool TimelinePane::onCommand(int id, const CommandArgs& args) {
    return m_view->handleCommand(id, args);
}

bool TimelinePane::onUpdateCommand(CommandUpdate& update) {
    return m_view->updateCommand(update);
}

void TimelinePane::registerFactory() {
    // Each call builds a new pane; the int argument is ignored.
    SetPaneContentFactory(
        TimelinePaneId, [](int, QWidget* parent) -> QWidget* { return new TimelinePane(parent); });
}
