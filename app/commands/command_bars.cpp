/*
 * Turns the registry's CommandLayout into menus, toolbars and context menus on a QMainWindow, all
 * built from the registry's shared actions. build clears the previous bars, creates every popup
 * first and attaches them to command and split actions, then fills them through addItems and
 * itemAction. It filters hidden commands only in the popups the menu bar reaches and at the top
 * level of toolbars. Popups marked filledOnOpen, and those holding list markers, are refilled on
 * aboutToShow through fillAttributePopup and fillList. localize sets captions, and the built
 * signal tells other windows to make new copies with createToolBarCopy.
 */
#include "app/commands/command_bars.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "app/commands/beginner_filter.h"
#include "app/commands/command_router.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/commands/command_texts.h"
#include "ui/text/text_helpers.h"

namespace {

// Dynamic property on each popup that holds its tear-off bar id. fillAttributePopup rewrites it
// whenever the tool switches between the line and dot entries.
const char* const TearOffIdProperty = "tearOffBarId";

// Entries of the item opacity and size popups, in the order they are shown. fillAttributePopup
// picks the line or the dot array by the current tool.
const int DotOpacities[] = {ID_EDIT_DOTOPACITY_AUTO, ID_EDIT_DOTOPACITY_255, ID_EDIT_DOTOPACITY_224,
                            ID_EDIT_DOTOPACITY_192,  ID_EDIT_DOTOPACITY_160, ID_EDIT_DOTOPACITY_128,
                            ID_EDIT_DOTOPACITY_96,   ID_EDIT_DOTOPACITY_64,  ID_EDIT_DOTOPACITY_32,
                            ID_EDIT_DOTOPACITY_0};
const int LineOpacities[] = {ID_EDIT_LINEOPACITY_AUTO, ID_EDIT_LINEOPACITY_255,
                             ID_EDIT_LINEOPACITY_224,  ID_EDIT_LINEOPACITY_192,
                             ID_EDIT_LINEOPACITY_160,  ID_EDIT_LINEOPACITY_128,
                             ID_EDIT_LINEOPACITY_96,   ID_EDIT_LINEOPACITY_64,
                             ID_EDIT_LINEOPACITY_32,   ID_EDIT_LINEOPACITY_0};
const int DotSizes[] = {ID_EDIT_DOTSIZE_AUTO, ID_EDIT_DOTSIZE_9, ID_EDIT_DOTSIZE_7,
                        ID_EDIT_DOTSIZE_5,    ID_EDIT_DOTSIZE_3, ID_EDIT_DOTSIZE_1};
const int LineSizes[] = {ID_EDIT_LINESIZE_AUTO, ID_EDIT_LINESIZE_5, ID_EDIT_LINESIZE_4,
                         ID_EDIT_LINESIZE_3,    ID_EDIT_LINESIZE_2, ID_EDIT_LINESIZE_1};

}  // namespace

CommandBars::CommandBars(CommandRegistry& registry, CommandRouter* router, QObject* parent)
    : QObject(parent), m_registry(registry), m_router(router) {
    // The toolbar list lists the toolbars of the window.
    m_listProviders.insert(XTP_ID_TOOLBARLIST, [this](QObject*) {
        QList<QAction*> entries;
        for (QToolBar* bar : toolBars()) {
            // The entry keeps the Alt letter of the title, which the toolbar's own title leaves
            // out (the customize dialog lists the titles beside mnemonics of its own).
            QAction* entry = bar->toggleViewAction();
            if (const LayoutToolbar* t = m_registry.layout().toolbar(bar->objectName()))
                entry->setText(CommandText(t->title));
            entries << entry;
        }
        return entries;
    });
}

CommandBars::~CommandBars() {
    // The window may be part-way through its own destruction: only the actions are let go of
    // their menus; the window deletes its menus and toolbars itself.
    for (const LayoutCommand& c : m_registry.layout().commands)
        if (QAction* a = m_registry.action(c.id); a && a->menu())
            a->setMenu(static_cast<QMenu*>(nullptr));
}

