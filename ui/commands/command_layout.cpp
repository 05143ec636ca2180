/*
 * Reads the command layout from JSON into CommandLayout and answers lookups on it. Commands are
 * read first and build the name and number indexes through which every later section resolves
 * names; then menus, popups, toolbars, context menus, the zoom list, accelerators, icon strips,
 * aliases and beginner-hidden commands follow. A Reader records only the first fault and stops the
 * section it is in. Once all sections are read, it checks that each popup named by the menu bar,
 * an item or a split exists. On failure the layout is reset to empty, and the built-in layout is
 * parsed once from the resources.
 */
#include "ui/commands/command_layout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ui/services/reading_file.h"

// Goes through commandIndex to a position in commands; an unknown number gives null.
const LayoutCommand* CommandLayout::command(int id) const {
    auto it = commandIndex.find(id);
    return it == commandIndex.end() ? nullptr : &commands[*it];
}

const LayoutCommand* CommandLayout::command(const QString& name) const {
    auto it = nameIndex.find(name);
    return it == nameIndex.end() ? nullptr : &commands[*it];
}

// Linear search by name; read() rejects repeated popup names, so at most one can match.
const LayoutPopup* CommandLayout::popup(const QString& name) const {
    for (const LayoutPopup& p : popups)
        if (p.name == name) return &p;
    return nullptr;
}

// Toolbar names are not checked for repeats, so the first toolbar with the name is returned.
const LayoutToolbar* CommandLayout::toolbar(const QString& name) const {
    for (const LayoutToolbar& t : toolbars)
        if (t.name == name) return &t;
    return nullptr;
}

// Finds the context menu attached to a command number; the first match wins.
const LayoutContextMenu* CommandLayout::contextMenu(int id) const {
    for (const LayoutContextMenu& m : contextMenus)
        if (m.command == id) return &m;
    return nullptr;
}

// A command with no alias entry is its own icon source, e.g. 12 with no entry returns 12.
int CommandLayout::iconSource(int id) const {
    return iconAliases.value(id, id);
}

// Maps a command or popup name to its caption key: a few fixed names get set keys, IDR_POP names
// become POPUP_ plus the rest, and ID_ is stripped, e.g. ID_EDIT_UNDO gives EDIT_UNDO and
// IDR_POPFILE gives POPUP_FILE.
QString CommandCaptionKey(const QString& name) {
    // This one name yields an empty key; it must be checked before the ID_ rule would strip it.
    if (name == QLatin1String("ID_EDIT_ITEMCOLOR_COLORS")) return {};
    if (name == QLatin1String("XTP_ID_WINDOWLIST")) return QStringLiteral("WINDOW_LIST");
    if (name == QLatin1String("XTP_ID_CUSTOMIZE")) return QStringLiteral("VIEW_TOOLBARS_CUSTOMIZE");
    if (name == QLatin1String("XTP_ID_FILE_MRU")) return QStringLiteral("FILE_MRU");
    if (name == QLatin1String("XTP_ID_TOOLBARLIST")) return QStringLiteral("VIEW_TOOLBARS_LIST");
    if (name.startsWith(QLatin1String("IDR_POP"))) return QStringLiteral("POPUP_") + name.mid(7);
    if (name.startsWith(QLatin1String("ID_"))) return name.mid(3);
    return name;
}

namespace {

// Reading stops at the first fault; the message names what was wrong and where.
struct Reader {
    // The layout being filled; each later section looks names up in indexes built by the commands
    // section.
    CommandLayout& layout;
    // The first fault message; it stays empty while reading goes well.
    QString error;

    // Keeps only the first message, so a knock-on fault never hides the cause; it always returns
    // false, so callers can write return fail(...).
    bool fail(const QString& what) {
        if (error.isEmpty()) error = what;
        return false;
    }

    // An unknown name records a fault and returns 0, which callers store as it is, so the error
    // must be checked before the result is trusted.
    int commandId(const QString& name, const QString& where) {
        auto it = layout.nameIndex.find(name);
        if (it == layout.nameIndex.end()) {
            fail(QStringLiteral("%1: unknown command %2").arg(where, name));
            return 0;
        }
        return layout.commands[*it].id;
    }

