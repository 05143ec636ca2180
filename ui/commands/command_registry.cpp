/*
 * Builds and drives the one QAction of each command: the constructor scans every popup, toolbar
 * and context menu for custom controls, makes the matching action subclass per command, and
 * localize then fills captions and tips from the language table. Update passes reach the actions
 * through applyUpdate, which re-emits commandUpdated for the controls; every trigger, from an
 * action, a shortcut or a control, ends in execute and the commandRequested signal. Key bindings
 * are a table, with defaults from the layout's accelerators and saved to or loaded from QSettings,
 * turned into QShortcut objects on one window and rebuilt on every change.
 */
#include "ui/commands/command_registry.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QSettings>
#include <QWidget>

#include "ui/commands/color_grid_action.h"
#include "ui/commands/color_popup_button.h"
#include "ui/commands/command_icons.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_label_action.h"
#include "ui/commands/command_texts.h"
#include "ui/commands/toolbar_slider.h"
#include "ui/commands/zoom_box_action.h"

// Text that does not parse as a portable key gives an empty list, so DefaultShortcuts drops that
// accelerator without a binding.
QList<QKeySequence> AcceleratorKeys(const QString& key) {
    if (key == QLatin1String("Enter"))
        return {QKeySequence(Qt::Key_Return), QKeySequence(Qt::KeypadModifier | Qt::Key_Enter)};
    QKeySequence seq = QKeySequence::fromString(key, QKeySequence::PortableText);
    if (seq.isEmpty()) return {};
    return {seq};
}

std::vector<ShortcutBinding> DefaultShortcuts(const CommandLayout& layout) {
    std::vector<ShortcutBinding> table;
    // One accelerator can give two bindings ("Enter"), so the table may be longer than the
    // accelerator list.
    for (const LayoutAccelerator& a : layout.accelerators)
        for (const QKeySequence& keys : AcceleratorKeys(a.key)) table.push_back({a.command, keys});
    return table;
}

void SaveShortcuts(QSettings& settings, const std::vector<ShortcutBinding>& table) {
    settings.beginGroup(QStringLiteral("Shortcuts"));
    // Removing the empty key clears the whole group, so entries of an earlier, longer table do not
    // survive past the new array.
    settings.remove(QString());
    settings.beginWriteArray(QStringLiteral("keys"), int(table.size()));
    for (size_t i = 0; i < table.size(); ++i) {
        settings.setArrayIndex(int(i));
        settings.setValue(QStringLiteral("command"), table[i].command);
        // Portable text keeps the stored keys independent of the platform's key names;
        // LoadShortcuts reads them back the same way.
        settings.setValue(QStringLiteral("keys"),
                          table[i].keys.toString(QKeySequence::PortableText));
    }
    settings.endArray();
    settings.endGroup();
}

std::vector<ShortcutBinding> LoadShortcuts(QSettings& settings, const CommandLayout& layout) {
    std::vector<ShortcutBinding> table;
    settings.beginGroup(QStringLiteral("Shortcuts"));
    const int count = settings.beginReadArray(QStringLiteral("keys"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        bool ok = false;
        const int command = settings.value(QStringLiteral("command")).toInt(&ok);
        QKeySequence keys = QKeySequence::fromString(
            settings.value(QStringLiteral("keys")).toString(), QKeySequence::PortableText);
        // An entry is kept only when its command number reads as an integer, the layout knows that
        // number and the key text parses; anything else is skipped.
        if (ok && layout.command(command) && !keys.isEmpty()) table.push_back({command, keys});
    }
    settings.endArray();
    settings.endGroup();
    return table;
}

namespace {

// Typing into a text field must reach the field: a key without Ctrl, Alt or Meta (a tool
// letter, Space, Enter, Delete, the page keys) is not taken as a shortcut while a text field
// has the keyboard focus. Function keys stay shortcuts.
class TextFieldShortcutGuard : public QObject {
public:
    using QObject::QObject;

protected:
    // Accepting a ShortcutOverride makes Qt deliver the key to the widget as an ordinary key press
    // instead of firing a shortcut; the filter always returns false so the event still travels on.
    // Installed on the application, it sees the event for every object it passes, and the focus ==
    // watched test acts only once, on the focus widget itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        // Function keys and Escape keep working as shortcuts even inside a text field.
        if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35) return false;
        if (key->key() == Qt::Key_Escape) return false;
        QWidget* focus = QApplication::focusWidget();
        if (focus != watched || !isTextField(focus)) return false;
        event->accept();
        return false;
    }

private:
    // An editable combo box counts as a text field, a fixed one does not; inherits() also matches
    // subclasses of the listed classes.
    static bool isTextField(QWidget* w) {
        if (auto* box = qobject_cast<QComboBox*>(w)) return box->isEditable();
        return w->inherits("QLineEdit") || w->inherits("QTextEdit") ||
               w->inherits("QPlainTextEdit") || w->inherits("QAbstractSpinBox") ||
               w->inherits("QKeySequenceEdit");
    }
};