void CommandBars::clear() {
    // Detaches the menus from the registry's actions first, because those actions outlive every
    // build and would otherwise keep pointing at menus that are about to go.
    for (const LayoutCommand& c : m_registry.layout().commands)
        if (QAction* a = m_registry.action(c.id); a && a->menu())
            a->setMenu(static_cast<QMenu*>(nullptr));
    // A rebuild may run while one of these menus is still finishing a command: deleted later.
    for (QMenu* menu : std::as_const(m_popups)) menu->deleteLater();
    for (QMenu* menu : std::as_const(m_contextMenus)) menu->deleteLater();
    m_popups.clear();
    m_contextMenus.clear();
    // Entries are keyed by the old menu pointers, which mean nothing once those menus are gone.
    m_listEntries.clear();
    for (const QPointer<QToolBar>& bar : std::as_const(m_toolBars)) {
        // The QPointer is null when the toolbar was already deleted along with its window.
        if (!bar) continue;
        if (m_window) m_window->removeToolBar(bar);
        // Nameless until it goes, so a saved state restored now finds only the new bars.
        bar->setObjectName(QString());
        bar->deleteLater();
    }
    m_toolBars.clear();
}

// Linear search by the layout name given at build. Stretched toolbars and toolbars left empty by
// filtering were never made, so their names return null.
QToolBar* CommandBars::toolBar(const QString& name) const {
    for (const QPointer<QToolBar>& bar : m_toolBars)
        if (bar && bar->objectName() == name) return bar;
    return nullptr;
}

QList<QToolBar*> CommandBars::toolBars() const {
    QList<QToolBar*> bars;
    for (const QPointer<QToolBar>& bar : m_toolBars)
        if (bar) bars << bar;
    return bars;
}

void CommandBars::setListProvider(int listCommand, ListProvider provider) {
    m_listProviders.insert(listCommand, std::move(provider));
}

// A popup item takes the item's own command action, then the popup's command action, then the
// menu's menuAction, which borrows iconCommand's icon when one is set. A plain item takes the
// registry action, which can be null; addItems then skips it.
QAction* CommandBars::itemAction(const LayoutItem& item) const {
    if (!item.popup.isEmpty()) {
        QMenu* menu = m_popups.value(item.popup);
        QAction* action = item.command ? m_registry.action(item.command) : nullptr;
        const LayoutPopup* popup = m_registry.layout().popup(item.popup);
        if (!action && popup && popup->command) action = m_registry.action(popup->command);
        if (!action) {
            action = menu->menuAction();
            if (item.iconCommand) action->setIcon(m_registry.action(item.iconCommand)->icon());
        }
        return action;
    }
    return m_registry.action(item.command);
}

