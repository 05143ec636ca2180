#pragma once

#include <QList>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <functional>

#include "app/workspace/child_frame.h"
#include "ui/commands/command_ids.h"

class MdiBackground;
class QMdiSubWindow;
class QTabWidget;

// The tab workspace in the groups mode: tab groups side by side (or stacked), one tab per
// child window. An empty workspace shows the tinted texture.
class PictureTabClient : public QSplitter {
    Q_OBJECT

public:
    explicit PictureTabClient(QWidget* parent = nullptr);

    int groupCount() const;
    // The group holding the frame's tab; -1 for null or a frame without a tab.
    int tabGroupIndex(ChildFrame* frame) const;
    // The group holding the active frame's tab; -1 when there is none.
    int activeTabGroupIndex() const;
    // Below the group count: into that group; otherwise into a new group after the last, which
    // takes half of the last group's width.
    void moveToTabGroup(ChildFrame* frame, int group);
    void selectTab(ChildFrame* frame);
    // Takes a frame out of its tab (it keeps living); nothing without a tab.
    void takeFrame(ChildFrame* frame);
    ChildFrame* activeFrame() const;
    // Puts every group side by side (horizontal) or one above the other.
    void tileGroups(Qt::Orientation orientation);
    // Captions, tooltips and close buttons from the frames.
    void refreshTabs();
    void setClosable(bool closable);

signals:
    void frameActivated(ChildFrame* frame);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTabWidget* group(int index) const;
    QTabWidget* addGroup();
    void dropEmptyGroups();
    QPointer<ChildFrame> m_active;
    bool m_closable = true;
};

// The central workspace of the main frame in one of its three forms: the textured MDI area
// without tabs, the MDI area in tabbed view, or the tab groups. Switching moves every window.
class PictureWorkspace : public QStackedWidget {
    Q_OBJECT

public:
    enum Mode {
        NoTabs = ID_VIEW_TABS_NONE,
        RegularTabs = ID_VIEW_TABS_REGULAR,
        TabGroups = ID_VIEW_TABS_GROUPS
    };

    explicit PictureWorkspace(QWidget* parent = nullptr);
    ~PictureWorkspace() override;

    int mode() const { return m_mode; }
    void setMode(int mode);

    // Takes a new frame in (hidden until shown by the caller's arrangement); with groups it
    // lands in the active group (group 0 when there is none).
    void addFrame(ChildFrame* frame);
    QList<ChildFrame*> frames() const;
    ChildFrame* activeFrame() const;
    void activate(ChildFrame* frame);
    void maximize(ChildFrame* frame);
    // Destroys every frame.
    void closeAll();

    // MDI forms: the frame's window geometry in the area; groups: nothing.
    void setFrameGeometry(ChildFrame* frame, const QRect& rect);
    QRect frameGeometry(ChildFrame* frame) const;
    bool isMaximized(ChildFrame* frame) const;
    void restore(ChildFrame* frame);
    // Without tabs: shows the frame's window minimised; in the tab forms: nothing.
    void minimize(ChildFrame* frame);
    QRect clientRect() const;
    // Pulls every window that is not maximised back inside the area.
    void arrangeInside();

    void cascade();
    void tile(Qt::Orientation orientation);
    void refreshTabs();
    void setBeginnerMode(bool beginner);

    MdiBackground* mdiArea() const { return m_mdi; }
    PictureTabClient* tabClient() const { return m_tabs; }

signals:
    // The frame the commands now go to; null once the active one has gone and none follows it.
    void frameActivated(ChildFrame* frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMdiSubWindow* subWindowOf(ChildFrame* frame) const;
    void putIntoMdi(ChildFrame* frame);
    void forget(ChildFrame* frame);

    MdiBackground* m_mdi = nullptr;
    PictureTabClient* m_tabs = nullptr;
    int m_mode = 0;
    QList<QPointer<ChildFrame>> m_frames;
    bool m_beginner = false;
};