    // The string "-" marks that the next item begins a group. A separator first, doubled or last
    // is a fault, e.g. ["A", "-", "-", "B"] fails at the second "-".
    bool readItems(const QJsonArray& array, std::vector<LayoutItem>& out, const QString& where) {
        bool group = false;
        for (const QJsonValue& v : array) {
            if (v.isString() && v.toString() == QLatin1String("-")) {
                if (out.empty() || group) return fail(where + QStringLiteral(": stray separator"));
                group = true;
                continue;
            }
            LayoutItem item;
            // The pending separator is consumed by this item only.
            item.beginGroup = group;
            group = false;
            if (v.isString()) {
                item.command = commandId(v.toString(), where);
            } else if (v.isObject()) {
                QJsonObject o = v.toObject();
                if (o.contains(QLatin1String("command")))
                    item.command = commandId(o.value(QLatin1String("command")).toString(), where);
                item.popup = o.value(QLatin1String("popup")).toString();
                item.split = o.value(QLatin1String("split")).toString();
                item.control = o.value(QLatin1String("control")).toString();
                if (o.contains(QLatin1String("icon")))
                    item.iconCommand = commandId(o.value(QLatin1String("icon")).toString(), where);
                // An object must name a command or a popup; a popup-only item gets its command
                // later from checkItemsRefer.
                if (item.command == 0 && item.popup.isEmpty())
                    return fail(where + QStringLiteral(": control without command or popup"));
            } else {
                return fail(where + QStringLiteral(": malformed item"));
            }
            // Catches a commandId fault from this item (an unknown command or icon name), since
            // commandId does not stop the loop by itself.
            if (!error.isEmpty()) return false;
            out.push_back(item);
        }
        if (group) return fail(where + QStringLiteral(": separator at the end"));
        return true;
    }

    bool read(const QJsonObject& root) {
        for (const QJsonValue& v : root.value(QLatin1String("commands")).toArray()) {
            QJsonObject o = v.toObject();
            LayoutCommand c;
            c.name = o.value(QLatin1String("name")).toString();
            c.id = o.value(QLatin1String("id")).toInt();
            c.caption = o.value(QLatin1String("caption")).toString();
            c.category = o.value(QLatin1String("category")).toString();
            c.themeIcon = o.value(QLatin1String("themeIcon")).toString();
            c.shortcutText = o.value(QLatin1String("shortcutText")).toString();
            // Ids must be positive because 0 is what commandId returns on failure and what items
            // use for having no command.
            if (c.name.isEmpty() || c.id <= 0) return fail(QStringLiteral("malformed command"));
            if (layout.nameIndex.contains(c.name))
                return fail(QStringLiteral("command named twice: ") + c.name);
            if (layout.commandIndex.contains(c.id))
                return fail(QStringLiteral("command number used twice: %1").arg(c.id));
            // Both indexes store the position the command is about to take, so they are set before
            // push_back.
            layout.nameIndex.insert(c.name, int(layout.commands.size()));
            layout.commandIndex.insert(c.id, int(layout.commands.size()));
            layout.commands.push_back(c);
        }

        // Menu names are only checked in checkReferences, because no popups have been read yet.
        QJsonObject bar = root.value(QLatin1String("menuBar")).toObject();
        layout.menuBarCaption = bar.value(QLatin1String("caption")).toString();
        for (const QJsonValue& v : bar.value(QLatin1String("menus")).toArray())
            layout.menus << v.toString();

        for (const QJsonValue& v : root.value(QLatin1String("popups")).toArray()) {
            QJsonObject o = v.toObject();
            LayoutPopup p;
            p.name = o.value(QLatin1String("name")).toString();
            p.caption = o.value(QLatin1String("caption")).toString();
            if (o.contains(QLatin1String("command")))
                p.command = commandId(o.value(QLatin1String("command")).toString(), p.name);
            QJsonObject t = o.value(QLatin1String("tearOff")).toObject();
            p.tearOff.name = t.value(QLatin1String("name")).toString();
            p.tearOff.id = t.value(QLatin1String("id")).toInt();
            p.tearOff.width = t.value(QLatin1String("width")).toInt();
            p.filledOnOpen = o.value(QLatin1String("filledOnOpen")).toBool();
            // layout.popup sees only popups already pushed, so this catches a repeated name; an
            // empty name fails as well.
            if (p.name.isEmpty() || layout.popup(p.name))
                return fail(QStringLiteral("popup unnamed or named twice: ") + p.name);
            // Popup names in items are not checked here, because an item may name a popup defined
            // later in the file.
            if (!readItems(o.value(QLatin1String("items")).toArray(), p.items, p.name))
                return false;
            layout.popups.push_back(std::move(p));
        }

        for (const QJsonValue& v : root.value(QLatin1String("toolbars")).toArray()) {
            QJsonObject o = v.toObject();
            LayoutToolbar t;
            t.name = o.value(QLatin1String("name")).toString();
            t.id = o.value(QLatin1String("id")).toInt();
            t.title = o.value(QLatin1String("title")).toString();
            t.shown = o.value(QLatin1String("shown")).toBool();
            // A missing icon size defaults to 16.
            t.iconSize = o.value(QLatin1String("iconSize")).toInt(16);
            t.stretch = o.value(QLatin1String("stretch")).toBool();
            if (!readItems(o.value(QLatin1String("items")).toArray(), t.items, t.name))
                return false;
            layout.toolbars.push_back(std::move(t));
        }

        for (const QJsonValue& v : root.value(QLatin1String("contextMenus")).toArray()) {
            QJsonObject o = v.toObject();
            LayoutContextMenu m;
            QString name = o.value(QLatin1String("command")).toString();
            // The context menu's command name also serves as the place named in its fault
            // messages.
            m.command = commandId(name, name);
            m.caption = o.value(QLatin1String("caption")).toString();
            if (!readItems(o.value(QLatin1String("items")).toArray(), m.items, name)) return false;
            layout.contextMenus.push_back(std::move(m));
        }

        QJsonObject zoom = root.value(QLatin1String("zoomList")).toObject();
        layout.zoomWidth = zoom.value(QLatin1String("width")).toInt();
        for (const QJsonValue& v : zoom.value(QLatin1String("items")).toArray())
            layout.zoomItems << v.toString();

        for (const QJsonValue& v : root.value(QLatin1String("accelerators")).toArray()) {
            QJsonObject o = v.toObject();
            LayoutAccelerator a;
            a.key = o.value(QLatin1String("key")).toString();
            // When the command is unknown as well as the key missing, the unknown-command message
            // is kept, because fail keeps the first message.
            a.command = commandId(o.value(QLatin1String("command")).toString(), a.key);
            if (a.key.isEmpty()) return fail(QStringLiteral("accelerator without a key"));
            layout.accelerators.push_back(a);
        }

        for (const QJsonValue& v : root.value(QLatin1String("iconStrips")).toArray()) {
            QJsonObject o = v.toObject();
            LayoutIconStrip s;
            s.bitmap = o.value(QLatin1String("bitmap")).toInt();
            s.size = o.value(QLatin1String("size")).toInt(16);
            const QString where = QStringLiteral("icon strip %1").arg(s.bitmap);
            for (const QJsonValue& c : o.value(QLatin1String("commands")).toArray())
                s.commands.push_back(c.isNull() ? 0 : commandId(c.toString(), where));
            layout.iconStrips.push_back(std::move(s));
        }

        QJsonObject aliases = root.value(QLatin1String("iconAliases")).toObject();
        // Key and value are both command names; the map goes from a command's number to the number
        // of the command whose icon it borrows.
        for (auto it = aliases.begin(); it != aliases.end(); ++it)
            layout.iconAliases.insert(
                commandId(it.key(), QStringLiteral("icon alias")),
                commandId(it.value().toString(), QStringLiteral("icon alias")));

        for (const QJsonValue& v : root.value(QLatin1String("beginnerHidden")).toArray())
            layout.beginnerHidden.insert(commandId(v.toString(), QStringLiteral("beginnerHidden")));

        // Unknown names met in sections that go on after commandId fails (aliases, strips,
        // beginnerHidden, accelerators, context menus) surface here, before references are
        // checked.
        if (!error.isEmpty()) return false;
        return checkReferences();
    }

