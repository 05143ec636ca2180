#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <functional>

#include "ui/commands/command_layout.h"

class CommandRegistry;
class CommandRouter;
class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QWidget;

// Builds the menu bar, the toolbars and the context menus of the layout onto a main window,
// all made of the registry's actions. In beginner mode the advanced commands leave the menu
// bar's popups (at every depth, not the menu bar's own items) and the toolbars' top level, and
// a toolbar left without controls is not made.
class CommandBars : public QObject {
    Q_OBJECT

public:
    // Entries of a list control (recent layouts, open windows) for the moment a popup opens.
    using ListProvider = std::function<QList<QAction*>(QObject* owner)>;

    CommandBars(CommandRegistry& registry, CommandRouter* router, QObject* parent = nullptr);
    ~CommandBars() override;

    // Builds (or rebuilds) every bar of the window; the toolbars are left as the layout shows
    // them, before any saved state is applied.
    void build(QMainWindow* window, bool beginnerMode);
    bool beginnerMode() const { return m_beginner; }

    QMenu* popupMenu(const QString& name) const { return m_popups.value(name); }
    QMenu* contextMenu(int id) const { return m_contextMenus.value(id); }
    // A toolbar of the main window by layout name; null when it was not made.
    QToolBar* toolBar(const QString& name) const;
    QList<QToolBar*> toolBars() const;
    // A copy of a toolbar of the layout for another window (timeline, preview): the same
    // actions, the full width of that window when the layout says so.
    QToolBar* createToolBarCopy(const QString& name, QWidget* parent) const;

    // The item opacity and size popups offer the line entries while this tells a line tool.
    void setCurrentToolProvider(std::function<int()> provider) { m_currentTool = provider; }
    void setListProvider(int listCommand, ListProvider provider);

    // Shows a context menu at a screen position. With returnCommand the chosen command is
    // returned and not run, every item enabled and unticked; otherwise the command runs.
    int showContextMenu(int id, QPoint screenPos, bool returnCommand);

    // Fills the item opacity or size popup for the current tool (done as it opens).
    void fillAttributePopup(QMenu* menu, const QString& name);

    // Localised captions of menus, toolbars and context menus after a language change.
    void localize();

signals:
    // After every build: the timeline and preview windows make their toolbar copies anew.
    void built();

private:
    QMenu* buildPopup(const LayoutPopup& popup, const QSet<int>* hidden);
    void addItems(QWidget* container, const std::vector<LayoutItem>& items) const;
    QAction* itemAction(const LayoutItem& item) const;
    void fillList(QMenu* menu, QAction* marker);
    void clear();

    CommandRegistry& m_registry;
    QPointer<CommandRouter> m_router;
    QPointer<QMainWindow> m_window;
    bool m_beginner = false;
    QHash<QString, QMenu*> m_popups;
    QHash<int, QMenu*> m_contextMenus;
    QList<QPointer<QToolBar>> m_toolBars;
    QHash<int, ListProvider> m_listProviders;
    QHash<QMenu*, QList<QAction*>> m_listEntries;
    std::function<int()> m_currentTool;
};