// Created once on first use, parented to the application so it lives as long as qApp, and
// installed as an application-wide filter; it needs qApp to exist when first called.
TextFieldShortcutGuard* Guard() {
    static TextFieldShortcutGuard* guard = [] {
        auto* g = new TextFieldShortcutGuard(qApp);
        qApp->installEventFilter(g);
        return g;
    }();
    return guard;
}

// A doubled "&&" is parked as \x01 so removing mnemonic markers keeps it; e.g. "&Save && Close..."
// becomes "Save & Close" after the marker is dropped, the pair restored and the trailing "..."
// chopped.
QString StripMnemonic(QString text) {
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    if (text.endsWith(QLatin1String("..."))) text.chop(3);
    return text;
}

}  // namespace

CommandRegistry::CommandRegistry(const CommandLayout& layout, QObject* parent)
    : QObject(parent), m_layout(layout) {
    // Maps command to control kind; a command found with controls in several places keeps the last
    // one inserted, so context menus win over toolbars and toolbars over popups.
    QHash<int, QString> controls;
    auto scan = [&controls](const std::vector<LayoutItem>& items) {
        for (const LayoutItem& item : items)
            if (!item.control.isEmpty()) controls.insert(item.command, item.control);
    };
    for (const LayoutPopup& p : layout.popups) scan(p.items);
    for (const LayoutToolbar& t : layout.toolbars) scan(t.items);
    for (const LayoutContextMenu& m : layout.contextMenus) scan(m.items);

    // Every action is parented to the registry, which owns it; commands without a custom control
    // get a plain QAction.
    for (const LayoutCommand& c : layout.commands) {
        const QString control = controls.value(c.id);
        QAction* action = nullptr;
        if (control == QLatin1String("zoom"))
            action = new ZoomBoxAction(*this, c.id, this);
        else if (control == QLatin1String("slider"))
            action = new ToolbarSlider(*this, c.id, this);
        else if (control == QLatin1String("label"))
            action = new CommandLabelAction(*this, c.id, this);
        else if (control == QLatin1String("colorgrid"))
            action = new ColorGridAction(*this, c.id, this);
        else
            action = new QAction(this);
        action->setObjectName(c.name);
        action->setData(c.id);
        action->setIcon(CommandIcon(layout, c.id));
        const int id = c.id;
        // Triggering an action only goes through execute, so menus, toolbars and shortcuts reach
        // commands the same way.
        connect(action, &QAction::triggered, this, [this, id] { execute(id); });
        m_actions.insert(c.id, action);
    }
    // The colour popup button is made only when all three colour commands exist in the layout; it
    // is parented to the registry.
    if (m_actions.contains(ID_EDIT_ITEMCOLOR) && m_actions.contains(ID_EDIT_ITEMCOLOR_AUTO) &&
        m_actions.contains(ID_EDIT_ITEMCOLOR_MORE))
        new ColorPopupButton(*this, ID_EDIT_ITEMCOLOR, this);
    // Shortcuts start as the defaults before localize, because setCaption appends the current key
    // text to each caption.
    m_defaultShortcuts = DefaultShortcuts(layout);
    m_shortcuts = m_defaultShortcuts;
    localize();
}

QList<int> CommandRegistry::commands() const {
    QList<int> ids;
    for (const LayoutCommand& c : m_layout.commands) ids << c.id;
    return ids;
}

int CommandRegistry::commandOf(const QAction* action) const {
    if (!action) return 0;
    const int id = action->data().toInt();
    // The identity check makes a foreign action whose data happens to hold a command number return
    // 0.
    return m_actions.value(id) == action ? id : 0;
}

// An unknown id gives an empty caption; the shortcut text is never part of m_captions.
QString CommandRegistry::caption(int id) const {
    return StripMnemonic(m_captions.value(id));
}

QString CommandRegistry::category(int id) const {
    const LayoutCommand* c = m_layout.command(id);
    return c && !c->category.isEmpty() ? CommandText(c->category) : QString();
}

// The key lists are compared in table order: a command still bound to exactly its default keys
// shows the layout's own text, and one rebound, say to Ctrl+Shift+S, shows that first key in the
// platform's native form.
QString CommandRegistry::shortcutText(int id) const {
    auto keysOf = [id](const std::vector<ShortcutBinding>& table) {
        QList<QKeySequence> keys;
        for (const ShortcutBinding& b : table)
            if (b.command == id) keys << b.keys;
        return keys;
    };
    const QList<QKeySequence> keys = keysOf(m_shortcuts);
    if (keys.isEmpty()) return QString();
    const LayoutCommand* c = m_layout.command(id);
    if (c && !c->shortcutText.isEmpty() && keys == keysOf(m_defaultShortcuts))
        return c->shortcutText;
    return keys.front().toString(QKeySequence::NativeText);
}

