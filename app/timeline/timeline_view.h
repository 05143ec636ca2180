#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <vector>

#include "app/panes/pane_content.h"
#include "app/panes/timeline_window.h"
#include "app/timeline/thumbnail_button.h"
#include "app/util/window_helpers.h"
#include "ui/commands/command_target.h"

class PaneToolBars;

// The timeline strip: a row of morph buttons over a row of column buttons (pictures,
// transition frames, key frames), scrolled sideways. Buttons exist only while they are in
// sight (button 0 of each row stays, hidden); selections are indexes, kept across rebuilds.
class TimelineView : public QAbstractScrollArea, public ViewWindow {
    Q_OBJECT

public:
    explicit TimelineView(QWidget* parent = nullptr);

    // Brings the buttons in line with the engine's table and the scroll position; with
    // updateRange the scroll range is computed anew.
    void layoutButtons(bool updateRange);
    void clearSelections();
    int selectedMorph() const { return m_selectedMorph; }
    int selectedColumn() const { return m_selectedColumn; }
    int columnWidth() const { return m_columnWidth; }
    int morphRowHeight() const { return m_rowHeight; }
    // The height that gives thumbnails of UsableThumbnailSize, with the scroll bar below them.
    int usableHeight() const;

    // The buttons in sight (tests and the screenshot check); null where there is none.
    ThumbnailButton* morphButton(int morph) const;
    ThumbnailButton* columnButton(int column) const;
    int morphButtonCount() const;
    int columnButtonCount() const;

    void selectMorphButton(QAbstractButton* button);
    void selectColumnButton(QAbstractButton* button);

    bool handleCommand(int id, const CommandArgs& args);
    bool updateCommand(CommandUpdate& update);
    // Files dropped on a column (-1: elsewhere); true when the last file loaded.
    bool dropFiles(int column, const QList<QByteArray>& paths);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    ThumbnailButton* makeButton(bool morphRow, int index);
    void destroyButton(std::vector<QPointer<ThumbnailButton>>& list,
                       QHash<QAbstractButton*, int>& map, size_t index);
    void resizeList(std::vector<QPointer<ThumbnailButton>>& list, QHash<QAbstractButton*, int>& map,
                    int count, bool morphRow);
    void onMorphDoubleClick(QAbstractButton* button);
    void onColumnDoubleClick(QAbstractButton* button);
    void onContextMenu(QAbstractButton* button, QPoint globalPos);
    bool confirmDelete(const QString& name);
    void deleteSelectedMorph();
    void deleteSelectedKeyFrame();
    void previewSelectedFrame();
    QWidget* dialogParent();

    int m_rowHeight = 0;
    int m_selectedMorph = -1;
    int m_selectedColumn = -1;
    std::vector<QPointer<ThumbnailButton>> m_morphButtons;
    std::vector<QPointer<ThumbnailButton>> m_columnButtons;
    QHash<QAbstractButton*, int> m_morphMap;
    QHash<QAbstractButton*, int> m_columnMap;
    int m_columnWidth = 1;
    QPointer<ThumbnailButton> m_focusChild;
};

// The window that hosts the strip in the timeline pane or the undocked timeline window: its own
// copy of the timeline toolbar above the view.
class TimelinePane : public QMainWindow,
                     public TimelineWindow,
                     public PaneUsableSize,
                     public CommandTarget,
                     public ViewWindow {
    Q_OBJECT

public:
    explicit TimelinePane(QWidget* parent = nullptr);
    ~TimelinePane() override;

    TimelineView* view() const { return m_view; }

    // TimelineWindow.
    void refreshTimeline() override;
    void resetTimeline() override;

    // PaneUsableSize: high enough for the toolbar and thumbnails of UsableThumbnailSize.
    QSize usableSize() const override;

    // CommandTarget.
    bool onCommand(int id, const CommandArgs& args) override;
    bool onUpdateCommand(CommandUpdate& update) override;

    // Makes the main frame's timeline pane and window hold this.
    static void registerFactory();

private:
    TimelineView* m_view = nullptr;
    std::unique_ptr<PaneToolBars> m_bars;
};