// The container is expected to be a QMenu or a QToolBar; only those two get separators and popup
// modes.
void CommandBars::addItems(QWidget* container, const std::vector<LayoutItem>& items) const {
    auto* menu = qobject_cast<QMenu*>(container);
    auto* bar = qobject_cast<QToolBar*>(container);
    bool any = false;
    for (const LayoutItem& item : items) {
        QAction* action = itemAction(item);
        if (!action) continue;
        // A separator is added only after some control is already in place, so a group start at
        // the top adds nothing. Together with RemoveHiddenItems, this keeps separators from
        // leading or doubling.
        if (item.beginGroup && any) {
            if (menu) menu->addSeparator();
            if (bar) bar->addSeparator();
        }
        container->addAction(action);
        any = true;
        // The button exists only after addAction. A popup item opens its menu on any click, while
        // a split item runs its command from the button and opens its menu from the arrow.
        if (bar) {
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
            if (button && !item.popup.isEmpty())
                button->setPopupMode(QToolButton::InstantPopup);
            else if (button && !item.split.isEmpty())
                button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
}

// The menu must already exist in m_popups. A null hidden set leaves every item in place.
QMenu* CommandBars::buildPopup(const LayoutPopup& popup, const QSet<int>* hidden) {
    QMenu* menu = m_popups.value(popup.name);
    addItems(menu, hidden ? RemoveHiddenItems(popup.items, *hidden) : popup.items);
    return menu;
}

void CommandBars::build(QMainWindow* window, bool beginnerMode) {
    clear();
    m_window = window;
    m_beginner = beginnerMode;
    const CommandLayout& layout = m_registry.layout();
    // An empty set stands in when beginner mode is off. hidden refers to one of these two, so it
    // stays valid for the whole build.
    const QSet<int> none;
    const QSet<int>& hidden = beginnerMode ? layout.beginnerHidden : none;

    // Every popup exists before any is filled, since popups open popups.
    for (const LayoutPopup& p : layout.popups) {
        // Parented to the window, which owns the menus; clear() schedules them for deletion on the
        // next rebuild.
        auto* menu = new QMenu(window);
        menu->setObjectName(p.name);
        menu->setTearOffEnabled(true);
        menu->setProperty(TearOffIdProperty, p.tearOff.id);
        m_popups.insert(p.name, menu);
        // A popup with its own command hangs from that command's action, so the action opens the
        // menu wherever it appears.
        if (p.command) m_registry.action(p.command)->setMenu(menu);
    }
    // Split items hang their popup on the command's action, which gives the toolbar button its
    // drop-down arrow.
    for (const LayoutPopup& p : layout.popups) {
        for (const LayoutItem& item : p.items)
            if (!item.split.isEmpty())
                m_registry.action(item.command)->setMenu(m_popups.value(item.split));
    }
    for (const LayoutToolbar& t : layout.toolbars)
        for (const LayoutItem& item : t.items)
            if (!item.split.isEmpty())
                m_registry.action(item.command)->setMenu(m_popups.value(item.split));

    const QSet<QString> fromMenuBar = MenuBarPopups(layout);
    for (const LayoutPopup& p : layout.popups) {
        // Popups reached only from toolbars get a null set and keep their advanced entries.
        QMenu* menu = buildPopup(p, fromMenuBar.contains(p.name) ? &hidden : nullptr);
        if (p.filledOnOpen) {
            const QString name = p.name;
            connect(menu, &QMenu::aboutToShow, this,
                    [this, menu, name] { fillAttributePopup(menu, name); });
        }
        for (QAction* a : menu->actions()) {
            const int id = m_registry.commandOf(a);
            // One aboutToShow connection is made for each list marker. The recent-file and
            // window-list ids are connected even without a provider; fillList then finds no
            // entries and shows the marker.
            if (m_listProviders.contains(id) || id == XTP_ID_FILE_MRU || id == XTP_ID_WINDOWLIST) {
                connect(menu, &QMenu::aboutToShow, this, [this, menu, a] { fillList(menu, a); });
            }
        }
        // The router watches each popup; the tests show that a menu opening triggers a new update
        // pass.
        if (m_router) m_router->watchMenu(menu);
    }

    QMenuBar* bar = window->menuBar();
    // Removes the previous menus' actions; clear() has already released those menus.
    bar->clear();
    bar->setObjectName(QStringLiteral("MENU_BAR"));
    for (const QString& name : layout.menus) bar->addMenu(m_popups.value(name));

    for (const LayoutToolbar& t : layout.toolbars) {
        // The stretched bars belong to the timeline and preview windows, which copy them.
        if (t.stretch) continue;
        const std::vector<LayoutItem> items = RemoveHiddenItems(t.items, hidden);
        // A toolbar left without controls is not made, so toolBar() returns null for its name.
        if (items.empty()) continue;
        auto* toolbar = new QToolBar(window);
        toolbar->setObjectName(t.name);
        toolbar->setIconSize(QSize(t.iconSize, t.iconSize));
        addItems(toolbar, items);
        window->addToolBar(Qt::TopToolBarArea, toolbar);
        // Visibility follows the layout's shown flag. Saved positions come later, from
        // LoadCommandBarState.
        toolbar->setVisible(t.shown);
        m_toolBars << toolbar;
    }

    // Context menus are never filtered for beginners and never made tear-off.
    for (const LayoutContextMenu& m : layout.contextMenus) {
        auto* menu = new QMenu(window);
        // Expects the context menu's command to be in the layout; its name becomes the menu's
        // object name.
        menu->setObjectName(layout.command(m.command)->name);
        addItems(menu, m.items);
        if (m_router) m_router->watchMenu(menu);
        m_contextMenus.insert(m.command, menu);
    }
    // Runs after every bar exists, because localize walks the popups, the context menus and the
    // toolbars.
    localize();
    emit built();
}

void CommandBars::localize() {
    const CommandLayout& layout = m_registry.layout();
    for (const LayoutPopup& p : layout.popups) {
        QMenu* menu = m_popups.value(p.name);
        if (!menu) continue;
        menu->setTitle(CommandText(p.caption));
        // A popup with its own command takes its tips from that action. Only popups without a
        // command take tips from their caption.
        if (!p.command) {
            menu->menuAction()->setToolTip(CommandShortText(p.caption));
            menu->menuAction()->setStatusTip(CommandLongText(p.caption));
        }
    }
    for (const LayoutContextMenu& m : layout.contextMenus)
        if (QMenu* menu = m_contextMenus.value(m.command)) menu->setTitle(CommandText(m.caption));
    for (QToolBar* bar : toolBars())
        if (const LayoutToolbar* t = layout.toolbar(bar->objectName()))
            bar->setWindowTitle(PlainTitle(CommandText(t->title)));
    if (m_window && m_window->menuBar())
        m_window->menuBar()->setWindowTitle(CommandText(layout.menuBarCaption));
}

// Uses the beginner flag of the last build. The copy shares the registry's actions, so enabled and
// checked states show in both places. Returns null for an unknown name; parent owns the result.
QToolBar* CommandBars::createToolBarCopy(const QString& name, QWidget* parent) const {
    const CommandLayout& layout = m_registry.layout();
    const LayoutToolbar* t = layout.toolbar(name);
    if (!t) return nullptr;
    const QSet<int> none;
    const std::vector<LayoutItem> items =
        RemoveHiddenItems(t->items, m_beginner ? layout.beginnerHidden : none);
    auto* toolbar = new QToolBar(parent);
    toolbar->setObjectName(t->name);
    toolbar->setWindowTitle(PlainTitle(CommandText(t->title)));
    toolbar->setIconSize(QSize(t->iconSize, t->iconSize));
    toolbar->setMovable(false);
    addItems(toolbar, items);
    if (t->stretch) toolbar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return toolbar;
}

void CommandBars::fillAttributePopup(QMenu* menu, const QString& name) {
    // With no provider, the tool is 0, which yields the dot entries.
    const int tool = m_currentTool ? m_currentTool() : 0;
    const bool lines = tool == ID_TOOLS_MOVELINES || tool == ID_TOOLS_SELECTLINES;
    // Cleared on every opening, so changing from a dot tool to a line tool replaces every entry.
    menu->clear();
    auto add = [this, menu](const auto& ids) {
        for (int id : ids) menu->addAction(m_registry.action(id));
    };
    // Any other name is filled as the size popup.
    if (name == QLatin1String("EDIT_ITEMOPACITY")) {
        lines ? add(LineOpacities) : add(DotOpacities);
        menu->setProperty(TearOffIdProperty, int(lines ? IDR_TOLINEOPACITY : IDR_TOITEMOPACITY));
    } else {
        lines ? add(LineSizes) : add(DotSizes);
        menu->setProperty(TearOffIdProperty, int(lines ? IDR_TOLINESIZE : IDR_TOITEMSIZE));
    }
}

// Entries from the previous opening are removed first. Only entries the menu owns are deleted, so
// actions owned elsewhere, such as the toolbars' view toggles, survive.
void CommandBars::fillList(QMenu* menu, QAction* marker) {
    for (QAction* old : m_listEntries.take(menu)) {
        menu->removeAction(old);
        if (old->parent() == menu) old->deleteLater();
    }
    const int id = m_registry.commandOf(marker);
    QList<QAction*> entries;
    // A marker without a provider yields an empty list.
    if (auto provider = m_listProviders.value(id)) entries = provider(menu);
    // Inserted just before the marker, so the entries stand where the marker sits in the layout.
    for (QAction* entry : entries) menu->insertAction(marker, entry);
    m_listEntries.insert(menu, entries);
    // An empty list shows its caption, greyed, in its place.
    marker->setVisible(entries.isEmpty());
}

int CommandBars::showContextMenu(int id, QPoint screenPos, bool returnCommand) {
    QMenu* menu = m_contextMenus.value(id);
    if (!menu) return 0;
    if (!returnCommand) {
        QAction* chosen = menu->exec(screenPos);
        return m_registry.commandOf(chosen);
    }
    // The copy carries only each action's icon, text and command id in its data. Choosing an entry
    // runs nothing, and every entry is enabled and unticked whatever the originals show.
    QMenu copy;
    copy.setTitle(menu->title());
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            copy.addSeparator();
            continue;
        }
        QAction* entry = copy.addAction(a->icon(), a->text());
        entry->setData(m_registry.commandOf(a));
    }
    QAction* chosen = copy.exec(screenPos);
    // Returns 0 when the copy is dismissed without a choice.
    return chosen ? chosen->data().toInt() : 0;
}