// The caption is remembered without its keys so setShortcuts can rebuild the text; Qt menus show
// the part after a tab as the shortcut column, while the icon text drops mnemonics.
void CommandRegistry::setCaption(int id, const QString& caption) {
    QAction* a = action(id);
    const LayoutCommand* c = m_layout.command(id);
    if (!a || !c) return;
    m_shownCaptions.insert(id, caption);
    QString text = caption;
    if (const QString keys = shortcutText(id); !keys.isEmpty()) text += QLatin1Char('\t') + keys;
    a->setText(text);
    a->setIconText(StripMnemonic(caption));
}

// Commands with an empty caption key are skipped; a key missing from the language table becomes
// the caption and tooltip itself and clears the status text. Running this again replaces any
// caption an update pass set.
void CommandRegistry::localize() {
    for (const LayoutCommand& c : m_layout.commands) {
        QAction* a = m_actions.value(c.id);
        if (c.caption.isEmpty()) continue;
        if (HasCommandText(c.caption)) {
            m_captions.insert(c.id, CommandText(c.caption));
            a->setToolTip(CommandShortText(c.caption));
            a->setStatusTip(CommandLongText(c.caption));
        } else {
            m_captions.insert(c.id, c.caption);
            a->setToolTip(c.caption);
            a->setStatusTip(QString());
        }
        setCaption(c.id, m_captions.value(c.id));
    }
    for (QAction* a : std::as_const(m_actions)) {
        if (auto* zoom = qobject_cast<ZoomBoxAction*>(a)) {
            QStringList texts;
            // Each zoom entry is either a language key or a literal text, and only keys are
            // translated.
            for (const QString& item : m_layout.zoomItems)
                texts << (HasCommandText(item) ? CommandText(item) : item);
            zoom->setItems(texts, m_layout.zoomWidth);
        }
    }
}

void CommandRegistry::applyUpdate(const CommandUpdate& update) {
    QAction* a = action(update.id);
    if (!a) return;
    a->setEnabled(update.enabled);
    // Without a checked value, an action made checkable earlier stays checkable but is shown
    // unchecked.
    if (update.checked) {
        a->setCheckable(true);
        a->setChecked(*update.checked);
    } else if (a->isCheckable()) {
        a->setChecked(false);
    }
    if (update.text) setCaption(update.id, *update.text);
    if (update.toolTip) a->setToolTip(*update.toolTip);
    if (update.description) a->setStatusTip(*update.description);
    if (update.shownCommand) {
        // Only a change of the item shown touches the button.
        const QVariant shown = a->property("shownCommand");
        if (!shown.isValid() || shown.toInt() != *update.shownCommand) {
            if (QAction* item = action(*update.shownCommand)) {
                a->setIcon(item->icon());
                a->setProperty("shownCommand", *update.shownCommand);
            }
        }
    }
    // Emitted after the action is updated, so controls listening here see the new state.
    emit commandUpdated(update);
}

void CommandRegistry::setShortcuts(std::vector<ShortcutBinding> table) {
    m_shortcuts = std::move(table);
    rebindShortcuts();
    // The menus show the keys as they are now.
    const QHash<int, QString> shown = m_shownCaptions;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) setCaption(it.key(), it.value());
}

void CommandRegistry::installShortcuts(QWidget* window) {
    // Makes sure the text-field guard exists before any shortcut is bound; the window is held by
    // QPointer, so after it is destroyed rebinding binds nothing.
    Guard();
    m_shortcutWindow = window;
    rebindShortcuts();
}

void CommandRegistry::rebindShortcuts() {
    // Every change rebuilds all shortcut objects from the table rather than patching them.
    for (QShortcut* s : m_shortcutObjects) delete s;
    m_shortcutObjects.clear();
    if (!m_shortcutWindow) return;
    for (const ShortcutBinding& b : m_shortcuts) {
        auto* s = new QShortcut(b.keys, m_shortcutWindow);
        s->setContext(Qt::WindowShortcut);
        const int id = b.command;
        connect(s, &QShortcut::activated, this, [this, id] { execute(id); });
        // A key bound to more than one command still runs a command instead of doing nothing.
        connect(s, &QShortcut::activatedAmbiguously, this, [this, id] { execute(id); });
        m_shortcutObjects.push_back(s);
    }
}

// Only emits; whatever is connected to commandRequested decides how the command is handled.
void CommandRegistry::execute(int id, const CommandArgs& args) {
    emit commandRequested(id, args);
}