    // A control that opens a popup runs the popup's command, when it has one.
    bool checkItemsRefer(std::vector<LayoutItem>& items, const QString& where) {
        // Changes items in place: a popup-only item takes the popup's command, e.g. an item
        // {popup: P} where P has command X then runs X.
        for (LayoutItem& item : items) {
            if (!item.popup.isEmpty()) {
                const LayoutPopup* popup = layout.popup(item.popup);
                if (!popup) return fail(where + QStringLiteral(": unknown popup ") + item.popup);
                if (item.command == 0) item.command = popup->command;
            }
            // A split must name an existing popup but never supplies a command.
            if (!item.split.isEmpty() && !layout.popup(item.split))
                return fail(where + QStringLiteral(": unknown popup ") + item.split);
        }
        return true;
    }

    // Runs only after every popup is read, so references between popups resolve in either order.
    bool checkReferences() {
        for (const QString& m : layout.menus)
            if (!layout.popup(m)) return fail(QStringLiteral("menu bar: unknown popup ") + m);
        for (LayoutPopup& p : layout.popups)
            if (!checkItemsRefer(p.items, p.name)) return false;
        for (LayoutToolbar& t : layout.toolbars)
            if (!checkItemsRefer(t.items, t.name)) return false;
        // Context menus are named by their caption in fault messages.
        for (LayoutContextMenu& m : layout.contextMenus)
            if (!checkItemsRefer(m.items, m.caption)) return false;
        return true;
    }
};

}  // namespace

// The layout is reset before parsing and again on failure, so callers see either a complete layout
// or an empty one; error may be null.
bool ParseCommandLayout(const QByteArray& json, CommandLayout& layout, QString* error) {
    layout = CommandLayout();
    QJsonParseError parseError;
    QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    Reader reader{layout, {}};
    bool ok = false;
    // A root that is not a JSON object is rejected with the parse error's text as the message.
    if (doc.isObject())
        ok = reader.read(doc.object());
    else
        reader.fail(parseError.errorString());
    if (!ok) {
        if (error) *error = reader.error;
        layout = CommandLayout();
    }
    return ok;
}

const CommandLayout& BuiltinCommandLayout() {
    // Initialised once on the first call, even when several threads make it together; the result
    // of ParseCommandLayout is ignored, and a failed parse leaves l empty.
    static const CommandLayout layout = [] {
        CommandLayout l;
        // A layout missing from the resources leaves the bars empty rather than stopping the
        // program; the data test catches a broken file before it ships.
        if (const QByteArray json = ReadResource(QStringLiteral(":/commands/command_layout.json"));
            !json.isEmpty())
            ParseCommandLayout(json, l, nullptr);
        return l;
    }();
    return layout;
}
