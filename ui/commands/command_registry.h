#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QShortcut>
#include <utility>
#include <vector>

#include "ui/commands/command_layout.h"
#include "ui/commands/command_target.h"

class QAction;
class QSettings;
class QWidget;

// One key binding of the keyboard-shortcut table.
struct ShortcutBinding {
    int command = 0;
    QKeySequence keys;
    bool operator==(const ShortcutBinding&) const = default;
};

// The key sequences an accelerator entry of the layout stands for: "Enter" is both Return and
// the keypad's Enter; "Num+" marks a keypad key.
QList<QKeySequence> AcceleratorKeys(const QString& key);

// The default keyboard-shortcut table of a layout.
std::vector<ShortcutBinding> DefaultShortcuts(const CommandLayout& layout);

// The table as the settings section "Shortcuts" stores it, and back; an unreadable or unknown
// entry is dropped.
void SaveShortcuts(QSettings& settings, const std::vector<ShortcutBinding>& table);
std::vector<ShortcutBinding> LoadShortcuts(QSettings& settings, const CommandLayout& layout);

// One QAction per command of the layout, made once and found by number. Menus, toolbars,
// context menus and key bindings all reuse it; its caption, tooltip, status text, enabled and
// checked state come from the language table and the update passes only.
class CommandRegistry : public QObject {
    Q_OBJECT

public:
    explicit CommandRegistry(const CommandLayout& layout, QObject* parent = nullptr);

    const CommandLayout& layout() const { return m_layout; }
    QAction* action(int id) const { return m_actions.value(id); }
    // Every command number, in the order of the layout.
    QList<int> commands() const;
    // The number of an action of this registry, 0 for any other.
    int commandOf(const QAction* action) const;

    // Captions, tooltips, status texts and icon texts from the language table (a missing key
    // shows as the key).
    void localize();
    // The caption of the layout in the current language, without the shortcut text.
    QString caption(int id) const;
    QString category(int id) const;

    // Applies one update pass result to the command's action and tells its controls.
    void applyUpdate(const CommandUpdate& update);

    // Key bindings: the table, and the window whose shortcuts carry it.
    const std::vector<ShortcutBinding>& shortcuts() const { return m_shortcuts; }
    // The shortcut a menu shows beside the command: the layout's own text while the command
    // keeps its default keys, else its first key now; empty without a key.
    QString shortcutText(int id) const;
    void setShortcuts(std::vector<ShortcutBinding> table);
    void installShortcuts(QWidget* window);

    // Runs a command as its controls do: through the commandRequested signal.
    void execute(int id, const CommandArgs& args = {});

signals:
    void commandRequested(int id, const CommandArgs& args);
    void commandUpdated(const CommandUpdate& update);

private:
    void rebindShortcuts();
    void setCaption(int id, const QString& caption);

    const CommandLayout& m_layout;
    QHash<int, QAction*> m_actions;
    QHash<int, QString> m_captions;
    // The caption each action shows now (an update pass may have changed it), without its key.
    QHash<int, QString> m_shownCaptions;
    std::vector<ShortcutBinding> m_shortcuts;
    std::vector<ShortcutBinding> m_defaultShortcuts;
    QPointer<QWidget> m_shortcutWindow;
    std::vector<QShortcut*> m_shortcutObjects;
};
